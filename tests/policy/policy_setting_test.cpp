// Settings on their own: writing (the mirror into the 32-bit view, string
// kinds), the cache, copying and comparing.

#include <string>

#include "krx_common_policy.h"
#include "krx_test_support.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

std::wstring text(const CKRXWCharString& s)
{
    // Turns an invalid string into an empty one so that expectations can compare against plain
    // text.
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

class PolicySettingTest : public PolicyTest
{
};

// A mirrored setting is written into both registry views; the others only
// into the native one. The machine settings' key is redirected for 32-bit
// programs, so the two copies are separate values.
TEST_F(PolicySettingTest, MirroredSettingIsWrittenIntoBothViews)
{
    const wchar_t kSalvor[] = L"Software\\Norvik\\KRX Common\\Salvor";
    const struct
    {
        int iId;
        const wchar_t* szName;
        bool bMirrored;
    } kCases[] = {
        {10, L"PasswordRecoveryEnabled", true},
        {6, L"WindowsPasswordRecoveryGUIOption", false},
    };
    CKRXCommonPolicy policy;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.iId);
        // Each case starts from empty keys in both views, so the 32-bit read sees only what this
        // case wrote.
        removePolicyKeys();
        CKRXPolicyDwordSetting setting;
        ASSERT_TRUE(policy.getPolicySetting(c.iId, setting));
        // The create flag is set, so the missing key is created first; 7 is written at the machine
        // location of the common settings.
        ASSERT_TRUE(setting.setPolicy(CKRXPolicySearchPolicy::plMachine, 7, true, L"", false));
        // The 64-bit view is named explicitly so the native copy is read whichever way the test
        // itself is built.
        EXPECT_TRUE(readStored(HKEY_LOCAL_MACHINE, kSalvor, c.szName, KEY_WOW64_64KEY).isDword(7));
        StoredValue thirtyTwo = readStored(HKEY_LOCAL_MACHINE, kSalvor, c.szName, KEY_WOW64_32KEY);
        if (c.bMirrored)
        {
            EXPECT_TRUE(thirtyTwo.isDword(7));
        }
        else
        {
            // A setting that is not mirrored leaves the 32-bit view without the value.
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, thirtyTwo.result);
        }

        // Each view's copy is its own: a later change in one shows in the other
        // only after the next write.
        writeDword(HKEY_LOCAL_MACHINE, kSalvor, c.szName, 8, KEY_WOW64_64KEY);
        // After 8 is written into the 64-bit view, a mirrored 32-bit copy still holds 7; an
        // unmirrored one is still absent, so isDword(7) is false and matches bMirrored.
        EXPECT_EQ(c.bMirrored, readStored(HKEY_LOCAL_MACHINE, kSalvor, c.szName, KEY_WOW64_32KEY).isDword(7));
    }
    EXPECT_TRUE(records().empty());
}

// The same through the machine policy location, which is what an
// administrator's deployment writes; both views read the value back.
TEST_F(PolicySettingTest, MirroredSettingReadsBackThroughBothViewsAtEveryMachineLocation)
{
    CKRXCommonPolicy policy;
    CKRXPolicyDwordSetting setting;
    ASSERT_TRUE(policy.getPolicySetting(10, setting));
    for (const Place& place : kCommonPlaces)
    {
        // Only the machine locations have a 32-bit view of their own; the user locations are
        // skipped.
        if (place.root != HKEY_LOCAL_MACHINE)
            continue;
        SCOPED_TRACE(place.name);
        // Setting 10 stores its value under the sub-key Salvor of each location's key.
        const std::wstring key = std::wstring(place.key) + L"\\Salvor";
        ASSERT_TRUE(setting.setPolicy(place.location, 1, true, L"", false));
        for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)})
            EXPECT_TRUE(readStored(HKEY_LOCAL_MACHINE, key, L"PasswordRecoveryEnabled", view).isDword(1));
    }
    unsigned long ulValue = 0;
    // For the common policy the third argument is bNoDefault, so true means the value 1 was
    // actually found in the registry rather than taken from the default.
    EXPECT_TRUE(policy.getPolicy(10, ulValue, true, L""));
    EXPECT_EQ(1u, ulValue);
}

