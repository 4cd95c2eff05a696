// empty_gui: a GUI-subsystem program built and linked exactly like the
// installer (static runtime, wide entry point) that does nothing at all; the
// cost of starting it is the floor under any start-up timing of the installer.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
