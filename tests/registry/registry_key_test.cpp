// CKRXRegistryKey against the real registry: opening, creating, existence,
// names, enumeration and the size queries.

#include <string>
#include <vector>

#include "krx_registry_key.h"
#include "registry_fixture.h"

namespace
{

// Adds nothing to RegistryTest; it only gives these tests their own suite name.
class RegistryKeyTest : public RegistryTest
{
};

// --- exists / open / create / close -----------------------------------------

TEST_F(RegistryKeyTest, ExistsAnswersForMissingAndPresentKeysSilentlyAndLeavesTheKeyClosed)
{
    // The fourth argument false means the object may not create the key; the key does not exist
    // yet because SetUp deleted it.
    CKRXRegistryKey missing(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.isKeyOpen());
    EXPECT_FALSE(keyExists()) << "exists() without createIfMissing must not create the key";

    createKey();
    // Once the key appears, the same object answers true, so exists() checks the registry on every
    // call instead of remembering an earlier answer.
    EXPECT_TRUE(missing.exists());
    EXPECT_FALSE(missing.isKeyOpen());
    EXPECT_EQ(nullptr, missing.getHandle());
    // Neither a missing key nor a found one produces a log record.
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, OpenOfAMissingKeyFailsSilentlyUnlessItMayCreateIt)
{
    CKRXRegistryKey plain(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    EXPECT_FALSE(plain.open());
    EXPECT_FALSE(plain.isKeyOpen());
    EXPECT_EQ(nullptr, plain.getHandle());
    EXPECT_FALSE(keyExists());
    EXPECT_TRUE(records().empty());

    // The test key itself does not exist yet, so this open has to create three levels: the test
    // key, "a" and "b".
    CKRXRegistryKey creating(HKEY_CURRENT_USER, keyPath(L"a\\b").c_str(), KEY_READ, true, 0);
    ASSERT_TRUE(creating.open());
    EXPECT_TRUE(creating.isKeyOpen());
    EXPECT_NE(nullptr, creating.getHandle());
    EXPECT_TRUE(keyExists(L"a\\b"));
    EXPECT_TRUE(creating.close());
    EXPECT_FALSE(creating.isKeyOpen());
    EXPECT_EQ(nullptr, creating.getHandle());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, OpenOfAnOpenKeyWarnsOnceThenReopens)
{
    createKey();
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(k.open());
    ASSERT_TRUE(records().empty());

    // Opening an already open object still succeeds, but it logs exactly one warning.
    ASSERT_TRUE(k.open());
    ASSERT_EQ(1u, records().size());
    const krxtest::LoggedRecord& warning = records()[0];
    EXPECT_EQ(KRX_LEVEL_WARNING, warning.level);
    // This warning shows the path in parentheses without quotes, while the open and create
    // failures below put it in quotes.
    EXPECT_EQ(L"Registry key is already open ( " + keyPath() + L" )", warning.message);
    EXPECT_EQ(L"CKRXRegistryKey", warning.className);
    EXPECT_EQ(L"open", warning.methodName);
    EXPECT_EQ(static_cast<unsigned long>(RESULT_BOOL), warning.resultKind);
    EXPECT_EQ(KRX_NO_RESULT_CODE, warning.resultCode);

    // The reopened handle works.
    EXPECT_TRUE(k.isKeyOpen());
    // 99 is a marker value; it only becomes 0 if the query really wrote through the reopened
    // handle.
    DWORD dwSubKeys = 99;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(k.getHandle(), nullptr, nullptr, nullptr, &dwSubKeys, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, dwSubKeys);
}

// Answers of the platform other than "not found" must not pass for an open
// key: the object stays closed and the failure is reported.
struct FailingOpenCase
{
    const char* label;
    std::wstring path;  // below HKEY_CURRENT_USER
    // The LONG the platform returns; the log stores it as an unsigned long resultCode.
    LONG expectedCode;
};

class RegistryKeyOpenFailureTest : public RegistryKeyTest, public ::testing::WithParamInterface<FailingOpenCase>
{
};

TEST_P(RegistryKeyOpenFailureTest, OpenAnswersFalseStaysClosedAndLogsTheCode)
{
    const FailingOpenCase& c = GetParam();
    CKRXRegistryKey k(HKEY_CURRENT_USER, c.path.c_str(), KEY_READ, false, 0);
    EXPECT_FALSE(k.open());
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_EQ(nullptr, k.getHandle());
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(KRX_LEVEL_EXCEPTION_BAD, records()[0].level);
    EXPECT_EQ(L"Unable to open registry key ( \"" + c.path + L"\" )", records()[0].message);
    EXPECT_EQ(L"CKRXRegistryKey", records()[0].className);
    EXPECT_EQ(L"open", records()[0].methodName);
    EXPECT_EQ(static_cast<unsigned long>(c.expectedCode), records()[0].resultCode);

    // Operations that need the key do not run on a handle that is not there.
    clearLog();
    // 12345 shows that the failed query leaves its output parameter unchanged.
    unsigned long ulLength = 12345;
    EXPECT_FALSE(k.getMaxSubKeyLength(ulLength));
    EXPECT_EQ(12345u, ulLength);
    EXPECT_FALSE(k.isKeyOpen());

    // exists() cannot confirm such a key either.
    clearLog();
    // For these refused paths exists() logs one record, unlike a merely missing key, which stays
    // silent.
    EXPECT_FALSE(k.exists());
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_EQ(1u, records().size());
}

// A leading backslash is refused as a bad path. A single 300-character component is longer than a
// key name may be, and is refused as an invalid parameter.
INSTANTIATE_TEST_SUITE_P(
    PlatformRefusals, RegistryKeyOpenFailureTest,
    ::testing::Values(FailingOpenCase{"LeadingBackslash", L"\\Software", ERROR_BAD_PATHNAME},
                      FailingOpenCase{"NameTooLong", std::wstring(300, L'n'), ERROR_INVALID_PARAMETER}),
    [](const ::testing::TestParamInfo<FailingOpenCase>& info) { return std::string(info.param.label); });

TEST_F(RegistryKeyTest, OpenBelowADeletedKeyFailsAndStaysClosed)
{
    createKey(L"parent\\child");
    HKEY hParent = nullptr;
    // This handle stays open on "parent" while the key is deleted below it.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, keyPath(L"parent").c_str(), 0, KEY_READ, &hParent));
    // The child is deleted first, because RegDeleteKeyW cannot delete a key that still has
    // sub-keys.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, keyPath(L"parent\\child").c_str()));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, keyPath(L"parent").c_str()));

    // The root here is an ordinary open handle whose key is gone, so opening "child" relative to
    // it must fail.
    CKRXRegistryKey k(hParent, L"child", KEY_READ, false, 0);
    EXPECT_FALSE(k.open());
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_EQ(nullptr, k.getHandle());
    // The test opened hParent itself, so it closes it after the object is done with it.
    RegCloseKey(hParent);
}

TEST_F(RegistryKeyTest, CreateKeepsAnExistingKeyAndLeavesItClosed)
{
    // Creates the key with a value in it, so the check can show that create() keeps existing
    // contents.
    setDword(L"kept", 42);
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    EXPECT_TRUE(k.create());
    EXPECT_FALSE(k.isKeyOpen());
    RawValue raw = readRaw(L"kept");
    EXPECT_EQ(ERROR_SUCCESS, raw.result);
    EXPECT_EQ(REG_DWORD, raw.type);

    // On an open object create closes first and leaves it closed.
    ASSERT_TRUE(k.open());
    // create() on an open object returns true and leaves the object closed.
    EXPECT_TRUE(k.create());
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, CreateFailureIsLoggedWithThePlatformCode)
{
    // A leading backslash makes the platform refuse the create.
    const std::wstring badPath = L"\\" + keyPath();
    CKRXRegistryKey k(HKEY_CURRENT_USER, badPath.c_str(), KEY_READ, false, 0);
    EXPECT_FALSE(k.create());
    EXPECT_FALSE(k.isKeyOpen());
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(L"Unable to create registry key ( \"" + badPath + L"\" )", records()[0].message);
    EXPECT_EQ(L"create", records()[0].methodName);
    EXPECT_EQ(static_cast<unsigned long>(RESULT_BOOL), records()[0].resultKind);
    // The exact code is not checked here; it only has to be non-zero.
    EXPECT_NE(0u, records()[0].resultCode);
}

TEST_F(RegistryKeyTest, SetAccessClosesAndTheNextOpenUsesTheNewMask)
{
    createKey();
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(k.open());
    DWORD dwData = 1;
    // A KEY_READ handle cannot write values, so this proves which access mask the open used.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExW(k.getHandle(), L"v", 0, REG_DWORD,
                                                  reinterpret_cast<BYTE*>(&dwData), sizeof(dwData)));
    // setAccess closes the key, and the new mask only takes effect at the next open().
    k.setAccess(KEY_READ | KEY_WRITE);
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ | KEY_WRITE), k.getAccess());
    ASSERT_TRUE(k.open());
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k.getHandle(), L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dwData),
                                            sizeof(dwData)));
    EXPECT_TRUE(records().empty());
}

