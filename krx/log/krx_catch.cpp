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

namespace {

// The first C++ throw of a process sets up the unwinder, and that resets the
// thread's last-error value to 0.  Without this, the first library failure of
// a run would lose the system error its caller wants to read; one throw at
// start-up, with the value kept around it, moves that cost out of the way.
struct CKRXUnwinderWarmUp
{
    CKRXUnwinderWarmUp()
    {
        CKRXLastErrorKeeper keepLastError;
        try {
            throw 0;
        } catch (int) {
        }
    }
} g_krxUnwinderWarmUp;

}  // namespace
