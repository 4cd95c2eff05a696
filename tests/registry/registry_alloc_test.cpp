// Running out of memory inside registry operations: the constructor's one
// throwing path, and sweeps that fail each allocation of an operation in
// turn - every one must end in a plain false with the key closed, never a
// crash, an escaped exception or a half-filled result.

#include <string>

#include "../core/alloc_fault.h"
#include "krx_registry_binary.h"
#include "krx_registry_dword.h"
#include "krx_registry_multi_string.h"
#include "krx_registry_string.h"
#include "registry_fixture.h"

namespace
{

class RegistryAllocTest : public RegistryTest
{
};

TEST_F(RegistryAllocTest, KeyConstructorThrowsTheInitExceptionWhenThePathCannotBeStored)
{
    CKRXWCharString path(keyPath().c_str());
    {
        alloc_fault::Scope fault(0);
        EXPECT_THROW(CKRXRegistryKey(HKEY_CURRENT_USER, path, KEY_READ, false, 0), CKRXRegKeyInitException);
        EXPECT_TRUE(alloc_fault::failed());
    }
    bool bInitLogged = false;
    for (const krxtest::LoggedRecord& record : records())
        bInitLogged = bInitLogged || record.message == L"CKRXRegistryKey object failed to initialize";
    EXPECT_TRUE(bInitLogged);
}

TEST_F(RegistryAllocTest, ValueWhoseNameCannotBeStoredNeverTouchesTheDefaultValue)
{
    setString(L"", L"default stays");
    CKRXWCharString path(keyPath().c_str());
    CKRXWCharString name(L"named");
    // Allocation 0 stores the path, allocation 1 the value name.
    alloc_fault::failAllocationAfter(1);
    CKRXRegistryString value(HKEY_CURRENT_USER, path, name, KEY_READ | KEY_WRITE, true, 0);
    alloc_fault::disarm();
    ASSERT_TRUE(alloc_fault::failed());

    CKRXWCharString text(L"untouched");
    EXPECT_FALSE(value.getValue(text, false));
    EXPECT_STREQ(L"untouched", text.getWideBuffer());
    clearLog();
    EXPECT_FALSE(value.setValue(CKRXWCharString(L"clobbered"), false));
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(static_cast<unsigned long>(ERROR_INVALID_PARAMETER), records()[0].resultCode);
    EXPECT_EQ(bytesOf(L"default stays"), readRaw(L"").bytes);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, readRaw(L"named").result);
    EXPECT_FALSE(value.isKeyOpen());
}

// Fails allocation number n, n + 1, ... of act() until a run completes
// without the armed failure. Only act() runs under the armed fault; then
// keyOpen() and correct() look at what it left. Every run must leave the
// key closed; the run without a failure must succeed with the right
// output. With bStrict a run that answers true must also have produced the
// right output: success is never a half-filled result. (Without it, copies
// inside lists of plain strings are beyond the operation's sight: those
// report a failed copy only by logging it.)
template <class Act, class KeyOpen, class Correct>
void sweepAllocationFailures(Act act, KeyOpen keyOpen, Correct correct, bool bStrict)
{
    auto check = [&](const alloc_fault::SweepRun& run) {
        EXPECT_FALSE(keyOpen()) << "allocation " << run.ulSucceeding;
        if (!run.bFailedAllocation)
        {
            EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
            EXPECT_TRUE(correct()) << "the run without a failure";
        }
        else if (bStrict && run.bSucceeded)
        {
            EXPECT_TRUE(correct()) << "allocation " << run.ulSucceeding
                                   << " failed, yet the operation reported a wrong result as success";
        }
    };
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
        setDword(L"d", 0x11223344);
        setString(L"s", L"text");
        setRaw(L"b", REG_BINARY, {1, 2, 3});
        setRaw(L"m", REG_MULTI_SZ, bytesOf(std::wstring(L"a\0b\0", 4)));
    }
};

TEST_F(RegistryAllocSweepTest, GetAllValuesNeverReportsAPartialResult)
{
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryValentList values;
    sweepAllocationFailures(
        [&] {
            values.clear();
            return key.getAllValues(values);
        },
        [&] { return key.isKeyOpen(); },
        [&] {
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
        },
        true);
}

TEST_F(RegistryAllocSweepTest, TypedValueListsNeverReportAPartialResult)
{
    CKRXRegistryDword dwords(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryDwordValueList dwordValues;
    sweepAllocationFailures([&] { return dwords.getAllDwordValues(dwordValues); },
                            [&] { return dwords.isKeyOpen(); },
                            [&] {
                                CKRXRegistryDwordValue pair;
                                return dwordValues.getCount() == 1 && dwordValues.findId(0) &&
                                       dwordValues.getCurrent(pair) && pair.name == CKRXWCharString(L"d") &&
                                       pair.value == 0x11223344;
                            },
                            true);

    CKRXRegistryString strings(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryStringValueList stringValues;
    sweepAllocationFailures([&] { return strings.getAllStringValues(stringValues); },
                            [&] { return strings.isKeyOpen(); },
                            [&] {
                                CKRXRegistryStringValue pair;
                                return stringValues.getCount() == 1 && stringValues.findId(0) &&
                                       stringValues.getCurrent(pair) && pair.name == CKRXWCharString(L"s") &&
                                       pair.value == CKRXWCharString(L"text");
                            },
                            true);

    CKRXRegistryBinary binaries(HKEY_CURRENT_USER, keyPath().c_str(), L"", KEY_READ, false, 0);
    CKRXRegistryBinaryValueList binaryValues;
    sweepAllocationFailures([&] { return binaries.getAllBinaryValues(binaryValues); },
                            [&] { return binaries.isKeyOpen(); },
                            [&] {
                                CKRXRegistryBinaryValue pair;
                                return binaryValues.getCount() == 1 && binaryValues.findId(0) &&
                                       binaryValues.getCurrent(pair) && pair.name == CKRXWCharString(L"b") &&
                                       pair.value.getNumElems() == 3 && pair.value[2] == 3;
                            },
                            true);
}

TEST_F(RegistryAllocSweepTest, MultiStringWriteAndReadEndClosedAtEveryAllocation)
{
    CKRXRegistryMultiString value(HKEY_CURRENT_USER, keyPath().c_str(), L"w", KEY_READ | KEY_WRITE, true, 0);
    CKRXRegistryStringList strings;
    strings.add(CKRXWCharString(L"first"), 0);
    strings.add(CKRXWCharString(L"second"), 1);
    sweepAllocationFailures([&] { return value.setValue(strings, false); }, [&] { return value.isKeyOpen(); },
                            [&] { return readRaw(L"w").bytes == bytesOf(std::wstring(L"first\0second\0", 13)); },
                            false);
    CKRXRegistryStringList read;
    sweepAllocationFailures([&] { return value.getValue(read, false); }, [&] { return value.isKeyOpen(); },
                            [&] { return textsOf(read) == std::vector<std::wstring>{L"first", L"second"}; }, false);
}

TEST_F(RegistryAllocSweepTest, SubKeyNamesEndClosedAtEveryAllocation)
{
    createKey(L"one");
    createKey(L"two");
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    CKRXRegistryStringList names;
    sweepAllocationFailures([&] { return key.getSubKeyNames(names); }, [&] { return key.isKeyOpen(); },
                            [&] { return textsOf(names) == std::vector<std::wstring>{L"one", L"two"}; }, false);
}

}  // namespace
