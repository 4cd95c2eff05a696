#pragma once
// Function tracing: a traced operation opens a trace object on entry (one
// ENTRY record) and closes it on exit (one EXIT record with its result).
//
//   bool CKRXFlags::hasFlags(const CKRXFlags& other) const
//   {
//       KRX_TRACE(L"CKRXFlags", L"hasFlags");
//       bool bAnswer = ...;
//       return KRX_TRACE_LOGICAL(bAnswer);     // records and returns bAnswer
//   }
//
// The first traced operation of the process reads the tracing configuration
// ("DynamicLogging" = 1 turns it on, krx_log_config.h); while tracing is off
// KRX_TRACE costs one test of a global flag and creates nothing. Tracing never throws and keeps the last-error value.

#include <memory>

#include "krx_logging.h"

// Process-wide tracing state and text-log counters (one thread, no locking).
enum : unsigned long
{
    KRX_TRACING_UNREAD = 0,  // configuration not read yet
    KRX_TRACING_ON     = 1,
    KRX_TRACING_OFF    = 2
};
extern unsigned long g_ulKrxTracingState;

// "MaxLogFileNum" and "MaxLogFileSize" (in KB of 1024 bytes) as last read by
// readTracingConfiguration; until then 1 and 10240. Rotation uses them.
const unsigned long KRX_DEFAULT_MAX_LOG_FILE_NUM = 1;
const unsigned long KRX_DEFAULT_MAX_LOG_FILE_SIZE = 10240;
extern unsigned long g_ulKrxMaxLogFileNum;
extern unsigned long g_ulKrxMaxLogFileSize;
// Bytes of detailed lines this process wrote to the text log since its last
// rotation (byte-order marks not counted), and the rotations it has done.
// A new process starts both from 0, whatever the size of the existing file.
extern unsigned long g_ulKrxLogBytesWritten;
extern unsigned long g_ulKrxLogRotationCount;

// Reads the tracing configuration: sets the state to OFF, reads
// "DynamicLogging" (each of the three values as a 4-byte value under
// HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs", KEY_READ, through
// krxReadLogDword of krx_log_config.h, the same reader as every other value
// of the configuration: any failed read counts as absent, and nothing is
// logged); if it cannot be read returns false and leaves the two maxima
// alone. Otherwise the state becomes ON when the value is exactly 1,
// "MaxLogFileNum" and "MaxLogFileSize" each replace their current value
// when they can be read, and the answer is true. Keeps the last-error value,
// never throws; a traced operation reached from inside finds tracing off.
bool readTracingConfiguration();

// Sets the tracing state directly (the diagnostic log, and tests).
void krxSetTracingState(unsigned long ulState);

// The trace object of one traced operation: level ENTRY, no message, result
// code 0 of kind RESULT_BOOL. Offered to the log at construction when
// bLogNow; its destructor turns the level into EXIT and, with logOnDestroy,
// offers the record again.
class _CKRXLogEntry : public CKRXDetailedLog
{
public:
    _CKRXLogEntry(const wchar_t* szClassName, const wchar_t* szMethodName,
                  const wchar_t* szSourceFile, int iLine,
                  unsigned short usOutputTypes = KRX_OUTPUT_TEXT, bool bLogNow = true,
                  bool bLogOnDestroy = true);
    ~_CKRXLogEntry() override;

    // The operation's result, written by the EXIT record.
    void setResult(unsigned long ulResultKind, unsigned long ulResultCode);
};

// Trace factory: an empty handle when the diagnostic log is off ("Logging"
// absent or off) or out of memory; otherwise a new _CKRXLogEntry (which logs
// its ENTRY record when bLogNow).
std::unique_ptr<_CKRXLogEntry> krxCreateLogEntry(const wchar_t* szClassName, const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile, int iLine,
                                                 unsigned short usOutputTypes, bool bLogNow,
                                                 bool bLogOnDestroy);

// Scope guard behind KRX_TRACE: holds the trace object, if any, for the
// duration of the operation.
class CKRXFunctionTrace
{
public:
    CKRXFunctionTrace(const wchar_t* szClassName, const wchar_t* szMethodName,
                      const wchar_t* szSourceFile, int iLine)
    {
        if (g_ulKrxTracingState != KRX_TRACING_OFF)
            open(szClassName, szMethodName, szSourceFile, iLine);
    }
    ~CKRXFunctionTrace() = default;  // destroying the entry writes EXIT

    // Records the result for the EXIT record (no-op when not tracing).
    void setResult(unsigned long ulResultKind, unsigned long ulResultCode)
    {
        if (m_pEntry)
            m_pEntry->setResult(ulResultKind, ulResultCode);
    }
    bool boolResult(bool bResult) { setResult(RESULT_BOOL, bResult ? 1 : 0); return bResult; }
    bool logicalResult(bool bResult) { setResult(RESULT_LOGICAL, bResult ? 1 : 0); return bResult; }

    bool isTracing() const { return static_cast<bool>(m_pEntry); }

    CKRXFunctionTrace(const CKRXFunctionTrace&) = delete;
    CKRXFunctionTrace& operator=(const CKRXFunctionTrace&) = delete;

private:
    void open(const wchar_t* szClassName, const wchar_t* szMethodName,
              const wchar_t* szSourceFile, int iLine);

    std::unique_ptr<_CKRXLogEntry> m_pEntry;
};

// Opens the trace of the enclosing operation (one per scope).
#define KRX_TRACE(className, methodName) \
    CKRXFunctionTrace krxTrace_((className), (methodName), KRX_HERE)
// The same with an explicit source name instead of this file's name (for
// operations traced under their module's source name, e.g. L"krx_flags").
#define KRX_TRACE_AT(className, methodName, sourceName) \
    CKRXFunctionTrace krxTrace_((className), (methodName), (sourceName), __LINE__)
// Records a result of any kind for the EXIT record.
#define KRX_TRACE_RESULT(resultKind, resultCode) krxTrace_.setResult((resultKind), (resultCode))
// Record a boolean (RESULT_BOOL) or logical (RESULT_LOGICAL) result and yield it.
#define KRX_TRACE_BOOL(value) krxTrace_.boolResult(value)
#define KRX_TRACE_LOGICAL(value) krxTrace_.logicalResult(value)
