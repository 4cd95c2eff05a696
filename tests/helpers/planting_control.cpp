// planting_control: a small GUI program that shows one message box, the way
// the installer does, to see which libraries the platform loads for it and
// from where.
//
//   planting_control.exe [--protect]
//
// With --protect it first restricts the library search to the system folder
// (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32), looked up at
// run time as a Windows 7 program must.  Exit code: 0 after the box was
// answered, 1 when the restriction was asked for but could not be set, 2 for
// bad usage.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

bool restrictToSystemFolder() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    return set && set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const bool usage = argv && (argc == 1 || (argc == 2 && std::wstring(argv[1]) == L"--protect"));
    const bool protect = usage && argc == 2;
    LocalFree(argv);
    if (!usage) return 2;
    if (protect && !restrictToSystemFolder()) return 1;
    MessageBoxW(nullptr, L"Which libraries did this box load?", L"planting control", MB_OK);
    return 0;
}
