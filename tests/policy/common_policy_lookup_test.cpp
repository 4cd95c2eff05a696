// The common policy's lookup: the six locations in order of precedence, the
// defaults, settings that are not there, and what is logged.

#include <string>

#include "krx_common_policy.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

const unsigned long kUntouched = 0xDEADBEEF;

std::wstring vaultrixKey(const Place& place)
{
    return std::wstring(place.key) + L"\\Vaultrix";
}

class CommonPolicyLookup : public PolicyTest
{
};

// For each location: the setting is written there and at every location
// after it, each with a value of its own; the answer is the value of the
// first. So every location beats every later one, and none is skipped.
TEST_F(CommonPolicyLookup, EachLocationBeatsEveryLaterOne)
{
    for (size_t first = 0; first < 6; ++first)
    {
        SCOPED_TRACE(kCommonPlaces[first].name);
        removePolicyKeys();
        for (size_t later = first; later < 6; ++later)
            writeDword(kCommonPlaces[later].root, vaultrixKey(kCommonPlaces[later]), L"VTXInstall",
                       static_cast<DWORD>(100 + later));
        CKRXCommonPolicy policy;
        for (bool bNoDefault : {false, true})
        {
            unsigned long ulValue = kUntouched;
            EXPECT_TRUE(policy.getPolicy(1, ulValue, bNoDefault, L""));
            EXPECT_EQ(100 + first, ulValue);
        }
    }
    EXPECT_TRUE(records().empty());
}

// The lookup of product detection: machine policy 0 beats user settings 1.
TEST_F(CommonPolicyLookup, MachinePolicyZeroBeatsUserSettingOne)
{
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 1);
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 0);
    CKRXCommonPolicy policy;
    unsigned long ulValue = kUntouched;
    ASSERT_TRUE(policy.getPolicy(1, ulValue, false, L""));
    EXPECT_EQ(0u, ulValue);
}

// A value stored under another name, another sub-key or in the 32-bit view
// is not the setting.
TEST_F(CommonPolicyLookup, OnlyTheSettingsOwnValueAnswers)
{
    const struct
    {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        REGSAM view;
    } kStrangers[] = {
        {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"VTX6VTXInstall", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Salvor", L"VTXInstall", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common", L"VTXInstall", 0},
        {HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", KEY_WOW64_32KEY},
        {HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\User Defaults", L"VTXInstall", 0},
    };
    for (const auto& stranger : kStrangers)
        writeDword(stranger.root, stranger.key, stranger.name, 7, stranger.view);
    CKRXCommonPolicy policy;
    unsigned long ulValue = kUntouched;
    EXPECT_FALSE(policy.getPolicy(1, ulValue, true, L""));
    EXPECT_EQ(kUntouched, ulValue);
}

TEST_F(CommonPolicyLookup, DefaultsAnswerWhenNoLocationHoldsTheSetting)
{
    const struct
    {
        int iId;
        bool bNoDefault;
        bool bAnswer;
        unsigned long ulValue;
    } kCases[] = {
        {1, false, true, 0},          // VTXInstall: default 0
        {1, true, false, kUntouched},
        {5, false, true, 1},          // FPSwipeResult: default 1
        {5, true, false, kUntouched},
        {8, false, true, 0},          // SystemType
        {10, false, true, 0},         // PasswordRecoveryEnabled
    };
    CKRXCommonPolicy policy;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "ID " << c.iId << ", no default " << c.bNoDefault);
        unsigned long ulValue = kUntouched;
        EXPECT_EQ(c.bAnswer, policy.getPolicy(c.iId, ulValue, c.bNoDefault, L""));
        EXPECT_EQ(c.ulValue, ulValue);
    }
    EXPECT_TRUE(records().empty());
}

// The policy answers from the registry every time: a value written after a
// first answer is seen by the next question.
TEST_F(CommonPolicyLookup, EveryQuestionReadsTheRegistryAgain)
{
    CKRXCommonPolicy policy;
    unsigned long ulValue = kUntouched;
    ASSERT_TRUE(policy.getPolicy(5, ulValue, false, L""));
    EXPECT_EQ(1u, ulValue);
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"FPSwipeResult", 3);
    ASSERT_TRUE(policy.getPolicy(5, ulValue, false, L""));
    EXPECT_EQ(3u, ulValue);
}

// SystemType has no sub-key: it is read from the location's key itself.
TEST_F(CommonPolicyLookup, SettingWithoutSubKeyIsReadFromTheLocationKey)
{
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common", L"SystemType", 4);
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\Vaultrix", L"SystemType", 9);
    CKRXCommonPolicy policy;
    unsigned long ulValue = kUntouched;
    ASSERT_TRUE(policy.getPolicy(8, ulValue, true, L""));
    EXPECT_EQ(4u, ulValue);
}

