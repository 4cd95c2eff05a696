// Where a setting lives: the path of each location, the substitution text,
// the value name taken from a list of texts, the search policies, and the
// locations and sources that are refused.

#include <string>

#include "krx_common_policy.h"
#include "krx_policy_ad_search_policy.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

// The exact text the library logs for a location that is not one of the six; the checks below
// count records by this whole message, so it must match word for word.
const wchar_t kBadLocation[] = L"A bad argument was provided ( location ). must be exactly one of the six policy locations";

// An invalid CKRXWCharString becomes an empty std::wstring instead of having its buffer read, so
// an unset result can be compared with text like any other.
std::wstring text(const CKRXWCharString& s)
{
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

// ID 40 and value name "Level" under the tests' own vendor and product, default 0, not mirrored;
// iSource 1 is the registry, and the other sources are tried in the unsupported-source test. The
// fixture removes these keys around every test.
CKRXPolicyDwordSetting ownSetting(const wchar_t* szSubKey, int iSource = 1)
{
    return CKRXPolicyDwordSetting(kVendor, kProduct, 40, iSource, L"1.0", L"Level", szSubKey, 0, false);
}

class PolicyLocationTest : public PolicyTest
{
};

TEST_F(PolicyLocationTest, PathsOfTheSixLocations)
{
    CKRXCommonPolicy policy;
    CKRXPolicyDwordSetting vtxInstall, systemType;
    // Setting 1 carries the sub-key Vaultrix, which is appended to each location's key; setting 8
    // carries none, so its path is the location's key unchanged.
    ASSERT_TRUE(policy.getPolicySetting(1, vtxInstall));
    ASSERT_TRUE(policy.getPolicySetting(8, systemType));
    for (const Place& place : kCommonPlaces)
    {
        SCOPED_TRACE(place.name);
        CKRXWCharString path;
        ASSERT_TRUE(vtxInstall.getValueLocation(path, place.location, L""));
        EXPECT_EQ(std::wstring(place.key) + L"\\Vaultrix", text(path));
        ASSERT_TRUE(systemType.getValueLocation(path, place.location, L""));
        EXPECT_EQ(place.key, text(path)) << "no sub-key: nothing appended";
    }
    // Building a path logs nothing for any of the six locations.
    EXPECT_TRUE(records().empty());
}

TEST_F(PolicyLocationTest, SubstitutionTextInThePath)
{
    // The machine-policy path of setting 1 with no substitution; every case that changes nothing
    // must give back exactly this.
    const std::wstring kBase = L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix";
    const struct
    {
        const wchar_t* szText;
        std::wstring expected;
    } kCases[] = {
        {L"", kBase},
        {L"Vaultrix=Salvor", L"Software\\Policies\\Norvik\\KRX Common\\Salvor"},
        {L"KRX Common=Other", L"Software\\Policies\\Norvik\\Other\\Vaultrix"},
        {L"Software=Hardware", L"Hardware\\Policies\\Norvik\\KRX Common\\Vaultrix"},
        // Name before the first "=", value after the last one.
        {L"Vaultrix=ignored=Salvor", L"Software\\Policies\\Norvik\\KRX Common\\Salvor"},
        // Only the first occurrence of the name is replaced.
        {L"o=0", L"S0ftware\\Policies\\Norvik\\KRX Common\\Vaultrix"},
        // The placeholders are filled in before the text is applied.
        {L"%PRODUCT_NAME%=Other", kBase},
        {L"%VENDOR_NAME%=Other", kBase},
        // The value-name text is not for the path.
        {L"%VALUE_NAME%=Other", kBase},
        // Nothing to do: no "=", nothing before or after it, a name that
        // does not occur, a name in another case.
        {L"Vaultrix", kBase},
        {L"=Salvor", kBase},
        {L"Vaultrix=", kBase},
        {L"=", kBase},
        {L"Missing=Salvor", kBase},
        {L"vaultrix=Salvor", kBase},
    };
    CKRXCommonPolicy policy;
    CKRXPolicyDwordSetting setting;
    ASSERT_TRUE(policy.getPolicySetting(1, setting));
    // Each text is applied to the machine-policy path of setting 1. For example "o=0" replaces
    // only the first 'o', the one in "Software", giving "S0ftware" while "Norvik" and "Common"
    // keep theirs.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "text '" << testing::PrintToString(std::wstring(c.szText)) << "'");
        CKRXWCharString path;
        // For a path text the name is what comes before the first "=" and the value what comes
        // after the last one, so "Vaultrix=ignored=Salvor" yields "Salvor".
        ASSERT_TRUE(setting.getValueLocation(path, CKRXPolicySearchPolicy::plMachinePolicy, c.szText));
        EXPECT_EQ(c.expected, text(path));
    }
    EXPECT_TRUE(records().empty());
}

