// CKRXCommonPolicy: the vendor's common policy settings in all six locations.

#include "krx_common_policy.h"

#include <cerrno>

#include "krx_catch.h"
#include "krx_policy_ad_search_policy.h"
#include "krx_trace.h"

namespace
{

// The vendor and product names are passed to every setting built below, both DWORD and string.
const wchar_t kVendorName[] = L"Norvik";
const wchar_t kProductName[] = L"KRX Common";

// One REG_DWORD setting; the fields are CKRXPolicyDwordSetting constructor arguments, though the
// constructor takes them in a different order.
struct DwordRow
{
    int iId;
    const wchar_t* szSubKey;  // null: none
    const wchar_t* szValueName;
    unsigned long ulDefault;
    const wchar_t* szVersion;
    int iSource;
    // Only the PasswordRecoveryEnabled row sets this in the table below.
    bool bMirror;
};

// One string setting; like DwordRow, but with two extra flags, bExpandable and bMirror.
struct StringRow
{
    int iId;
    const wchar_t* szSubKey;
    const wchar_t* szValueName;
    const wchar_t* szDefault;  // null: the empty string
    const wchar_t* szVersion;
    int iSource;
    bool bExpandable;
    bool bMirror;
};

// Stored in this order; each ID appears once.
const DwordRow kDwordRows[] = {
    {7, L"Salvor", L"PDALogonGUIOption", 0, L"1.0", 1, false},
    {6, L"Salvor", L"WindowsPasswordRecoveryGUIOption", 0, L"1.0", 1, false},
    {10, L"Salvor", L"PasswordRecoveryEnabled", 0, L"1.0", 1, true},
    {0, L"Vaultrix", L"UsingEmulator", 0, L"1.0", 1, false},
    {1, L"Vaultrix", L"VTXInstall", 0, L"1.0", 1, false},
    {4, L"Vaultrix", L"PreferInternalFPSensor", 0, L"1.0", 1, false},
    {5, L"Vaultrix", L"FPSwipeResult", 1, L"1.0", 1, false},
    {2, L"Vaultrix", L"VTX6VTXInstall", 0, L"1.0", 1, false},
    {8, nullptr, L"SystemType", 0, L"1.0", 1, false},
    {11, nullptr, L"WizardGUIOption", 0, L"1.0", 1, false},
    {9, L"Vaultrix", L"DisableHotfixMessage", 0, L"1.0", 1, false},
};

// The single string setting, AdminUser: its null default means the empty string, it is not
// expandable, and it is mirrored.
const StringRow kStringRows[] = {
    {3, L"Vaultrix", L"AdminUser", nullptr, L"1.0", 1, false, true},
};

}  // namespace

// The base is given a CKRXPolicyADSearchPolicy, so the settings added below work against the six
// locations that its constructor adds.
CKRXCommonPolicy::CKRXCommonPolicy() : CKRXProductPolicy(CKRXPolicyADSearchPolicy())
{
    KRX_TRACE_AT(L"CKRXCommonPolicy", L"CKRXCommonPolicy", L"krx_common_policy");
    bool bAll = true;
    // Every row is tried even after an earlier one fails, so one bad row does not cost the rest;
    // bAll records whether every row was added.
    for (const DwordRow& row : kDwordRows)
    {
        try
        {
            CKRXPolicyDwordSetting setting(kVendorName, kProductName, row.iId, row.iSource, row.szVersion,
                                           row.szValueName, row.szSubKey, row.ulDefault, row.bMirror);
            // addPolicySetting comes first in the expression: if bAll came first, a false bAll
            // would make && skip the call.
            bAll = addPolicySetting(setting) && bAll;
            // Skips the bAll = false below, so that line is reached only when the try block did
            // not run to its end.
            continue;
        }
        KRX_CATCH_ALL(errno)
        bAll = false;
    }
    for (const StringRow& row : kStringRows)
    {
        try
        {
            CKRXPolicyStringSetting setting(kVendorName, kProductName, row.iId, row.iSource, row.szVersion,
                                            row.szValueName, row.szSubKey, row.szDefault, row.bExpandable,
                                            row.bMirror);
            bAll = addPolicySetting(setting) && bAll;
            continue;
        }
        KRX_CATCH_ALL(errno)
        bAll = false;
    }
    // Traces success only if every row was added and no location failed in the base (m_bComplete).
    KRX_TRACE_BOOL(bAll && m_bComplete);
}

CKRXCommonPolicy::~CKRXCommonPolicy() = default;
