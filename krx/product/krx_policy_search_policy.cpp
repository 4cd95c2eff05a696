// CKRXPolicySearchPolicy: the ordered locations a policy setting is looked
// for in, and the root key and path template of each location.

#include "krx_policy_search_policy.h"

#include <cerrno>

#include "krx_catch.h"
#include "krx_flags.h"
#include "krx_trace.h"

namespace
{

// Passed with each trace point and exception raised in this file, so its messages name this source
// and class.
const wchar_t kSource[] = L"krx_policy_search_policy";
const wchar_t kClass[] = L"CKRXPolicySearchPolicy";

// Every location bit at once; a location's index is its bit position.
const unsigned long kAllLocations = 63;

// One row of kLocations: the registry root a location is read under and its key path, with the
// %VENDOR_NAME% and %PRODUCT_NAME% placeholders left as text here.
struct LocationInfo
{
    HKEY hRoot;
    const wchar_t* szPathTemplate;
};

// In bit order: index 0 is plMachinePolicy, index 5 plUserDefaults.
const LocationInfo kLocations[] = {
    {HKEY_LOCAL_MACHINE, L"Software\\Policies\\%VENDOR_NAME%\\%PRODUCT_NAME%"},
    {HKEY_CURRENT_USER, L"Software\\Policies\\%VENDOR_NAME%\\%PRODUCT_NAME%"},
    {HKEY_LOCAL_MACHINE, L"Software\\Policies\\%VENDOR_NAME%\\%PRODUCT_NAME%\\User Defaults"},
    {HKEY_LOCAL_MACHINE, L"Software\\%VENDOR_NAME%\\%PRODUCT_NAME%"},
    {HKEY_CURRENT_USER, L"Software\\%VENDOR_NAME%\\%PRODUCT_NAME%"},
    {HKEY_LOCAL_MACHINE, L"Software\\%VENDOR_NAME%\\%PRODUCT_NAME%\\User Defaults"},
};

// A location is one bit: getIndex alone would map a combination of bits to
// its highest one and so read a place nobody asked for.
bool isSingleBit(unsigned long location)
{
    // x & (x - 1) clears the lowest set bit, so the result is zero only for a power of two. For
    // example, 4 & 3 is 0 and passes, while 6 & 5 is 4 and fails. Zero is rejected on its own,
    // because 0 & (0 - 1) is also 0.
    return location != 0 && (location & (location - 1)) == 0;
}

}  // namespace

// The policy starts with no locations and is marked complete; addPolicy appends to the list
// without touching the flag.
CKRXPolicySearchPolicy::CKRXPolicySearchPolicy() : m_locations(), m_bComplete(true)
{
    KRX_TRACE_AT(kClass, L"CKRXPolicySearchPolicy", kSource);
    KRX_TRACE_BOOL(true);
}

// m_bComplete starts false, so the object reads as incomplete until the copy has finished. It ends
// true only when the list copied and the source was itself complete, so an incomplete policy stays
// incomplete through every copy of it.
CKRXPolicySearchPolicy::CKRXPolicySearchPolicy(const CKRXPolicySearchPolicy& other)
    : m_locations(), m_bComplete(false)
{
    m_bComplete = copyLocations(other) && other.m_bComplete;
}

// On self-assignment the flag is kept as it was. A failed list copy leaves m_bComplete false, and
// CKRXProductPolicy::getPolicy refuses to search while the flag is false.
CKRXPolicySearchPolicy& CKRXPolicySearchPolicy::operator=(const CKRXPolicySearchPolicy& other)
{
    KRX_TRACE_AT(kClass, L"operator=", kSource);
    if (this != &other)
        m_bComplete = copyLocations(other) && other.m_bComplete;
    KRX_TRACE_BOOL(m_bComplete);
    return *this;
}

CKRXPolicySearchPolicy::~CKRXPolicySearchPolicy() = default;

// Shared by the copy constructor and operator=; the result is whatever the list's copyFrom
// reports.
bool CKRXPolicySearchPolicy::copyLocations(const CKRXPolicySearchPolicy& other)
{
    return m_locations.copyFrom(other.m_locations);
}

bool CKRXPolicySearchPolicy::addPolicy(PolicyLocation location)
{
    KRX_TRACE_AT(kClass, L"addPolicy", kSource);
    try
    {
        HKEY hRoot = nullptr;
        const wchar_t* szPathTemplate = nullptr;
        // getLocationInfo is used here only as a check, and its root and template outputs are
        // discarded. A location that is zero, that combines several bits, or that lies outside the
        // six becomes a bad-argument exception, which is caught below so that the call returns
        // false.
        if (!getLocationInfo(location, hRoot, szPathTemplate))
            throw CKRXBadArgException(L"location", L"must be exactly one of the six policy locations", kClass,
                                      L"addPolicy", KRX_HERE);
        return KRX_TRACE_BOOL(m_locations.add(location, 0));
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

CKRXPolicySearchPolicy::PolicyLocation CKRXPolicySearchPolicy::getPolicyLocation(unsigned long ulIndex)
{
    KRX_TRACE_AT(kClass, L"getPolicyLocation", kSource);
    PolicyLocation location = plMachinePolicy;
    try
    {
        // An index at or past the count is caught below, and the method then returns the
        // plMachinePolicy it started with. For example, with two locations, index 2 returns
        // plMachinePolicy. The walk moves the list's cursor, which searchLocations also uses.
        if (ulIndex >= m_locations.getCount())
            throw CKRXIndexOutOfBoundsException(kClass, L"getPolicyLocation", KRX_HERE);
        m_locations.moveFirst();
        for (unsigned long ulStep = 0; ulStep < ulIndex; ++ulStep)
            m_locations.moveNext();
        m_locations.getCurrent(location);
    }
    KRX_CATCH_ALL(errno)
    KRX_TRACE_RESULT(RESULT_RETURN_CODE, location);
    return location;
}

unsigned long CKRXPolicySearchPolicy::getNumLocations() const
{
    KRX_TRACE_AT(kClass, L"getNumLocations", kSource);
    unsigned long ulCount = m_locations.getCount();
    KRX_TRACE_RESULT(RESULT_RETURN_CODE, ulCount);
    return ulCount;
}

bool CKRXPolicySearchPolicy::isComplete() const
{
    KRX_TRACE_AT(kClass, L"isComplete", kSource);
    return KRX_TRACE_LOGICAL(m_bComplete);
}

// Both checks are needed, and the outputs are written only when both pass. Example: location 8 is
// a single bit at position 3, so ulIndex is 3, which selects the HKEY_LOCAL_MACHINE
// "Software\%VENDOR_NAME%\%PRODUCT_NAME%" row.
bool CKRXPolicySearchPolicy::getLocationInfo(unsigned long location, HKEY& hRoot, const wchar_t*& szPathTemplate)
{
    unsigned long ulIndex = 0;
    if (!isSingleBit(location) || !CKRXFlags(kAllLocations).getIndex(location, ulIndex))
        return false;
    hRoot = kLocations[ulIndex].hRoot;
    szPathTemplate = kLocations[ulIndex].szPathTemplate;
    return true;
}