TEST_F(PolicyLocationTest, OwnNamesAndSubKeys)
{
    const struct
    {
        const wchar_t* szSubKey;
        std::wstring expected;
    } kCases[] = {
        {L"Sub", L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub"},
        {L"\\Sub", L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub"},
        {L"Sub\\Deeper", L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub\\Deeper"},
        {nullptr, L"Software\\KrxPolicyVendor\\KrxPolicyProduct"},
        {L"", L"Software\\KrxPolicyVendor\\KrxPolicyProduct"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.expected));
        CKRXWCharString path;
        // The user location of the own vendor is Software\KrxPolicyVendor\KrxPolicyProduct; a
        // leading backslash on the sub-key is not doubled, and a null or empty sub-key appends
        // nothing.
        ASSERT_TRUE(ownSetting(c.szSubKey).getValueLocation(path, CKRXPolicySearchPolicy::plUser, L""));
        EXPECT_EQ(c.expected, text(path));
    }
}

TEST_F(PolicyLocationTest, ValueNameFromAListOfTexts)
{
    const struct
    {
        std::vector<const wchar_t*> texts;
        const wchar_t* szExpected;
    } kCases[] = {
        {{}, L"Level"},
        {{L"Sub=Other"}, L"Level"},
        {{L"%VALUE_NAME%=Other"}, L"Other"},
        {{L"Sub=Other", L"%VALUE_NAME%=Second", L"%VALUE_NAME%=Third"}, L"Second"},
        // The value is everything after the first "=".
        {{L"%VALUE_NAME%=a=b"}, L"a=b"},
        // An entry without a value is passed over.
        {{L"%VALUE_NAME%=", L"%VALUE_NAME%=Later"}, L"Later"},
        {{L"%VALUE_NAME%"}, L"Level"},
        {{L"%value_name%=Other"}, L"Level"},
    };
    // Only the value name is taken from the list here; the sub-key "Sub" plays no part.
    CKRXPolicyDwordSetting setting = ownSetting(L"Sub");
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.szExpected)));
        // Tags start at 0 and rise with each entry. The first "%VALUE_NAME%=" entry that has a
        // value wins, so the case with "Second" and "Third" gives "Second", and entries with other
        // names are skipped.
        CKRXWCharStringList texts;
        int nTag = 0;
        for (const wchar_t* szText : c.texts)
            ASSERT_TRUE(texts.add(CKRXWCharString(szText), nTag++));
        // The preset is overwritten in every case: when no entry applies, the setting's own name
        // "Level" is written. Unlike a path text, the value here is everything after the first
        // "=", so "a=b" survives whole.
        CKRXWCharString valueName(L"untouched");
        ASSERT_TRUE(setting.getValueLocation(valueName, texts));
        EXPECT_EQ(c.szExpected, text(valueName));
    }
    EXPECT_TRUE(records().empty());
}

