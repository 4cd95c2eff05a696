#pragma once
// Loading a library of the system folder at run time, from there and from
// nowhere else.
//
// The installer runs elevated, typically from a downloads folder where anyone
// may have dropped a file named like a system library. A bare LoadLibraryW
// searches the program's folder and the current directory, so such a file
// would run with the installer's rights. Every library that the library or
// the installer loads at run time (shlwapi.dll, version.dll, ...) goes
// through krxLoadSystemLibrary instead:
//
//   CKRXScopedModule shlwapi(krxLoadSystemLibrary(L"shlwapi.dll"));
//   if (!shlwapi.isValid())
//       return false;                       // GetLastError() tells why
//   FARPROC pfn = ::GetProcAddress(shlwapi.get(), MAKEINTRESOURCEA(437));
//   ...                                     // FreeLibrary on every path out
//
// None of these functions throws or uses anything newer than Windows XP, so
// a program that must first tell the user that his system is too old can
// still use them. They log nothing of their own; a string that cannot be
// copied (no memory) is logged by the string and gives the failure result
// with ERROR_NOT_ENOUGH_MEMORY.

#include "krx_scoped_handle.h"
#include "krx_wchar_string.h"

// How krxLoadSystemLibrary asks the platform for the library.
enum KRXSystemLoadMode
{
    // The search flag where the platform has it (kernel32 exports
    // AddDllDirectory: Windows 8, or Windows 7 and Vista with KB2533623),
    // else the full path.
    slmAutomatic = 0,
    // The bare file name with LOAD_LIBRARY_SEARCH_SYSTEM32: the system folder
    // is the only folder searched, for the library and its dependencies.
    slmSearchSystemFolder = 1,
    // The full path built from GetSystemDirectoryW, with
    // LOAD_WITH_ALTERED_SEARCH_PATH, so that the library's own dependencies
    // are searched from the system folder first too. What systems without the
    // search flag get; never a bare name.
    slmFullPath = 2
};

// The system folder (GetSystemDirectoryW), without a trailing backslash.
// False, folder untouched, when it cannot be read or copied.
bool krxGetSystemFolder(CKRXWCharString& folder);

// The full path of the file that the loaded module hModule was mapped from
// (GetModuleFileNameW; paths of any length the platform reports). False,
// path untouched, for a module that is not loaded or a path that cannot be
// copied.
bool krxGetModulePath(HMODULE hModule, CKRXWCharString& path);

// Whether the file of the loaded module hModule lies directly in the system
// folder (compared without regard to case, as the file system does). In a
// 32-bit process on 64-bit Windows the WOW64 system folder
// (GetSystemWow64DirectoryW, "SysWOW64") counts as the system folder too:
// the platform redirects the process's loads from the system folder there,
// and its modules carry that folder's name. False when the paths cannot be
// read.
bool krxIsSystemFolderModule(HMODULE hModule);

// Loads the library szFileName - a bare file name such as L"shlwapi.dll",
// without any folder - from the system folder only, and hands its reference
// to the holder that the caller keeps.
//
// Whatever way the library was asked for, the module that comes back is
// checked: a module of that name that is already loaded from elsewhere is
// handed out by the platform for a bare name, whatever the search flags say.
// Such a module is released again and the library is loaded once more by its
// full path; if that does not give a module of the system folder either,
// nothing is held.
//
// An empty holder on failure, with the last-error value: ERROR_INVALID_PARAMETER
// for a null or empty name or one with a folder, drive or stream part
// ("\", "/", ":"), the platform's error when the library could not be loaded,
// ERROR_MOD_NOT_FOUND when no module of the system folder could be had.
CKRXScopedModule krxLoadSystemLibrary(const wchar_t* szFileName,
                                      KRXSystemLoadMode mode = slmAutomatic);