// Without the create flag nothing is created: a missing key fails the write.
TEST_F(PolicySettingTest, WriteWithoutCreateNeedsTheKey)
{
    CKRXCommonPolicy policy;
    CKRXPolicyDwordSetting setting;
    ASSERT_TRUE(policy.getPolicySetting(1, setting));
    // With the create flag clear and no key present, the write fails, caches nothing and leaves no
    // key behind.
    EXPECT_FALSE(setting.setPolicy(CKRXPolicySearchPolicy::plUser, 1, false, L"", false));
    EXPECT_FALSE(setting.isCached());
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix"));

    // Writing an unrelated value creates the key, and the same write that failed before now
    // succeeds and stores VTXInstall.
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"Other", 0);
    EXPECT_TRUE(setting.setPolicy(CKRXPolicySearchPolicy::plUser, 1, false, L"", false));
    EXPECT_TRUE(readStored(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall").isDword(1));
}

// A string setting is stored as REG_SZ, or as REG_EXPAND_SZ when it is
// expandable, and read back as it was stored.
TEST_F(PolicySettingTest, StringSettingsAsPlainOrExpandableText)
{
    const wchar_t kKey[] = L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct\\Paths";
    const struct
    {
        bool bExpandable;
        const wchar_t* szValue;
        bool bWritten;
        DWORD type;
    } kCases[] = {
        {false, L"C:\\Data", true, REG_SZ},
        {false, L"%TEMP%\\Data", true, REG_SZ},
        {true, L"%TEMP%\\Data", true, REG_EXPAND_SZ},
        {true, L"%SystemRoot%\\%TEMP%", true, REG_EXPAND_SZ},
        // Expandable text must hold %NAME% pairs.
        {true, L"C:\\Data", false, REG_NONE},
        {true, L"100%", false, REG_NONE},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.szValue)) << ", expandable "
                                        << c.bExpandable);
        removePolicyKeys();
        clearLog();
        // ID 20 with default "C:\\Default"; only the expandable flag changes between cases. The
        // machine policy location puts the value at kKey under HKEY_LOCAL_MACHINE.
        CKRXPolicyStringSetting setting(kVendor, kProduct, 20, 1, L"1.0", L"DataPath", L"Paths", L"C:\\Default",
                                        c.bExpandable, false);
        // Plain text is stored as given even with "%" in it; expandable text without a complete
        // %NAME% pair, such as "100%", is refused.
        EXPECT_EQ(c.bWritten, setting.setPolicy(CKRXPolicySearchPolicy::plMachinePolicy, c.szValue, true, L"", false));
        // The cache is filled only by a write that succeeded.
        EXPECT_EQ(c.bWritten, setting.isCached());
        StoredValue stored = readStored(HKEY_LOCAL_MACHINE, kKey, L"DataPath");
        if (!c.bWritten)
        {
            // After a refusal nothing is stored, exactly one record is logged, and the cached
            // value is still the constructor's default.
            EXPECT_NE(ERROR_SUCCESS, stored.result);
            EXPECT_EQ(1u, records().size()) << "the refusal is logged";
            EXPECT_EQ(L"C:\\Default", text(setting.getCachedValue()));
            continue;
        }
        EXPECT_TRUE(stored.isText(c.type, c.szValue));

        // A second setting with an empty default and no cache, so the value it returns can only
        // come from the registry.
        CKRXPolicyStringSetting reader(kVendor, kProduct, 20, 1, L"1.0", L"DataPath", L"Paths", L"",
                                       c.bExpandable, false);
        CKRXWCharString value;
        // The third argument, bUseCache, is false, forcing a read from the registry.
        ASSERT_TRUE(reader.getPolicy(CKRXPolicySearchPolicy::plMachinePolicy, value, false, L""));
        EXPECT_EQ(c.szValue, text(value)) << "read as stored, references unexpanded";
        EXPECT_TRUE(records().empty());
    }
}

