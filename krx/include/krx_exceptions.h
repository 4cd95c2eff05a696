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
// bLogOnDestroy alone: they never log at construction and use output 1.
//
// Each object's record: level EXCEPTION_BAD (exceptions) or WARNING
// (warnings), the message shown below with its arguments filled in (cut to
// 1023 characters), the result code and kind noted with each class. With
// bLogNow the constructor offers the record to the diagnostic log at once
// (CKRXDetailedLog::log). Constructors never throw and keep the last-error
// value. Objects are thrown by value and caught by reference, to
// CKRXLogging or to the concrete class.

#include "krx_logging.h"

// "An unhandled exception occurred" - code from the caller, RESULT_ERROR_CODE.
// Any foreign exception reaching a catch site; ulResultCode is the catch site's error code.
class CKRXUnhandledExceptionException : public CKRXLogException1
{
public:
    CKRXUnhandledExceptionException(unsigned long ulResultCode,
                                    const wchar_t* szClassName,
                                    const wchar_t* szMethodName,
                                    const wchar_t* szSourceFile,
                                    int iLine,
                                    unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                    bool bLogNow = true,
                                    bool bLogOnDestroy = false);
};

// "A bad argument was provided ( %s ). %s" - code 0, RESULT_ERROR_CODE.
// An argument check failed: the argument's name and the reason.
class CKRXBadArgException : public CKRXLogException1
{
public:
    CKRXBadArgException(const wchar_t* szArgName,
                        const wchar_t* szReason,
                        const wchar_t* szClassName,
                        const wchar_t* szMethodName,
                        const wchar_t* szSourceFile,
                        int iLine,
                        unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                        bool bLogNow = true,
                        bool bLogOnDestroy = false);
};

// "Unable to allocate memory ( %s )" - no code (-1), RESULT_ERROR_CODE.
// Allocation of the named storage (e.g. "m_pBuffer") failed.
class CKRXMemAllocException : public CKRXLogException1
{
public:
    CKRXMemAllocException(const wchar_t* szStorageName,
                          const wchar_t* szClassName,
                          const wchar_t* szMethodName,
                          const wchar_t* szSourceFile,
                          int iLine,
                          unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                          bool bLogNow = true,
                          bool bLogOnDestroy = false);
};

// "memcpy() function failed" - code from the caller, RESULT_ERROR_CODE.
// A memory copy failed. Some sites log at construction, others pass logNow false and logOnDestroy true.
class CKRXMemoryCopyException : public CKRXLogException1
{
public:
    CKRXMemoryCopyException(unsigned long ulResultCode,
                            const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                            bool bLogNow = true,
                            bool bLogOnDestroy = false);
};

// "memcmp() function failed" - code from the caller, RESULT_ERROR_CODE.
// A byte comparison failed. Never logs at construction; outputTypes is always 1; sites pass logOnDestroy true.
class CKRXMemoryCompareException : public CKRXLogException1
{
public:
    CKRXMemoryCompareException(unsigned long ulResultCode,
                               const wchar_t* szClassName,
                               const wchar_t* szMethodName,
                               const wchar_t* szSourceFile,
                               int iLine,
                               bool bLogOnDestroy = true);
};

// "Index out of array bounds" - no code (-1), RESULT_ERROR_CODE.
// Element access out of bounds.
class CKRXIndexOutOfBoundsException : public CKRXLogException1
{
public:
    CKRXIndexOutOfBoundsException(const wchar_t* szClassName,
                                  const wchar_t* szMethodName,
                                  const wchar_t* szSourceFile,
                                  int iLine,
                                  unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                  bool bLogNow = true,
                                  bool bLogOnDestroy = false);
};

// "Unable to initialize CKRXBuffer" - no code (-1), RESULT_ERROR_CODE.
// A buffer could not be allocated. Never logs at construction; outputTypes is always 1; sites pass logOnDestroy true.
class CKRXBufferInitException : public CKRXLogException1
{
public:
    CKRXBufferInitException(const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            bool bLogOnDestroy = true);
};

// "Unable to free memory ( %s )" - no code (-1), RESULT_ERROR_CODE.
// Release of the named storage failed.
class CMemDestroyFailWarning : public CKRXLogWarning
{
public:
    CMemDestroyFailWarning(const wchar_t* szStorageName,
                           const wchar_t* szClassName,
                           const wchar_t* szMethodName,
                           const wchar_t* szSourceFile,
                           int iLine,
                           unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                           bool bLogNow = true,
                           bool bLogOnDestroy = false);
};

