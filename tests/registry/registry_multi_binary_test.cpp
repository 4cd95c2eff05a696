// Multi-string and binary values: byte layout, splitting, caches and the
// getAll families of the two kinds.

#include <algorithm>
#include <string>
#include <vector>

#include "krx_registry_binary.h"
#include "krx_registry_multi_string.h"
#include "registry_fixture.h"

namespace
{

// Mask for objects that both write and read back the same value.
const REGSAM kReadWrite = KEY_READ | KEY_WRITE;

class RegistryMultiStringTest : public RegistryTest
{
protected:
    // Tags the strings 0, 1, 2, ... in the order given.
    static CKRXRegistryStringList listOf(const std::vector<CKRXWCharString>& strings)
    {
        CKRXRegistryStringList list;
        int nTag = 0;
        for (const CKRXWCharString& s : strings)
            list.add(s, nTag++);
        return list;
    }
};

// --- Splitting --------------------------------------------------------------------

struct SplitCase
{
    const char* label;
    std::vector<unsigned char> data;
    std::vector<std::wstring> strings;
};

// Same layout as bytesOf but without the added NUL. Callers pass std::wstring(ptr, len) so that
// embedded NULs survive.
std::vector<unsigned char> units(const std::wstring& text)
{
    std::vector<unsigned char> bytes;
    for (wchar_t unit : text)
    {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

// Makes the byte count odd. The half unit at the end cannot form a character.
std::vector<unsigned char> withOddByte(std::vector<unsigned char> bytes)
{
    bytes.push_back('z');
    return bytes;
}

TEST_F(RegistryMultiStringTest, SplitStopsAtTheDoubleNulAndNeverReadsPastTheData)
{
    // The split stops at the first double NUL. A lone or doubled NUL gives one empty string, and a
    // last string without a terminator is still kept.
    const SplitCase cases[] = {
        {"no data", {}, {}},
        {"two strings", units(std::wstring(L"a\0b\0\0", 5)), {L"a", L"b"}},
        {"terminated once only", units(std::wstring(L"a\0b\0", 4)), {L"a", L"b"}},
        {"lone NUL", units(std::wstring(L"\0", 1)), {L""}},
        {"two NULs", units(std::wstring(L"\0\0", 2)), {L""}},
        {"stops at the first double NUL", units(std::wstring(L"a\0\0b\0\0", 6)), {L"a"}},
        {"last string without terminator", units(std::wstring(L"a\0bc", 4)), {L"a", L"bc"}},
        {"one string without any NUL", units(L"abc"), {L"abc"}},
        {"odd trailing byte ignored", withOddByte(units(std::wstring(L"a\0", 2))), {L"a"}},
        {"non-ASCII units", units(std::wstring(L"\u00e9t\u00e9\0\u4e2d\0\0", 7)), {L"\u00e9t\u00e9", L"\u4e2d"}},
    };
    for (const SplitCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CKRXRegistryStringList list = listOf({CKRXWCharString(L"stale")});
        // An empty case passes a null pointer with size 0; the split still returns true and
        // removes the stale entry.
        ASSERT_TRUE(krxSplitMultiString(c.data.empty() ? nullptr : c.data.data(),
                                        static_cast<unsigned long>(c.data.size()), list));
        EXPECT_EQ(c.strings, textsOf(list));
        // The split tags the strings from 0 in order.
        EXPECT_EQ(c.strings, textsByTag(list, 0));
    }
    EXPECT_TRUE(records().empty());
}

// --- Writing and reading -----------------------------------------------------------

TEST_F(RegistryMultiStringTest, TwoStringsAreWrittenAsTenBytesAndReadBack)
{
    CKRXRegistryMultiString writer(HKEY_CURRENT_USER, keyPath().c_str(), L"updated", KEY_WRITE, true, 0);
    CKRXRegistryStringList strings = listOf({CKRXWCharString(L"a"), CKRXWCharString(L"b")});
    ASSERT_TRUE(writer.setValue(strings, false));
    EXPECT_TRUE(writer.isCached());
    RawValue raw = readRaw(L"updated");
    EXPECT_EQ(REG_MULTI_SZ, raw.type);
    // Ten bytes: the five UTF-16 units "a", NUL, "b", NUL, NUL.
    EXPECT_EQ((std::vector<unsigned char>{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}), raw.bytes);

    CKRXRegistryMultiString reader(HKEY_CURRENT_USER, keyPath().c_str(), L"updated", KEY_READ, false, 0);
    CKRXRegistryStringList read;
    ASSERT_TRUE(reader.getValue(read, false));
    EXPECT_TRUE(reader.isCached());
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), textsOf(read));
    EXPECT_FALSE(reader.isKeyOpen());
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryMultiStringTest, StringsThatCannotBeStoredDoNotCutTheList)
{
    // A string whose text ends before its last unit (slack behind the NUL),
    // and empty strings, in between stored strings.
    CKRXWCharString slack(L"xy");
    // Writing a NUL at index 1 ends the text after "x", while the buffer keeps its three units.
    slack[1] = 0;
    ASSERT_EQ(1u, slack.getLength());
    ASSERT_EQ(3u, slack.getNumElems());
    CKRXRegistryStringList strings =
        listOf({slack, CKRXWCharString(), CKRXWCharString(L"b"), CKRXWCharString(L"")});

    CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"m", kReadWrite, true, 0);
    ASSERT_TRUE(value.setValue(strings, false));
    // Only "x" is stored from the slack string. The null and empty strings are dropped instead of
    // ending the list early, and one closing NUL follows "b".
    EXPECT_EQ(units(std::wstring(L"x\0b\0\0", 5)), readRaw(L"m").bytes);
    CKRXRegistryStringList read;
    ASSERT_TRUE(value.getValue(read, false));
    EXPECT_EQ((std::vector<std::wstring>{L"x", L"b"}), textsOf(read));
}

