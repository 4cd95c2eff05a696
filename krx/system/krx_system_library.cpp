// Libraries of the system folder, loaded from there only.

#include "krx_system_library.h"

#include <utility>

#include "krx_catch.h"
#include "krx_registry_view.h"

namespace
{
// Longest path the platform hands out, in UTF-16 units with the terminator.
const unsigned long kcchLongestPath = 32768;

// The text of a path the platform wrote into units (cch units before the
// NUL). Throws what the string raises when it cannot be copied.
bool takePath(const CKRXBuffer<unsigned short>& units, unsigned long cch, CKRXWCharString& path)
{
    CKRXWCharString text(units);
    if (text.getLength() != cch)
        return false;
    path = std::move(text);
    return true;
}

// A folder that one of the platform's folder functions writes (the system
// folder, the WOW64 system folder), without a trailing backslash.
bool readPlatformFolder(UINT(WINAPI* pfnGetFolder)(LPWSTR, UINT), CKRXWCharString& folder)
{
    CKRXBuffer<unsigned short> units(kcchLongestPath);
    wchar_t* pszUnits = reinterpret_cast<wchar_t*>(units.getBuffer());
    UINT cch = pfnGetFolder(pszUnits, kcchLongestPath);
    if (cch == 0 || cch >= kcchLongestPath)
        return false;
    if (cch > 1 && pszUnits[cch - 1] == L'\\')
        pszUnits[--cch] = L'\0';
    return takePath(units, cch, folder);
}

bool readSystemFolder(CKRXWCharString& folder)
{
    return readPlatformFolder(::GetSystemDirectoryW, folder);
}

// Where the system folder's files of a 32-bit process on 64-bit Windows
// really lie: the process asks for the system folder ("System32") and the
// platform redirects it to the WOW64 system folder ("SysWOW64"), whose name
// the loaded modules then carry. False for any other process.
bool readRedirectedSystemFolder(CKRXWCharString& folder)
{
    return krxRunsUnderWow64() && readPlatformFolder(::GetSystemWow64DirectoryW, folder);
}

bool readModulePath(HMODULE hModule, CKRXWCharString& path)
{
    if (hModule == nullptr)
        return false;
    CKRXBuffer<unsigned short> units(kcchLongestPath);
    // A path that fills the buffer was cut (older systems do not even end it
    // with a NUL then).
    const DWORD cch = ::GetModuleFileNameW(hModule, reinterpret_cast<wchar_t*>(units.getBuffer()), kcchLongestPath);
    if (cch == 0 || cch >= kcchLongestPath)
        return false;
    return takePath(units, cch, path);
}

// The folder part of a full path: everything before its last backslash.
bool folderOf(const CKRXWCharString& path, CKRXWCharString& folder)
{
    unsigned long ulPos = 0;
    if (!path.find(L"\\", 1, pmFromEnd, ulPos))
        return false;
    CKRXWCharString kept;
    if (!kept.copyFrom(path) || !kept.removeLast(kept.getLength() - ulPos) || !kept.isValid())
        return false;
    folder = std::move(kept);
    return true;
}

// Exact comparison after both texts were upper-cased unit by unit
// (CharUpperBuffW), the way the file system compares names: never a
// linguistic comparison, which ignores some characters altogether.
bool samePathIgnoringCase(const CKRXWCharString& a, const CKRXWCharString& b)
{
    if (a.getLength() != b.getLength() || !a.isValid())
        return false;
    CKRXWCharString upperA, upperB;
    if (!upperA.copyFrom(a) || !upperB.copyFrom(b))
        return false;
    ::CharUpperBuffW(upperA.getWideBuffer(), upperA.getLength());
    ::CharUpperBuffW(upperB.getWideBuffer(), upperB.getLength());
    return upperA == upperB;
}

bool liesInSystemFolder(HMODULE hModule)
{
    CKRXWCharString modulePath, moduleFolder, systemFolder, redirectedFolder;
    if (!readModulePath(hModule, modulePath) || !folderOf(modulePath, moduleFolder))
        return false;
    return (readSystemFolder(systemFolder) && samePathIgnoringCase(moduleFolder, systemFolder)) ||
           (readRedirectedSystemFolder(redirectedFolder) && samePathIgnoringCase(moduleFolder, redirectedFolder));
}

// Whether szFileName is a plain file name: not empty, no folder, drive or
// stream part.
bool isBareFileName(const wchar_t* szFileName)
{
    if (szFileName == nullptr || *szFileName == L'\0')
        return false;
    for (const wchar_t* p = szFileName; *p != L'\0'; ++p)
    {
        if (*p == L'\\' || *p == L'/' || *p == L':')
            return false;
    }
    return true;
}

// Whether LoadLibraryExW knows the LOAD_LIBRARY_SEARCH_* flags: the platform
// documents AddDllDirectory as the sign.
bool hasSearchFlags()
{
    const HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
    return hKernel != nullptr && ::GetProcAddress(hKernel, "AddDllDirectory") != nullptr;
}

// One load; the module is kept only when it lies in the system folder.
// bForeign tells that the platform handed out a module from elsewhere.
CKRXScopedModule loadChecked(const wchar_t* szName, DWORD dwFlags, bool& bForeign)
{
    CKRXScopedModule module(::LoadLibraryExW(szName, nullptr, dwFlags));
    bForeign = module.isValid() && !liesInSystemFolder(module.get());
    if (bForeign)
    {
        module.reset();
        ::SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return module;
}

CKRXScopedModule loadByFullPath(const wchar_t* szFileName, bool bSearchFlags)
{
    CKRXWCharString folder, path;
    if (!readSystemFolder(folder))
        return CKRXScopedModule();
    if (!path.copyFrom(folder) || !path.appendString(L"\\") || !path.appendString(szFileName))
    {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return CKRXScopedModule();
    }
    bool bForeign = false;
    return loadChecked(path.getWideBuffer(),
                       bSearchFlags ? LOAD_LIBRARY_SEARCH_SYSTEM32 : LOAD_WITH_ALTERED_SEARCH_PATH, bForeign);
}

CKRXScopedModule loadFromSystemFolder(const wchar_t* szFileName, KRXSystemLoadMode mode)
{
    const bool bSearchFlags = mode == slmSearchSystemFolder || (mode == slmAutomatic && hasSearchFlags());
    if (mode != slmFullPath && bSearchFlags)
    {
        bool bForeign = false;
        CKRXScopedModule module(loadChecked(szFileName, LOAD_LIBRARY_SEARCH_SYSTEM32, bForeign));
        if (!bForeign)
            return module;
        // A module of that name was loaded from elsewhere already: only its
        // full path reaches the system folder's file now.
    }
    return loadByFullPath(szFileName, bSearchFlags);
}
}  // namespace

// Each public function is a catch site: the strings report a copy they
// cannot make by throwing from their constructors.

bool krxGetSystemFolder(CKRXWCharString& folder)
{
    try
    {
        return readSystemFolder(folder);
    }
    KRX_CATCH_ALL(ERROR_NOT_ENOUGH_MEMORY)
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

bool krxGetModulePath(HMODULE hModule, CKRXWCharString& path)
{
    try
    {
        return readModulePath(hModule, path);
    }
    KRX_CATCH_ALL(ERROR_NOT_ENOUGH_MEMORY)
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

bool krxIsSystemFolderModule(HMODULE hModule)
{
    try
    {
        return liesInSystemFolder(hModule);
    }
    KRX_CATCH_ALL(ERROR_NOT_ENOUGH_MEMORY)
    return false;
}

CKRXScopedModule krxLoadSystemLibrary(const wchar_t* szFileName, KRXSystemLoadMode mode)
{
    if (!isBareFileName(szFileName) ||
        (mode != slmAutomatic && mode != slmSearchSystemFolder && mode != slmFullPath))
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return CKRXScopedModule();
    }
    try
    {
        return loadFromSystemFolder(szFileName, mode);
    }
    KRX_CATCH_ALL(ERROR_NOT_ENOUGH_MEMORY)
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return CKRXScopedModule();
}
