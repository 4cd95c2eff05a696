#pragma once
// CKRXProductPolicy: a product's policy settings and the locations they are
// looked for in. It is a search policy (the locations, in order of
// precedence) with two lists of settings, DWORD and string, each setting
// kept as a copy under its ID.
//
//   CKRXCommonPolicy policy;                 // krx_common_policy.h
//   unsigned long ulInstall = 0;
//   if (policy.getPolicy(1, ulInstall, false, L"") && ulInstall == 1) ...
//
// Failures never leave an operation: they are logged once and answered with
// false, out-parameters untouched. With dynamic logging on every public
// operation writes an ENTRY and an EXIT trace line (class
// "CKRXProductPolicy", source "krx_product_policy").

#include "krx_policy_dword_setting.h"
#include "krx_policy_search_policy.h"
#include "krx_policy_string_setting.h"

class CKRXProductPolicy : public CKRXPolicySearchPolicy
{
public:
    // Takes a copy of searchPolicy's locations (incomplete when they cannot
    // all be copied; see krx_policy_search_policy.h). No settings yet.
    explicit CKRXProductPolicy(const CKRXPolicySearchPolicy& searchPolicy);
    ~CKRXProductPolicy() override;

    // Copies of a product policy are not made: settings lists copied in part
    // would answer for another product.
    CKRXProductPolicy(const CKRXProductPolicy&) = delete;
    CKRXProductPolicy& operator=(const CKRXProductPolicy&) = delete;

    // Adds a copy of setting under its ID. False, nothing added, when a
    // setting of the same kind with that ID is there already (bad argument
    // "setting", "a setting with this ID has been added already": the
    // second could never be found) or the copy cannot be made (logged).
    bool addPolicySetting(const CKRXPolicyDwordSetting& setting);
    bool addPolicySetting(const CKRXPolicyStringSetting& setting);

    // A copy of the setting with ID iId into setting (all or nothing). When
    // there is none, logs CKRXGetPolicySettingWarning ("Could not find
    // policy setting with ID ( %d )") and answers false; the DWORD form
    // looks only among the DWORD settings, the string form only among the
    // string settings.
    bool getPolicySetting(int iId, CKRXPolicyDwordSetting& setting);
    bool getPolicySetting(int iId, CKRXPolicyStringSetting& setting);

    // The value of DWORD setting iId: the locations are asked in order and
    // the first that holds the value answers (true). When none does: false
    // with bNoDefault, otherwise the setting's default (true). text is the
    // substitution text of the paths (krx_policy_setting.h).
    // False, ulValue untouched, without asking further locations when
    // - there is no DWORD setting iId (the warning above, whatever
    //   bNoDefault says);
    // - the setting's source is not the registry ("Policy source is not
    //   supported." logged once; no default either: the setting cannot be
    //   read at all);
    // - a location cannot be asked (no memory; logged), or the search
    //   policy is incomplete: a lower location must not win because a
    //   higher one was never asked.
    bool getPolicy(int iId, unsigned long& ulValue, bool bNoDefault, const CKRXWCharString& text);

protected:
    CKRXDblList<CKRXObjNode<CKRXPolicyDwordSetting>> m_dwordSettings;
    CKRXDblList<CKRXObjNode<CKRXPolicyStringSetting>> m_stringSettings;

private:
    // Asks the locations in order; prAbsent when none holds the value.
    PolicyReadResult searchLocations(CKRXPolicyDwordSetting& setting, unsigned long& ulValue,
                                     const CKRXWCharString& text);
};
