// The diagnostic log's outputs: dispatch by output-type bit, the text log
// file with its two line formats, and size rotation. Only plain platform
// calls are used here: nothing in this file may itself log.

#include "krx_log_output.h"

#include <windows.h>

#include "krx_last_error.h"
#include "krx_log_config.h"
#include "krx_logging.h"
#include "krx_plain_file.h"
#include "krx_scoped_handle.h"
#include "krx_trace.h"

namespace
{
// Characters of "TextOutput" including the terminator.
const std::size_t kcchTextOutput = KRX_LOG_TEXT_OUTPUT_BYTES / sizeof(wchar_t);
// A rotated name: the path, ".", up to ten digits and the terminator.
const std::size_t kcchRotatedPath = kcchTextOutput + 12;

// One log line in a fixed buffer. Text beyond the buffer is dropped, but
// room for the closing CR LF is always kept, so a cut line still ends a line.
class CLogLine
{
public:
    CLogLine() : m_cch(0) { m_sz[0] = L'\0'; }

    void put(const wchar_t* psz)
    {
        while (psz != nullptr && *psz != L'\0' && m_cch < kcchBody)
            m_sz[m_cch++] = *psz++;
    }
    void put(wchar_t ch)
    {
        if (m_cch < kcchBody)
            m_sz[m_cch++] = ch;
    }
    // "0x" and eight lower-case hexadecimal digits, as "0x%08x" prints.
    void putHex8(unsigned long ul)
    {
        static const wchar_t kszDigits[] = L"0123456789abcdef";
        put(L"0x");
        for (int iShift = 28; iShift >= 0; iShift -= 4)
            put(kszDigits[(ul >> iShift) & 0xF]);
    }
    void putDecimal(long l)
    {
        wchar_t szDigits[KRX_DECIMAL_BUFFER_CHARS];
        krxFormatDecimal(l, szDigits);
        put(szDigits);
    }
    // Closes the line with CR LF; the text is NUL-terminated afterwards.
    void end()
    {
        m_sz[m_cch++] = L'\r';
        m_sz[m_cch++] = L'\n';
        m_sz[m_cch] = L'\0';
    }