// --- getName ------------------------------------------------------------------

struct NameCase
{
    const wchar_t* path;
    bool full;
    // The expected return value of getName. The name field is only compared when this is true.
    bool ok;
    const wchar_t* name;
};

TEST(RegistryKeyNameTest, FullAndShortNames)
{
    // A full name is the path as given. A short name is the last component. An empty path fails,
    // and so does a short name after a trailing backslash, where the last component is empty.
    const NameCase cases[] = {
        {L"Software\\Norvik\\Vaultrix", true, true, L"Software\\Norvik\\Vaultrix"},
        {L"Software\\Norvik\\Vaultrix", false, true, L"Vaultrix"},
        {L"Software", false, true, L"Software"},
        {L"Software", true, true, L"Software"},
        {L"", true, false, nullptr},
        {L"", false, false, nullptr},
        {L"Software\\", false, false, nullptr},
    };
    for (const NameCase& c : cases)
    {
        CKRXRegistryKey k(HKEY_CURRENT_USER, c.path, KEY_READ, false, 0);
        // "untouched" shows that a failing getName leaves its output unchanged.
        CKRXWCharString name(L"untouched");
        EXPECT_EQ(c.ok, k.getName(name, c.full)) << c.path << " full=" << c.full;
        EXPECT_STREQ(c.ok ? c.name : L"untouched", name.getWideBuffer()) << c.path << " full=" << c.full;
    }
}

