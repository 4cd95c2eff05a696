#pragma once
// CKRXProduct_VTX: Vaultrix - Lockwell, vendor "Norvik", product "Vaultrix",
// found in two registry locations under HKEY_LOCAL_MACHINE, searched in
// this order, each with the values "Version" and "InstallPath":
//   Software\Norvik\Vaultrix          (current)
//   Software\Corvel Morrow\Securon    (legacy)
//
//   CKRXProduct_VTX product;
//   if (product.isInstalled(KRX_DONT_CARE, KRX_DONT_CARE, KRX_DONT_CARE, KRX_DONT_CARE)) ...
//
// Lookups, failures and out-parameters as in krx_product.h. Every public
// operation is traced (class "CKRXProduct_VTX", source "krx_product_vtx").

#include "krx_product.h"

class CKRXProduct_VTX final : public CKRXProduct
{
public:
    // The names and the two locations. Never throws: a location that cannot
    // be added is logged and leaves the product without answers.
    CKRXProduct_VTX();
    ~CKRXProduct_VTX();

    // True when a version satisfying the request is installed: the request
    // is valid (checkParms) and the version string read, as four numbers, is
    // at least the requested version (isVersionInstalled). An invalid
    // request is logged twice: by checkParms, then as the bad argument
    // "lMinorVer, lBuildVer, or lPatchVer", "Cannot have value after
    // KRX_DONT_CARE".
    bool isCoreInstalled(long lMajorVer, long lMinorVer, long lBuildVer, long lPatchVer);

    // isCoreInstalled, and from major version 7 on the product's own
    // confirmation: the common policy's DWORD setting VTXInstall (ID 1,
    // krx_common_policy.h; 0 when no location holds it) is 1. Below major
    // version 7 the policy is not asked.
    bool isInstalled(long lMajorVer, long lMinorVer, long lBuildVer, long lPatchVer) override;

    // The version string as four numbers (convertVersion); true when a
    // version string was found and read whole.
    bool getProductVersion(long& lMajorVer, long& lMinorVer, long& lBuildVer, long& lPatchVer) override;
    // getRegistryItem(priVersion).
    bool getProductVersion(CKRXWCharString& version) override;
    // getRegistryItem(priInstallDirectory): the folder exactly as stored.
    bool getInstallDirectory(CKRXWCharString& directory);
    // getRegistryItem(priRegistryLocation): the key path of the first
    // location whose "InstallPath" can be read, normally
    // "Software\Norvik\Vaultrix".
    bool getRegistryLocation(CKRXWCharString& location);

private:
    // The installed version as four numbers from 0; false as getProductVersion.
    bool readInstalledVersion(long lInstalled[4]);
};