// The string setting AdminUser is mirrored like the DWORD one.
TEST_F(PolicySettingTest, MirroredStringSettingIsWrittenIntoBothViews)
{
    CKRXCommonPolicy policy;
    CKRXPolicyStringSetting adminUser;
    // ID 3 is the string setting AdminUser; it is mirrored like setting 10 and stored as REG_SZ in
    // both views.
    ASSERT_TRUE(policy.getPolicySetting(3, adminUser));
    ASSERT_TRUE(adminUser.setPolicy(CKRXPolicySearchPolicy::plMachine, L"operator", true, L"", false));
    for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)})
        EXPECT_TRUE(readStored(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\Vaultrix", L"AdminUser", view)
                        .isText(REG_SZ, L"operator"));
}

// A setting caches what it read or wrote; only a question that allows the
// cache is answered from it.
TEST_F(PolicySettingTest, CacheAnswersOnlyWhenAskedTo)
{
    const wchar_t kKey[] = L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Sub";
    // The default is 3, so getCachedValue can be told apart from a value that was read.
    CKRXPolicyDwordSetting setting(kVendor, kProduct, 40, 1, L"1.0", L"Level", L"Sub", 3, false);
    unsigned long ulValue = 77;
    // Asking with the cache allowed still goes to the registry while nothing is cached. The value
    // is missing, so the call fails, ulValue keeps 77, and getCachedValue reports the default 3.
    EXPECT_FALSE(setting.getPolicy(CKRXPolicySearchPolicy::plUser, ulValue, true, L""))
        << "nothing cached yet: the registry is asked";
    EXPECT_EQ(77u, ulValue);
    EXPECT_EQ(3u, setting.getCachedValue());

    writeDword(HKEY_CURRENT_USER, kKey, L"Level", 5);
    // A read from the registry fills the cache with 5.
    ASSERT_TRUE(setting.getPolicy(CKRXPolicySearchPolicy::plUser, ulValue, false, L""));
    EXPECT_EQ(5u, ulValue);
    EXPECT_TRUE(setting.isCached());

    writeDword(HKEY_CURRENT_USER, kKey, L"Level", 6);
    const struct
    {
        bool bUseCache;
        unsigned long ulExpected;
    } kReads[] = {{true, 5}, {false, 6}, {true, 6}};
    for (const auto& read : kReads)
    {
        ASSERT_TRUE(setting.getPolicy(CKRXPolicySearchPolicy::plUser, ulValue, read.bUseCache, L""));
        EXPECT_EQ(read.ulExpected, ulValue);
    }

    // A write is cached as well; the cache serves any location.
    ASSERT_TRUE(setting.setPolicy(CKRXPolicySearchPolicy::plMachine, 9, true, L"", false));
    ASSERT_TRUE(setting.getPolicy(CKRXPolicySearchPolicy::plUser, ulValue, true, L""));
    EXPECT_EQ(9u, ulValue);
    EXPECT_TRUE(readStored(HKEY_CURRENT_USER, kKey, L"Level").isDword(6));
}

TEST_F(PolicySettingTest, DefaultConstructedSettings)
{
    CKRXPolicyDwordSetting dword;
    EXPECT_EQ(1, dword.getSource());
    EXPECT_EQ(KRX_POLICY_KIND_DWORD, dword.getKind());
    EXPECT_EQ(0, dword.getId());
    EXPECT_FALSE(dword.isMirrored());
    EXPECT_FALSE(dword.isCached());
    EXPECT_EQ(0u, dword.getCachedValue());
    CKRXWCharString name(L"untouched");
    ASSERT_TRUE(dword.getValueName(name));
    // getValueName succeeds on a default-constructed setting but hands back an invalid string,
    // replacing "untouched".
    EXPECT_FALSE(name.isValid());

    CKRXPolicyStringSetting string;
    EXPECT_EQ(KRX_POLICY_KIND_STRING, string.getKind());
    EXPECT_FALSE(string.isExpandable());
    EXPECT_FALSE(string.isMirrored());
    // This differs from the default-constructed setting only in its default value, 1 instead of 0.
    EXPECT_FALSE(dword == CKRXPolicyDwordSetting(L"", L"", 0, 1, L"", L"", L"", 1, false)) << "another default";
    // A default-constructed setting compares equal to one built with empty texts, source 1, ID 0
    // and default 0.
    EXPECT_TRUE(dword == CKRXPolicyDwordSetting(L"", L"", 0, 1, L"", L"", L"", 0, false));
}

