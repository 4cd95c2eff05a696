#pragma once
// CKRXCommonPolicy: the vendor's common policy settings, looked up in all
// six locations (CKRXPolicyADSearchPolicy). Every setting has vendor name
// "Norvik", product name "KRX Common", version "1.0" and source 1; its
// sub-key names the product it belongs to.
//
//   ID  kind    value name                          sub-key    default  mirrored
//    0  DWORD   UsingEmulator                       Vaultrix   0        no
//    1  DWORD   VTXInstall                          Vaultrix   0        no
//    2  DWORD   VTX6VTXInstall                      Vaultrix   0        no
//    3  string  AdminUser (REG_SZ)                  Vaultrix   empty    yes
//    4  DWORD   PreferInternalFPSensor              Vaultrix   0        no
//    5  DWORD   FPSwipeResult                       Vaultrix   1        no
//    6  DWORD   WindowsPasswordRecoveryGUIOption    Salvor     0        no
//    7  DWORD   PDALogonGUIOption                   Salvor     0        no
//    8  DWORD   SystemType                          (none)     0        no
//    9  DWORD   DisableHotfixMessage                Vaultrix   0        no
//   10  DWORD   PasswordRecoveryEnabled             Salvor     0        yes
//   11  DWORD   WizardGUIOption                     (none)     0        no
//
// So VTXInstall is looked for first under HKEY_LOCAL_MACHINE
// Software\Policies\Norvik\KRX Common\Vaultrix. Lookups and failures are
// those of CKRXProductPolicy (krx_product_policy.h).

#include "krx_product_policy.h"

class CKRXCommonPolicy : public CKRXProductPolicy
{
public:
    // The six locations and the twelve settings. Never throws: a setting
    // that cannot be made or added is logged and left out (asking for it
    // then gives the "not found" warning and false), and locations that
    // cannot all be added leave the policy without answers. Traced (class
    // "CKRXCommonPolicy", source "krx_common_policy") with whether every
    // setting went in.
    CKRXCommonPolicy();
    ~CKRXCommonPolicy() override;
};
