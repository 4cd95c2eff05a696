#pragma once
// The library's one catch-site convention, written once:
//
//   bool CKRXThing::doIt()
//   {
//       try { ...; return true; }
//       KRX_CATCH_ALL(GetLastError())
//       return false;
//   }
//
// - An object of the log-object hierarchy is logged unless an earlier site
//   (usually its own constructor) already logged it (its `logged` flag).
// - Anything else becomes a CKRXUnhandledExceptionException built from
//   codeExpr (evaluated inside that catch clause, so GetLastError() or errno
//   read there) and the catch site's own file and line, output 1, logged at
//   once, then discarded.
// Neither clause lets anything out and neither changes the last-error value.
// A site that must tell failures apart puts its specific catch clauses
// before the macro (a clause that does nothing is fine: such objects were
// logged by their constructor).

#include "krx_exceptions.h"

// Logs caught unless caught.logged is already set. Keeps the last-error value.
void krxLogIfNotLogged(CKRXLogging& caught);

// Constructs (logging at once, output 1) and discards the unhandled-exception
// object for a foreign exception caught at szSourceFile/iLine.
void krxReportUnhandledException(unsigned long ulResultCode, const wchar_t* szSourceFile, int iLine);

#define KRX_CATCH_ALL(codeExpr)                                                   \
    catch (CKRXLogging& krxCaught_) { krxLogIfNotLogged(krxCaught_); }            \
    catch (...) { krxReportUnhandledException(static_cast<unsigned long>(codeExpr), KRX_HERE); }

// The same two clauses for a constructor that cannot build a usable object:
// after logging, throws initExceptionExpr (a prvalue such as
// CKRXRegKeyInitException(L"CKRXRegistryKey", L"CKRXRegistryKey", KRX_HERE)) to the caller.
#define KRX_CATCH_ALL_THROW(codeExpr, initExceptionExpr)                          \
    catch (CKRXLogging& krxCaught_)                                               \
    {                                                                             \
        krxLogIfNotLogged(krxCaught_);                                            \
        throw initExceptionExpr;                                                  \
    }                                                                             \
    catch (...)                                                                   \
    {                                                                             \
        krxReportUnhandledException(static_cast<unsigned long>(codeExpr), KRX_HERE); \
        throw initExceptionExpr;                                                  \
    }