// Equality looks at every field but the cache; order is by ID.
TEST_F(PolicySettingTest, ComparisonAndAssignment)
{
    const CKRXPolicyDwordSetting base(L"V", L"P", 4, 1, L"1.0", L"Name", L"Sub", 2, false);
    const struct
    {
        const char* differs;
        CKRXPolicyDwordSetting other;
    } kOthers[] = {
        {"vendor", CKRXPolicyDwordSetting(L"W", L"P", 4, 1, L"1.0", L"Name", L"Sub", 2, false)},
        {"product", CKRXPolicyDwordSetting(L"V", L"Q", 4, 1, L"1.0", L"Name", L"Sub", 2, false)},
        {"ID", CKRXPolicyDwordSetting(L"V", L"P", 5, 1, L"1.0", L"Name", L"Sub", 2, false)},
        {"source", CKRXPolicyDwordSetting(L"V", L"P", 4, 2, L"1.0", L"Name", L"Sub", 2, false)},
        {"version", CKRXPolicyDwordSetting(L"V", L"P", 4, 1, L"2.0", L"Name", L"Sub", 2, false)},
        {"value name", CKRXPolicyDwordSetting(L"V", L"P", 4, 1, L"1.0", L"name", L"Sub", 2, false)},
        {"sub-key", CKRXPolicyDwordSetting(L"V", L"P", 4, 1, L"1.0", L"Name", L"", 2, false)},
        {"default", CKRXPolicyDwordSetting(L"V", L"P", 4, 1, L"1.0", L"Name", L"Sub", 3, false)},
        {"mirror", CKRXPolicyDwordSetting(L"V", L"P", 4, 1, L"1.0", L"Name", L"Sub", 2, true)},
    };
    // Each entry differs from base in exactly one field, named in the trace.
    for (const auto& o : kOthers)
    {
        SCOPED_TRACE(o.differs);
        EXPECT_FALSE(base == o.other);
        EXPECT_TRUE(base != o.other);

        // Assignment copies every field, the cache too.
        CKRXPolicyDwordSetting copy;
        copy = o.other;
        EXPECT_TRUE(copy == o.other);
        EXPECT_EQ(o.other.getCachedValue(), copy.getCachedValue());
        CKRXPolicyDwordSetting constructed(o.other);
        EXPECT_TRUE(constructed == o.other);
    }

    // The cache is not compared, but it is copied.
    writeDword(HKEY_CURRENT_USER, L"Software\\V\\P\\Sub", L"Name", 11);
    CKRXPolicyDwordSetting read(base);
    unsigned long ulValue = 0;
    ASSERT_TRUE(read.getPolicy(CKRXPolicySearchPolicy::plUser, ulValue, false, L""));
    // Reading 11 filled the cache, yet read still equals base, which has no cached value.
    EXPECT_TRUE(read == base);
    CKRXPolicyDwordSetting copy;
    copy = read;
    EXPECT_TRUE(copy.isCached());
    EXPECT_EQ(11u, copy.getCachedValue());
    // Software\V lies outside the keys the fixture removes, so the test deletes it itself.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\V");

    // Only the ID matters for order: 4 is below 9 although every other field differs. Neither
    // operator holds between a setting and itself.
    const CKRXPolicyDwordSetting higher(L"A", L"B", 9, 1, L"", L"", L"", 0, false);
    EXPECT_TRUE(base < higher);
    EXPECT_FALSE(base > higher);
    EXPECT_TRUE(higher > base);
    EXPECT_FALSE(base < base);
    EXPECT_FALSE(base > base);

    // String settings compare their kind of storage too.
    const CKRXPolicyStringSetting plain(L"V", L"P", 4, 1, L"1.0", L"Name", L"Sub", L"x", false, false);
    const CKRXPolicyStringSetting expandable(L"V", L"P", 4, 1, L"1.0", L"Name", L"Sub", L"x", true, false);
    // Two string settings that differ only in expandability are not equal.
    EXPECT_FALSE(plain == expandable);
    EXPECT_TRUE(plain != expandable);
    CKRXPolicyStringSetting copied;
    copied = expandable;
    EXPECT_TRUE(copied == expandable);
    EXPECT_TRUE(copied.isExpandable());
}

