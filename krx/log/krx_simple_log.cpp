// The one-line log object.

#include "krx_simple_log.h"

#include "krx_last_error.h"

CKRXSimpleLog::CKRXSimpleLog(unsigned long ulLevel, const wchar_t* szMessage,
                             unsigned long ulResultCode, unsigned long ulResultKind,
                             unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
    : CKRXLogging(usOutputTypes, bLogOnDestroy)
{
    CKRXLastErrorKeeper keepLastError;
    m_record.level = ulLevel;
    m_record.message.set(szMessage);
    m_record.resultKind = ulResultKind;
    m_record.resultCode = ulResultCode;
    if (bLogNow)
        log();
}

CKRXSimpleLog::CKRXSimpleLog(const CKRXSimpleLog& other)
    : CKRXLogging(other)
{
    CKRXLastErrorKeeper keepLastError;
    m_record = other.m_record;
}

CKRXSimpleLog& CKRXSimpleLog::operator=(const CKRXSimpleLog& other)
{
    CKRXLastErrorKeeper keepLastError;
    CKRXLogging::operator=(other);
    m_record = other.m_record;
    return *this;
}

CKRXSimpleLog::~CKRXSimpleLog()
{
    CKRXLastErrorKeeper keepLastError;
    if (logOnDestroy)
        CKRXSimpleLog::log();
    m_record.clearStrings();
}

bool CKRXSimpleLog::log()
{
    CKRXLastErrorKeeper keepLastError;
    CKRXLogReentryGuard guard;
    if (!guard.entered())
        return false;
    try
    {
        if (!m_configuration.isLoggable(*this, m_record))
            return false;
        if (!m_output.writeSimple(outputTypes, m_record))
            return false;
    }
    catch (...)
    {
        return false;  // never out of a constructor or destructor
    }
    logged = true;
    return true;
}
