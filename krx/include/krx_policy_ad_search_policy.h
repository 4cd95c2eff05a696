#pragma once
// CKRXPolicyADSearchPolicy: the search policy with all six locations in
// their order of precedence - machine policy, user policy, the policy's
// user defaults, machine settings, user settings, user defaults
// (krx_policy_search_policy.h).

#include "krx_policy_search_policy.h"

class CKRXPolicyADSearchPolicy : public CKRXPolicySearchPolicy
{
public:
    // Adds plMachinePolicy, plUserPolicy, plUserDefaultsPolicy, plMachine,
    // plUser and plUserDefaults, in that order. Never throws: a location
    // that cannot be added is logged and leaves the object incomplete.
    // Traced (class "CKRXPolicyADSearchPolicy", source
    // "krx_policy_ad_search_policy") with whether all six went in.
    CKRXPolicyADSearchPolicy();
    ~CKRXPolicyADSearchPolicy() override;
};