// --- Enumeration ----------------------------------------------------------------

TEST_F(RegistryKeyTest, EnumSubKeysHandsOutClosedSubKeysThenEndsSilently)
{
    createKey(L"alpha");
    createKey(L"beta");
    // The parent object may create its key; the sub object starts with the empty path,
    // HKEY_CURRENT_USER and KEY_ALL_ACCESS.
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ | KEY_WRITE, true, 0);
    // Each enumerated sub-key overwrites this object's root, access and create flag with the
    // parent's settings, except that the create flag becomes false.
    CKRXRegistryKey sub(HKEY_CURRENT_USER, L"", KEY_ALL_ACCESS, true, 0);

    std::vector<std::wstring> paths;
    // The loop ends at the first index that enumSubKeys answers false for, which is 2 with two
    // sub-keys.
    for (unsigned long ulIndex = 0; k.enumSubKeys(ulIndex, sub); ++ulIndex)
    {
        EXPECT_TRUE(k.isKeyOpen()) << "the enumerated key stays open for the next index";
        EXPECT_FALSE(sub.isKeyOpen());
        EXPECT_EQ(HKEY_CURRENT_USER, sub.getRoot());
        EXPECT_EQ(static_cast<REGSAM>(KEY_READ | KEY_WRITE), sub.getAccess());
        EXPECT_FALSE(sub.getCreateIfMissing());
        // The parent path is relative to HKEY_CURRENT_USER, so each sub path is that path plus
        // "\\alpha" or "\\beta".
        paths.push_back(sub.getPath().getWideBuffer());
        EXPECT_TRUE(sub.exists());
    }
    EXPECT_EQ((std::vector<std::wstring>{keyPath(L"alpha"), keyPath(L"beta")}), paths);
    // An index past the last sub-key returns false without logging anything.
    EXPECT_FALSE(k.enumSubKeys(7, sub));
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, EnumSubKeysBelowARootKeyGivesOpenablePaths)
{
    createKey();
    HKEY hRoot = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, keyPath().c_str(), 0, KEY_READ, &hRoot));
    createKey(L"only");
    // With an empty path the object stands for hRoot itself.
    CKRXRegistryKey k(hRoot, L"", KEY_READ, false, 0);
    CKRXRegistryKey sub(nullptr, L"", KEY_READ, false, 0);
    ASSERT_TRUE(k.enumSubKeys(0, sub));
    // Below an empty path the sub path is just "only", with no leading backslash; a leading
    // backslash would make the open fail, as the refusal cases above show.
    EXPECT_STREQ(L"only", sub.getPath().getWideBuffer());
    EXPECT_TRUE(sub.open());
    sub.close();
    k.close();
    RegCloseKey(hRoot);
}

