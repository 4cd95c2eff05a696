// The value kinds against the real registry: reading and writing, the
// caches, missing values, write failures, strings and expandable strings,
// DWORDs, and the getAll families of those kinds.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "krx_registry_binary.h"
#include "krx_registry_dword.h"
#include "krx_registry_expand.h"
#include "krx_registry_multi_string.h"
#include "krx_registry_string.h"
#include "registry_fixture.h"

namespace
{

// Read and write access together, for objects that both read a value and may store one, such as a
// createIfMissing read that writes the kind's default or a cache test that writes first.
const REGSAM kReadWrite = KEY_READ | KEY_WRITE;

// Adds nothing to the shared registry fixture; it only groups the single-value tests under a name
// of their own.
class RegistryValueTest : public RegistryTest
{
};

// Exposes the DWORD cache, which the public interface only hands out
// through reads.
class DwordWithCache : public CKRXRegistryDword
{
public:
    using CKRXRegistryDword::CKRXRegistryDword;
    // Reads the protected DWORD cache field directly, so a test can see what the cache holds even
    // while isCached() reports false, as after a cache-only set.
    unsigned long cache() const { return m_dwRegDwordCache; }
};

// An invalid string maps to an empty std::wstring, so getWideBuffer is only called on a valid
// string and the comparisons below never see a null buffer.
std::wstring textOf(const CKRXWCharString& s)
{
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

// --- String: the 520-byte read ------------------------------------------------

struct StringReadCase
{
    const char* label;
    // Raw bytes stored as the REG_SZ data of value "s", written without any conversion.
    std::vector<unsigned char> data;
    // Whether getValue must succeed; when false the output string must keep its earlier contents.
    bool ok;
    // The text expected on success; ignored for failing cases, which expect "untouched" instead.
    std::wstring text;
};

// A read takes 520 bytes, that is 260 wide characters: 259 characters plus a terminator fill it
// exactly, while 260 characters stored with their terminator need 522 bytes and must be refused.
TEST_F(RegistryValueTest, StringReadTakesAtMost259CharactersAndATerminator)
{
    const std::wstring s259(259, L'a');
    const std::wstring s260(260, L'b');
    // The NUL case stores five characters; the read is expected to stop at the embedded
    // terminator, so the trailing "cd" never reaches the output.
    const StringReadCase cases[] = {
        {"259 characters", bytesOf(s259), true, s259},
        {"260 characters", bytesOf(s260), false, L""},
        {"259 characters stored without a terminator", bytesOf(s259, false), true, s259},
        {"empty data", {}, true, L""},
        {"text with data behind its NUL", bytesOf(std::wstring(L"ab\0cd", 5)), true, L"ab"},
    };
    // Every case rewrites the same value and builds a fresh object, so no cache or open key
    // carries over from one case to the next.
    for (const StringReadCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        setRaw(L"s", REG_SZ, c.data);
        // Clearing the log here makes records() below hold only what this case's read logged.
        clearLog();
        CKRXRegistryString value(HKEY_CURRENT_USER, keyPath().c_str(), L"s", KEY_READ, false, 0);
        // Prefilled so a failed read can be told apart from one that wrote an empty text.
        CKRXWCharString text(L"untouched");
        EXPECT_EQ(c.ok, value.getValue(text, false));
        EXPECT_EQ(c.ok ? c.text : std::wstring(L"untouched"), textOf(text));
        // After each read the key is expected closed again, and even the refused 260-character
        // case must log nothing.
        EXPECT_FALSE(value.isKeyOpen());
        EXPECT_FALSE(value.isCached()) << "a string read does not mark the cache";
        EXPECT_TRUE(records().empty());
    }

    // 520 bytes without a terminator fill the read buffer exactly: the
    // platform may refuse them, but a text it hands over must end where the
    // data ends.
    setRaw(L"s", REG_SZ, bytesOf(s260, false));
    // Whichever way the platform decides, only a cut or shifted text fails the check below.
    CKRXRegistryString value(HKEY_CURRENT_USER, keyPath().c_str(), L"s", KEY_READ, false, 0);
    CKRXWCharString text(L"untouched");
    if (value.getValue(text, false))
        EXPECT_EQ(s260, textOf(text));
    else
        EXPECT_EQ(L"untouched", textOf(text));
}

TEST_F(RegistryValueTest, StringCacheIsUsedOnlyAfterTheObjectHasWritten)
{
    setString(L"s", L"one");
    CKRXRegistryString value(HKEY_CURRENT_USER, keyPath().c_str(), L"s", kReadWrite, false, 0);
    CKRXWCharString text;
    // The object has not written yet, so a read with the cache flag true still goes to the
    // registry and the outside change to "two" shows through.
    ASSERT_TRUE(value.getValue(text, true));
    EXPECT_EQ(L"one", textOf(text));
    setString(L"s", L"two");
    ASSERT_TRUE(value.getValue(text, true));
    EXPECT_EQ(L"two", textOf(text)) << "without a write the cache is not trusted";

    // A successful write marks the cache: from here a read with true returns "mine" although the
    // registry holds "three", and a read with false fetches the fresh value.
    ASSERT_TRUE(value.setValue(CKRXWCharString(L"mine"), false));
    EXPECT_TRUE(value.isCached());
    setString(L"s", L"three");
    ASSERT_TRUE(value.getValue(text, true));
    EXPECT_EQ(L"mine", textOf(text));
    ASSERT_TRUE(value.getValue(text, false));
    EXPECT_EQ(L"three", textOf(text));
}

TEST_F(RegistryValueTest, StringWriteStoresTheTextWithItsTerminator)
{
    CKRXRegistryString value(HKEY_CURRENT_USER, keyPath().c_str(), L"s", KEY_WRITE, true, 0);
    // The stored bytes include the wide terminator, as the bytesOf comparison with default
    // arguments expects.
    ASSERT_TRUE(value.setValue(CKRXWCharString(L"C:\\Program Files\\Vaultrix"), false));
    RawValue raw = readRaw(L"s");
    EXPECT_EQ(REG_SZ, raw.type);
    EXPECT_EQ(bytesOf(L"C:\\Program Files\\Vaultrix"), raw.bytes);

    // A default-constructed string is written as a lone terminator, two zero bytes, rather than
    // leaving the value absent.
    ASSERT_TRUE(value.setValue(CKRXWCharString(), false));
    raw = readRaw(L"s");
    EXPECT_EQ((std::vector<unsigned char>{0, 0}), raw.bytes);
}

TEST_F(RegistryValueTest, CacheOnlySetDoesNotWrite)
{
    createKey();
    CKRXRegistryString text(HKEY_CURRENT_USER, keyPath().c_str(), L"s", KEY_WRITE, false, 0);
    // A true second argument only stages the value: the call succeeds, nothing reaches the
    // registry, and isCached stays false for the string and the DWORD kind alike.
    EXPECT_TRUE(text.setValue(CKRXWCharString(L"staged"), true));
    EXPECT_FALSE(text.isCached());
    CKRXRegistryDword number(HKEY_CURRENT_USER, keyPath().c_str(), L"d", KEY_WRITE, false, 0);
    EXPECT_TRUE(number.setValue(5, true));
    EXPECT_FALSE(number.isCached());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"s").result);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"d").result);

    // A later write stores what was staged.
    ASSERT_TRUE(number.writeRegistry());
    EXPECT_EQ(REG_DWORD, readRaw(L"d").type);
}

