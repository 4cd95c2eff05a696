// The one-line log object.

#include "krx_simple_log.h"

#include "krx_last_error.h"

// Sets only the level, message and result fields; class, method, source file and line are not set
// here, which fits the simple line since it prints none of them.
CKRXSimpleLog::CKRXSimpleLog(unsigned long ulLevel, const wchar_t* szMessage,
                             unsigned long ulResultCode, unsigned long ulResultKind,
                             unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
    : CKRXRecordLog(usOutputTypes, bLogOnDestroy)
{
    // The keeper puts the thread's last-error value back when the constructor returns, so building
    // or writing the record leaves the caller's error code as it was.
    CKRXLastErrorKeeper keepLastError;
    m_record.level = ulLevel;
    m_record.message.set(szMessage);
    m_record.resultKind = ulResultKind;
    m_record.resultCode = ulResultCode;
    if (bLogNow)
        log();
}

CKRXSimpleLog::~CKRXSimpleLog()
{
    // Qualified, as in CKRXDetailedLog: by now any derived part is already destroyed.
    if (logOnDestroy)
        CKRXSimpleLog::log();
}

bool CKRXSimpleLog::log()
{
    // No object filter: a simple record names no reporting class.
    return logRecord(&CKRXLoggingOutput::writeSimple, ObjectFilter::None);
}
