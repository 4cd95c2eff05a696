// Function trace objects and the process-wide tracing switch.

#include "krx_trace.h"

#include <new>

#include "krx_last_error.h"
#include "krx_log_config.h"

unsigned long g_ulKrxTracingState = KRX_TRACING_UNREAD;
unsigned long g_ulKrxMaxLogFileNum = KRX_DEFAULT_MAX_LOG_FILE_NUM;
unsigned long g_ulKrxMaxLogFileSize = KRX_DEFAULT_MAX_LOG_FILE_SIZE;
unsigned long g_ulKrxLogBytesWritten = 0;
unsigned long g_ulKrxLogRotationCount = 0;

bool readTracingConfiguration()
{
    CKRXLastErrorKeeper keepLastError;
    // Off before anything is read: a traced operation reached on the way
    // must not come back here.
    g_ulKrxTracingState = KRX_TRACING_OFF;
    unsigned long ulDynamicLogging = 0;
    if (!krxReadLogDword(L"DynamicLogging", ulDynamicLogging))
        return false;
    if (ulDynamicLogging == 1)
        g_ulKrxTracingState = KRX_TRACING_ON;
    krxReadLogDword(L"MaxLogFileNum", g_ulKrxMaxLogFileNum);
    krxReadLogDword(L"MaxLogFileSize", g_ulKrxMaxLogFileSize);
    return true;
}

void krxSetTracingState(unsigned long ulState)
{
    g_ulKrxTracingState = ulState;
}

_CKRXLogEntry::_CKRXLogEntry(const wchar_t* szClassName, const wchar_t* szMethodName,
                             const wchar_t* szSourceFile, int iLine,
                             unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
    : CKRXDetailedLog(KRX_LEVEL_ENTRY, nullptr, 0, RESULT_BOOL,
                      szClassName, szMethodName, szSourceFile, iLine,
                      usOutputTypes, bLogNow, bLogOnDestroy)
{
}

_CKRXLogEntry::~_CKRXLogEntry()
{
    // The base destructor writes the record again when logOnDestroy is set:
    // that second record is the EXIT line.
    m_record.level = KRX_LEVEL_EXIT;
}

void _CKRXLogEntry::setResult(unsigned long ulResultKind, unsigned long ulResultCode)
{
    m_record.resultKind = ulResultKind;
    m_record.resultCode = ulResultCode;
}

std::unique_ptr<_CKRXLogEntry> krxCreateLogEntry(const wchar_t* szClassName, const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile, int iLine,
                                                 unsigned short usOutputTypes, bool bLogNow,
                                                 bool bLogOnDestroy)
{
    CKRXLastErrorKeeper keepLastError;
    if (!CKRXLoggingConfiguration().isLoggingEnabled())
        return nullptr;
    // Out of memory means no trace, never a failure of the traced operation.
    return std::unique_ptr<_CKRXLogEntry>(new (std::nothrow) _CKRXLogEntry(
        szClassName, szMethodName, szSourceFile, iLine, usOutputTypes, bLogNow, bLogOnDestroy));
}

void CKRXFunctionTrace::open(const wchar_t* szClassName, const wchar_t* szMethodName,
                             const wchar_t* szSourceFile, int iLine)
{
    CKRXLastErrorKeeper keepLastError;
    if (g_ulKrxTracingState == KRX_TRACING_UNREAD)
        readTracingConfiguration();
    if (g_ulKrxTracingState == KRX_TRACING_ON)
        m_pEntry = krxCreateLogEntry(szClassName, szMethodName, szSourceFile, iLine,
                                     KRX_OUTPUT_TEXT, true, true);
}
