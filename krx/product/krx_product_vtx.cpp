// CKRXProduct_VTX: detection of Vaultrix - Lockwell.

#include "krx_product_vtx.h"

#include <cerrno>

#include "krx_catch.h"
#include "krx_common_policy.h"
#include "krx_trace.h"

namespace
{
// Passed with each trace point and exception in this file, so its messages name this class and
// source.
const wchar_t kClassName[] = L"CKRXProduct_VTX";
const wchar_t kSourceName[] = L"krx_product_vtx";

// The first major version that also needs the product's confirmation in the policy.
const long kFirstMajorWithPolicy = 7;
// ID of the policy setting read in isInstalled. From kFirstMajorWithPolicy on, its value must be
// exactly 1.
const int kVTXInstallSetting = 1;
}  // namespace

// Registers two locations in this order. getRegistryItem tries each one in both registry views,
// and the first location that answers wins. A failed add sets m_bComplete false, which makes every
// later getRegistryItem return false.
CKRXProduct_VTX::CKRXProduct_VTX() : CKRXProduct(L"Norvik", L"Vaultrix")
{
    KRX_TRACE_AT(kClassName, L"CKRXProduct_VTX", kSourceName);
    addRegistryLocation(L"Software\\Norvik\\Vaultrix", L"Version", L"InstallPath");
    addRegistryLocation(L"Software\\Corvel Morrow\\Securon", L"Version", L"InstallPath");
    KRX_TRACE_BOOL(m_bComplete);
}

CKRXProduct_VTX::~CKRXProduct_VTX() = default;

// checkParms rejects a real field after a KRX_DONT_CARE. The installed fields start at 0, so
// fields missing from the version string compare as 0. Example: a request of 6,2,0,0 against an
// installed 6,3,1,0 matches on field 0, then 2 < 3 gives true. A request of 7,0,0,0 against
// 6,9,0,0 gives false.
bool CKRXProduct_VTX::isCoreInstalled(long lMajorVer, long lMinorVer, long lBuildVer, long lPatchVer)
{
    KRX_TRACE_AT(kClassName, L"isCoreInstalled", kSourceName);
    try
    {
        const long lRequested[4] = {lMajorVer, lMinorVer, lBuildVer, lPatchVer};
        if (!checkParms(lRequested))
            throw CKRXBadArgException(L"lMinorVer, lBuildVer, or lPatchVer", L"Cannot have value after KRX_DONT_CARE",
                                      kClassName, L"isCoreInstalled", KRX_HERE);
        long lInstalled[4] = {0, 0, 0, 0};
        return KRX_TRACE_BOOL(readInstalledVersion(lInstalled) && isVersionInstalled(lRequested, lInstalled));
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

// The version is read twice, once inside isCoreInstalled and once here to get the major number.
// Majors below 7 need only the version check. From 7 on, the policy setting must also read as 1,
// so a policy that cannot be read gives false.
bool CKRXProduct_VTX::isInstalled(long lMajorVer, long lMinorVer, long lBuildVer, long lPatchVer)
{
    KRX_TRACE_AT(kClassName, L"isInstalled", kSourceName);
    try
    {
        long lInstalled[4] = {0, 0, 0, 0};
        if (!isCoreInstalled(lMajorVer, lMinorVer, lBuildVer, lPatchVer) || !readInstalledVersion(lInstalled))
            return KRX_TRACE_BOOL(false);
        if (lInstalled[0] < kFirstMajorWithPolicy)
            return KRX_TRACE_BOOL(true);
        CKRXCommonPolicy policy;
        unsigned long ulVTXInstall = 0;
        return KRX_TRACE_BOOL(policy.getPolicy(kVTXInstallSetting, ulVTXInstall, false, CKRXWCharString()) &&
                              ulVTXInstall == 1);
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

// convertVersion leaves untouched any output whose field is missing from the string or is not
// decimal, so callers should pass in initialised values.
bool CKRXProduct_VTX::getProductVersion(long& lMajorVer, long& lMinorVer, long& lBuildVer, long& lPatchVer)
{
    KRX_TRACE_AT(kClassName, L"getProductVersion", kSourceName);
    try
    {
        CKRXWCharString version;
        return KRX_TRACE_BOOL(getProductVersion(version) &&
                              convertVersion(version, lMajorVer, lMinorVer, lBuildVer, lPatchVer));
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

// Returns the version value of the first location and view whose version value can be read.
bool CKRXProduct_VTX::getProductVersion(CKRXWCharString& version)
{
    KRX_TRACE_AT(kClassName, L"getProductVersion", kSourceName);
    return KRX_TRACE_BOOL(getRegistryItem(priVersion, version));
}

bool CKRXProduct_VTX::getInstallDirectory(CKRXWCharString& directory)
{
    KRX_TRACE_AT(kClassName, L"getInstallDirectory", kSourceName);
    return KRX_TRACE_BOOL(getRegistryItem(priInstallDirectory, directory));
}

// For this item, readLocation reads the install-path value but answers with the location's key
// path. The result is therefore the path of the first location whose install-path value is
// readable.
bool CKRXProduct_VTX::getRegistryLocation(CKRXWCharString& location)
{
    KRX_TRACE_AT(kClassName, L"getRegistryLocation", kSourceName);
    return KRX_TRACE_BOOL(getRegistryItem(priRegistryLocation, location));
}

// Fills lInstalled in major, minor, build, patch order; any field absent from the string keeps
// what the caller put there.
bool CKRXProduct_VTX::readInstalledVersion(long lInstalled[4])
{
    return getProductVersion(lInstalled[0], lInstalled[1], lInstalled[2], lInstalled[3]);
}