TEST_F(PolicySettingTest, AccessorsReplaceAndHandOutCopies)
{
    CKRXPolicyStringSetting setting(kVendor, kProduct, 20, 1, L"1.0", L"Name", L"Sub", L"default", false, false);
    // Each setter replaces the stored text; the getters below fill the caller's strings with the
    // new texts.
    ASSERT_TRUE(setting.setValueName(L"Other"));
    ASSERT_TRUE(setting.setSubKey(L"Deeper"));
    ASSERT_TRUE(setting.setDefaultValue(L"changed"));
    CKRXWCharString valueName, subKey, defaultValue;
    ASSERT_TRUE(setting.getValueName(valueName));
    ASSERT_TRUE(setting.getSubKey(subKey));
    ASSERT_TRUE(setting.getDefaultValue(defaultValue));
    EXPECT_EQ(L"Other", text(valueName));
    EXPECT_EQ(L"Deeper", text(subKey));
    EXPECT_EQ(L"changed", text(defaultValue));

    CKRXWCharString path;
    ASSERT_TRUE(setting.getValueLocation(path, CKRXPolicySearchPolicy::plUser, L""));
    // The path is built from the new sub-key "Deeper".
    EXPECT_EQ(L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\Deeper", text(path));
    ASSERT_TRUE(setting.setPolicy(CKRXPolicySearchPolicy::plUser, L"v", true, L"", false));
    // The write lands under the new path and uses the new value name "Other".
    EXPECT_TRUE(readStored(HKEY_CURRENT_USER, text(path), L"Other").isText(REG_SZ, L"v"));
}

// Settings of one kind with the same ID: the second could never be found,
// so it is refused.
TEST_F(PolicySettingTest, ProductPolicyRefusesASecondSettingWithTheSameId)
{
    // An empty search policy; adding settings does not depend on it.
    CKRXProductPolicy product{CKRXPolicySearchPolicy()};
    ASSERT_TRUE(product.addPolicySetting(CKRXPolicyDwordSetting(kVendor, kProduct, 1, 1, L"1.0", L"First", L"", 1,
                                                                false)));
    clearLog();
    // A second DWORD setting with ID 1 is refused and logged, even though its name and default
    // differ.
    EXPECT_FALSE(product.addPolicySetting(CKRXPolicyDwordSetting(kVendor, kProduct, 1, 1, L"1.0", L"Second", L"",
                                                                 2, false)));
    EXPECT_EQ(1u, countMessages(L"A bad argument was provided ( setting ). a setting with this ID has been added already"));
    // A string setting may use ID 1 as well, because DWORD and string settings are kept in
    // separate lists.
    EXPECT_TRUE(product.addPolicySetting(CKRXPolicyStringSetting(kVendor, kProduct, 1, 1, L"1.0", L"Text", L"",
                                                                 L"", false, false)))
        << "the string settings are a list of their own";

    CKRXPolicyDwordSetting found;
    ASSERT_TRUE(product.getPolicySetting(1, found));
    CKRXWCharString name;
    ASSERT_TRUE(found.getValueName(name));
    EXPECT_EQ(L"First", text(name));
    unsigned long ulValue = 0;
    // With bNoDefault false and no location to search, the answer is the default of the first
    // setting, 1; the refused setting's default of 2 is never seen.
    ASSERT_TRUE(product.getPolicy(1, ulValue, false, L""));
    EXPECT_EQ(1u, ulValue) << "the default of the first";
}

}  // namespace