TEST_F(RegistryKeyTest, GetSubKeyNamesGivesShortNamesTaggedFromOne)
{
    createKey(L"one");
    // Only direct children are listed: "deeper" lies one level down and does not appear.
    createKey(L"two\\deeper");
    createKey(L"three");
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    // The stale entry shows that getSubKeyNames replaces the list instead of appending to it.
    names.add(CKRXWCharString(L"stale"), 0);
    ASSERT_TRUE(k.getSubKeyNames(names));
    EXPECT_FALSE(k.isKeyOpen());
    // The registry enumerates sub-keys in name order.
    const std::vector<std::wstring> expected{L"one", L"three", L"two"};
    EXPECT_EQ(expected, textsOf(names));
    // Sub-key names carry tags 1, 2, 3 in list order.
    EXPECT_EQ(expected, textsByTag(names, 1));

    CKRXRegistryKey leaf(HKEY_CURRENT_USER, keyPath(L"one").c_str(), KEY_READ, false, 0);
    // A key without sub-keys returns true and leaves the list empty.
    ASSERT_TRUE(leaf.getSubKeyNames(names));
    EXPECT_EQ(0u, names.getCount());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, GetSubKeyNamesOfAMissingKeyFails)
{
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    EXPECT_FALSE(k.getSubKeyNames(names));
    EXPECT_EQ(0u, names.getCount());
}

TEST_F(RegistryKeyTest, EnumValueNamesSkipsTheDefaultValue)
{
    // Stores only the default value, which has an empty name.
    setString(L"", L"default only");
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    names.add(CKRXWCharString(L"stale"), 3);
    // Returns false when only the default value exists, and the stale entry with tag 3 is removed.
    EXPECT_FALSE(k.enumValueNames(names));
    EXPECT_EQ(0u, names.getCount());

    setDword(L"first", 1);
    setString(L"second", L"2");
    ASSERT_TRUE(k.enumValueNames(names));
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), textsOf(names));
    // Value names are tagged from 0, while sub-key names are tagged from 1.
    EXPECT_TRUE(names.findId(0));
    EXPECT_TRUE(records().empty());
}

// --- getAllValues ----------------------------------------------------------------