TEST_F(RegistryValueTest, DefaultValueIsAddressedByTheEmptyName)
{
    // The empty name addresses the key's unnamed default value, both for writing here and for the
    // object below.
    setString(L"", L"the default");
    CKRXRegistryString value(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXWCharString text;
    ASSERT_TRUE(value.getValue(text, false));
    EXPECT_EQ(L"the default", textOf(text));
}

// --- DWORD ------------------------------------------------------------------------

TEST_F(RegistryValueTest, DwordCacheServesTheSecondReadWithoutTheRegistry)
{
    setDword(L"d", 5);
    CKRXRegistryDword value(HKEY_CURRENT_USER, keyPath().c_str(), L"d", KEY_READ, false, 0);
    unsigned long ulValue = 0;
    // Unlike a string read, a DWORD read marks the cache, so the outside change to 6 is hidden
    // from the next cached read and only seen with false.
    ASSERT_TRUE(value.getValue(ulValue, true));
    EXPECT_EQ(5u, ulValue);
    EXPECT_TRUE(value.isCached());
    setDword(L"d", 6);
    ASSERT_TRUE(value.getValue(ulValue, true));
    EXPECT_EQ(5u, ulValue);
    ASSERT_TRUE(value.getValue(ulValue, false));
    EXPECT_EQ(6u, ulValue);
}

TEST_F(RegistryValueTest, MissingDwordIsCreatedAsZeroOnlyWhenAllowed)
{
    createKey();
    // createIfMissing is false: the read of the missing value fails, the output keeps 77, nothing
    // is created and nothing is logged.
    CKRXRegistryDword plain(HKEY_CURRENT_USER, keyPath().c_str(), L"d", kReadWrite, false, 0);
    unsigned long ulValue = 77;
    EXPECT_FALSE(plain.getValue(ulValue, false));
    EXPECT_EQ(77u, ulValue);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"d").result);
    EXPECT_TRUE(records().empty());

    // The subkey "new" does not exist yet; with createIfMissing true the read creates key and
    // value as a DWORD of four zero bytes, returns 0 and closes the key again.
    CKRXRegistryDword creating(HKEY_CURRENT_USER, keyPath(L"new").c_str(), L"d", kReadWrite, true, 0);
    ASSERT_TRUE(creating.getValue(ulValue, false));
    EXPECT_EQ(0u, ulValue);
    RawValue raw = readRaw(L"d", L"new");
    EXPECT_EQ(REG_DWORD, raw.type);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), raw.bytes);
    EXPECT_FALSE(creating.isKeyOpen());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryValueTest, DwordReadOfMismatchedDataLeavesTheCacheAlone)
{
    DwordWithCache value(HKEY_CURRENT_USER, keyPath().c_str(), L"d", kReadWrite, false, 0);
    // A cache-only set loads 0xAABBCCDD into the cache without touching the registry, giving a
    // known value to watch.
    ASSERT_TRUE(value.setValue(0xAABBCCDD, true));

    // Eight bytes of binary data exceed the four a DWORD holds, so the read fails and the cache
    // must still read 0xAABBCCDD.
    setRaw(L"d", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8});
    unsigned long ulValue = 0;
    EXPECT_FALSE(value.getValue(ulValue, false)) << "eight bytes do not fit a DWORD";
    EXPECT_EQ(0xAABBCCDDu, value.cache());

    // Two bytes 0x34 0x12 are read little-endian as 0x1234; the upper two bytes must come out
    // zero, not 0xAA 0xBB from the cache.
    setRaw(L"d", REG_BINARY, {0x34, 0x12});
    ASSERT_TRUE(value.getValue(ulValue, false));
    EXPECT_EQ(0x1234u, ulValue) << "short data are the low bytes, nothing left over from before";
}

