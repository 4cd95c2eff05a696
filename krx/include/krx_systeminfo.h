#pragma once
// CKRXSystemInfo: the vendor's shared data folder below the machine's common
// application-data folder (CSIDL_COMMON_APPDATA, C:\ProgramData on most
// machines).
//
//   CKRXSystemInfo storage(KRX_VENDOR_FOLDER_NORVIK);
//   CKRXWCharString folder;
//   if (storage.getStoragePath(folder)) ...   // "C:\ProgramData\Norvik\"
//
// getStoragePath is traced (class "CKRXSystemInfo", source "krx_systeminfo",
// a boolean result).

#include <windows.h>

#include <cstddef>

#include "krx_wchar_string.h"

// The vendor-folder index: which folder below the shared data folder.
const long KRX_VENDOR_FOLDER_NORVIK = 0;  // "Norvik"
const long KRX_VENDOR_FOLDER_MORROW = 1;  // "Morrow"

// Units of the buffer the shared data folder is read into, the terminator
// included.
const unsigned long KRX_SHELL_FOLDER_CHARS = 261;

// Characters of the longest reason krxShellFolderFailureReason writes, with
// the terminator ("Shell folder error -2147483648.").
const std::size_t KRX_SHELL_FOLDER_REASON_CHARS = 40;

// The reason CKRXSIgetStoragePathException gives for the shell's result code:
// 1 and 0x80004005 "Path does not exist.", 0x80070057 "Shell folder does not
// exist.", any other "Shell folder error %d." with the code as a signed
// decimal number. Written NUL-terminated into szReason.
void krxShellFolderFailureReason(HRESULT hrResult, wchar_t (&szReason)[KRX_SHELL_FOLDER_REASON_CHARS]);

class CKRXSystemInfo
{
public:
    // lVendorFolder: KRX_VENDOR_FOLDER_NORVIK or KRX_VENDOR_FOLDER_MORROW.
    explicit CKRXSystemInfo(long lVendorFolder);
    virtual ~CKRXSystemInfo();

    // path := the shared data folder, "\" (unless that folder already ends
    // with one, as a drive root does), the vendor folder's name and a final
    // "\": "C:\ProgramData\Norvik\". When that folder does not exist it is
    // created with one CreateDirectoryW (only the last level; a failure to
    // create it does not change the result). True when the path was built.
    // False, path untouched, when:
    // - the shell cannot name the shared data folder: logs
    //   CKRXSIgetStoragePathException "Unable to obtain Windows shell folder
    //   path for folder ( "SHGetFolderPath( CSIDL_COMMON_APPDATA ) failed" ).
    //   <reason>" (krxShellFolderFailureReason) with the shell's code;
    // - the index is neither vendor folder (CKRXBadArgException
    //   "lVendorFolder", "must be 0 (Norvik) or 1 (Morrow)");
    // - the path cannot be copied (logged).
    virtual bool getStoragePath(CKRXWCharString& path);

    long getVendorFolder() const { return m_lVendorFolder; }

private:
    long m_lVendorFolder;
};