TEST_F(RegistryMultiStringTest, EmptyListIsStoredAsALoneNul)
{
    CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"m", KEY_WRITE, true, 0);
    CKRXRegistryStringList empty;
    ASSERT_TRUE(value.setValue(empty, false));
    RawValue raw = readRaw(L"m");
    EXPECT_EQ(REG_MULTI_SZ, raw.type);
    // An empty list is stored as a single NUL unit, i.e. two bytes, not as a double NUL.
    EXPECT_EQ((std::vector<unsigned char>{0, 0}), raw.bytes);
}

TEST_F(RegistryMultiStringTest, CacheOnlySetAnswersFalseAndWritesNothing)
{
    createKey();
    CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"m", kReadWrite, false, 0);
    CKRXRegistryStringList staged = listOf({CKRXWCharString(L"staged")});
    // With the second argument true, setValue returns false, marks nothing as cached and writes
    // nothing, but it keeps the list for writeRegistry.
    EXPECT_FALSE(value.setValue(staged, true));
    EXPECT_FALSE(value.isCached());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"m").result);
    // What was staged is what a later write stores.
    ASSERT_TRUE(value.writeRegistry());
    EXPECT_EQ(units(std::wstring(L"staged\0\0", 8)), readRaw(L"m").bytes);
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryMultiStringTest, ReadIsSizedByTheLongestValueOfTheKey)
{
    // The longest data of the key belongs to another value: the read buffer
    // is at least as large as this value.
    setRaw(L"big", REG_BINARY, std::vector<unsigned char>(600, 0x41));
    setRaw(L"m", REG_MULTI_SZ, units(std::wstring(L"one\0two\0\0", 10)));
    CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"m", KEY_READ, false, 0);
    CKRXRegistryStringList read;
    ASSERT_TRUE(value.getValue(read, false));
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), textsOf(read));

    // Cached after the read: the second call does not look again.
    setRaw(L"m", REG_MULTI_SZ, units(std::wstring(L"three\0\0", 7)));
    // true answers from the cache filled by the previous read, so the new "three" is not seen yet.
    ASSERT_TRUE(value.getValue(read, true));
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), textsOf(read));
    // false reads the registry again and picks up the new data.
    ASSERT_TRUE(value.getValue(read, false));
    EXPECT_EQ((std::vector<std::wstring>{L"three"}), textsOf(read));
}