// --- Writes that fail, for every kind -----------------------------------------------

struct WriteFailureCase
{
    // Names the test instance, so it may hold only letters, digits and underscores.
    const char* label;
    // The class name the failure record is expected to carry.
    const wchar_t* className;
    // Returns true if the write succeeded or left a cached value behind, so the test's
    // EXPECT_FALSE requires both to be false.
    std::function<bool(HKEY, const std::wstring&)> write;  // constructs with KEY_READ and writes "v"
};

class RegistryWriteFailureTest : public RegistryTest, public ::testing::WithParamInterface<WriteFailureCase>
{
};

TEST_P(RegistryWriteFailureTest, RefusedWriteLogsTheValueAndTheCodeAndKeepsNothing)
{
    // The key exists, so the refusal comes from the read-only access and not from a missing key.
    createKey();
    EXPECT_FALSE(GetParam().write(HKEY_CURRENT_USER, keyPath()));
    ASSERT_EQ(1u, records().size());
    const krxtest::LoggedRecord& record = records()[0];
    EXPECT_EQ(KRX_LEVEL_EXCEPTION_BAD, record.level);
    // The message quotes the full key path followed by a backslash and the value name "v".
    EXPECT_EQ(L"Unable to Set registry value ( \"" + keyPath() + L"\\v\" )", record.message);
    // The String case expects the record under "CKRXRegistryValue", every other kind under its own
    // class name.
    EXPECT_EQ(GetParam().className, record.className);
    EXPECT_EQ(L"writeRegistry", record.methodName);
    EXPECT_EQ(static_cast<unsigned long>(RESULT_BOOL), record.resultKind);
    // Access denied is the platform's answer to a write through a key opened with KEY_READ only.
    EXPECT_EQ(static_cast<unsigned long>(ERROR_ACCESS_DENIED), record.resultCode);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"v").result);
}

