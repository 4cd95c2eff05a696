#include "patch_entry.h"

#include <windows.h>

#include "krx_catch.h"

int runEntryBody(PatchRunBody pfnBody, const wchar_t* pszCommandLine) {
    try {
        pfnBody(pszCommandLine);
    }
    // Whatever escaped the run is logged like any library failure, so the
    // diagnostic log tells what happened; the user sees nothing of it.
    KRX_CATCH_ALL(::GetLastError())
    return 0;
}

bool restrictLibrarySearch() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    const HMODULE hKernel = ::GetModuleHandleW(L"kernel32.dll");
    if (hKernel == nullptr) return false;
    const SetDefaultDllDirectoriesFn pfnSet =
        reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(::GetProcAddress(hKernel, "SetDefaultDllDirectories")));
    return pfnSet != nullptr && pfnSet(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}
