// CKRXSystemInfo: the vendor's shared data folder.

#include "krx_systeminfo.h"

#include <shlobj.h>

#include <utility>

#include "krx_catch.h"
#include "krx_directory.h"
#include "krx_system_library.h"
#include "krx_trace.h"

namespace
{
const wchar_t kClassName[] = L"CKRXSystemInfo";
const wchar_t kSourceName[] = L"krx_systeminfo";
const wchar_t kFolderDescription[] = L"SHGetFolderPath( CSIDL_COMMON_APPDATA ) failed";

// The folder name of a vendor-folder index; null for any other index.
const wchar_t* vendorFolderName(long lVendorFolder)
{
    switch (lVendorFolder)
    {
    case KRX_VENDOR_FOLDER_NORVIK:
        return L"Norvik";
    case KRX_VENDOR_FOLDER_MORROW:
        return L"Morrow";
    default:
        return nullptr;
    }
}

typedef HRESULT(WINAPI* SHGetFolderPathFn)(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags,
                                            LPWSTR pszPath);

[[noreturn]] void throwShellFolderFailure(HRESULT hr)
{
    wchar_t szReason[KRX_SHELL_FOLDER_REASON_CHARS];
    krxShellFolderFailureReason(hr, szReason);
    throw CKRXSIgetStoragePathException(kFolderDescription, szReason, static_cast<unsigned long>(hr), kClassName,
                                        L"getStoragePath", KRX_HERE);
}

// The shared data folder as the shell names it. Throws
// CKRXSIgetStoragePathException when the shell cannot name it (the shell may
// have written a path into the buffer all the same: it is not used).
// shell32.dll is loaded from the system folder for this one call only, so
// that programs which never ask for the folder do not load it at start-up.
CKRXWCharString sharedDataFolder()
{
    const CKRXScopedModule shell32(krxLoadSystemLibrary(L"shell32.dll"));
    const SHGetFolderPathFn pfnGetFolderPath =
        shell32.isValid() ? reinterpret_cast<SHGetFolderPathFn>(
                                reinterpret_cast<void*>(::GetProcAddress(shell32.get(), "SHGetFolderPathW")))
                          : nullptr;
    if (pfnGetFolderPath == nullptr)
        throwShellFolderFailure(HRESULT_FROM_WIN32(::GetLastError()));
    CKRXBuffer<unsigned short> units(KRX_SHELL_FOLDER_CHARS);
    const HRESULT hr = pfnGetFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                        reinterpret_cast<wchar_t*>(units.getBuffer()));
    if (hr != S_OK)
        throwShellFolderFailure(hr);
    CKRXWCharString folder(units);
    if (folder.getLength() == 0)
        throw CKRXMemAllocException(L"folder", kClassName, L"getStoragePath", KRX_HERE);
    return folder;
}

// folder + "\\" (unless folder ends with one) + name + "\\".
CKRXWCharString storagePath(const CKRXWCharString& folder, const wchar_t* szName)
{
    const bool bEndsWithBackslash = folder.getWideBuffer()[folder.getLength() - 1] == L'\\';
    CKRXWCharString path;
    if (!path.copyFrom(folder) || (!bEndsWithBackslash && !path.appendString(L"\\")) ||
        !path.appendString(szName) || !path.appendString(L"\\"))
        throw CKRXMemAllocException(L"path", kClassName, L"getStoragePath", KRX_HERE);
    return path;
}
}  // namespace

void krxShellFolderFailureReason(HRESULT hrResult, wchar_t (&szReason)[KRX_SHELL_FOLDER_REASON_CHARS])
{
    const unsigned long ulCode = static_cast<unsigned long>(hrResult);
    const wchar_t* pszFixed = nullptr;
    if (ulCode == 1 || ulCode == 0x80004005UL)
        pszFixed = L"Path does not exist.";
    else if (ulCode == 0x80070057UL)
        pszFixed = L"Shell folder does not exist.";
    if (pszFixed != nullptr)
        krxFormatMessage(szReason, KRX_SHELL_FOLDER_REASON_CHARS, pszFixed, {});
    else
        krxFormatMessage(szReason, KRX_SHELL_FOLDER_REASON_CHARS, L"Shell folder error %d.",
                         {static_cast<int>(hrResult)});
}

CKRXSystemInfo::CKRXSystemInfo(long lVendorFolder) : m_lVendorFolder(lVendorFolder)
{
}

CKRXSystemInfo::~CKRXSystemInfo()
{
}

bool CKRXSystemInfo::getStoragePath(CKRXWCharString& path)
{
    KRX_TRACE_AT(kClassName, L"getStoragePath", kSourceName);
    try
    {
        const wchar_t* szName = vendorFolderName(m_lVendorFolder);
        if (szName == nullptr)
            throw CKRXBadArgException(L"lVendorFolder", L"must be 0 (Norvik) or 1 (Morrow)", kClassName,
                                      L"getStoragePath", KRX_HERE);
        CKRXWCharString built = storagePath(sharedDataFolder(), szName);
        CKRXDirectory folder(built);
        if (!folder.isValidDirectory())
            ::CreateDirectoryW(built.getWideBuffer(), nullptr);  // the result stays what it is
        path = std::move(built);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}