// One instance per value kind, each named by its label.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, RegistryWriteFailureTest,
    ::testing::Values(
        WriteFailureCase{"String", L"CKRXRegistryValue",
                         [](HKEY root, const std::wstring& path) {
                             CKRXRegistryString v(root, path.c_str(), L"v", KEY_READ, false, 0);
                             bool ok = v.setValue(CKRXWCharString(L"x"), false);
                             // Like the other kinds, a failed string write must not mark the
                             // cache.
                             return ok || v.isCached();
                         }},
        WriteFailureCase{"Expand", L"CKRXRegistryStringExpand",
                         [](HKEY root, const std::wstring& path) {
                             CKRXRegistryStringExpand v(root, path.c_str(), L"v", KEY_READ, false, 0);
                             bool ok = v.setValue(CKRXWCharString(L"%TEMP%\\x"), false);
                             return ok || v.isCached();
                         }},
        WriteFailureCase{"Dword", L"CKRXRegistryDword",
                         [](HKEY root, const std::wstring& path) {
                             DwordWithCache v(root, path.c_str(), L"v", KEY_READ, false, 0);
                             bool ok = v.setValue(9, false);
                             // The cache keeps the value whose write failed.
                             return ok || v.isCached() || v.cache() != 9;
                         }},
        WriteFailureCase{"MultiString", L"CKRXRegistryMultiString",
                         [](HKEY root, const std::wstring& path) {
                             CKRXRegistryMultiString v(root, path.c_str(), L"v", KEY_READ, false, 0);
                             CKRXRegistryStringList list;
                             // One entry tagged 0, so the list is not empty and the write is
                             // attempted.
                             list.add(CKRXWCharString(L"x"), 0);
                             bool ok = v.setValue(list, false);
                             return ok || v.isCached();
                         }},
        WriteFailureCase{"Binary", L"CKRXRegistryBinary",
                         [](HKEY root, const std::wstring& path) {
                             CKRXRegistryBinary v(root, path.c_str(), L"v", KEY_READ, false, 0);
                             const unsigned char bytes[] = {1, 2};
                             // A two-byte buffer copied from the local array.
                             bool ok = v.setValue(CKRXBuffer<unsigned char>(bytes, 2), false);
                             return ok || v.isCached();
                         }}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return std::string(info.param.label); });

// --- Missing values with createIfMissing, for every kind --------------------------------

