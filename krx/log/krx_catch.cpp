// The two halves of the catch-site convention (see KRX_CATCH_ALL).

#include "krx_catch.h"

#include "krx_last_error.h"

void krxLogIfNotLogged(CKRXLogging& caught)
{
    CKRXLastErrorKeeper keepLastError;
    if (!caught.logged)
        caught.log();
}

void krxReportUnhandledException(unsigned long ulResultCode, const wchar_t* szSourceFile, int iLine)
{
    // Constructed to log itself, then discarded: nothing more is to be done
    // with a foreign exception than to leave a trace of it.
    CKRXUnhandledExceptionException unhandled(ulResultCode, nullptr, nullptr, szSourceFile, iLine,
                                              KRX_OUTPUT_TEXT, true, false);
}
