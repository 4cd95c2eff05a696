// msgbox_probe: shows one message box through the library's CKRXMessageBox
// and reports what it answered.
//
//   msgbox_probe.exe REPORT [--capture] [--owner N] STYLE TITLE TEXT
//
// STYLE is the box's style (a number in C notation, e.g. 4 for Yes and No),
// N an owner window handle as a number (default none).  REPORT receives, as
// probe_report.h describes, the result of showMessageBox and the answer the
// object holds afterwards; with --capture also every record the library logs
// (otherwise they go to the diagnostic log as configured).  Exit code 0, or 2
// for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "krx_message_box.h"
#include "probe_report.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 5) return 2;
    probe::reportPath() = argv[1];
    HWND owner = nullptr;
    int next = 2;
    for (; next < argc - 3; ++next) {
        const std::wstring option = argv[next];
        if (option == L"--capture") {
            probe::startCapture();
        } else if (option == L"--owner" && next + 1 < argc - 3) {
            owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(wcstoull(argv[++next], nullptr, 0)));
        } else {
            return 2;
        }
    }
    if (argc - next != 3) return 2;
    const unsigned long style = wcstoul(argv[next], nullptr, 0);

    CKRXMessageBox box(owner, CKRXWCharString(argv[next + 1]), CKRXWCharString(argv[next + 2]), CKRXFlags(style));
    const bool shown = box.showMessageBox();
    probe::report("result", shown ? 1 : 0);
    probe::report("answer", box.getAnswer());
    LocalFree(argv);
    return 0;
}
