// planting_probe: a library that only reports that it was loaded.  It is built
// under the names of system libraries (uxtheme.dll, dwmapi.dll) and copied into
// a folder to see whether a program picks it up from there instead of from the
// system folder.
//
// On process attach it appends one UTF-8 line, the full path of the loading
// process's executable, to "<its own full path>.loaded.txt", so that a copy in
// some folder reports into that same folder.
#include <windows.h>

namespace {

bool modulePath(HMODULE module, wchar_t (&path)[MAX_PATH]) {
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return n > 0 && n < MAX_PATH;
}

void reportLoad(HMODULE self) {
    wchar_t own[MAX_PATH], process[MAX_PATH];
    if (!modulePath(self, own) || !modulePath(nullptr, process)) return;
    wchar_t marker[MAX_PATH + 16];
    lstrcpyW(marker, own);
    lstrcatW(marker, L".loaded.txt");
    char line[4 * MAX_PATH + 2];
    int n = WideCharToMultiByte(CP_UTF8, 0, process, -1, line, sizeof line - 1, nullptr, nullptr);
    if (n <= 0) return;
    line[n - 1] = '\n';  // in place of the terminating NUL
    HANDLE f = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(f);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) reportLoad(instance);
    return TRUE;
}