TEST_F(RegistryKeyTest, GetAllValuesOfAKeyWithoutNamedValuesFailsSilentlyAndKeepsTheList)
{
    setString(L"", L"the default value is not a named one");
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryValentList values;
    CKRXRegistryValent marker;
    marker.name = L"marker";
    marker.type = REG_DWORD;
    ASSERT_TRUE(values.add(marker, 9));
    // Unlike enumValueNames, a failed getAllValues leaves the existing list as it was.
    EXPECT_FALSE(k.getAllValues(values));
    ASSERT_EQ(1u, values.getCount());
    EXPECT_TRUE(values.findId(9));
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, GetAllValuesReturnsEveryNamedValueWithTypeAndBytes)
{
    const std::vector<unsigned char> blob{0x00, 0xFF, 0x10, 0x80, 0x7F};
    // The default value is excluded, so five named values remain.
    setString(L"", L"ignored default");
    setString(L"text", L"hello");
    setDword(L"number", 0x01020304);
    setRaw(L"blob", REG_BINARY, blob);
    // A zero-length binary value still counts as an entry.
    setRaw(L"empty", REG_BINARY, {});
    // A 300-character string is the longest data in the key.
    setString(L"longest", std::wstring(300, L'x'));
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);

    CKRXRegistryValentList values;
    ASSERT_TRUE(k.getAllValues(values));
    EXPECT_FALSE(k.isKeyOpen());
    ASSERT_EQ(5u, values.getCount());

    CKRXRegistryStringList names;
    ASSERT_TRUE(k.enumValueNames(names));
    // Compared with the enumeration order, this shows that getAllValues tags the values 0 to 4 in
    // that same order.
    std::vector<std::wstring> order = textsOf(names);
    for (int nTag = 0; nTag < 5; ++nTag)
    {
        SCOPED_TRACE(nTag);
        ASSERT_TRUE(values.findId(nTag));
        CKRXRegistryValent entry;
        ASSERT_TRUE(values.getCurrent(entry));
        std::wstring name = entry.name.getWideBuffer();
        EXPECT_EQ(order[nTag], name);
        RawValue raw = readRaw(name.c_str());
        EXPECT_EQ(raw.type, entry.type);
        // Copies the entry's bytes into a vector so they can be compared with what readRaw
        // returns.
        std::vector<unsigned char> bytes(entry.data.getBuffer(), entry.data.getBuffer() + entry.data.getNumElems());
        EXPECT_EQ(raw.bytes, bytes);
    }
    EXPECT_TRUE(records().empty());
}

TEST(RegistryValentTest, EqualityLooksAtTypeNameAndEveryByte)
{
    const unsigned char abc[] = {1, 2, 3};
    const unsigned char abd[] = {1, 2, 4};
    CKRXRegistryValent base;
    base.name = L"n";
    base.type = REG_BINARY;
    base.data = CKRXBuffer<unsigned char>(abc, 3);

    CKRXRegistryValent same;
    same.name = L"n";
    same.type = REG_BINARY;
    same.data = CKRXBuffer<unsigned char>(abc, 3);
    EXPECT_TRUE(base == same);
    EXPECT_FALSE(base != same);

    CKRXRegistryValent other = same;
    other.type = REG_SZ;
    EXPECT_FALSE(base == other);
    other = same;
    // Only the case of the name differs, and the values already compare unequal.
    other.name = L"N";
    EXPECT_FALSE(base == other);
    other = same;
    other.data = CKRXBuffer<unsigned char>(abd, 3);
    EXPECT_FALSE(base == other);
    EXPECT_TRUE(base != other);
    other = same;
    // The same leading bytes but a shorter length also compare unequal.
    other.data = CKRXBuffer<unsigned char>(abc, 2);
    EXPECT_FALSE(base == other);
}

// --- Size queries ------------------------------------------------------------------

TEST_F(RegistryKeyTest, SizeQueriesReportTheLongestNameAndData)
{
    createKey(L"abc");
    createKey(L"abcdefg");
    setDword(L"n", 1);
    setString(L"somewhat_longer", L"12345678");  // 18 bytes with the NUL
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    unsigned long ulSubKey = 0, ulValueName = 0, ulValueData = 0;
    ASSERT_TRUE(k.getMaxSubKeyLength(ulSubKey));
    ASSERT_TRUE(k.getMaxValueNameLength(ulValueName));
    ASSERT_TRUE(k.getMaxValueDataLength(ulValueData));
    // 7 is the length of "abcdefg" in characters. 15 is the length of "somewhat_longer", also in
    // characters, while data length is counted in bytes.
    EXPECT_EQ(7u, ulSubKey);
    EXPECT_EQ(15u, ulValueName);
    EXPECT_EQ(18u, ulValueData);
    EXPECT_FALSE(k.isKeyOpen());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryKeyTest, SizeQueriesOfAMissingKeyFailWithoutTouchingTheResult)
{
    CKRXRegistryKey k(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    // One shared marker for all three queries shows that none of them writes its output on
    // failure.
    unsigned long ulLength = 77;
    EXPECT_FALSE(k.getMaxSubKeyLength(ulLength));
    EXPECT_FALSE(k.getMaxValueNameLength(ulLength));
    EXPECT_FALSE(k.getMaxValueDataLength(ulLength));
    EXPECT_EQ(77u, ulLength);
    EXPECT_TRUE(records().empty());
}

}  // namespace
