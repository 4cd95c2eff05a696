#pragma once
// Which registry view is the machine's own, and whether this process sees
// the machine through WOW64.
//
// A 32-bit program on 64-bit Windows (WOW64) sees HKEY_LOCAL_MACHINE\Software
// through the 32-bit view unless it asks for another: its own default is not
// the machine's. Keys that hold the machine's state - the product's
// installation, the patch record, policy settings, the diagnostic log's
// configuration - are opened with krxNativeRegistryView() added to the
// access, so that every build of a program reads and writes the same keys as
// the machine's own (64-bit) programs do. Includes nothing of the library:
// any layer may use it.

#include <windows.h>

// Whether this is a 32-bit process on 64-bit Windows (IsWow64Process);
// false also when the platform cannot tell.
inline bool krxRunsUnderWow64()
{
    BOOL bWow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &bWow64) && bWow64;
}

// KEY_WOW64_64KEY in a 32-bit process on 64-bit Windows; 0 in every other
// process, whose default view already is the machine's (so a 64-bit build
// passes the access masks it always did). Also 0 when the platform cannot
// tell, which leaves the default view.
inline REGSAM krxNativeRegistryView() { return krxRunsUnderWow64() ? KEY_WOW64_64KEY : 0; }
