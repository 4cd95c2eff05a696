// Running out of memory inside registry operations: the constructor's one
// throwing path, and sweeps that fail each allocation of an operation in
// turn - every one must end in a plain false with the key closed, never a
// crash, an escaped exception or a half-filled result.

#include <algorithm>
#include <string>
#include <vector>

#include "../core/alloc_fault.h"
#include "krx_registry_binary.h"
#include "krx_registry_dword.h"
#include "krx_registry_multi_string.h"
#include "krx_registry_string.h"
#include "registry_fixture.h"

namespace
{

// An empty subclass of the registry fixture that gives these tests their own suite name.
class RegistryAllocTest : public RegistryTest
{
};

TEST_F(RegistryAllocTest, KeyConstructorThrowsTheInitExceptionWhenThePathCannotBeStored)
{
    CKRXWCharString path(keyPath().c_str());
    {
        // Fails allocation 0, the one that stores the key path. Per the comment in the next test,
        // that is the constructor's first allocation.
        alloc_fault::Scope fault(0);
        EXPECT_THROW(CKRXRegistryKey(HKEY_CURRENT_USER, path, KEY_READ, false, 0), CKRXRegKeyInitException);
        // Confirms the injected fault actually fired. Without this, the throw could have some
        // other cause.
        EXPECT_TRUE(alloc_fault::failed());
    }
    // Other records may be logged around the throw, so every record is scanned for the
    // initialization message.
    bool bInitLogged = false;
    for (const krxtest::LoggedRecord& record : records())
        bInitLogged = bInitLogged || record.message == L"CKRXRegistryKey object failed to initialize";
    EXPECT_TRUE(bInitLogged);
}

TEST_F(RegistryAllocTest, ValueWhoseNameCannotBeStoredNeverTouchesTheDefaultValue)
{
    // The default (empty-named) value gets a known content first. A write that lost its name and
    // landed on the default value would then show up.
    setString(L"", L"default stays");
    CKRXWCharString path(keyPath().c_str());
    CKRXWCharString name(L"named");
    // Allocation 0 stores the path, allocation 1 the value name.
    alloc_fault::failAllocationAfter(1);
    // The object is still constructed when its name cannot be stored; no exception is expected
    // here.
    CKRXRegistryString value(HKEY_CURRENT_USER, path, name, KEY_READ | KEY_WRITE, true, 0);
    // Disarmed at once, so the getValue and setValue calls below run with normal allocation.
    alloc_fault::disarm();
    ASSERT_TRUE(alloc_fault::failed());

    CKRXWCharString text(L"untouched");
    EXPECT_FALSE(value.getValue(text, false));
    EXPECT_STREQ(L"untouched", text.getWideBuffer());
    clearLog();
    // The write is refused before it reaches the registry, and it logs a single record whose
    // result code is ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(value.setValue(CKRXWCharString(L"clobbered"), false));
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(static_cast<unsigned long>(ERROR_INVALID_PARAMETER), records()[0].resultCode);
    // Neither the default value nor a value under the intended name was written.
    EXPECT_EQ(bytesOf(L"default stays"), readRaw(L"").bytes);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"named").result);
    EXPECT_FALSE(value.isKeyOpen());
}

// Fails allocation number n, n + 1, ... of act() until a run completes
// without the armed failure. Only act() runs under the armed fault; then
// keyOpen() and correct() look at what it left. Every run must leave the
// key closed and the heap blocks within their bounds; the run without a
// failure must succeed with the right output, and so must every run that
// answers true: success is never a half-filled or emptied result.
template <class Act, class KeyOpen, class Correct>
void sweepAllocationFailures(Act act, KeyOpen keyOpen, Correct correct)
{
    // Runs after each run of act(), with keyOpen() and correct() looking at what that run left
    // behind.
    auto check = [&](const alloc_fault::SweepRun& run) {
        EXPECT_FALSE(keyOpen()) << "allocation " << run.ulSucceeding;
        if (!run.bFailedAllocation)
        {
            EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
            EXPECT_TRUE(correct()) << "the run without a failure";
        }
        else if (run.bSucceeded)
        {
            EXPECT_TRUE(correct()) << "allocation " << run.ulSucceeding
                                   << " failed, yet the operation reported a wrong result as success";
        }
    };
    // 1000 is the upper bound passed to the sweep, and the empty lambda is a setup step that does
    // nothing. False means no run ended free of the armed failure.
    if (!alloc_fault::sweepAllocationFailures(1000, [] {}, act, check))
    {
        ADD_FAILURE() << "the operation never completed";
    }
}

