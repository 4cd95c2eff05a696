#pragma once
// Every concrete exception and warning of the library. Including this header
// gives a throw site everything it needs (KRX_HERE included):
//
//   throw CKRXBadArgException(L"ulOffset", L"Out of range", L"CKRXBuffer", L"write", KRX_HERE);
//
// Constructor parameters, always in this order:
//   1. the message arguments (wide strings; int where the message has %d);
//      a null string prints as "Unknown";
//   2. ulResultCode, only for the classes whose code comes from the caller;
//   3. class and method name (may be null; empty is stored as null);
//   4. source file and line (KRX_HERE);
//   5. usOutputTypes (1), bLogNow (true), bLogOnDestroy (false).
// CKRXMemoryCompareException and CKRXBufferInitException end with
// bLogOnDestroy alone (default true): they never log at construction and
// use output 1.
//
// Each object's record: level EXCEPTION_BAD (exceptions) or WARNING
// (warnings), the message format of its row with its arguments filled in
// (cut to 1023 characters), the result code and kind of its row. With
// bLogNow the constructor offers the record to the diagnostic log at once
// (CKRXDetailedLog::log). Constructors never throw and keep the last-error
// value. Objects are thrown by value and caught by reference, to
// CKRXLogging or to the concrete class.

#include "krx_logging.h"

