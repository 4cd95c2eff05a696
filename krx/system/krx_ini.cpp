// CKRXIni: typed access to one INI file through the private-profile functions.

#include "krx_ini.h"

#include <windows.h>

#include <cwchar>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_trace.h"

namespace
{

const wchar_t* const kClassName = L"CKRXIni";
const wchar_t* const kSourceName = L"krx_ini";

// Buffer sizes, in UTF-16 units, of a single value and of the first read of
// a block of lines or names.
const unsigned long kStringUnits = 1024;
const unsigned long kBlockUnits = 0x7FFF;
// A block read grows its buffer up to this many units before giving up.
const unsigned long kMaxBlockUnits = 0x10000000;

const wchar_t* const kNotFound = L"Not Found";

// The text handed to the platform for a name, or null for an empty one.
const wchar_t* textOrNull(const CKRXWCharString& text)
{
    return text.getLength() == 0 ? nullptr : text.getWideBuffer();
}

// Splits a block of NUL-terminated strings (ulUnits units, the last string's
// NUL included) into list; empty strings are left out.
bool splitBlock(const unsigned short* pBlock, unsigned long ulUnits, CKRXWCharStringList& list)
{
    CKRXWCharStringList result;
    int nTag = 0;
    unsigned long ulStart = 0;
    for (unsigned long i = 0; i <= ulUnits; ++i)
    {
        if (i < ulUnits && pBlock[i] != 0)
            continue;
        if (i > ulStart)
        {
            CKRXWCharString line;
            CKRXBuffer<unsigned short> units(pBlock + ulStart, i - ulStart);
            line = units;
            if (!line.isValid() || !result.add(line, nTag++))
                throw CKRXMemAllocException(L"line", kClassName, L"splitBlock", KRX_HERE);
        }
        ulStart = i + 1;
    }
    if (result.getCount() == 0)
        return false;
    return krxCopy(list, result);
}

}  // namespace

CKRXIni::CKRXIni(const CKRXWCharString& szFileName) : m_szFileName()
{
    KRX_TRACE_AT(kClassName, L"CKRXIni", kSourceName);
    KRX_TRACE_BOOL(krxCopy(m_szFileName, szFileName));
}

CKRXIni::~CKRXIni()
{
    KRX_TRACE_AT(kClassName, L"~CKRXIni", kSourceName);
    KRX_TRACE_BOOL(true);
}

// ---------------------------------------------------------------------------
// Reads