class RegistryAllocSweepTest : public RegistryAllocTest
{
protected:
    void SetUp() override
    {
        RegistryAllocTest::SetUp();
        // Four values of four types, so both the full list and each typed list have a known
        // expected content.
        setDword(L"d", 0x11223344);
        setString(L"s", L"text");
        setRaw(L"b", REG_BINARY, {1, 2, 3});
        // The explicit length keeps the embedded NULs that separate "a" and "b".
        setRaw(L"m", REG_MULTI_SZ, bytesOf(std::wstring(L"a\0b\0", 4)));
    }
};

TEST_F(RegistryAllocSweepTest, GetAllValuesNeverReportsAPartialResult)
{
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryValentList values;
    sweepAllocationFailures(
        [&] {
            // Each run starts from an empty list. Otherwise entries from an earlier, failed run
            // would be counted together with this run's.
            values.clear();
            return key.getAllValues(values);
        },
        [&] { return key.isKeyOpen(); },
        [&] {
            // A correct result has exactly four entries, and each must match the raw registry
            // value of the same name in type and bytes. An entry that cannot be fetched reads the
            // name "" and fails the check.
            bool bCorrect = values.getCount() == 4;
            CKRXRegistryValent entry;
            for (bool bMore = values.moveFirst(); bMore; bMore = values.moveNext())
            {
                bool bGot = values.getCurrent(entry);
                std::wstring name = bGot && entry.name.isValid() ? entry.name.getWideBuffer() : L"";
                RawValue raw = readRaw(name.c_str());
                bCorrect = bCorrect && bGot && raw.result == ERROR_SUCCESS && raw.type == entry.type &&
                           raw.bytes == std::vector<unsigned char>(entry.data.getBuffer(),
                                                                   entry.data.getBuffer() + entry.data.getNumElems());
            }
            return bCorrect;
        });
}