TEST_F(RegistryValueTest, MissingValuesAreCreatedWithTheKindsEmptyDefault)
{
    // Per kind: the value name, the type and bytes expected once the value was created, and a read
    // through an object built with createIfMissing true.
    struct Case
    {
        const wchar_t* name;
        DWORD type;
        std::vector<unsigned char> bytes;
        std::function<bool(const std::wstring&, const wchar_t*)> read;
    };
    // The empty defaults: one wide terminator (two zero bytes) for REG_SZ and REG_MULTI_SZ, four
    // zero bytes for a DWORD, and no bytes at all for binary data.
    const Case cases[] = {
        {L"s", REG_SZ, {0, 0},
         [](const std::wstring& path, const wchar_t* name) {
             CKRXRegistryString v(HKEY_CURRENT_USER, path.c_str(), name, kReadWrite, true, 0);
             return v.readRegistry();
         }},
        {L"d", REG_DWORD, {0, 0, 0, 0},
         [](const std::wstring& path, const wchar_t* name) {
             CKRXRegistryDword v(HKEY_CURRENT_USER, path.c_str(), name, kReadWrite, true, 0);
             return v.readRegistry();
         }},
        {L"m", REG_MULTI_SZ, {0, 0},
         [](const std::wstring& path, const wchar_t* name) {
             CKRXRegistryMultiString v(HKEY_CURRENT_USER, path.c_str(), name, kReadWrite, true, 0);
             return v.readRegistry();
         }},
        {L"b", REG_BINARY, {},
         [](const std::wstring& path, const wchar_t* name) {
             CKRXRegistryBinary v(HKEY_CURRENT_USER, path.c_str(), name, kReadWrite, true, 0);
             return v.readRegistry();
         }},
    };
    for (const Case& c : cases)
    {
        // Every name here is one ASCII character, so taking its first code unit gives a readable
        // trace label.
        SCOPED_TRACE(testing::Message() << "value " << std::string(c.name, c.name + 1));
        EXPECT_TRUE(c.read(keyPath(), c.name));
        RawValue raw = readRaw(c.name);
        EXPECT_EQ(ERROR_SUCCESS, raw.result);
        EXPECT_EQ(c.type, raw.type);
        EXPECT_EQ(c.bytes, raw.bytes);
    }
    // Creating the defaults is expected to log nothing for any kind.
    EXPECT_TRUE(records().empty());
}

// --- Expandable strings ---------------------------------------------------------------

struct ExpandWriteCase
{
    const wchar_t* text;
    bool accepted;
};

TEST_F(RegistryValueTest, ExpandableWriteNeedsPairsOfPercentSigns)
{
    // The accepted texts hold two and four percent signs, the refused ones one, none and three:
    // only an even, nonzero count passes.
    const ExpandWriteCase cases[] = {
        {L"%TEMP%\\krx", true},
        {L"%A%%B%", true},
        {L"100% sure", false},
        {L"plain text", false},
        {L"%A%%B", false},
    };
    for (const ExpandWriteCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        // Deleting first keeps a value stored by an earlier accepted case from satisfying the
        // ERROR_FILE_NOT_FOUND check of a refused one.
        deleteValue(L"e");
        clearLog();
        // KEY_WRITE and createIfMissing true, so a refusal can only come from the check on the
        // text.
        CKRXRegistryStringExpand value(HKEY_CURRENT_USER, keyPath().c_str(), L"e", KEY_WRITE, true, 0);
        EXPECT_EQ(c.accepted, value.setValue(CKRXWCharString(c.text), false));
        RawValue raw = readRaw(L"e");
        if (c.accepted)
        {
            EXPECT_EQ(REG_EXPAND_SZ, raw.type);
            EXPECT_EQ(bytesOf(c.text), raw.bytes);
            EXPECT_TRUE(records().empty());
        }
        else
        {
            EXPECT_EQ(ERROR_FILE_NOT_FOUND, raw.result);
            EXPECT_FALSE(value.isCached());
            ASSERT_EQ(1u, records().size());
            // The message names the cache field as the bad argument, showing the text is checked
            // before anything is written.
            EXPECT_EQ(L"A bad argument was provided ( m_szRegStringCache ). value doesn't represent an "
                      L"expandable value which is required",
                      records()[0].message);
            EXPECT_EQ(L"CKRXRegistryStringExpand", records()[0].className);
        }
    }
}

