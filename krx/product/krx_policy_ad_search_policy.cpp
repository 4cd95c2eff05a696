// CKRXPolicyADSearchPolicy: the search policy with all six locations.

#include "krx_policy_ad_search_policy.h"

#include "krx_trace.h"

CKRXPolicyADSearchPolicy::CKRXPolicyADSearchPolicy()
{
    KRX_TRACE_AT(L"CKRXPolicyADSearchPolicy", L"CKRXPolicyADSearchPolicy", L"krx_policy_ad_search_policy");
    // Locations are added in this order: the three policy locations first, then the three plain
    // ones.
    const PolicyLocation kOrder[] = {plMachinePolicy, plUserPolicy, plUserDefaultsPolicy,
                                     plMachine,       plUser,       plUserDefaults};
    for (PolicyLocation location : kOrder)
    {
        // A failed location does not stop the loop. This constructor only ever clears m_bComplete,
        // so one failure marks the whole object incomplete.
        if (!addPolicy(location))
            m_bComplete = false;
    }
    KRX_TRACE_BOOL(m_bComplete);
}

CKRXPolicyADSearchPolicy::~CKRXPolicyADSearchPolicy() = default;