TEST_F(RegistryAllocSweepTest, TypedValueListsNeverReportAPartialResult)
{
    // The value name is empty, yet the list call reads the whole key. Each typed list must hold
    // only its one value of that type, e.g. only "d" among the four.
    CKRXRegistryDword dwords(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryDwordValueList dwordValues;
    sweepAllocationFailures([&] { return dwords.getAllDwordValues(dwordValues); },
                            [&] { return dwords.isKeyOpen(); },
                            [&] {
                                CKRXRegistryDwordValue pair;
                                // findId(0) positions the list on its first entry before
                                // getCurrent() reads it.
                                return dwordValues.getCount() == 1 && dwordValues.findId(0) &&
                                       dwordValues.getCurrent(pair) && pair.name == CKRXWCharString(L"d") &&
                                       pair.value == 0x11223344;
                            });

    CKRXRegistryString strings(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryStringValueList stringValues;
    sweepAllocationFailures([&] { return strings.getAllStringValues(stringValues); },
                            [&] { return strings.isKeyOpen(); },
                            [&] {
                                CKRXRegistryStringValue pair;
                                return stringValues.getCount() == 1 && stringValues.findId(0) &&
                                       stringValues.getCurrent(pair) && pair.name == CKRXWCharString(L"s") &&
                                       pair.value == CKRXWCharString(L"text");
                            });

    CKRXRegistryBinary binaries(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryBinaryValueList binaryValues;
    sweepAllocationFailures([&] { return binaries.getAllBinaryValues(binaryValues); },
                            [&] { return binaries.isKeyOpen(); },
                            [&] {
                                CKRXRegistryBinaryValue pair;
                                // The check covers the size (3) and the last byte, so a truncated
                                // copy of {1, 2, 3} is caught.
                                return binaryValues.getCount() == 1 && binaryValues.findId(0) &&
                                       binaryValues.getCurrent(pair) && pair.name == CKRXWCharString(L"b") &&
                                       pair.value.getNumElems() == 3 && pair.value[2] == 3;
                            });

    CKRXRegistryMultiString multi(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryMultiStringValueList multiValues;
    sweepAllocationFailures([&] { return multi.getAllMultiStringValues(multiValues); },
                            [&] { return multi.isKeyOpen(); },
                            [&] {
                                CKRXRegistryMultiStringValue pair;
                                return multiValues.getCount() == 1 && multiValues.findId(0) &&
                                       multiValues.getCurrent(pair) && pair.name == CKRXWCharString(L"m") &&
                                       textsOf(pair.value) == std::vector<std::wstring>{L"a", L"b"};
                            });
}

// The lists the patch record stores (the two hook libraries of the 32-bit
// patch, the four of the 64-bit one) and the edges of the byte layout:
// written whole or not at all, read back whole or reported as a failure.
TEST_F(RegistryAllocSweepTest, MultiStringWriteAndReadEndClosedAtEveryAllocation)
{
    struct Case
    {
        const char* name;
        std::vector<std::wstring> strings;
        std::wstring stored;  // the value's units, closing NUL included
        std::vector<std::wstring> read;
    };
    // Stored lengths count every unit. "first\0second\0\0" is 5 + 1 + 6 + 1 + 1 = 14, and the
    // 32-bit list is 23 + 1 + 24 + 1 + 1 = 50. Empty strings are dropped on write, and the empty
    // list is a lone NUL that reads back as one empty string.
    const Case cases[] = {
        {"two strings", {L"first", L"second"}, std::wstring(L"first\0second\0\0", 14), {L"first", L"second"}},
        {"the 32-bit patch's libraries",
         {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll"},
         std::wstring(L"krxlkw_windows_hook.dll\0krxlkw_keyboard_hook.dll\0\0", 50),
         {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll"}},
        {"the 64-bit patch's libraries",
         {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll", L"krxlkw_windows_hook_x64.dll",
          L"krxlkw_keyboard_hook_x64.dll"},
         std::wstring(L"krxlkw_windows_hook.dll\0krxlkw_keyboard_hook.dll\0krxlkw_windows_hook_x64.dll\0"
                      L"krxlkw_keyboard_hook_x64.dll\0\0",
                      107),
         {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll", L"krxlkw_windows_hook_x64.dll",
          L"krxlkw_keyboard_hook_x64.dll"}},
        {"an empty string left out", {L"", L"x", L""}, std::wstring(L"x\0\0", 3), {L"x"}},
        {"the empty list", {}, std::wstring(L"\0", 1), {L""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing "w" gives every case a fresh value, so a run cannot pass because of what an
        // earlier case wrote.
        deleteValue(L"w");
        CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"w", KEY_READ | KEY_WRITE, true, 0);
        CKRXRegistryStringList strings;
        for (const std::wstring& text : c.strings)
            ASSERT_TRUE(strings.add(CKRXWCharString(text.c_str()), 0));
        // correct() compares the raw registry bytes with the case's stored units, closing NUL
        // included.
        sweepAllocationFailures([&] { return value.setValue(strings, false); }, [&] { return value.isKeyOpen(); },
                                [&] { return readRaw(L"w").bytes == bytesOf(c.stored, false); });
        CKRXRegistryStringList read;
        // The read sweep runs against the value the write sweep left, which its final, unfailed
        // run wrote whole.
        sweepAllocationFailures([&] { return value.getValue(read, false); }, [&] { return value.isKeyOpen(); },
                                [&] { return textsOf(read) == c.read; });
    }
}

TEST_F(RegistryAllocSweepTest, SplitMultiStringIsWholeOrFails)
{
    // 27 units: 23 for the library name, its NUL, "x", its NUL, and the closing NUL.
    const std::vector<unsigned char> data = bytesOf(std::wstring(L"krxlkw_windows_hook.dll\0x\0\0", 27), false);
    CKRXRegistryStringList strings;
    sweepAllocationFailures(
        [&] { return krxSplitMultiString(data.data(), static_cast<unsigned long>(data.size()), strings); },
        [] { return false; },
        [&] { return textsOf(strings) == std::vector<std::wstring>{L"krxlkw_windows_hook.dll", L"x"}; });
}

TEST_F(RegistryAllocSweepTest, SingleValuesAreWholeOrFailAtEveryAllocation)
{
    CKRXRegistryString text(HKEY_CURRENT_USER, keyPath().c_str(), L"s", KEY_READ | KEY_WRITE, false, 0);
    CKRXWCharString read;
    // The read sweep runs first, while "s" still holds "text" from SetUp; the write sweep then
    // replaces it.
    sweepAllocationFailures([&] { return text.getValue(read, false); }, [&] { return text.isKeyOpen(); },
                            [&] { return read == CKRXWCharString(L"text"); });
    const CKRXWCharString written(L"written whole");
    sweepAllocationFailures([&] { return text.setValue(written, false); }, [&] { return text.isKeyOpen(); },
                            [&] { return readRaw(L"s").bytes == bytesOf(L"written whole"); });

    CKRXRegistryBinary binary(HKEY_CURRENT_USER, keyPath().c_str(), L"b", KEY_READ | KEY_WRITE, false, 0);
    CKRXBuffer<unsigned char> bytes;
    sweepAllocationFailures([&] { return binary.getValue(bytes, false); }, [&] { return binary.isKeyOpen(); },
                            [&] { return bytes.getNumElems() == 3 && bytes[0] == 1 && bytes[2] == 3; });
    // Four bytes replace SetUp's three. The read sweep above still saw {1, 2, 3}.
    const unsigned char payload[] = {9, 8, 7, 6};
    const CKRXBuffer<unsigned char> toWrite(payload, 4);
    sweepAllocationFailures([&] { return binary.setValue(toWrite, false); }, [&] { return binary.isKeyOpen(); },
                            [&] { return readRaw(L"b").bytes == std::vector<unsigned char>{9, 8, 7, 6}; });
}

TEST_F(RegistryAllocSweepTest, ValueNamesAreWholeOrFailAtEveryAllocation)
{
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    sweepAllocationFailures([&] { return key.enumValueNames(names); }, [&] { return key.isKeyOpen(); },
                            [&] {
                                std::vector<std::wstring> texts = textsOf(names);
                                // Sorted, because only the set of names is checked, not the
                                // enumeration order.
                                std::sort(texts.begin(), texts.end());
                                return texts == std::vector<std::wstring>{L"b", L"d", L"m", L"s"};
                            });
}

TEST_F(RegistryAllocSweepTest, SubKeyNamesEndClosedAtEveryAllocation)
{
    createKey(L"one");
    createKey(L"two");
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    sweepAllocationFailures([&] { return key.getSubKeyNames(names); }, [&] { return key.isKeyOpen(); },
                            [&] { return textsOf(names) == std::vector<std::wstring>{L"one", L"two"}; });
}

// A sub-key whose path could not be stored must not stand for the key it
// was meant to name: with an empty path it would name the root itself.
TEST_F(RegistryAllocSweepTest, EnumeratedSubKeyNamesItsOwnPathOrFails)
{
    createKey(L"one");
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    // subKey starts out naming a different path. A run that reports success while leaving that
    // path in place therefore fails correct().
    CKRXRegistryKey subKey(HKEY_CURRENT_USER, CKRXWCharString(L"elsewhere"), KEY_READ, false, 0);
    const std::wstring expected = keyPath(L"one");
    sweepAllocationFailures(
        [&] {
            bool bFound = key.enumSubKeys(0, subKey);
            // Left open for the next index.
            key.close();
            return bFound;
        },
        [&] { return key.isKeyOpen() || subKey.isKeyOpen(); },
        [&] { return subKey.getPath().isValid() && subKey.getPath().getWideBuffer() == expected; });
}

}  // namespace
