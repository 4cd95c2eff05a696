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
// While tracing is off (the default, until the diagnostic log's
// configuration turns it on) KRX_TRACE costs one test of a global flag and
// creates nothing. Tracing never throws and keeps the last-error value.

#include <memory>

#include "krx_logging.h"

// Process-wide tracing state.
enum : unsigned long
{
    KRX_TRACING_UNREAD = 0,  // configuration not read yet
    KRX_TRACING_ON     = 1,
    KRX_TRACING_OFF    = 2
};
extern unsigned long g_ulKrxTracingState;

// Reads the tracing configuration and sets the tracing state (ON or OFF);
// true when the configuration could be read. Until the diagnostic log's
// configuration lands here it sets OFF and returns false.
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

// Trace factory: an empty handle when the diagnostic log is off; otherwise a
// new _CKRXLogEntry (which logs its ENTRY record when bLogNow).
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
