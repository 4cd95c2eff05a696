#pragma once
// CKRXPolicySearchPolicy: the ordered list of registry locations in which a
// policy setting is looked for; the first location that holds the setting
// wins. Each location is one bit and names a root key and a path template:
//
//   bit  location              root                path template
//    1   plMachinePolicy       HKEY_LOCAL_MACHINE  Software\Policies\%VENDOR_NAME%\%PRODUCT_NAME%
//    2   plUserPolicy          HKEY_CURRENT_USER   Software\Policies\%VENDOR_NAME%\%PRODUCT_NAME%
//    4   plUserDefaultsPolicy  HKEY_LOCAL_MACHINE  Software\Policies\%VENDOR_NAME%\%PRODUCT_NAME%\User Defaults
//    8   plMachine             HKEY_LOCAL_MACHINE  Software\%VENDOR_NAME%\%PRODUCT_NAME%
//   16   plUser                HKEY_CURRENT_USER   Software\%VENDOR_NAME%\%PRODUCT_NAME%
//   32   plUserDefaults        HKEY_LOCAL_MACHINE  Software\%VENDOR_NAME%\%PRODUCT_NAME%\User Defaults
//
// A location is exactly one of these bits; 0, other bits and combinations
// of several bits are no location and are refused wherever one is taken,
// as a bad argument ("location", "must be exactly one of the six policy
// locations").
//
// Failures never leave an operation: they are logged once and reported as
// false. With dynamic logging on every public operation except the copy
// constructor writes an ENTRY and an EXIT trace line (class
// "CKRXPolicySearchPolicy", source "krx_policy_search_policy").
//
// A search policy that could not be filled completely (memory ran out while
// a constructor added or copied its locations; logged there) is marked
// incomplete: skipping a location would let a lower one win, so a product
// policy built on it gives no answers (krx_product_policy.h).

#include <windows.h>

#include "krx_dbllist.h"

class CKRXPolicySearchPolicy
{
public:
    enum PolicyLocation
    {
        plMachinePolicy = 1,
        plUserPolicy = 2,
        plUserDefaultsPolicy = 4,
        plMachine = 8,
        plUser = 16,
        plUserDefaults = 32
    };

    // No locations; complete.
    CKRXPolicySearchPolicy();
    // The same locations in the same order. A copy that cannot be made in
    // full is logged and leaves this object incomplete. Not traced.
    CKRXPolicySearchPolicy(const CKRXPolicySearchPolicy& other);
    // As the copy constructor; a failed copy leaves this object incomplete
    // (and a successful one complete when other is). Assigning an object to
    // itself changes nothing.
    CKRXPolicySearchPolicy& operator=(const CKRXPolicySearchPolicy& other);
    virtual ~CKRXPolicySearchPolicy();

    // Appends location. False when it is no location (bad argument) or the
    // list cannot take it (logged); the list is then unchanged.
    bool addPolicy(PolicyLocation location);

    // The location at ulIndex, counted from 0. An index at or past the
    // number of locations is logged as CKRXIndexOutOfBoundsException ("Index
    // out of array bounds") and answered with plMachinePolicy; walk up to
    // getNumLocations() to avoid it. Traced with the location as a return
    // code.
    PolicyLocation getPolicyLocation(unsigned long ulIndex);

    // Number of locations. Traced with the number as a return code.
    unsigned long getNumLocations() const;

    // False when a constructor or an assignment could not put every location
    // in place. Traced as a logical result.
    bool isComplete() const;

    // Root key and path template of location (see the table above). False,
    // outputs untouched, when location is no location; nothing is logged.
    // Not traced: it is the lookup under the settings' own traced
    // operations.
    static bool getLocationInfo(unsigned long location, HKEY& hRoot, const wchar_t*& szPathTemplate);

protected:
    // Makes this list a copy of other's; false, the list unchanged, when
    // the copy cannot be made (logged by the list).
    bool copyLocations(const CKRXPolicySearchPolicy& other);

    CKRXDblList<CKRXStdNode<PolicyLocation>> m_locations;
    bool m_bComplete;
};
