// CKRXPolicyDwordSetting: a policy setting held as a REG_DWORD value.

#include "krx_policy_dword_setting.h"

#include "krx_registry_dword.h"

namespace
{
// kClass and kSource are passed to every trace in this file, and kClass is also what getClassName
// returns.
const wchar_t kClass[] = L"CKRXPolicyDwordSetting";
const wchar_t kSource[] = L"krx_policy_dword_setting";
}  // namespace

// The default constructor only fixes the kind; names, location data and default come from the
// base's defaults.
CKRXPolicyDwordSetting::CKRXPolicyDwordSetting() : CKRXPolicySetting<unsigned long>(KRX_POLICY_KIND_DWORD)
{
    KRX_TRACE_AT(kClass, L"CKRXPolicyDwordSetting", kSource);
    KRX_TRACE_BOOL(true);
}

// Forwards every argument unchanged to the template base, adding only KRX_POLICY_KIND_DWORD as the
// kind.
CKRXPolicyDwordSetting::CKRXPolicyDwordSetting(const CKRXWCharString& vendorName, const CKRXWCharString& productName,
                                               int iId, int iSource, const CKRXWCharString& version,
                                               const CKRXWCharString& valueName, const CKRXWCharString& subKey,
                                               unsigned long ulDefaultValue, bool bMirror)
    : CKRXPolicySetting<unsigned long>(KRX_POLICY_KIND_DWORD, vendorName, productName, iId, iSource, version,
                                       valueName, subKey, ulDefaultValue, bMirror)
{
    KRX_TRACE_AT(kClass, L"CKRXPolicyDwordSetting", kSource);
    KRX_TRACE_BOOL(true);
}

CKRXPolicyDwordSetting::~CKRXPolicyDwordSetting() = default;

bool CKRXPolicyDwordSetting::getPolicy(PolicyLocation location, unsigned long& ulValue, bool bUseCache,
                                       const CKRXWCharString& text)
{
    KRX_TRACE_AT(kClass, L"getPolicy", kSource);
    // Only the prFound result counts as success: any other result from readAt makes getPolicy
    // return false.
    return KRX_TRACE_BOOL(readAt(location, ulValue, bUseCache, text, L"getPolicy") == prFound);
}

bool CKRXPolicyDwordSetting::setPolicy(PolicyLocation location, const unsigned long& ulValue, bool bCreate,
                                       const CKRXWCharString& text, bool bOptions)
{
    KRX_TRACE_AT(kClass, L"setPolicy", kSource);
    // The result of writeAt is returned as it is; the method name is passed along for its traces.
    return KRX_TRACE_BOOL(writeAt(location, ulValue, bCreate, text, bOptions, L"setPolicy"));
}

// Reads the value named m_szValueName under hRoot and path. The two arguments that writeValue
// fills with bCreate and dwOptions are false and 0 here.
bool CKRXPolicyDwordSetting::readValue(HKEY hRoot, const CKRXWCharString& path, unsigned long& ulValue,
                                       REGSAM access)
{
    CKRXRegistryDword value(hRoot, path, m_szValueName, access, false, 0);
    requireValueName(value);
    return value.getValue(ulValue, false);
}

// Uses the same value object as readValue, but passes on the caller's bCreate and dwOptions
// instead of false and 0.
bool CKRXPolicyDwordSetting::writeValue(HKEY hRoot, const CKRXWCharString& path, const unsigned long& ulValue,
                                        REGSAM access, bool bCreate, DWORD dwOptions)
{
    CKRXRegistryDword value(hRoot, path, m_szValueName, access, bCreate, dwOptions);
    requireValueName(value);
    return value.setValue(ulValue, false);
}

// The same name that every trace in this class uses.
const wchar_t* CKRXPolicyDwordSetting::getClassName() const
{
    return kClass;
}
