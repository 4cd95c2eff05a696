// restart_request: asks the platform to end the session the way an installer
// that offers a restart does: it enables the shutdown privilege, then calls
// ExitWindowsEx with the given flags and reason 0.
//
//   restart_request.exe [FLAGS]
//
// FLAGS is a number in C notation (default 0x12, EWX_REBOOT | EWX_FORCEIFHUNG).
// Exit code: 0 when the request was accepted, otherwise the platform's error
// code (1 if it gave none); 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

void enableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    TOKEN_PRIVILEGES tp = {};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
    CloseHandle(token);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc > 2) {
        LocalFree(argv);
        return 2;
    }
    const UINT flags = argc == 2 ? static_cast<UINT>(wcstoul(argv[1], nullptr, 0)) : EWX_REBOOT | EWX_FORCEIFHUNG;
    LocalFree(argv);
    enableShutdownPrivilege();
    if (ExitWindowsEx(flags, 0)) return 0;
    const DWORD error = GetLastError();
    return error ? static_cast<int>(error) : 1;
}