// "Unable to free memory ( %s )" - code from the caller, RESULT_ERROR_CODE.
// Closing the named handle failed.
class CCloseHandleWarning : public CKRXLogWarning
{
public:
    CCloseHandleWarning(const wchar_t* szHandleName,
                        unsigned long ulResultCode,
                        const wchar_t* szClassName,
                        const wchar_t* szMethodName,
                        const wchar_t* szSourceFile,
                        int iLine,
                        unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                        bool bLogNow = true,
                        bool bLogOnDestroy = false);
};

// "CKRXRegistryKey object failed to initialize" - no code (-1), RESULT_ERROR_CODE.
// The registry key constructor cannot build a usable object.
class CKRXRegKeyInitException : public CKRXLogException1
{
public:
    CKRXRegKeyInitException(const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                            bool bLogNow = true,
                            bool bLogOnDestroy = false);
};

// "Unable to create registry key ( "%s" )" - code from the caller, RESULT_BOOL.
// Key creation failed.
class CKRXRegKeyCreateException : public CKRXLogException1
{
public:
    CKRXRegKeyCreateException(const wchar_t* szKeyPath,
                              unsigned long ulResultCode,
                              const wchar_t* szClassName,
                              const wchar_t* szMethodName,
                              const wchar_t* szSourceFile,
                              int iLine,
                              unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                              bool bLogNow = true,
                              bool bLogOnDestroy = false);
};

// "Unable to enumerate subkeys from key ( "%s" )" - code from the caller, RESULT_ERROR_CODE.
// Sub-key enumeration failed.
class CKRXRegEnumKeyException : public CKRXLogException1
{
public:
    CKRXRegEnumKeyException(const wchar_t* szKeyPath,
                            unsigned long ulResultCode,
                            const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                            bool bLogNow = true,
                            bool bLogOnDestroy = false);
};

// "Unable to enumerate values from key ( "%s" )" - code from the caller, RESULT_ERROR_CODE.
// Value-name enumeration failed.
class CKRXRegEnumValueException : public CKRXLogException1
{
public:
    CKRXRegEnumValueException(const wchar_t* szKeyPath,
                              unsigned long ulResultCode,
                              const wchar_t* szClassName,
                              const wchar_t* szMethodName,
                              const wchar_t* szSourceFile,
                              int iLine,
                              unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                              bool bLogNow = true,
                              bool bLogOnDestroy = false);
};

// "Unable to save registry key ( "%s" )" - code from the caller, RESULT_BOOL.
// Key export failed.
class CKRXRegSaveKeyException : public CKRXLogException1
{
public:
    CKRXRegSaveKeyException(const wchar_t* szKeyPath,
                            unsigned long ulResultCode,
                            const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                            bool bLogNow = true,
                            bool bLogOnDestroy = false);
};

// "Unable to load registry key ( "%s" )" - code from the caller, RESULT_BOOL.
// Key import failed.
class CKRXRegRestoreKeyException : public CKRXLogException1
{
public:
    CKRXRegRestoreKeyException(const wchar_t* szKeyPath,
                               unsigned long ulResultCode,
                               const wchar_t* szClassName,
                               const wchar_t* szMethodName,
                               const wchar_t* szSourceFile,
                               int iLine,
                               unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                               bool bLogNow = true,
                               bool bLogOnDestroy = false);
};

// "Unable to query info on registry key ( "%s" )" - code from the caller, RESULT_BOOL.
// Key size query failed.
class CKRXRegQueryInfoKeyException : public CKRXLogException1
{
public:
    CKRXRegQueryInfoKeyException(const wchar_t* szKeyPath,
                                 unsigned long ulResultCode,
                                 const wchar_t* szClassName,
                                 const wchar_t* szMethodName,
                                 const wchar_t* szSourceFile,
                                 int iLine,
                                 unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                 bool bLogNow = true,
                                 bool bLogOnDestroy = false);
};

// "Unable to query multiple values from registry key ( "%s" )" - code from the caller, RESULT_BOOL.
// Reading all values at once failed.
class CKRXRegQueryMultipleValuesException : public CKRXLogException1
{
public:
    CKRXRegQueryMultipleValuesException(const wchar_t* szKeyPath,
                                        unsigned long ulResultCode,
                                        const wchar_t* szClassName,
                                        const wchar_t* szMethodName,
                                        const wchar_t* szSourceFile,
                                        int iLine,
                                        unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                        bool bLogNow = true,
                                        bool bLogOnDestroy = false);
};

