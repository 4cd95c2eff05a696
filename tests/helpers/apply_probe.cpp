// apply_probe: the installer's patch procedure with an architecture code of
// the caller's choice, in a process of its own that carries the installer's
// string table.  The installer itself takes the code from the platform (1 on
// a 64-bit machine); this runs the 32-bit branch and the refused codes too.
// Placed beside the libraries it is to install, like the installer.
//
//   apply_probe.exe REPORT CODE [/s]
//
// Runs CPatchHelper::applyPatch(CODE), silent with /s, and appends to REPORT
// (probe_report.h) "elapsed<TAB>MS", the milliseconds the procedure took.
// Exit code 0, or 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "patch_helper.h"
#include "probe_report.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const bool silent = argv && argc == 4 && std::wstring(argv[3]) == L"/s";
    if (!argv || argc != (silent ? 4 : 3)) return 2;
    probe::reportPath() = argv[1];
    const int architecture = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    LocalFree(argv);
    g_patchHelper.m_bSilent = silent ? 1 : 0;

    const ULONGLONG start = GetTickCount64();
    g_patchHelper.applyPatch(architecture);
    probe::report("elapsed", static_cast<long>(GetTickCount64() - start));
    return 0;
}
