// Message formatting, the record-owning log object's shared frame, and the
// detailed log object every exception and warning is built on.

#include "krx_logging.h"

#include <cwchar>

#include "krx_last_error.h"

namespace
{
const wchar_t* const kszUnknown = L"Unknown";

// Appends characters to a fixed buffer, dropping whatever does not fit and
// always leaving room for the terminator.
class CBoundedWriter
{
public:
    CBoundedWriter(wchar_t* pszBuffer, std::size_t cchBuffer)
        : m_pszBuffer(pszBuffer), m_cchLimit(cchBuffer - 1), m_cch(0) {}

    void put(wchar_t ch)
    {
        if (m_cch < m_cchLimit)
            m_pszBuffer[m_cch++] = ch;
    }
    void put(const wchar_t* psz)
    {
        while (*psz != L'\0' && m_cch < m_cchLimit)
            m_pszBuffer[m_cch++] = *psz++;
    }
    void putDecimal(int i)
    {
        wchar_t szDigits[KRX_DECIMAL_BUFFER_CHARS];
        krxFormatDecimal(i, szDigits);
        put(szDigits);
    }
    std::size_t finish()
    {
        m_pszBuffer[m_cch] = L'\0';
        return m_cch;
    }

private:
    wchar_t* m_pszBuffer;
    std::size_t m_cchLimit;
    std::size_t m_cch;
};
}  // namespace

std::size_t krxFormatDecimal(long lValue, wchar_t (&szText)[KRX_DECIMAL_BUFFER_CHARS])
{
    static_assert(sizeof(long) == 4, "a 32-bit long is expected");
    // The magnitude through unsigned arithmetic, so that the smallest value
    // has one too; digits are made from the right end of the buffer.
    unsigned long ulMagnitude = lValue < 0 ? 0ul - static_cast<unsigned long>(lValue)
                                           : static_cast<unsigned long>(lValue);
    wchar_t szDigits[KRX_DECIMAL_BUFFER_CHARS];
    std::size_t iFirst = KRX_DECIMAL_BUFFER_CHARS;
    do
    {
        szDigits[--iFirst] = static_cast<wchar_t>(L'0' + ulMagnitude % 10);
        ulMagnitude /= 10;
    } while (ulMagnitude != 0);
    if (lValue < 0)
        szDigits[--iFirst] = L'-';
    const std::size_t cch = KRX_DECIMAL_BUFFER_CHARS - iFirst;
    for (std::size_t i = 0; i < cch; ++i)
        szText[i] = szDigits[iFirst + i];
    szText[cch] = L'\0';
    return cch;
}

std::size_t krxFormatMessage(wchar_t* pszBuffer, std::size_t cchBuffer, const wchar_t* pszFormat,
                             std::initializer_list<CKRXFormatArg> args)
{
    if (pszBuffer == nullptr || cchBuffer == 0)
        return 0;
    CBoundedWriter writer(pszBuffer, cchBuffer);
    if (pszFormat == nullptr)
        return writer.finish();

    const CKRXFormatArg* pNext = args.begin();
    const CKRXFormatArg* const pEnd = args.end();
    for (const wchar_t* p = pszFormat; *p != L'\0'; ++p)
    {
        if (p[0] != L'%' || (p[1] != L's' && p[1] != L'd' && p[1] != L'%'))
        {
            writer.put(*p);
            continue;
        }
        const wchar_t chConversion = *++p;
        if (chConversion == L'%')
        {
            writer.put(L'%');
            continue;
        }
        const CKRXFormatArg* pArg = pNext != pEnd ? pNext++ : nullptr;
        if (chConversion == L's')
        {
            const wchar_t* pszText = (pArg != nullptr && pArg->isText()) ? pArg->text() : nullptr;
            writer.put(pszText != nullptr ? pszText : kszUnknown);
        }
        else
        {
            writer.putDecimal((pArg != nullptr && !pArg->isText()) ? pArg->number() : 0);
        }
    }
    return writer.finish();
}

// --- CKRXRecordLog -----------------------------------------------------------