// A location is one of the six bits: no bit, a bit beyond them, or two bits
// at once name no location.
TEST_F(PolicyLocationTest, WhatIsNoLocationIsRefused)
{
    // A value exists under the current user's policy key, so the failures below come from the
    // refused location and not from an empty registry.
    writeDword(HKEY_CURRENT_USER, L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct\\Sub", L"Level", 5);
    CKRXPolicyDwordSetting setting = ownSetting(L"Sub");
    // 0 has no bit, 3 and 6 have two bits, 63 has all six, 64 is the bit past the sixth, and
    // 0x80000000 is far beyond them.
    for (unsigned long ulLocation : {0ul, 3ul, 6ul, 63ul, 64ul, 0x80000000ul})
    {
        SCOPED_TRACE(ulLocation);
        // The cast is needed because none of these numbers is an enumerator of Location.
        Location location = static_cast<Location>(ulLocation);
        // Clearing per value makes the count cover just this value's three calls, each of which
        // logs the message once.
        clearLog();
        CKRXWCharString path(L"untouched");
        EXPECT_FALSE(setting.getValueLocation(path, location, L""));
        EXPECT_EQ(L"untouched", text(path));
        unsigned long ulValue = 77;
        EXPECT_FALSE(setting.getPolicy(location, ulValue, false, L""));
        // A refused read leaves the caller's variable as it was.
        EXPECT_EQ(77u, ulValue);
        EXPECT_FALSE(setting.setPolicy(location, 1, true, L"", false));
        EXPECT_EQ(3u, countMessages(kBadLocation));

        CKRXPolicySearchPolicy search;
        clearLog();
        // A search policy refuses the same values, stays empty and logs the same message once.
        EXPECT_FALSE(search.addPolicy(location));
        EXPECT_EQ(0u, search.getNumLocations());
        EXPECT_EQ(1u, countMessages(kBadLocation));
    }
}

// Source 1 is the registry; any other source is logged and never answers,
// writes or builds a path - not even through a product policy, which then
// gives no default either.
TEST_F(PolicyLocationTest, UnsupportedSourceIsLoggedAndNeverAnswers)
{
    const wchar_t kKey[] = L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct\\Sub";
    writeDword(HKEY_LOCAL_MACHINE, kKey, L"Level", 5);
    for (int iSource : {0, 2, -1})
    {
        SCOPED_TRACE(iSource);
        // Sources 0, 2 and -1 are each passed to the constructor, which accepts them; the refusal
        // comes only when the setting is used.
        CKRXPolicyDwordSetting setting = ownSetting(L"Sub", iSource);
        clearLog();
        unsigned long ulValue = 77;
        EXPECT_FALSE(setting.getPolicy(CKRXPolicySearchPolicy::plMachinePolicy, ulValue, false, L""));
        EXPECT_EQ(77u, ulValue);
        EXPECT_FALSE(setting.setPolicy(CKRXPolicySearchPolicy::plUser, 9, true, L"", false));
        CKRXWCharString path(L"untouched");
        EXPECT_FALSE(setting.getValueLocation(path, CKRXPolicySearchPolicy::plMachinePolicy, L""));
        EXPECT_EQ(L"untouched", text(path));
        // Exactly one record per call, in call order, each naming the class and the method that
        // refused.
        ASSERT_EQ(3u, records().size());
        const wchar_t* const kMethods[] = {L"getPolicy", L"setPolicy", L"getValueLocation"};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(L"Policy source is not supported.", records()[i].message);
            EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD), records()[i].level);
            EXPECT_EQ(L"CKRXPolicyDwordSetting", records()[i].className);
            EXPECT_EQ(kMethods[i], records()[i].methodName);
        }
        // The refused write created nothing, although the create flag was set.
        EXPECT_EQ(ERROR_FILE_NOT_FOUND,
                  readStored(HKEY_CURRENT_USER, L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub", L"Level").result);

        // The AD search policy holds all six locations, yet the product policy still cannot answer
        // through this setting.
        CKRXProductPolicy product{CKRXPolicyADSearchPolicy()};
        ASSERT_TRUE(product.addPolicySetting(setting));
        clearLog();
        // Without bNoDefault a missing value would normally yield the default; with an unsupported
        // source neither pass yields anything and ulValue stays 77.
        for (bool bNoDefault : {false, true})
            EXPECT_FALSE(product.getPolicy(40, ulValue, bNoDefault, L""));
        EXPECT_EQ(77u, ulValue);
        // One record per getPolicy call, not one per location searched.
        EXPECT_EQ(2u, countMessages(L"Policy source is not supported.")) << "once per question";
    }
    // The machine value written at the start survives every iteration, so the failures were not
    // caused by a missing value.
    EXPECT_TRUE(readStored(HKEY_LOCAL_MACHINE, kKey, L"Level").isDword(5));
}

