#include "patch_probe.h"

#include <windows.h>

#include "krx_catch.h"
#include "krx_registry_dword.h"
#include "krx_registry_string.h"
#include "krx_windows_os_info.h"


namespace patch_probe {
namespace {

struct ProductLocation {
    const wchar_t* path;
    const wchar_t* versionValue;
    const wchar_t* installPathValue;
};

const ProductLocation kLocations[] = {
    {L"Software\\Norvik\\Vaultrix", L"Version", L"InstallPath"},
    {L"Software\\Corvel Morrow\\Securon", L"Version", L"InstallPath"},
};

struct PolicyLocation {
    HKEY root;
    const wchar_t* path;
};

// The common policy's locations for the product's settings, highest precedence first.
const PolicyLocation kPolicyLocations[] = {
    {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix"},
    {HKEY_CURRENT_USER, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix"},
    {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\User Defaults\\Vaultrix"},
    {HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\Vaultrix"},
    {HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix"},
    {HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\User Defaults\\Vaultrix"},
};

// A string value as the library reads it: a fixed 520-byte buffer, so a value
// longer than 259 characters counts as unreadable.
bool readString(HKEY root, const wchar_t* path, const wchar_t* name, REGSAM access, CKRXWCharString& out) {
    try {
        CKRXRegistryString value(root, path, name, access);
        return value.getValue(out, false);
    } catch (...) {
        return false;
    }
}

bool readDword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD& out) {
    try {
        CKRXRegistryDword value(root, path, name, KEY_READ);
        unsigned long ulValue = 0;
        if (!value.getValue(ulValue, false)) return false;
        out = ulValue;
        return true;
    } catch (...) {
        return false;
    }
}

// Fields 1 to 4 of a version string split at "."; a field that is not a
// non-empty run of decimal digits (optionally after "-") reads as 0.
void splitVersion(const CKRXWCharString& text, long fields[4]) {
    // Only the fields present are asked for, so parse never runs past the end.
    const unsigned long ulFields = text.getNumOccurrences(L".") + 1;
    for (unsigned long n = 1; n <= 4 && n <= ulFields; ++n) {
        CKRXWCharString field;
        unsigned long ulValue = 0;
        if (text.parse(field, L".", n, pmFromStart) && field.isNumeric(true, false) &&
            field.getAsNumber(ulValue, nsDec))
            fields[n - 1] = static_cast<int>(ulValue);
    }
}

// The registry view that is not the native one: the 32-bit view on a 64-bit
// platform, the 64-bit view otherwise.  False when the platform cannot be had.
bool otherRegistryView(REGSAM& view) {
    try {
        CKRXWindowsOSInfo osInfo;
        view = osInfo.getPlatform() == KRX_PLATFORM_64BIT ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
        return true;
    }
    KRX_CATCH_ALL(GetLastError())
    return false;
}

DWORD policyVTXInstall() {
    for (const PolicyLocation& loc : kPolicyLocations) {
        DWORD value = 0;
        if (readDword(loc.root, loc.path, L"VTXInstall", value)) return value;
    }
    return 0;  // the setting's default
}

}  // namespace

bool getProductItem(RegistryItem item, CKRXWCharString& out) {
    REGSAM otherView = 0;
    if (!otherRegistryView(otherView)) return false;
    for (const ProductLocation& loc : kLocations) {
        const wchar_t* name = item == riVersion ? loc.versionValue : loc.installPathValue;
        CKRXWCharString value;
        if (readString(HKEY_LOCAL_MACHINE, loc.path, name, KEY_READ, value) ||
            readString(HKEY_LOCAL_MACHINE, loc.path, name, KEY_READ | otherView, value)) {
            out = item == riRegistryLocation ? CKRXWCharString(loc.path) : value;
            return true;
        }
    }
    return false;
}

bool isProductInstalled() {
    CKRXWCharString text;
    if (!getProductItem(riVersion, text)) return false;
    long version[4] = {0, 0, 0, 0};
    splitVersion(text, version);
    // "Any version" asks for at least -1 in every field, compared signed, first field first.
    for (long field : version) {
        if (field > -1) break;
        if (field < -1) return false;
    }
    if (version[0] < 7) return true;
    return policyVTXInstall() == 1;
}

}  // namespace patch_probe