// "Unable to Set registry value ( "%s\%s" )" - code from the caller, RESULT_BOOL.
// Writing a value failed.
class CKRXRegValueSetException : public CKRXLogException1
{
public:
    CKRXRegValueSetException(const wchar_t* szKeyPath,
                             const wchar_t* szValueName,
                             unsigned long ulResultCode,
                             const wchar_t* szClassName,
                             const wchar_t* szMethodName,
                             const wchar_t* szSourceFile,
                             int iLine,
                             unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                             bool bLogNow = true,
                             bool bLogOnDestroy = false);
};

// "Unable to close registry key ( %s )" - code from the caller, RESULT_ERROR_CODE.
// Closing a key failed.
class CKRXRegCloseKeyWarning : public CKRXLogWarning
{
public:
    CKRXRegCloseKeyWarning(const wchar_t* szKeyPath,
                           unsigned long ulResultCode,
                           const wchar_t* szClassName,
                           const wchar_t* szMethodName,
                           const wchar_t* szSourceFile,
                           int iLine,
                           unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                           bool bLogNow = true,
                           bool bLogOnDestroy = false);
};

// "Registry key is already open ( %s )" - no code (-1), RESULT_BOOL.
// Opening a key that is open already; logged, never thrown.
class CKRXRegKeyAlreadyOpenWarning : public CKRXLogWarning
{
public:
    CKRXRegKeyAlreadyOpenWarning(const wchar_t* szKeyPath,
                                 const wchar_t* szClassName,
                                 const wchar_t* szMethodName,
                                 const wchar_t* szSourceFile,
                                 int iLine,
                                 unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                 bool bLogNow = true,
                                 bool bLogOnDestroy = false);
};

// "The environment variable name has not been initialized" - no code (-1), RESULT_ERROR_CODE.
// An environment variable object without a name was used.
class CKRXUnknownVariableNameException : public CKRXLogException1
{
public:
    CKRXUnknownVariableNameException(const wchar_t* szClassName,
                                     const wchar_t* szMethodName,
                                     const wchar_t* szSourceFile,
                                     int iLine,
                                     unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                     bool bLogNow = true,
                                     bool bLogOnDestroy = false);
};

// "OpenProcessToken call failed for handle:%s" - code from the caller, RESULT_ERROR_CODE.
// OpenProcessToken failed.
class CKRXOpenProcessTokenException : public CKRXLogException1
{
public:
    CKRXOpenProcessTokenException(const wchar_t* szHandleName,
                                  unsigned long ulResultCode,
                                  const wchar_t* szClassName,
                                  const wchar_t* szMethodName,
                                  const wchar_t* szSourceFile,
                                  int iLine,
                                  unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                  bool bLogNow = true,
                                  bool bLogOnDestroy = false);
};

// "LookupPrivilegeValue call failed for privilege:%s" - code from the caller, RESULT_ERROR_CODE.
// LookupPrivilegeValue failed.
class CKRXLookupPrivilegeValueException : public CKRXLogException1
{
public:
    CKRXLookupPrivilegeValueException(const wchar_t* szPrivilegeName,
                                      unsigned long ulResultCode,
                                      const wchar_t* szClassName,
                                      const wchar_t* szMethodName,
                                      const wchar_t* szSourceFile,
                                      int iLine,
                                      unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                      bool bLogNow = true,
                                      bool bLogOnDestroy = false);
};

// "AdjustTokenPrivileges call failed for handle:%s" - code from the caller, RESULT_ERROR_CODE.
// AdjustTokenPrivileges failed.
class CKRXAdjustTokenPrivilegesException : public CKRXLogException1
{
public:
    CKRXAdjustTokenPrivilegesException(const wchar_t* szHandleName,
                                       unsigned long ulResultCode,
                                       const wchar_t* szClassName,
                                       const wchar_t* szMethodName,
                                       const wchar_t* szSourceFile,
                                       int iLine,
                                       unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                       bool bLogNow = true,
                                       bool bLogOnDestroy = false);
};

