// empty_gui: a GUI-subsystem program built and linked exactly like the
// installer (static runtime, wide entry point) that does nothing at all; the
// cost of starting it is the floor under any start-up timing of the installer.
// Built a second time as empty_gui_imports, which also imports the system
// libraries that the installer imports (USER32, ADVAPI32) without calling
// them, so that the loader initialises them as it does for the installer.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
#ifdef KRX_EMPTY_GUI_IMPORTS
    static void* volatile imports[] = {reinterpret_cast<void*>(&GetDesktopWindow),
                                       reinterpret_cast<void*>(&RegCloseKey)};
    (void)imports;
#endif
    return 0;
}
