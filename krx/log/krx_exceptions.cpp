// Constructors of the concrete exceptions and warnings: each one fixes its
// level (through its base), message format, result code and result kind.

#include "krx_exceptions.h"

CKRXUnhandledExceptionException::CKRXUnhandledExceptionException(unsigned long ulResultCode,
                                                                 const wchar_t* szClassName,
                                                                 const wchar_t* szMethodName,
                                                                 const wchar_t* szSourceFile,
                                                                 int iLine,
                                                                 unsigned short usOutputTypes,
                                                                 bool bLogNow,
                                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"An unhandled exception occurred", {},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXBadArgException::CKRXBadArgException(const wchar_t* szArgName,
                                         const wchar_t* szReason,
                                         const wchar_t* szClassName,
                                         const wchar_t* szMethodName,
                                         const wchar_t* szSourceFile,
                                         int iLine,
                                         unsigned short usOutputTypes,
                                         bool bLogNow,
                                         bool bLogOnDestroy)
    : CKRXLogException1(L"A bad argument was provided ( %s ). %s", {szArgName, szReason},
          0, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXMemAllocException::CKRXMemAllocException(const wchar_t* szStorageName,
                                             const wchar_t* szClassName,
                                             const wchar_t* szMethodName,
                                             const wchar_t* szSourceFile,
                                             int iLine,
                                             unsigned short usOutputTypes,
                                             bool bLogNow,
                                             bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to allocate memory ( %s )", {szStorageName},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXMemoryCopyException::CKRXMemoryCopyException(unsigned long ulResultCode,
                                                 const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 unsigned short usOutputTypes,
                                                 bool bLogNow,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"memcpy() function failed", {},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXMemoryCompareException::CKRXMemoryCompareException(unsigned long ulResultCode,
                                                       const wchar_t* szClassName,
                                                       const wchar_t* szMethodName,
                                                       const wchar_t* szSourceFile,
                                                       int iLine,
                                                       bool bLogOnDestroy)
    : CKRXLogException1(L"memcmp() function failed", {},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          KRX_OUTPUT_TEXT, false, bLogOnDestroy)
{
}

CKRXIndexOutOfBoundsException::CKRXIndexOutOfBoundsException(const wchar_t* szClassName,
                                                             const wchar_t* szMethodName,
                                                             const wchar_t* szSourceFile,
                                                             int iLine,
                                                             unsigned short usOutputTypes,
                                                             bool bLogNow,
                                                             bool bLogOnDestroy)
    : CKRXLogException1(L"Index out of array bounds", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXBufferInitException::CKRXBufferInitException(const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to initialize CKRXBuffer", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          KRX_OUTPUT_TEXT, false, bLogOnDestroy)
{
}

CMemDestroyFailWarning::CMemDestroyFailWarning(const wchar_t* szStorageName,
                                               const wchar_t* szClassName,
                                               const wchar_t* szMethodName,
                                               const wchar_t* szSourceFile,
                                               int iLine,
                                               unsigned short usOutputTypes,
                                               bool bLogNow,
                                               bool bLogOnDestroy)
    : CKRXLogWarning(L"Unable to free memory ( %s )", {szStorageName},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CCloseHandleWarning::CCloseHandleWarning(const wchar_t* szHandleName,
                                         unsigned long ulResultCode,
                                         const wchar_t* szClassName,
                                         const wchar_t* szMethodName,
                                         const wchar_t* szSourceFile,
                                         int iLine,
                                         unsigned short usOutputTypes,
                                         bool bLogNow,
                                         bool bLogOnDestroy)
    : CKRXLogWarning(L"Unable to free memory ( %s )", {szHandleName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegKeyInitException::CKRXRegKeyInitException(const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 unsigned short usOutputTypes,
                                                 bool bLogNow,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"CKRXRegistryKey object failed to initialize", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegKeyCreateException::CKRXRegKeyCreateException(const wchar_t* szKeyPath,
                                                     unsigned long ulResultCode,
                                                     const wchar_t* szClassName,
                                                     const wchar_t* szMethodName,
                                                     const wchar_t* szSourceFile,
                                                     int iLine,
                                                     unsigned short usOutputTypes,
                                                     bool bLogNow,
                                                     bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to create registry key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegEnumKeyException::CKRXRegEnumKeyException(const wchar_t* szKeyPath,
                                                 unsigned long ulResultCode,
                                                 const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 unsigned short usOutputTypes,
                                                 bool bLogNow,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to enumerate subkeys from key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegEnumValueException::CKRXRegEnumValueException(const wchar_t* szKeyPath,
                                                     unsigned long ulResultCode,
                                                     const wchar_t* szClassName,
                                                     const wchar_t* szMethodName,
                                                     const wchar_t* szSourceFile,
                                                     int iLine,
                                                     unsigned short usOutputTypes,
                                                     bool bLogNow,
                                                     bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to enumerate values from key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegSaveKeyException::CKRXRegSaveKeyException(const wchar_t* szKeyPath,
                                                 unsigned long ulResultCode,
                                                 const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 unsigned short usOutputTypes,
                                                 bool bLogNow,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to save registry key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegRestoreKeyException::CKRXRegRestoreKeyException(const wchar_t* szKeyPath,
                                                       unsigned long ulResultCode,
                                                       const wchar_t* szClassName,
                                                       const wchar_t* szMethodName,
                                                       const wchar_t* szSourceFile,
                                                       int iLine,
                                                       unsigned short usOutputTypes,
                                                       bool bLogNow,
                                                       bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to load registry key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegQueryInfoKeyException::CKRXRegQueryInfoKeyException(const wchar_t* szKeyPath,
                                                           unsigned long ulResultCode,
                                                           const wchar_t* szClassName,
                                                           const wchar_t* szMethodName,
                                                           const wchar_t* szSourceFile,
                                                           int iLine,
                                                           unsigned short usOutputTypes,
                                                           bool bLogNow,
                                                           bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to query info on registry key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegQueryMultipleValuesException::CKRXRegQueryMultipleValuesException(const wchar_t* szKeyPath,
                                                                         unsigned long ulResultCode,
                                                                         const wchar_t* szClassName,
                                                                         const wchar_t* szMethodName,
                                                                         const wchar_t* szSourceFile,
                                                                         int iLine,
                                                                         unsigned short usOutputTypes,
                                                                         bool bLogNow,
                                                                         bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to query multiple values from registry key ( \"%s\" )", {szKeyPath},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegValueSetException::CKRXRegValueSetException(const wchar_t* szKeyPath,
                                                   const wchar_t* szValueName,
                                                   unsigned long ulResultCode,
                                                   const wchar_t* szClassName,
                                                   const wchar_t* szMethodName,
                                                   const wchar_t* szSourceFile,
                                                   int iLine,
                                                   unsigned short usOutputTypes,
                                                   bool bLogNow,
                                                   bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to Set registry value ( \"%s\\%s\" )", {szKeyPath, szValueName},
          ulResultCode, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegCloseKeyWarning::CKRXRegCloseKeyWarning(const wchar_t* szKeyPath,
                                               unsigned long ulResultCode,
                                               const wchar_t* szClassName,
                                               const wchar_t* szMethodName,
                                               const wchar_t* szSourceFile,
                                               int iLine,
                                               unsigned short usOutputTypes,
                                               bool bLogNow,
                                               bool bLogOnDestroy)
    : CKRXLogWarning(L"Unable to close registry key ( %s )", {szKeyPath},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXRegKeyAlreadyOpenWarning::CKRXRegKeyAlreadyOpenWarning(const wchar_t* szKeyPath,
                                                           const wchar_t* szClassName,
                                                           const wchar_t* szMethodName,
                                                           const wchar_t* szSourceFile,
                                                           int iLine,
                                                           unsigned short usOutputTypes,
                                                           bool bLogNow,
                                                           bool bLogOnDestroy)
    : CKRXLogWarning(L"Registry key is already open ( %s )", {szKeyPath},
          KRX_NO_RESULT_CODE, RESULT_BOOL,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXUnknownVariableNameException::CKRXUnknownVariableNameException(const wchar_t* szClassName,
                                                                   const wchar_t* szMethodName,
                                                                   const wchar_t* szSourceFile,
                                                                   int iLine,
                                                                   unsigned short usOutputTypes,
                                                                   bool bLogNow,
                                                                   bool bLogOnDestroy)
    : CKRXLogException1(L"The environment variable name has not been initialized", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXOpenProcessTokenException::CKRXOpenProcessTokenException(const wchar_t* szHandleName,
                                                             unsigned long ulResultCode,
                                                             const wchar_t* szClassName,
                                                             const wchar_t* szMethodName,
                                                             const wchar_t* szSourceFile,
                                                             int iLine,
                                                             unsigned short usOutputTypes,
                                                             bool bLogNow,
                                                             bool bLogOnDestroy)
    : CKRXLogException1(L"OpenProcessToken call failed for handle:%s", {szHandleName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXLookupPrivilegeValueException::CKRXLookupPrivilegeValueException(const wchar_t* szPrivilegeName,
                                                                     unsigned long ulResultCode,
                                                                     const wchar_t* szClassName,
                                                                     const wchar_t* szMethodName,
                                                                     const wchar_t* szSourceFile,
                                                                     int iLine,
                                                                     unsigned short usOutputTypes,
                                                                     bool bLogNow,
                                                                     bool bLogOnDestroy)
    : CKRXLogException1(L"LookupPrivilegeValue call failed for privilege:%s", {szPrivilegeName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXAdjustTokenPrivilegesException::CKRXAdjustTokenPrivilegesException(const wchar_t* szHandleName,
                                                                       unsigned long ulResultCode,
                                                                       const wchar_t* szClassName,
                                                                       const wchar_t* szMethodName,
                                                                       const wchar_t* szSourceFile,
                                                                       int iLine,
                                                                       unsigned short usOutputTypes,
                                                                       bool bLogNow,
                                                                       bool bLogOnDestroy)
    : CKRXLogException1(L"AdjustTokenPrivileges call failed for handle:%s", {szHandleName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXWritePrivateProfileStringException::CKRXWritePrivateProfileStringException(const wchar_t* szSection,
                                                                               const wchar_t* szKeyName,
                                                                               unsigned long ulResultCode,
                                                                               const wchar_t* szClassName,
                                                                               const wchar_t* szMethodName,
                                                                               const wchar_t* szSourceFile,
                                                                               int iLine,
                                                                               unsigned short usOutputTypes,
                                                                               bool bLogNow,
                                                                               bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to write profile string ( section: %s, key name: %s )", {szSection, szKeyName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXWritePrivateProfileSectionException::CKRXWritePrivateProfileSectionException(const wchar_t* szSection,
                                                                                 unsigned long ulResultCode,
                                                                                 const wchar_t* szClassName,
                                                                                 const wchar_t* szMethodName,
                                                                                 const wchar_t* szSourceFile,
                                                                                 int iLine,
                                                                                 unsigned short usOutputTypes,
                                                                                 bool bLogNow,
                                                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to write profile section ( section: %s )", {szSection},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXDirectoryInitException::CKRXDirectoryInitException(const wchar_t* szClassName,
                                                       const wchar_t* szMethodName,
                                                       const wchar_t* szSourceFile,
                                                       int iLine,
                                                       unsigned short usOutputTypes,
                                                       bool bLogNow,
                                                       bool bLogOnDestroy)
    : CKRXLogException1(L"CKRXDirectory object failed to initialize", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXWindowsOSInfoInitNeededException::CKRXWindowsOSInfoInitNeededException(const wchar_t* szClassName,
                                                                           const wchar_t* szMethodName,
                                                                           const wchar_t* szSourceFile,
                                                                           int iLine,
                                                                           unsigned short usOutputTypes,
                                                                           bool bLogNow,
                                                                           bool bLogOnDestroy)
    : CKRXLogException1(L"CKRXWindowsOSInfo construction failed. Cannot call member functions.", {},
          KRX_NO_RESULT_CODE, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXGetPolicySettingWarning::CKRXGetPolicySettingWarning(int iSettingId,
                                                         const wchar_t* szClassName,
                                                         const wchar_t* szMethodName,
                                                         const wchar_t* szSourceFile,
                                                         int iLine,
                                                         unsigned short usOutputTypes,
                                                         bool bLogNow,
                                                         bool bLogOnDestroy)
    : CKRXLogWarning(L"Could not find policy setting with ID ( %d )", {iSettingId},
          0, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXMessageBoxInitException::CKRXMessageBoxInitException(unsigned long ulResultCode,
                                                         const wchar_t* szClassName,
                                                         const wchar_t* szMethodName,
                                                         const wchar_t* szSourceFile,
                                                         int iLine,
                                                         unsigned short usOutputTypes,
                                                         bool bLogNow,
                                                         bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to initialize message box", {},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXSIgetStoragePathException::CKRXSIgetStoragePathException(const wchar_t* szFolderName,
                                                             const wchar_t* szReason,
                                                             unsigned long ulResultCode,
                                                             const wchar_t* szClassName,
                                                             const wchar_t* szMethodName,
                                                             const wchar_t* szSourceFile,
                                                             int iLine,
                                                             unsigned short usOutputTypes,
                                                             bool bLogNow,
                                                             bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to obtain Windows shell folder path for folder ( \"%s\" ).  %s", {szFolderName, szReason},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}

CKRXLoadStringException::CKRXLoadStringException(int iStringId,
                                                 const wchar_t* szLibraryName,
                                                 unsigned long ulResultCode,
                                                 const wchar_t* szClassName,
                                                 const wchar_t* szMethodName,
                                                 const wchar_t* szSourceFile,
                                                 int iLine,
                                                 unsigned short usOutputTypes,
                                                 bool bLogNow,
                                                 bool bLogOnDestroy)
    : CKRXLogException1(L"Unable to load string ( ID: %d ) from resource DLL ( %s )", {iStringId, szLibraryName},
          ulResultCode, RESULT_ERROR_CODE,
          CKRXLogSite{szClassName, szMethodName, szSourceFile, iLine},
          usOutputTypes, bLogNow, bLogOnDestroy)
{
}