// "Unable to write profile string ( section: %s, key name: %s )" - code from the caller, RESULT_ERROR_CODE.
// Writing an INI string failed.
class CKRXWritePrivateProfileStringException : public CKRXLogException1
{
public:
    CKRXWritePrivateProfileStringException(const wchar_t* szSection,
                                           const wchar_t* szKeyName,
                                           unsigned long ulResultCode,
                                           const wchar_t* szClassName,
                                           const wchar_t* szMethodName,
                                           const wchar_t* szSourceFile,
                                           int iLine,
                                           unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                           bool bLogNow = true,
                                           bool bLogOnDestroy = false);
};

// "Unable to write profile section ( section: %s )" - code from the caller, RESULT_ERROR_CODE.
// Writing an INI section failed.
class CKRXWritePrivateProfileSectionException : public CKRXLogException1
{
public:
    CKRXWritePrivateProfileSectionException(const wchar_t* szSection,
                                            unsigned long ulResultCode,
                                            const wchar_t* szClassName,
                                            const wchar_t* szMethodName,
                                            const wchar_t* szSourceFile,
                                            int iLine,
                                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                            bool bLogNow = true,
                                            bool bLogOnDestroy = false);
};

// "CKRXDirectory object failed to initialize" - no code (-1), RESULT_ERROR_CODE.
// The directory constructor cannot build a usable object.
class CKRXDirectoryInitException : public CKRXLogException1
{
public:
    CKRXDirectoryInitException(const wchar_t* szClassName,
                               const wchar_t* szMethodName,
                               const wchar_t* szSourceFile,
                               int iLine,
                               unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                               bool bLogNow = true,
                               bool bLogOnDestroy = false);
};

// "CKRXWindowsOSInfo construction failed. Cannot call member functions." - no code (-1), RESULT_ERROR_CODE.
// Operating-system information used after a failed construction.
class CKRXWindowsOSInfoInitNeededException : public CKRXLogException1
{
public:
    CKRXWindowsOSInfoInitNeededException(const wchar_t* szClassName,
                                         const wchar_t* szMethodName,
                                         const wchar_t* szSourceFile,
                                         int iLine,
                                         unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                         bool bLogNow = true,
                                         bool bLogOnDestroy = false);
};

// "Could not find policy setting with ID ( %d )" - code 0, RESULT_ERROR_CODE.
// No policy setting with this ID.
class CKRXGetPolicySettingWarning : public CKRXLogWarning
{
public:
    CKRXGetPolicySettingWarning(int iSettingId,
                                const wchar_t* szClassName,
                                const wchar_t* szMethodName,
                                const wchar_t* szSourceFile,
                                int iLine,
                                unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                bool bLogNow = true,
                                bool bLogOnDestroy = false);
};

// "Unable to initialize message box" - code from the caller, RESULT_ERROR_CODE.
// The message box could not be set up.
class CKRXMessageBoxInitException : public CKRXLogException1
{
public:
    CKRXMessageBoxInitException(unsigned long ulResultCode,
                                const wchar_t* szClassName,
                                const wchar_t* szMethodName,
                                const wchar_t* szSourceFile,
                                int iLine,
                                unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                bool bLogNow = true,
                                bool bLogOnDestroy = false);
};

// "Unable to obtain Windows shell folder path for folder ( "%s" ).  %s" - code from the caller, RESULT_ERROR_CODE.
// A shell folder path could not be obtained (note the two blanks).
class CKRXSIgetStoragePathException : public CKRXLogException1
{
public:
    CKRXSIgetStoragePathException(const wchar_t* szFolderName,
                                  const wchar_t* szReason,
                                  unsigned long ulResultCode,
                                  const wchar_t* szClassName,
                                  const wchar_t* szMethodName,
                                  const wchar_t* szSourceFile,
                                  int iLine,
                                  unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                                  bool bLogNow = true,
                                  bool bLogOnDestroy = false);
};

// "Unable to load string ( ID: %d ) from resource DLL ( %s )" - code from the caller, RESULT_ERROR_CODE.
// A resource string could not be loaded.
class CKRXLoadStringException : public CKRXLogException1
{
public:
    CKRXLoadStringException(int iStringId,
                            const wchar_t* szLibraryName,
                            unsigned long ulResultCode,
                            const wchar_t* szClassName,
                            const wchar_t* szMethodName,
                            const wchar_t* szSourceFile,
                            int iLine,
                            unsigned short usOutputTypes = KRX_OUTPUT_TEXT,
                            bool bLogNow = true,
                            bool bLogOnDestroy = false);
};