    const wchar_t* text() const { return m_sz; }
    std::size_t length() const { return m_cch; }

private:
    // Characters before CR LF and the terminator.
    static const std::size_t kcchBody = KRX_LOG_LINE_CHARS - 3;
    wchar_t m_sz[KRX_LOG_LINE_CHARS];
    std::size_t m_cch;
};

// Piece 1: "<Sat Dec 12 15:20:25 2026>: ", the local time as _wctime prints it.
void putTime(CLogLine& line)
{
    static const wchar_t* const kaszDays[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    static const wchar_t* const kaszMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                                L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    const auto putTwoDigits = [&line](unsigned int u, wchar_t chPad) {
        line.put(u >= 10 ? static_cast<wchar_t>(L'0' + u / 10 % 10) : chPad);
        line.put(static_cast<wchar_t>(L'0' + u % 10));
    };
    line.put(L'<');
    line.put(kaszDays[st.wDayOfWeek % 7]);
    line.put(L' ');
    line.put(kaszMonths[(st.wMonth + 11) % 12]);
    line.put(L' ');
    putTwoDigits(st.wDay, L' ');
    line.put(L' ');
    putTwoDigits(st.wHour, L'0');
    line.put(L':');
    putTwoDigits(st.wMinute, L'0');
    line.put(L':');
    putTwoDigits(st.wSecond, L'0');
    line.put(L' ');
    line.putDecimal(st.wYear);
    line.put(L">: ");
}

// Pieces 2 and 3: level name and module name.
void putLevelAndModule(CLogLine& line, const CKRXLogRecord& record)
{
    line.put(L'<');
    line.put(krxLevelName(record.level));
    line.put(L"> <");
    line.put(record.moduleName.get());
    line.put(L"> ");
}

// Piece 6: the quoted message.
void putMessage(CLogLine& line, const CKRXLogRecord& record)
{
    if (krxIsEmptyText(record.message.get()))
        return;
    line.put(L'"');
    line.put(record.message.get());
    line.put(L"\" ");
}

// Piece 7: the result as its kind reads. szFailedLogical is what a false
// logical (kind 2) result prints, which differs between the two formats.
void putResult(CLogLine& line, const CKRXLogRecord& record, const wchar_t* szFailedLogical)
{
    const bool bExit = record.level == KRX_LEVEL_EXIT;
    switch (record.resultKind)
    {
    case RESULT_ERROR_CODE:
        if (record.resultCode != 0 && record.resultCode != KRX_NO_RESULT_CODE)
        {
            line.put(L"<Error: ");
            line.putHex8(record.resultCode);
            line.put(L"> ");
        }
        break;
    case RESULT_BOOL:
        if (bExit)
            line.put(record.resultCode != 0 ? L"<Passed>" : L"<Failed>");
        break;
    case RESULT_LOGICAL:
        if (bExit)
            line.put(record.resultCode != 0 ? L"<Passed>" : szFailedLogical);
        break;
    case RESULT_RETURN_CODE:
        line.put(L"<Return Code: ");
        line.putHex8(record.resultCode);
        line.put(L"> ");
        break;
    default:
        break;
    }
}

// Pieces 4 and 5: "<Class::method> ", "<Class> " or "<::method> ".
void putSite(CLogLine& line, const CKRXLogRecord& record)
{
    const bool bClass = !krxIsEmptyText(record.className.get());
    const bool bMethod = !krxIsEmptyText(record.methodName.get());
    if (bClass)
    {
        line.put(L'<');
        line.put(record.className.get());
        if (!bMethod)
            line.put(L"> ");
    }
    if (bMethod)
    {
        if (!bClass)
            line.put(L'<');
        line.put(L"::");
        line.put(record.methodName.get());
        line.put(L"> ");
    }
}

// Pieces 8 and 9: "<file, line> ", "<file>" or "<line> ".
void putSource(CLogLine& line, const CKRXLogRecord& record)
{
    const wchar_t* pszFile = record.sourceFile.get();
    const bool bFile = !krxIsEmptyText(pszFile);
    if (bFile)
    {
        const wchar_t* pszName = pszFile;
        for (const wchar_t* p = pszFile; *p != L'\0'; ++p)
            if (*p == L'\\')
                pszName = p + 1;
        line.put(L'<');
        line.put(pszName);
        line.put(record.line != 0 ? L", " : L">");
    }
    if (record.line != 0)
    {
        if (!bFile)
            line.put(L'<');
        line.putDecimal(record.line);
        line.put(L"> ");
    }
}

void buildDetailedLine(CLogLine& line, const CKRXLogRecord& record)
{
    putTime(line);
    putLevelAndModule(line, record);
    putSite(line, record);
    putMessage(line, record);
    putResult(line, record, L"<Failed Logical Result> ");
    putSource(line, record);
    line.end();
}

void buildSimpleLine(CLogLine& line, const CKRXLogRecord& record)
{
    putTime(line);
    putLevelAndModule(line, record);
    putMessage(line, record);
    putResult(line, record, L"<Failed Comparison>");
    line.end();
}

// Fills record.outputPath from "TextOutput" when it is not set yet.
bool resolveOutputPath(CKRXLogRecord& record)
{
    if (!record.outputPath.isNull())
        return true;
    wchar_t szPath[kcchTextOutput];
    if (!CKRXLoggingConfiguration().getOutputTypeValue(KRX_OUTPUT_TEXT, szPath, sizeof(szPath)))
        return false;
    record.outputPath.set(szPath);
    return !record.outputPath.isNull();
}

bool startsWithDrive(const wchar_t* pszPath)
{
    const wchar_t ch = pszPath[0];
    return ((ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z')) && pszPath[1] == L':';
}

// Creates the folder part of pszPath (the text before its last backslash),
// one level, whatever is there already. False when there is no folder part.
bool createFolderOf(const wchar_t* pszPath)
{
    wchar_t szFolder[kcchTextOutput];
    std::size_t cchFolder = 0;
    for (std::size_t i = 0; pszPath[i] != L'\0'; ++i)
        if (pszPath[i] == L'\\')
            cchFolder = i;
    if (cchFolder == 0 || cchFolder >= kcchTextOutput)
        return false;
    for (std::size_t i = 0; i < cchFolder; ++i)
        szFolder[i] = pszPath[i];
    szFolder[cchFolder] = L'\0';
    ::CreateDirectoryW(szFolder, nullptr);  // usually exists already
    return true;
}

// The log file, never a link planted under its name (krxOpenPlainFile).
CKRXScopedFile openLogFile(const wchar_t* pszPath, DWORD dwDisposition, bool& bExisted)
{
    return krxOpenPlainFile(pszPath, FILE_SHARE_READ | FILE_SHARE_WRITE, dwDisposition, bExisted);
}

bool writeAll(HANDLE hFile, const void* pData, DWORD cbData)
{
    DWORD cbWritten = 0;
    return ::WriteFile(hFile, pData, cbData, &cbWritten, nullptr) && cbWritten == cbData;
}

// Appends the line at the current end of the open file.
bool appendTo(HANDLE hFile, const CLogLine& line)
{
    ::SetLastError(NO_ERROR);
    if (::SetFilePointer(hFile, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return false;
    return writeAll(hFile, line.text(), static_cast<DWORD>(line.length() * sizeof(wchar_t)));
}

// Appends the line to the file, creating it (with the byte-order mark) when
// it does not exist yet. True when the whole line was written.
bool appendLine(const wchar_t* pszPath, const CLogLine& line)
{
    bool bExisted = false;
    const CKRXScopedFile file(openLogFile(pszPath, OPEN_EXISTING, bExisted));
    if (!file.isValid())
    {
        // A link under the log's name stays refused: it is there, not missing.
        if (::GetLastError() == ERROR_CANT_ACCESS_FILE)
            return false;
        const CKRXScopedFile created(openLogFile(pszPath, OPEN_ALWAYS, bExisted));
        if (!created.isValid())
            return false;
        // Someone may have created it in between: only a new file gets the mark.
        if (!bExisted)
        {
            static const unsigned char kabBom[] = {0xFF, 0xFE};
            if (!writeAll(created.get(), kabBom, sizeof(kabBom)))
                return false;
        }
        return appendTo(created.get(), line);
    }
    return appendTo(file.get(), line);
}

// Builds path + "." + number.
void rotatedName(wchar_t* pszName, const wchar_t* pszPath, unsigned long ulNumber)
{
    CLogLine name;  // only used as a bounded text builder here
    name.put(pszPath);
    name.put(L'.');
    name.putDecimal(static_cast<long>(ulNumber));
    std::size_t i = 0;
    for (; i < name.length() && i + 1 < kcchRotatedPath; ++i)
        pszName[i] = name.text()[i];
    pszName[i] = L'\0';
}

void moveReplacing(const wchar_t* pszFrom, const wchar_t* pszTo)
{
    ::MoveFileExW(pszFrom, pszTo, MOVEFILE_REPLACE_EXISTING);  // a failed rename is ignored
}

// Rotates the log when this process has written more than "MaxLogFileSize"
// KB to it since the last rotation.
void rotateIfDue(const wchar_t* pszPath)
{
    if (g_ulKrxMaxLogFileSize == 0 || g_ulKrxMaxLogFileNum == 0)
        return;
    if (g_ulKrxLogBytesWritten / 1024 <= g_ulKrxMaxLogFileSize)
        return;

    // Only numbers below the maximum move up: the file at the maximum is
    // overwritten by its predecessor, and numbers beyond it are never made.
    unsigned long ulHighest = g_ulKrxLogRotationCount;
    if (ulHighest > g_ulKrxMaxLogFileNum - 1)
        ulHighest = g_ulKrxMaxLogFileNum - 1;
    wchar_t szFrom[kcchRotatedPath];
    wchar_t szTo[kcchRotatedPath];
    for (unsigned long i = ulHighest; i >= 1; --i)
    {
        rotatedName(szFrom, pszPath, i);
        rotatedName(szTo, pszPath, i + 1);
        moveReplacing(szFrom, szTo);
    }
    rotatedName(szTo, pszPath, 1);
    moveReplacing(pszPath, szTo);

    ++g_ulKrxLogRotationCount;
    g_ulKrxLogBytesWritten = 0;
}
}  // namespace

bool CKRXLoggingOutputText::writeDetailed(CKRXLogRecord& record) const
{
    CKRXLastErrorKeeper keepLastError;
    if (!resolveOutputPath(record))
        return false;
    const wchar_t* pszPath = record.outputPath.get();
    if (!startsWithDrive(pszPath) || !createFolderOf(pszPath))
        return false;

    CLogLine line;
    buildDetailedLine(line, record);
    if (!appendLine(pszPath, line))
        return false;
    g_ulKrxLogBytesWritten += static_cast<unsigned long>(line.length() * sizeof(wchar_t));
    rotateIfDue(pszPath);
    return true;
}

bool CKRXLoggingOutputText::writeSimple(CKRXLogRecord& record) const
{
    CKRXLastErrorKeeper keepLastError;
    if (!resolveOutputPath(record))
        return false;
    const wchar_t* pszPath = record.outputPath.get();
    createFolderOf(pszPath);  // a path without a folder part is tried as it is

    CLogLine line;
    buildSimpleLine(line, record);
    return appendLine(pszPath, line);
}

// --- Dispatch -----------------------------------------------------------------

namespace
{
// Visits the outputs selected in usOutputTypes in their fixed order; the
// answer is that of the last output visited.
bool dispatch(unsigned short usOutputTypes, CKRXLogRecord& record, bool bSimple)
{
    bool bAccepted = false;
    if (usOutputTypes & KRX_OUTPUT_TEXT)
    {
        const CKRXLoggingOutputText text;
        bAccepted = bSimple ? text.writeSimple(record) : text.writeDetailed(record);
    }
    if (usOutputTypes & KRX_OUTPUT_XML)
        bAccepted = CKRXLoggingOutputXML().write(record);
    if (usOutputTypes & KRX_OUTPUT_HTML)
        bAccepted = CKRXLoggingOutputXML().write(record);
    if (usOutputTypes & KRX_OUTPUT_SERVER)
        bAccepted = CKRXLoggingOutputServer().write(record);
    if (usOutputTypes & KRX_OUTPUT_UNKNOWN)
        bAccepted = CKRXLoggingOutputUnknown().write(record);
    return bAccepted;
}

bool toSink(KRXLogSinkForTesting pfnSink, unsigned short usOutputTypes, const CKRXLogRecord& record)
{
    try
    {
        return pfnSink(usOutputTypes, record);
    }
    catch (...)
    {
        return false;
    }
}
}  // namespace

bool CKRXLoggingOutput::writeDetailed(unsigned short outputTypes, CKRXLogRecord& record) const
{
    if (KRXLogSinkForTesting pfnSink = krxLogSinkForTesting())
        return toSink(pfnSink, outputTypes, record);
    return dispatch(outputTypes, record, false);
}

bool CKRXLoggingOutput::writeSimple(unsigned short outputTypes, CKRXLogRecord& record) const
{
    if (KRXLogSinkForTesting pfnSink = krxLogSinkForTesting())
        return toSink(pfnSink, outputTypes, record);
    return dispatch(outputTypes, record, true);
}
