// CKRXPolicyStringSetting: a policy setting held as REG_SZ or REG_EXPAND_SZ.

#include "krx_policy_string_setting.h"

#include "krx_registry_expand.h"
#include "krx_registry_string.h"

namespace
{
// Passed with each trace point in this file, so its messages name this class and source.
const wchar_t kClass[] = L"CKRXPolicyStringSetting";
const wchar_t kSource[] = L"krx_policy_string_setting";
}  // namespace

// A default setting is plain REG_SZ. m_bExpandable is the only state this class adds to its base,
// and it chooses the registry wrapper in readValue and writeValue.
CKRXPolicyStringSetting::CKRXPolicyStringSetting()
    : CKRXPolicySetting<CKRXWCharString>(KRX_POLICY_KIND_STRING), m_bExpandable(false)
{
    KRX_TRACE_AT(kClass, L"CKRXPolicyStringSetting", kSource);
    KRX_TRACE_BOOL(true);
}

// Identity, location data, default value and mirroring all go to the base; only bExpandable is
// kept here.
CKRXPolicyStringSetting::CKRXPolicyStringSetting(const CKRXWCharString& vendorName,
                                                 const CKRXWCharString& productName, int iId, int iSource,
                                                 const CKRXWCharString& version, const CKRXWCharString& valueName,
                                                 const CKRXWCharString& subKey, const CKRXWCharString& defaultValue,
                                                 bool bExpandable, bool bMirror)
    : CKRXPolicySetting<CKRXWCharString>(KRX_POLICY_KIND_STRING, vendorName, productName, iId, iSource, version,
                                         valueName, subKey, defaultValue, bMirror),
      m_bExpandable(bExpandable)
{
    KRX_TRACE_AT(kClass, L"CKRXPolicyStringSetting", kSource);
    KRX_TRACE_BOOL(true);
}

CKRXPolicyStringSetting::~CKRXPolicyStringSetting() = default;

// readAt gives more than a yes or no, but only prFound maps to true here. An absent value and a
// failed read therefore both return false, and a caller of this method cannot tell them apart.
bool CKRXPolicyStringSetting::getPolicy(PolicyLocation location, CKRXWCharString& value, bool bUseCache,
                                        const CKRXWCharString& text)
{
    KRX_TRACE_AT(kClass, L"getPolicy", kSource);
    return KRX_TRACE_BOOL(readAt(location, value, bUseCache, text, L"getPolicy") == prFound);
}

// Delegates wholly to the base's writeAt.
bool CKRXPolicyStringSetting::setPolicy(PolicyLocation location, const CKRXWCharString& value, bool bCreate,
                                        const CKRXWCharString& text, bool bOptions)
{
    KRX_TRACE_AT(kClass, L"setPolicy", kSource);
    return KRX_TRACE_BOOL(writeAt(location, value, bCreate, text, bOptions, L"setPolicy"));
}

// Two settings that are equal in the base still differ when one is expandable and the other is
// not.
bool CKRXPolicyStringSetting::operator==(const CKRXPolicyStringSetting& other) const
{
    KRX_TRACE_AT(kClass, L"operator==", kSource);
    return KRX_TRACE_LOGICAL(CKRXPolicySetting<CKRXWCharString>::operator==(other) &&
                             m_bExpandable == other.m_bExpandable);
}

bool CKRXPolicyStringSetting::operator!=(const CKRXPolicyStringSetting& other) const
{
    KRX_TRACE_AT(kClass, L"operator!=", kSource);
    return KRX_TRACE_LOGICAL(!(*this == other));
}

// A new wrapper is built on each call and is not kept. m_bExpandable picks the expandable or the
// plain string wrapper, and creation is passed as false with options 0.
bool CKRXPolicyStringSetting::readValue(HKEY hRoot, const CKRXWCharString& path, CKRXWCharString& value,
                                        REGSAM access)
{
    if (m_bExpandable)
    {
        CKRXRegistryStringExpand expandable(hRoot, path, m_szValueName, access, false, 0);
        requireValueName(expandable);
        return expandable.getValue(value, false, false);
    }
    CKRXRegistryString plain(hRoot, path, m_szValueName, access, false, 0);
    requireValueName(plain);
    return plain.getValue(value, false);
}

// Uses the same wrapper choice as readValue, so a setting is written as the type it is read as.
// Unlike the read, the creation flag and options come from the caller.
bool CKRXPolicyStringSetting::writeValue(HKEY hRoot, const CKRXWCharString& path, const CKRXWCharString& value,
                                         REGSAM access, bool bCreate, DWORD dwOptions)
{
    if (m_bExpandable)
    {
        CKRXRegistryStringExpand expandable(hRoot, path, m_szValueName, access, bCreate, dwOptions);
        requireValueName(expandable);
        return expandable.setValue(value, false);
    }
    CKRXRegistryString plain(hRoot, path, m_szValueName, access, bCreate, dwOptions);
    requireValueName(plain);
    return plain.setValue(value, false);
}

// Returns the same static kClass text used in traces, so the pointer stays valid for the life of
// the program.
const wchar_t* CKRXPolicyStringSetting::getClassName() const
{
    return kClass;
}
