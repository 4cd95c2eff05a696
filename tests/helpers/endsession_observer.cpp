// endsession_observer: a hidden top-level window that records how the session
// ends.
//
//   endsession_observer.exe LOGFILE [SECONDS]
//
// Appends one ASCII line per event to LOGFILE, opening and closing the file for
// each line so that every line is on disk even if the process is killed next:
//   "ready"                                    the window exists
//   "WM_QUERYENDSESSION <wParam> <lParam>"     answered TRUE
//   "WM_ENDSESSION <wParam> <lParam>"
//   "timeout"                                  SECONDS (default 120) passed
//   "exit"                                     the message loop ended (a process
//                                              ended from outside writes none)
// Parameters are written as 0x-prefixed hexadecimal numbers.  Exit code 0 on
// timeout or WM_CLOSE, 2 for bad usage or when the window cannot be created.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring g_log;

void appendLine(const std::string& line) {
    FILE* f = _wfopen(g_log.c_str(), L"ab");
    if (!f) return;
    fputs(line.c_str(), f);
    fputc('\n', f);
    fclose(f);
}

std::string hex(ULONG_PTR value) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value));
    return buf;
}

void record(const char* name, WPARAM wParam, LPARAM lParam) {
    appendLine(std::string(name) + " " + hex(wParam) + " " + hex(static_cast<ULONG_PTR>(lParam)));
}

LRESULT CALLBACK observerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_QUERYENDSESSION:
        record("WM_QUERYENDSESSION", wParam, lParam);
        return TRUE;
    case WM_ENDSESSION:
        record("WM_ENDSESSION", wParam, lParam);
        return 0;
    case WM_TIMER:
        appendLine("timeout");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

HWND createObserverWindow(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = observerProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"KrxEndSessionObserver";
    if (!RegisterClassW(&wc)) return nullptr;
    // A top-level window that is never shown: the end of the session is
    // announced to top-level windows, not to message-only ones.
    return CreateWindowExW(0, wc.lpszClassName, L"end-session observer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                           nullptr, nullptr, instance, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || argc > 3) {
        LocalFree(argv);
        return 2;
    }
    g_log = argv[1];
    const UINT seconds = argc == 3 ? static_cast<UINT>(_wtoi(argv[2])) : 120;
    LocalFree(argv);

    HWND window = createObserverWindow(instance);
    if (!window) return 2;
    SetTimer(window, 1, seconds * 1000, nullptr);
    appendLine("ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    appendLine("exit");
    return 0;
}
