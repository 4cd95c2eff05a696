// testlib: a library that does nothing; it exists to carry a version resource
// (testlib.rc.in, filled in per version by the build) and is copied under the
// names of the product's hook libraries.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