// ---------------------------------------------------------------------------
// The classes, one row each:
//
//   ROW(class, base, message parameters, message arguments, code, kind, logging, format)
//
// message parameters  the constructor's parameters before the site, built
//                     from KRX_TEXT_ARG(name) (a "%s" argument) and
//                     KRX_INT_ARG(name) (a "%d" argument); empty for a
//                     message without arguments
// message arguments   those parameters in the order the format takes them
// code                CALLER (ulResultCode follows the message parameters),
//                     NONE (KRX_NO_RESULT_CODE, -1) or ZERO (0)
// kind                result kind of the record
// logging             AT_ONCE (usOutputTypes, bLogNow, bLogOnDestroy) or
//                     ON_DESTROY (bLogOnDestroy alone, default true)
//
// A message parameter left out of the arguments is a compiler warning (unused
// parameter), an argument that is no parameter does not compile. Adding a
// class is adding a row.
//
// Notes on single rows:
// - CKRXUnhandledExceptionException: any foreign exception reaching a catch
//   site; the code is the catch site's error code (krx_catch.h).
// - CKRXMemoryCopyException: some sites log at construction, others pass
//   bLogNow false and bLogOnDestroy true.
// - CCloseHandleWarning shares the message of CMemDestroyFailWarning.
// - CKRXRegKeyAlreadyOpenWarning is logged, never thrown.
// - The message of CKRXSIgetStoragePathException has two blanks after its
//   full stop; the class names inside the init messages are literal text.
// ---------------------------------------------------------------------------
#define KRX_CONCRETE_LOG_CLASSES(ROW) \
    ROW(CKRXUnhandledExceptionException,         CKRXLogException1, ,                                                   (),                         CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"An unhandled exception occurred") \
    ROW(CKRXBadArgException,                     CKRXLogException1, KRX_TEXT_ARG(szArgName) KRX_TEXT_ARG(szReason),     (szArgName, szReason),      ZERO,   RESULT_ERROR_CODE, AT_ONCE,    L"A bad argument was provided ( %s ). %s") \
    ROW(CKRXMemAllocException,                   CKRXLogException1, KRX_TEXT_ARG(szStorageName),                        (szStorageName),            NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"Unable to allocate memory ( %s )") \
    ROW(CKRXMemoryCopyException,                 CKRXLogException1, ,                                                   (),                         CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"memcpy() function failed") \
    ROW(CKRXMemoryCompareException,              CKRXLogException1, ,                                                   (),                         CALLER, RESULT_ERROR_CODE, ON_DESTROY, L"memcmp() function failed") \
    ROW(CKRXIndexOutOfBoundsException,           CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"Index out of array bounds") \
    ROW(CKRXBufferInitException,                 CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, ON_DESTROY, L"Unable to initialize CKRXBuffer") \
    ROW(CMemDestroyFailWarning,                  CKRXLogWarning,    KRX_TEXT_ARG(szStorageName),                        (szStorageName),            NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"Unable to free memory ( %s )") \
    ROW(CCloseHandleWarning,                     CKRXLogWarning,    KRX_TEXT_ARG(szHandleName),                         (szHandleName),             CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to free memory ( %s )") \
    ROW(CKRXRegKeyInitException,                 CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"CKRXRegistryKey object failed to initialize") \
    ROW(CKRXRegKeyCreateException,               CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to create registry key ( \"%s\" )") \
    ROW(CKRXRegEnumKeyException,                 CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to enumerate subkeys from key ( \"%s\" )") \
    ROW(CKRXRegEnumValueException,               CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to enumerate values from key ( \"%s\" )") \
    ROW(CKRXRegSaveKeyException,                 CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to save registry key ( \"%s\" )") \
    ROW(CKRXRegRestoreKeyException,              CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to load registry key ( \"%s\" )") \
    ROW(CKRXRegQueryInfoKeyException,            CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to query info on registry key ( \"%s\" )") \
    ROW(CKRXRegQueryMultipleValuesException,     CKRXLogException1, KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to query multiple values from registry key ( \"%s\" )") \
    ROW(CKRXRegValueSetException,                CKRXLogException1, KRX_TEXT_ARG(szKeyPath) KRX_TEXT_ARG(szValueName),  (szKeyPath, szValueName),   CALLER, RESULT_BOOL,       AT_ONCE,    L"Unable to Set registry value ( \"%s\\%s\" )") \
    ROW(CKRXRegCloseKeyWarning,                  CKRXLogWarning,    KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to close registry key ( %s )") \
    ROW(CKRXRegKeyAlreadyOpenWarning,            CKRXLogWarning,    KRX_TEXT_ARG(szKeyPath),                            (szKeyPath),                NONE,   RESULT_BOOL,       AT_ONCE,    L"Registry key is already open ( %s )") \
    ROW(CKRXUnknownVariableNameException,        CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"The environment variable name has not been initialized") \
    ROW(CKRXOpenProcessTokenException,           CKRXLogException1, KRX_TEXT_ARG(szHandleName),                         (szHandleName),             CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"OpenProcessToken call failed for handle:%s") \
    ROW(CKRXLookupPrivilegeValueException,       CKRXLogException1, KRX_TEXT_ARG(szPrivilegeName),                      (szPrivilegeName),          CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"LookupPrivilegeValue call failed for privilege:%s") \
    ROW(CKRXAdjustTokenPrivilegesException,      CKRXLogException1, KRX_TEXT_ARG(szHandleName),                         (szHandleName),             CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"AdjustTokenPrivileges call failed for handle:%s") \
    ROW(CKRXWritePrivateProfileStringException,  CKRXLogException1, KRX_TEXT_ARG(szSection) KRX_TEXT_ARG(szKeyName),    (szSection, szKeyName),     CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to write profile string ( section: %s, key name: %s )") \
    ROW(CKRXWritePrivateProfileSectionException, CKRXLogException1, KRX_TEXT_ARG(szSection),                            (szSection),                CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to write profile section ( section: %s )") \
    ROW(CKRXDirectoryInitException,              CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"CKRXDirectory object failed to initialize") \
    ROW(CKRXWindowsOSInfoInitNeededException,    CKRXLogException1, ,                                                   (),                         NONE,   RESULT_ERROR_CODE, AT_ONCE,    L"CKRXWindowsOSInfo construction failed. Cannot call member functions.") \
    ROW(CKRXGetPolicySettingWarning,             CKRXLogWarning,    KRX_INT_ARG(iSettingId),                            (iSettingId),               ZERO,   RESULT_ERROR_CODE, AT_ONCE,    L"Could not find policy setting with ID ( %d )") \
    ROW(CKRXMessageBoxInitException,             CKRXLogException1, ,                                                   (),                         CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to initialize message box") \
    ROW(CKRXSIgetStoragePathException,           CKRXLogException1, KRX_TEXT_ARG(szFolderName) KRX_TEXT_ARG(szReason),  (szFolderName, szReason),   CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to obtain Windows shell folder path for folder ( \"%s\" ).  %s") \
    ROW(CKRXLoadStringException,                 CKRXLogException1, KRX_INT_ARG(iStringId) KRX_TEXT_ARG(szLibraryName), (iStringId, szLibraryName), CALLER, RESULT_ERROR_CODE, AT_ONCE,    L"Unable to load string ( ID: %d ) from resource DLL ( %s )")

// --- How a row becomes a constructor (krx_exceptions.cpp expands the same
// table into the definitions) ------------------------------------------------

#define KRX_TEXT_ARG(name) const wchar_t* name,
#define KRX_INT_ARG(name) int name,

#define KRX_CODE_PARAMETER_CALLER unsigned long ulResultCode,
#define KRX_CODE_PARAMETER_NONE
#define KRX_CODE_PARAMETER_ZERO
#define KRX_CODE_VALUE_CALLER ulResultCode
#define KRX_CODE_VALUE_NONE KRX_NO_RESULT_CODE
#define KRX_CODE_VALUE_ZERO 0

#define KRX_SITE_PARAMETERS \
    const wchar_t* szClassName, const wchar_t* szMethodName, const wchar_t* szSourceFile, int iLine

// Logging options as declared (with their defaults), as defined, and as
// handed to the base.
#define KRX_LOGGING_DECLARED_AT_ONCE \
    unsigned short usOutputTypes = KRX_OUTPUT_TEXT, bool bLogNow = true, bool bLogOnDestroy = false
#define KRX_LOGGING_DECLARED_ON_DESTROY bool bLogOnDestroy = true
#define KRX_LOGGING_DEFINED_AT_ONCE unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy
#define KRX_LOGGING_DEFINED_ON_DESTROY bool bLogOnDestroy
#define KRX_LOGGING_PASSED_AT_ONCE usOutputTypes, bLogNow, bLogOnDestroy
#define KRX_LOGGING_PASSED_ON_DESTROY KRX_OUTPUT_TEXT, false, bLogOnDestroy

#define KRX_DECLARE_LOG_CLASS(name, base, parameters, arguments, code, kind, logging, format) \
    class name : public base                                                                  \
    {                                                                                         \
    public:                                                                                   \
        name(parameters KRX_CODE_PARAMETER_##code KRX_SITE_PARAMETERS,                        \
             KRX_LOGGING_DECLARED_##logging);                                                 \
    };

KRX_CONCRETE_LOG_CLASSES(KRX_DECLARE_LOG_CLASS)