TEST_F(RegistryMultiStringTest, GetAllMultiStringValuesSplitsEachEntry)
{
    setRaw(L"m1", REG_MULTI_SZ, units(std::wstring(L"a\0b\0\0", 5)));
    // A REG_SZ value is skipped, so only the two multi-string values come back.
    setString(L"s", L"not a list");
    setRaw(L"m2", REG_MULTI_SZ, units(std::wstring(L"c\0\0", 3)));
    // The value name is empty, because this object is used only for getAllMultiStringValues.
    CKRXRegistryMultiString any(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryMultiStringValueList values;
    ASSERT_TRUE(any.getAllMultiStringValues(values));
    ASSERT_EQ(2u, values.getCount());
    std::vector<std::wstring> seen;
    for (int nTag = 0; nTag < 2; ++nTag)
    {
        CKRXRegistryMultiStringValue pair;
        ASSERT_TRUE(values.findId(nTag));
        ASSERT_TRUE(values.getCurrent(pair));
        std::wstring joined = std::wstring(pair.name.getWideBuffer()) + L":";
        for (const std::wstring& s : textsOf(pair.value))
            joined += s + L";";
        seen.push_back(joined);
    }
    // Sorting makes the comparison independent of which tag each value got.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::wstring>{L"m1:a;b;", L"m2:c;"}), seen);
}

// --- Binary -----------------------------------------------------------------------

class RegistryBinaryTest : public RegistryTest
{
protected:
    static std::vector<unsigned char> bytesIn(const CKRXBuffer<unsigned char>& buffer)
    {
        return std::vector<unsigned char>(buffer.getBuffer(), buffer.getBuffer() + buffer.getNumElems());
    }
};

TEST_F(RegistryBinaryTest, BytesRoundTripExactly)
{
    const std::vector<std::vector<unsigned char>> payloads{
        {}, {0}, {0xFF, 0x00, 0x7F, 0x80}, std::vector<unsigned char>(3000, 0xA5)};
    for (const std::vector<unsigned char>& payload : payloads)
    {
        SCOPED_TRACE(payload.size());
        CKRXRegistryBinary writer(HKEY_CURRENT_USER, keyPath().c_str(), L"b", KEY_WRITE, true, 0);
        // The empty payload is passed as a null pointer with size 0.
        CKRXBuffer<unsigned char> bytes(payload.empty() ? nullptr : payload.data(),
                                        static_cast<unsigned long>(payload.size()));
        ASSERT_TRUE(writer.setValue(bytes, false));
        RawValue raw = readRaw(L"b");
        EXPECT_EQ(REG_BINARY, raw.type);
        EXPECT_EQ(payload, raw.bytes);

        CKRXRegistryBinary reader(HKEY_CURRENT_USER, keyPath().c_str(), L"b", KEY_READ, false, 0);
        CKRXBuffer<unsigned char> read;
        ASSERT_TRUE(reader.getValue(read, false));
        EXPECT_EQ(payload, bytesIn(read));
        EXPECT_TRUE(reader.isCached());
    }
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryBinaryTest, CacheServesTheSecondReadAndMissingValuesFailSilently)
{
    createKey();
    CKRXRegistryBinary value(HKEY_CURRENT_USER, keyPath().c_str(), L"b", KEY_READ, false, 0);
    CKRXBuffer<unsigned char> read;
    // A missing value returns false without logging and does not fill the cache, so the next call
    // with true reads the registry.
    EXPECT_FALSE(value.getValue(read, true));
    EXPECT_TRUE(records().empty());

    setRaw(L"b", REG_BINARY, {1, 2, 3});
    ASSERT_TRUE(value.getValue(read, true));
    setRaw(L"b", REG_BINARY, {4});
    ASSERT_TRUE(value.getValue(read, true));
    // Although the data changed to {4}, the cached {1, 2, 3} is still returned.
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), bytesIn(read));
    ASSERT_TRUE(value.getValue(read, false));
    EXPECT_EQ((std::vector<unsigned char>{4}), bytesIn(read));
}

TEST_F(RegistryBinaryTest, GetAllBinaryValuesCopiesOnlyBinaryEntries)
{
    setRaw(L"b1", REG_BINARY, {1, 2});
    setDword(L"d", 3);
    // The zero-length binary value is counted, and the DWORD value is skipped.
    setRaw(L"b2", REG_BINARY, {});
    CKRXRegistryBinary any(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryBinaryValueList values;
    ASSERT_TRUE(any.getAllBinaryValues(values));
    ASSERT_EQ(2u, values.getCount());
    for (int nTag = 0; nTag < 2; ++nTag)
    {
        CKRXRegistryBinaryValue pair;
        ASSERT_TRUE(values.findId(nTag));
        ASSERT_TRUE(values.getCurrent(pair));
        std::wstring name = pair.name.getWideBuffer();
        EXPECT_EQ(readRaw(name.c_str()).bytes, bytesIn(pair.value));
    }
}

}  // namespace
