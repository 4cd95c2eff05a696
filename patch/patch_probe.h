#pragma once
// Facts about the installed product that the installer's checks need, read
// through the library's registry value classes.  This is a stop-gap: each
// function gives way to the class library's product detection once it exists.
#include "krx_wchar_string.h"

namespace patch_probe {

enum RegistryItem {
    riRegistryLocation = 1,  // key path of the first location whose "InstallPath" can be read
    riVersion = 2,           // the "Version" string
    riInstallDirectory = 3,  // the "InstallPath" string, exactly as stored
};

// Looks the item up in the product's registry locations under
// HKEY_LOCAL_MACHINE, current location ("Software\Norvik\Vaultrix") before the
// legacy one ("Software\Corvel Morrow\Securon"), each in the native view first
// and then in the other one (the 32-bit view on a 64-bit platform, as
// CKRXWindowsOSInfo tells it).  Writes out only on success; false, too, when
// the operating-system information cannot be had.
bool getProductItem(RegistryItem item, CKRXWCharString& out);

// Installed in any version: a version string exists, and for major version 7
// and later the DWORD policy setting "VTXInstall" is 1 at the first of the six
// common policy locations that holds it (0 when none does).
bool isProductInstalled();

}  // namespace patch_probe
