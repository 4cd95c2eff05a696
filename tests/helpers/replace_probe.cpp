// replace_probe: one library replacement by the installer's own operation, in
// a process of its own that carries the installer's string table, so that the
// message box of a failed replacement is shown as the installer shows it.
//
//   replace_probe.exe [/s] SOURCE DESTINATION
//
// SOURCE and DESTINATION are handed to CPatchHelper::replaceFile as given;
// /s makes the run silent.  Exit code 0 when the new file is in place, 1 when
// the replacement failed, 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "patch_helper.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const bool silent = argv && argc == 4 && std::wstring(argv[1]) == L"/s";
    if (!argv || argc != (silent ? 4 : 3)) return 2;
    g_patchHelper.m_bSilent = silent ? 1 : 0;
    const bool replaced = g_patchHelper.replaceFile(argv[argc - 2], argv[argc - 1]);
    LocalFree(argv);
    return replaced ? 0 : 1;
}