TEST_F(RegistryValueTest, ExpandableReadExpandsOnRequest)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"KRX_REG_TEST_DIR", L"C:\\krx dir"));
    setString(L"e", L"%KRX_REG_TEST_DIR%\\sub", REG_EXPAND_SZ);
    CKRXRegistryStringExpand value(HKEY_CURRENT_USER, keyPath().c_str(), L"e", KEY_READ, false, 0);
    CKRXWCharString text;
    // With the third argument false the raw text comes back; with true the variable is replaced,
    // giving "C:\\krx dir\\sub".
    ASSERT_TRUE(value.getValue(text, false, false));
    EXPECT_EQ(L"%KRX_REG_TEST_DIR%\\sub", textOf(text));
    ASSERT_TRUE(value.getValue(text, false, true));
    EXPECT_EQ(L"C:\\krx dir\\sub", textOf(text));
    // Two arguments: the raw text, as the string kind gives it.
    ASSERT_TRUE(value.getValue(text, false));
    EXPECT_EQ(L"%KRX_REG_TEST_DIR%\\sub", textOf(text));
    SetEnvironmentVariableW(L"KRX_REG_TEST_DIR", nullptr);
}

// --- getAll families of the text and number kinds -----------------------------------------

class RegistryGetAllTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Gives e1 a known expansion, "ex-1"; TearDown removes it.
        SetEnvironmentVariableW(L"KRX_REG_TEST_X", L"ex");
        // The default value is a REG_SZ, present to show that getAllStringValues leaves it out.
        setString(L"", L"default is never listed");
        setString(L"s1", L"first");
        setDword(L"d1", 11);
        setString(L"e1", L"%KRX_REG_TEST_X%-1", REG_EXPAND_SZ);
        setString(L"s2", L"second");
        setDword(L"d2", 22);
        // A REG_DWORD with only two bytes of data, to show the DWORD listing selects by type.
        setRaw(L"dshort", REG_DWORD, {7, 0});
        // Binary and multi-string values that none of the listings below may include.
        setRaw(L"b1", REG_BINARY, {9, 8, 7});
        setRaw(L"m1", REG_MULTI_SZ, bytesOf(std::wstring(L"x\0y\0", 4)));
        CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
        CKRXRegistryStringList names;
        // The platform does not promise alphabetical enumeration, so the actual order is recorded
        // and the expected lists are built in it.
        ASSERT_TRUE(key.enumValueNames(names));
        m_order = textsOf(names);
        // Drops the records of the setup writes so each test starts with an empty log.
        clearLog();
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"KRX_REG_TEST_X", nullptr);
        RegistryTest::TearDown();
    }

    // Names of the given ones in the registry's enumeration order.
    std::vector<std::wstring> inOrder(const std::vector<std::wstring>& names) const
    {
        // The outer loop runs over m_order, so the result follows the registry's order whatever
        // order the caller gives; names the key does not hold are dropped.
        std::vector<std::wstring> ordered;
        for (const std::wstring& name : m_order)
            for (const std::wstring& wanted : names)
                if (name == wanted)
                    ordered.push_back(name);
        return ordered;
    }

    std::vector<std::wstring> m_order;
};

// Looks each pair up by tag 0, 1, 2 and so on up to the count, so a list whose tags are not
// exactly that sequence fails an EXPECT; the pairs come back in tag order.
template <class List, class Pair>
std::vector<Pair> pairsByTag(List& list)
{
    std::vector<Pair> pairs;
    for (unsigned long ulIndex = 0; ulIndex < list.getCount(); ++ulIndex)
    {
        Pair pair;
        EXPECT_TRUE(list.findId(static_cast<int>(ulIndex))) << "tag " << ulIndex;
        EXPECT_TRUE(list.getCurrent(pair));
        pairs.push_back(pair);
    }
    return pairs;
}