CKRXRecordLog::CKRXRecordLog(const CKRXRecordLog& other)
    : CKRXLogging(other)
{
    CKRXLastErrorKeeper keepLastError;
    m_record = other.m_record;
}

CKRXRecordLog& CKRXRecordLog::operator=(const CKRXRecordLog& other)
{
    CKRXLastErrorKeeper keepLastError;
    CKRXLogging::operator=(other);
    m_record = other.m_record;
    return *this;
}

CKRXRecordLog::~CKRXRecordLog()
{
    // Freed here, under the keeper, rather than by the record's own
    // destructor, which would run after the keeper has put the value back.
    CKRXLastErrorKeeper keepLastError;
    m_record.clearStrings();
}

bool CKRXRecordLog::logRecord(RecordWriter pfnWrite, ObjectFilter filter)
{
    CKRXLastErrorKeeper keepLastError;
    // A record raised while another is being decided on or written comes
    // from the logging machinery itself: dropping it ends the recursion.
    CKRXLogReentryGuard guard;
    if (!guard.entered())
        return false;
    try
    {
        if (!m_configuration.isLoggable(*this, m_record))
            return false;
        if (filter == ObjectFilter::ByClassName && !m_configuration.isObjectAllowed(m_record.className.get()))
            return false;
        if (!(m_output.*pfnWrite)(outputTypes, m_record))
            return false;
    }
    catch (...)
    {
        // A failure of the logging machinery must not escape from a
        // constructor or destructor; the record simply stays unwritten.
        return false;
    }
    logged = true;
    return true;
}

// --- CKRXDetailedLog ---------------------------------------------------------

CKRXDetailedLog::CKRXDetailedLog(unsigned long ulLevel, const wchar_t* szMessage,
                                 unsigned long ulResultCode, unsigned long ulResultKind,
                                 const wchar_t* szClassName, const wchar_t* szMethodName,
                                 const wchar_t* szSourceFile, int iLine,
                                 unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
    : CKRXRecordLog(usOutputTypes, bLogOnDestroy)
{
    initialize(ulLevel, szMessage, {}, ulResultCode, ulResultKind,
               CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine}, bLogNow);
}

CKRXDetailedLog::CKRXDetailedLog(unsigned long ulLevel, const wchar_t* szFormat,
                                 std::initializer_list<CKRXFormatArg> args,
                                 unsigned long ulResultCode, unsigned long ulResultKind,
                                 const CKRXLogSite& site,
                                 unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
    : CKRXRecordLog(usOutputTypes, bLogOnDestroy)
{
    initialize(ulLevel, szFormat, args, ulResultCode, ulResultKind, site, bLogNow);
}

void CKRXDetailedLog::initialize(unsigned long ulLevel, const wchar_t* szFormat,
                                 std::initializer_list<CKRXFormatArg> args,
                                 unsigned long ulResultCode, unsigned long ulResultKind,
                                 const CKRXLogSite& site, bool bLogNow)
{
    CKRXLastErrorKeeper keepLastError;

    m_record.level = ulLevel;
    m_record.resultKind = ulResultKind;
    m_record.resultCode = ulResultCode;
    m_record.className.set(site.className);
    m_record.methodName.set(site.methodName);
    m_record.sourceFile.set(site.sourceFile);
    m_record.line = site.line;

    if (args.size() == 0 || szFormat == nullptr)
    {
        m_record.message.set(szFormat);
    }
    else
    {
        wchar_t szMessage[KRX_MESSAGE_BUFFER_CHARS];
        krxFormatMessage(szMessage, KRX_MESSAGE_BUFFER_CHARS, szFormat, args);
        m_record.message.set(szMessage);
    }

    if (bLogNow)
        log();
}

CKRXDetailedLog::~CKRXDetailedLog()
{
    // Qualified: a class derived from this one is already gone by now.
    if (logOnDestroy)
        CKRXDetailedLog::log();
}

bool CKRXDetailedLog::log()
{
    return logRecord(&CKRXLoggingOutput::writeDetailed, ObjectFilter::ByClassName);
}
