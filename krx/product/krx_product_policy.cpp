// CKRXProductPolicy: a product's policy settings, looked up in its search
// policy's locations in order of precedence.

#include "krx_product_policy.h"

#include <cerrno>

#include "krx_catch.h"
#include "krx_trace.h"

namespace
{

// Passed with each trace point and exception in this file, so its messages name this class and
// source.
const wchar_t kClass[] = L"CKRXProductPolicy";
const wchar_t kSource[] = L"krx_product_policy";

// IDs are unique within one list. A repeat is thrown as a bad argument, caught below, and reported
// as false, and the setting is not added. Because the DWORD and string lists are checked
// separately, one ID may appear once in each. Each setting is stored under its ID, which is the
// key findSetting looks up.
template <class Setting>
bool addSetting(CKRXDblList<CKRXObjNode<Setting>>& settings, const Setting& setting)
{
    try
    {
        if (settings.findId(setting.getId()))
            throw CKRXBadArgException(L"setting", L"a setting with this ID has been added already", kClass,
                                      L"addPolicySetting", KRX_HERE);
        return settings.add(setting, setting.getId());
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// getCurrent reads the entry that findId has just matched. For a missing ID, the warning object is
// only constructed, and the method returns false with setting left unchanged.
template <class Setting>
bool findSetting(CKRXDblList<CKRXObjNode<Setting>>& settings, int iId, Setting& setting)
{
    try
    {
        if (!settings.findId(iId))
        {
            CKRXGetPolicySettingWarning missing(iId, kClass, L"getPolicySetting", KRX_HERE);
            return false;
        }
        return settings.getCurrent(setting);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

}  // namespace

// The search policy is copied through its copy constructor, so the m_bComplete traced here already
// shows whether that copy succeeded.
CKRXProductPolicy::CKRXProductPolicy(const CKRXPolicySearchPolicy& searchPolicy)
    : CKRXPolicySearchPolicy(searchPolicy), m_dwordSettings(), m_stringSettings()
{
    KRX_TRACE_AT(kClass, L"CKRXProductPolicy", kSource);
    KRX_TRACE_BOOL(m_bComplete);
}

CKRXProductPolicy::~CKRXProductPolicy() = default;

bool CKRXProductPolicy::addPolicySetting(const CKRXPolicyDwordSetting& setting)
{
    KRX_TRACE_AT(kClass, L"addPolicySetting", kSource);
    return KRX_TRACE_BOOL(addSetting(m_dwordSettings, setting));
}

bool CKRXProductPolicy::addPolicySetting(const CKRXPolicyStringSetting& setting)
{
    KRX_TRACE_AT(kClass, L"addPolicySetting", kSource);
    return KRX_TRACE_BOOL(addSetting(m_stringSettings, setting));
}

bool CKRXProductPolicy::getPolicySetting(int iId, CKRXPolicyDwordSetting& setting)
{
    KRX_TRACE_AT(kClass, L"getPolicySetting", kSource);
    return KRX_TRACE_BOOL(findSetting(m_dwordSettings, iId, setting));
}

bool CKRXProductPolicy::getPolicySetting(int iId, CKRXPolicyStringSetting& setting)
{
    KRX_TRACE_AT(kClass, L"getPolicySetting", kSource);
    return KRX_TRACE_BOOL(findSetting(m_stringSettings, iId, setting));
}

// The setting must exist and the search list must be complete before any location is read.
// Example: a value found in the second location returns true with that value. A value found
// nowhere falls back to the setting's default unless bNoDefault is set. A failed read returns
// false at once, without using the default.
bool CKRXProductPolicy::getPolicy(int iId, unsigned long& ulValue, bool bNoDefault, const CKRXWCharString& text)
{
    KRX_TRACE_AT(kClass, L"getPolicy", kSource);
    try
    {
        CKRXPolicyDwordSetting setting;
        if (!getPolicySetting(iId, setting) || !m_bComplete)
            return KRX_TRACE_BOOL(false);
        switch (searchLocations(setting, ulValue, text))
        {
        case prFound:
            return KRX_TRACE_BOOL(true);
        case prFailed:
            return KRX_TRACE_BOOL(false);
        case prAbsent:
            break;
        }
        if (bNoDefault)
            return KRX_TRACE_BOOL(false);
        return KRX_TRACE_BOOL(setting.getDefaultValue(ulValue));
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

// Reads locations in list order and stops at the first result that is not prAbsent. An earlier
// location therefore overrides later ones, and an error in one location ends the search instead of
// moving on. Moves the list cursor shared with getPolicyLocation.
PolicyReadResult CKRXProductPolicy::searchLocations(CKRXPolicyDwordSetting& setting, unsigned long& ulValue,
                                                    const CKRXWCharString& text)
{
    PolicyLocation location = plMachinePolicy;
    for (bool bMore = m_locations.moveFirst(); bMore; bMore = m_locations.moveNext())
    {
        if (!m_locations.getCurrent(location))
            return prFailed;
        PolicyReadResult result = setting.readPolicy(location, ulValue, text);
        if (result != prAbsent)
            return result;
    }
    return prAbsent;
}