TEST_F(PolicyLocationTest, SearchPolicies)
{
    CKRXPolicyADSearchPolicy all;
    // The AD search policy holds the six locations in the precedence order of kCommonPlaces.
    ASSERT_EQ(6u, all.getNumLocations());
    EXPECT_TRUE(all.isComplete());
    for (unsigned long ulIndex = 0; ulIndex < 6; ++ulIndex)
        EXPECT_EQ(kCommonPlaces[ulIndex].location, all.getPolicyLocation(ulIndex));
    EXPECT_TRUE(records().empty());

    // Past the end: logged, and answered with the first location's value.
    for (unsigned long ulIndex : {6ul, 100ul})
    {
        clearLog();
        // An index past the end is logged and answered with plMachinePolicy, the value the first
        // location has.
        EXPECT_EQ(CKRXPolicySearchPolicy::plMachinePolicy, all.getPolicyLocation(ulIndex));
        EXPECT_EQ(std::vector<std::wstring>{L"Index out of array bounds"}, messages());
    }
    CKRXPolicySearchPolicy none;
    clearLog();
    // An empty search policy behaves the same for index 0.
    EXPECT_EQ(CKRXPolicySearchPolicy::plMachinePolicy, none.getPolicyLocation(0));
    EXPECT_EQ(1u, countMessages(L"Index out of array bounds"));

    // A search policy of one's own, in one's own order.
    CKRXPolicySearchPolicy own;
    EXPECT_TRUE(own.addPolicy(CKRXPolicySearchPolicy::plUser));
    EXPECT_TRUE(own.addPolicy(CKRXPolicySearchPolicy::plMachinePolicy));
    // Copy construction keeps the order in which the locations were added.
    CKRXPolicySearchPolicy copy(own);
    ASSERT_EQ(2u, copy.getNumLocations());
    EXPECT_EQ(CKRXPolicySearchPolicy::plUser, copy.getPolicyLocation(0));
    EXPECT_EQ(CKRXPolicySearchPolicy::plMachinePolicy, copy.getPolicyLocation(1));
    // Assignment replaces the whole list: two locations become six.
    copy = all;
    EXPECT_EQ(6u, copy.getNumLocations());
}

// A product policy asks only its own locations, in its own order.
TEST_F(PolicyLocationTest, ProductPolicyFollowsItsSearchPolicy)
{
    const wchar_t kSub[] = L"Sub";
    // Three different values in three locations, so the number read shows which location answered:
    // 1 from the machine policy, 16 from the user key, 8 from the machine key.
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct\\Sub", L"Level", 1);
    writeDword(HKEY_CURRENT_USER, L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub", L"Level", 16);
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub", L"Level", 8);

    CKRXPolicySearchPolicy userFirst;
    ASSERT_TRUE(userFirst.addPolicy(CKRXPolicySearchPolicy::plUser));
    ASSERT_TRUE(userFirst.addPolicy(CKRXPolicySearchPolicy::plMachinePolicy));
    CKRXPolicySearchPolicy machineOnly;
    ASSERT_TRUE(machineOnly.addPolicy(CKRXPolicySearchPolicy::plMachine));
    CKRXPolicySearchPolicy empty;

    const struct
    {
        const CKRXPolicySearchPolicy* pSearch;
        bool bAnswer;
        unsigned long ulValue;
    } kCases[] = {
        {&userFirst, true, 16},
        {&machineOnly, true, 8},
        {&empty, false, 77},
    };
    for (const auto& c : kCases)
    {
        CKRXProductPolicy product(*c.pSearch);
        ASSERT_TRUE(product.addPolicySetting(ownSetting(kSub)));
        unsigned long ulValue = 77;
        // bNoDefault is true, so a false return means no location held a value. userFirst answers
        // 16 from the user key before the machine policy's 1 is reached, machineOnly answers 8,
        // and the empty search policy asks nothing and leaves 77.
        EXPECT_EQ(c.bAnswer, product.getPolicy(40, ulValue, true, L""));
        EXPECT_EQ(c.ulValue, ulValue);
    }
}

}  // namespace