// IDs without a DWORD setting: a warning naming the ID, false whatever the
// no-default flag says, the out-parameter untouched. ID 3 is the string
// setting AdminUser, which the DWORD lookup does not see even when its
// value is there.
TEST_F(CommonPolicyLookup, IdWithoutDwordSettingWarnsAndGivesNoAnswer)
{
    writeText(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"AdminUser", L"admin");
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"3", 3);
    CKRXCommonPolicy policy;
    for (int iId : {12, 3, -1, 13})
    {
        for (bool bNoDefault : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "ID " << iId << ", no default " << bNoDefault);
            clearLog();
            unsigned long ulValue = kUntouched;
            EXPECT_FALSE(policy.getPolicy(iId, ulValue, bNoDefault, L""));
            EXPECT_EQ(kUntouched, ulValue);
            ASSERT_EQ(1u, records().size());
            const krxtest::LoggedRecord& record = records()[0];
            EXPECT_EQ(L"Could not find policy setting with ID ( " + std::to_wstring(iId) + L" )", record.message);
            EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_WARNING), record.level);
            EXPECT_EQ(L"CKRXProductPolicy", record.className);
            EXPECT_EQ(L"getPolicySetting", record.methodName);
        }
    }
}

// The table of common settings, as getPolicySetting hands it out.
TEST_F(CommonPolicyLookup, CommonSettingsCarryTheirTable)
{
    const struct
    {
        int iId;
        const wchar_t* szValueName;
        const wchar_t* szSubKey;  // null: none
        unsigned long ulDefault;
        bool bMirror;
    } kRows[] = {
        {0, L"UsingEmulator", L"Vaultrix", 0, false},
        {1, L"VTXInstall", L"Vaultrix", 0, false},
        {2, L"VTX6VTXInstall", L"Vaultrix", 0, false},
        {4, L"PreferInternalFPSensor", L"Vaultrix", 0, false},
        {5, L"FPSwipeResult", L"Vaultrix", 1, false},
        {6, L"WindowsPasswordRecoveryGUIOption", L"Salvor", 0, false},
        {7, L"PDALogonGUIOption", L"Salvor", 0, false},
        {8, L"SystemType", nullptr, 0, false},
        {9, L"DisableHotfixMessage", L"Vaultrix", 0, false},
        {10, L"PasswordRecoveryEnabled", L"Salvor", 0, true},
        {11, L"WizardGUIOption", nullptr, 0, false},
    };
    CKRXCommonPolicy policy;
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(testing::Message() << "ID " << row.iId);
        CKRXPolicyDwordSetting setting;
        ASSERT_TRUE(policy.getPolicySetting(row.iId, setting));
        CKRXPolicyDwordSetting expected(L"Norvik", L"KRX Common", row.iId, 1, L"1.0", row.szValueName,
                                        row.szSubKey, row.ulDefault, row.bMirror);
        EXPECT_TRUE(setting == expected);
        EXPECT_EQ(KRX_POLICY_KIND_DWORD, setting.getKind());
        EXPECT_FALSE(setting.isCached());
        EXPECT_EQ(row.ulDefault, setting.getCachedValue());
    }

    CKRXPolicyStringSetting adminUser;
    ASSERT_TRUE(policy.getPolicySetting(3, adminUser));
    EXPECT_TRUE(adminUser == CKRXPolicyStringSetting(L"Norvik", L"KRX Common", 3, 1, L"1.0", L"AdminUser",
                                                     L"Vaultrix", L"", false, true));
    EXPECT_EQ(KRX_POLICY_KIND_STRING, adminUser.getKind());
    EXPECT_TRUE(records().empty());

    CKRXPolicyStringSetting none;
    EXPECT_FALSE(policy.getPolicySetting(1, none)) << "VTXInstall is no string setting";
    EXPECT_EQ(1u, countMessages(L"Could not find policy setting with ID ( 1 )"));
}

// A substitution text reaches every location's path: the setting is then
// looked for under another sub-key.
TEST_F(CommonPolicyLookup, SubstitutionTextRedirectsEveryLocation)
{
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Salvor", L"VTXInstall", 6);
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 1);
    CKRXCommonPolicy policy;
    unsigned long ulValue = kUntouched;
    ASSERT_TRUE(policy.getPolicy(1, ulValue, true, L"Vaultrix=Salvor"));
    EXPECT_EQ(6u, ulValue);
    ASSERT_TRUE(policy.getPolicy(1, ulValue, true, L"%VALUE_NAME%=Other"));
    EXPECT_EQ(1u, ulValue) << "the value-name text leaves the path alone";
}

}  // namespace