bool CKRXIni::getProfileInt(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName, int& iValue)
{
    KRX_TRACE_AT(kClassName, L"getProfileInt", kSourceName);
    try
    {
        int iRead = -1;
        if (m_szFileName.getLength() != 0 && szSection.getLength() != 0 && szKeyName.getLength() != 0)
            iRead = static_cast<int>(::GetPrivateProfileIntW(szSection.getWideBuffer(), szKeyName.getWideBuffer(),
                                                             -1, m_szFileName.getWideBuffer()));
        if (iRead == -1)
            throw CKRXLogException1(L"GetPrivateProfileInt( ) failed.", ::GetLastError(), kClassName,
                                    L"getProfileInt", KRX_HERE);
        iValue = iRead;
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXIni::getProfileString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                               CKRXWCharString& value)
{
    KRX_TRACE_AT(kClassName, L"getProfileString", kSourceName);
    try
    {
        if (m_szFileName.getLength() == 0 || szSection.getLength() == 0 || szKeyName.getLength() == 0)
            return KRX_TRACE_BOOL(false);
        CKRXBuffer<unsigned short> buffer;
        if (!buffer.allocate(kStringUnits))
            throw CKRXMemAllocException(L"szBuffer", kClassName, L"getProfileString", KRX_HERE);
        wchar_t* pText = reinterpret_cast<wchar_t*>(buffer.getBuffer());
        DWORD dwUnits = ::GetPrivateProfileStringW(szSection.getWideBuffer(), szKeyName.getWideBuffer(), kNotFound,
                                                   pText, kStringUnits, m_szFileName.getWideBuffer());
        // kStringUnits - 1 and - 2 are the platform's answers for a value it
        // cut off (or that filled the buffer exactly): never passed on.
        if (dwUnits == 0 || dwUnits == kStringUnits - 1 || dwUnits == kStringUnits - 2 ||
            std::wcscmp(pText, kNotFound) == 0)
            return KRX_TRACE_BOOL(false);
        // Throws CKRXBufferInitException when the copy cannot be made.
        CKRXWCharString text(pText);
        value = std::move(text);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

template <class Read>
bool CKRXIni::readStringBlock(Read read, CKRXWCharStringList& list, const wchar_t* szMethodName)
{
    if (m_szFileName.getLength() == 0)
        return false;
    for (unsigned long ulUnits = kBlockUnits;; ulUnits *= 2)
    {
        CKRXBuffer<unsigned short> block;
        if (!block.allocate(ulUnits))
            throw CKRXMemAllocException(L"pBuffer", kClassName, szMethodName, KRX_HERE);
        DWORD dwRead = read(reinterpret_cast<wchar_t*>(block.getBuffer()), ulUnits);
        if (dwRead == 0)
            return false;
        // ulUnits - 2: the block did not fit (or filled the buffer to the
        // unit): read it again with room to spare.
        if (dwRead != ulUnits - 2)
            return splitBlock(block.getBuffer(), dwRead < ulUnits ? dwRead : ulUnits, list);
        if (ulUnits >= kMaxBlockUnits)
            throw CKRXMemAllocException(L"pBuffer", kClassName, szMethodName, KRX_HERE);
    }
}

bool CKRXIni::getProfileSection(const CKRXWCharString& szSection, CKRXWCharStringList& lines)
{
    KRX_TRACE_AT(kClassName, L"getProfileSection", kSourceName);
    try
    {
        if (szSection.getLength() == 0)
            return KRX_TRACE_BOOL(false);
        const wchar_t* szFile = m_szFileName.getWideBuffer();
        auto read = [&](wchar_t* pBuffer, unsigned long ulUnits) {
            return ::GetPrivateProfileSectionW(szSection.getWideBuffer(), pBuffer, ulUnits, szFile);
        };
        return KRX_TRACE_BOOL(readStringBlock(read, lines, L"getProfileSection"));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXIni::getProfileSectionNames(CKRXWCharStringList& names)
{
    KRX_TRACE_AT(kClassName, L"getProfileSectionNames", kSourceName);
    try
    {
        const wchar_t* szFile = m_szFileName.getWideBuffer();
        auto read = [&](wchar_t* pBuffer, unsigned long ulUnits) {
            return ::GetPrivateProfileSectionNamesW(pBuffer, ulUnits, szFile);
        };
        return KRX_TRACE_BOOL(readStringBlock(read, names, L"getProfileSectionNames"));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

// ---------------------------------------------------------------------------
// Writes

void CKRXIni::writeString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName, const wchar_t* szValue,
                          const wchar_t* szMethodName)
{
    const wchar_t* szSectionText = textOrNull(szSection);
    const wchar_t* szKeyText = textOrNull(szKeyName);
    // A null section or key name would make the platform fail, or delete the
    // whole section: neither is handed over.
    bool bWritten = szSectionText != nullptr && szKeyText != nullptr && m_szFileName.getLength() != 0;
    if (!bWritten)
        ::SetLastError(ERROR_INVALID_PARAMETER);
    else
        bWritten = ::WritePrivateProfileStringW(szSectionText, szKeyText, szValue, m_szFileName.getWideBuffer());
    if (!bWritten)
        throw CKRXWritePrivateProfileStringException(szSectionText, szKeyText, ::GetLastError(), kClassName,
                                                     szMethodName, KRX_HERE);
}

bool CKRXIni::setProfileString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                               const CKRXWCharString& value)
{
    KRX_TRACE_AT(kClassName, L"setProfileString", kSourceName);
    try
    {
        // The library's empty string has no text; the platform takes a null
        // value for "delete the key", so an empty value is written as "".
        const wchar_t* szValue = value.getLength() == 0 ? L"" : value.getWideBuffer();
        writeString(szSection, szKeyName, szValue, L"setProfileString");
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXIni::setProfileInt(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName, int iValue)
{
    KRX_TRACE_AT(kClassName, L"setProfileInt", kSourceName);
    try
    {
        const CKRXWCharString text(iValue);
        writeString(szSection, szKeyName, text.getWideBuffer(), L"setProfileInt");
        return KRX_TRACE_BOOL(true);
    }
    catch (...)
    {
        // The write failure has logged itself; this site records it once
        // more, as any exception that reaches it.
        krxReportUnhandledException(::GetLastError(), KRX_HERE);
    }
    return KRX_TRACE_BOOL(false);
}

bool CKRXIni::hasKey(const CKRXWCharString& szSection, const wchar_t* szKeyName) const
{
    // A default no stored value can equal: a value cannot hold control units
    // at its ends (the platform trims them) nor this length of them.
    const wchar_t* const szAbsent = L"\x1\x2krx-absent\x2\x1";
    wchar_t text[32] = {};
    ::GetPrivateProfileStringW(szSection.getWideBuffer(), szKeyName, szAbsent, text, 32,
                               m_szFileName.getWideBuffer());
    return std::wcscmp(text, szAbsent) != 0;
}

bool CKRXIni::createProfileSection(const CKRXWCharString& szSection)
{
    KRX_TRACE_AT(kClassName, L"createProfileSection", kSourceName);
    try
    {
        // The platform has no call that only creates a section (a section
        // write with no content deletes it): a placeholder key that the
        // section does not hold is written and removed again, which creates
        // a missing section and leaves an existing one as it was.
        DWORD dwError = ERROR_INVALID_PARAMETER;
        if (szSection.getLength() != 0 && m_szFileName.getLength() != 0)
        {
            wchar_t szPlaceholder[40] = L"krx-new-section";
            bool bTaken = hasKey(szSection, szPlaceholder);
            for (int n = 1; bTaken && n < 1000; ++n)
            {
                ::wsprintfW(szPlaceholder, L"krx-new-section-%d", n);
                bTaken = hasKey(szSection, szPlaceholder);
            }
            const wchar_t* szFile = m_szFileName.getWideBuffer();
            const wchar_t* szName = szSection.getWideBuffer();
            if (bTaken)
                ::SetLastError(ERROR_ALREADY_EXISTS);
            else if (::WritePrivateProfileStringW(szName, szPlaceholder, L"", szFile) &&
                     ::WritePrivateProfileStringW(szName, szPlaceholder, nullptr, szFile))
                return KRX_TRACE_BOOL(true);
            dwError = ::GetLastError();
        }
        throw CKRXWritePrivateProfileSectionException(textOrNull(szSection), dwError, kClassName,
                                                      L"createProfileSection", KRX_HERE);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}
