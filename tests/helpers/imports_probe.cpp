// imports_probe: never run, only read. A program that makes Windows load two
// libraries from outside the known-library list: version.dll through its
// import directory and uxtheme.dll through a delayed import, the way the GNU
// linker builds one (the import check must find both).
#include <windows.h>

extern "C" __declspec(dllimport) BOOL WINAPI IsThemeActive();

int main(int argc, char**) {
    if (argc > 1) return IsThemeActive() ? 1 : 0;
    return GetFileVersionInfoSizeW(L"kernel32.dll", nullptr) != 0 ? 1 : 0;
}