TEST_F(RegistryGetAllTest, DwordValuesAreOnlyTheDwordEntriesTaggedFromZero)
{
    // The value name plays no part: the listing covers every value of the key.
    CKRXRegistryDword any(HKEY_CURRENT_USER, keyPath().c_str(), L"unused", KEY_READ, false, 0);
    CKRXRegistryDwordValueList values;
    ASSERT_TRUE(any.getAllDwordValues(values));
    std::vector<CKRXRegistryDwordValue> pairs = pairsByTag<CKRXRegistryDwordValueList, CKRXRegistryDwordValue>(values);
    std::vector<std::wstring> names;
    for (const CKRXRegistryDwordValue& pair : pairs)
    {
        names.push_back(textOf(pair.name));
        // Checks the stored numbers of d1 and d2 as read through the listing.
        unsigned long expected = textOf(pair.name) == L"d1" ? 11 : textOf(pair.name) == L"d2" ? 22 : 0;
        EXPECT_EQ(expected, pair.value) << "value of " << std::string(names.back().begin(), names.back().end());
    }
    // dshort is listed despite its two bytes of data, while b1, m1 and the string values are not.
    EXPECT_EQ(inOrder({L"d1", L"d2", L"dshort"}), names);
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryGetAllTest, StringAndExpandValuesKeepTheirTypesApart)
{
    // The object's value name is empty; the default value is still expected to be left out of the
    // listing.
    CKRXRegistryString strings(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryStringValueList values;
    ASSERT_TRUE(strings.getAllStringValues(values));
    std::vector<std::wstring> seen;
    for (const CKRXRegistryStringValue& pair : pairsByTag<CKRXRegistryStringValueList, CKRXRegistryStringValue>(values))
        seen.push_back(textOf(pair.name) + L"=" + textOf(pair.value));
    std::vector<std::wstring> expected;
    for (const std::wstring& name : inOrder({L"s1", L"s2"}))
        expected.push_back(name + (name == L"s1" ? L"=first" : L"=second"));
    // Only s1 and s2: e1 is REG_EXPAND_SZ and belongs to the expand listing.
    EXPECT_EQ(expected, seen);

    CKRXRegistryStringExpand expands(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    // The list still holds s1 and s2; a count of 1 afterwards shows that a successful listing
    // replaces the whole list.
    ASSERT_TRUE(expands.getAllExpandValues(values, false));
    ASSERT_EQ(1u, values.getCount());
    CKRXRegistryStringValue pair;
    ASSERT_TRUE(values.findId(0));
    ASSERT_TRUE(values.getCurrent(pair));
    EXPECT_EQ(L"%KRX_REG_TEST_X%-1", textOf(pair.value));
    // With expansion on, the same entry e1 comes back as "ex-1".
    ASSERT_TRUE(expands.getAllExpandValues(values, true));
    ASSERT_TRUE(values.findId(0));
    ASSERT_TRUE(values.getCurrent(pair));
    EXPECT_EQ(L"e1", textOf(pair.name));
    EXPECT_EQ(L"ex-1", textOf(pair.value));
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryGetAllTest, ListsAreReplacedOnlyOnSuccess)
{
    // The subkey "nothing" does not exist, so the listing must fail.
    CKRXRegistryDword missing(HKEY_CURRENT_USER, keyPath(L"nothing").c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryDwordValueList values;
    CKRXRegistryDwordValue marker;
    marker.name = L"marker";
    // A marker under tag 5, which no listing would produce, tells whether the list was touched.
    ASSERT_TRUE(values.add(marker, 5));
    EXPECT_FALSE(missing.getAllDwordValues(values));
    // On failure the list keeps its single marker entry under its old tag.
    EXPECT_EQ(1u, values.getCount());
    EXPECT_TRUE(values.findId(5));
}

}  // namespace
