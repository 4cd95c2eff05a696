// standin_lockwell: stands in for the product's running process.  It opens no
// window and does nothing but wait, so that it can be found among the running
// processes by the full path of its executable and terminated.
//
//   standin_lockwell.exe [SECONDS]
//
// Ends by itself after SECONDS (default 120) with exit code 3, so that a test
// that never stops it leaves nothing behind; 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc > 2) {
        LocalFree(argv);
        return 2;
    }
    const DWORD seconds = argc == 2 ? static_cast<DWORD>(_wtoi(argv[1])) : 120;
    LocalFree(argv);
    Sleep(seconds * 1000);
    return 3;
}
