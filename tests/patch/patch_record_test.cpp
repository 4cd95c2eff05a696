// The patch record: written under the key that product detection reports,
// in the native registry view, with exactly its two values byte for byte;
// found by its key alone.
#include <windows.h>

#include <string>
#include <vector>

#include "../core/alloc_fault.h"
#include "krx_dbllist.h"
#include "patch_fixture.h"
#include "patch_helper.h"

namespace patchtest {
namespace {

// The helper must write this exact text: recordAppliedPatch is given no description, yet its
// record is compared byte for byte against descriptionValue(), which is built from this array.
const wchar_t kDescription[] =
    L"Resolve the problem that Lockwell cause that text can not be highlighted by cursor in Office 2007.";
// The 32-bit set is the first two names of the 64-bit set. Order matters because the updated value
// is compared byte for byte as one multi-string.
const wchar_t* const kFiles32[] = {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll"};
const wchar_t* const kFiles64[] = {L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll",
                                   L"krxlkw_windows_hook_x64.dll", L"krxlkw_keyboard_hook_x64.dll"};

// One registry value as enumerated: its name, its type and its raw data including terminators.
// operator== lets EXPECT_EQ compare whole vectors of values in order.
struct StoredValue {
    std::wstring name;
    DWORD type;
    std::vector<unsigned char> bytes;
    bool operator==(const StoredValue& o) const { return name == o.name && type == o.type && bytes == o.bytes; }
};

// Raw UTF-16 bytes of every unit, embedded NULs included, so terminators appended by the callers
// are kept. For example, L"ab\0" gives 3 * sizeof(wchar_t) bytes.
std::vector<unsigned char> bytesOf(const std::wstring& units) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(units.data());
    return std::vector<unsigned char>(p, p + units.size() * sizeof(wchar_t));
}

// Every value of the key in the given view, in enumeration order; empty when
// the key cannot be opened.
std::vector<StoredValue> valuesOf(const std::wstring& path, REGSAM view) {
    std::vector<StoredValue> values;
    HKEY key = nullptr;
    // `view` is OR-ed into the access mask, so KEY_WOW64_64KEY or KEY_WOW64_32KEY picks which
    // registry view is read.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return values;
    // Enumeration stops at the first non-success, normally ERROR_NO_MORE_ITEMS. A name over 255
    // units or data over 4096 bytes also ends it, leaving later values unlisted.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // Both sizes are reset on every pass because RegEnumValueW overwrites them with the sizes
        // it actually used.
        DWORD cchName = 256, type = 0, cbData = 4096;
        std::vector<unsigned char> data(cbData);
        if (RegEnumValueW(key, i, name, &cchName, nullptr, &type, data.data(), &cbData) != ERROR_SUCCESS) break;
        // The buffer is trimmed to the bytes written, so the comparison sees exactly the stored
        // data.
        data.resize(cbData);
        // cchName comes back without the terminator, so the name holds only its characters.
        values.push_back({std::wstring(name, cchName), type, data});
    }
    RegCloseKey(key);
    return values;
}

StoredValue descriptionValue() {
    // A REG_SZ value's data counts its terminating NUL, hence the appended L'\0'.
    return {L"description", REG_SZ, bytesOf(std::wstring(kDescription) + L'\0')};
}

// REG_MULTI_SZ layout: each name ends in its own NUL, and one more NUL closes the list. For
// example, {a, b} becomes "a\0b\0\0".
template <size_t N>
StoredValue updatedValue(const wchar_t* const (&files)[N]) {
    std::wstring units;
    for (const wchar_t* f : files) units += std::wstring(f) + L'\0';
    return {L"updated", REG_MULTI_SZ, bytesOf(units + L'\0')};
}

template <size_t N>
CKRXWCharStringList listOf(const wchar_t* const (&files)[N]) {
    CKRXWCharStringList list;
    // Every add must succeed, or the list handed to the helper would be short and the record
    // comparison would fail for the wrong reason.
    for (const wchar_t* f : files) EXPECT_TRUE(list.add(f, 0));
    return list;
}

// For example, recordKey(kCurrentKey) gives kCurrentKey + "\Patch\8104".
std::wstring recordKey(const wchar_t* location) { return std::wstring(location) + L"\\Patch\\8104"; }

class PatchRecord : public PatchInstallerTest {};

TEST_F(PatchRecord, IsWrittenUnderTheReportedLocationInTheNativeView) {
    struct Case {
        const char* name;
        const wchar_t* productKey;
        REGSAM productView;
        bool is64BitSet;
        const wchar_t* recordLocation;
    };
    // The last case puts the product only in the 32-bit view. The record is still expected under
    // the current location in the native view.
    const Case cases[] = {
        {"current location, 32-bit patch", kCurrentKey, 0, false, kCurrentKey},
        {"current location, 64-bit patch", kCurrentKey, 0, true, kCurrentKey},
        {"legacy location", kLegacyKey, 0, false, kLegacyKey},
        {"product in the 32-bit view only", kCurrentKey, KEY_WOW64_32KEY, true, kCurrentKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so the fixture's SetUp runs again for each one before the
        // product is installed.
        PatchInstallerTest::SetUp();
        installProduct(L"8.30.15", c.productKey, c.productView);
        CPatchHelper helper;
        // Precondition: no record yet, so the isPatchRecorded results that follow reflect this
        // write alone.
        ASSERT_FALSE(helper.isPatchRecorded(8104));
        const bool written = c.is64BitSet ? helper.writePatchRecord(8104, kDescription, listOf(kFiles64))
                                          : helper.writePatchRecord(8104, kDescription, listOf(kFiles32));
        EXPECT_TRUE(written);
        const std::vector<StoredValue> expected = {descriptionValue(),
                                                   c.is64BitSet ? updatedValue(kFiles64) : updatedValue(kFiles32)};
        // Expected in enumeration order: description first, then updated, each byte for byte.
        EXPECT_EQ(expected, valuesOf(recordKey(c.recordLocation), KEY_WOW64_64KEY));
        // Nowhere else: not in the 32-bit view, not under the other location.
        EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, recordKey(c.recordLocation), KEY_WOW64_32KEY));
        // The location not reported by detection. No Patch key may appear there in either view.
        const wchar_t* other = c.recordLocation == kCurrentKey ? kLegacyKey : kCurrentKey;
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(other) + L"\\Patch", view));
        EXPECT_TRUE(helper.isPatchRecorded(8104));
        // A neighbouring patch number must not match.
        EXPECT_FALSE(helper.isPatchRecorded(8105));
    }
}

// The record is its key: values are never looked at.
TEST_F(PatchRecord, IsFoundByItsKeyAlone) {
    struct Case {
        const char* name;
        bool installed;            // the product under the current location
        const wchar_t* location;   // where the key 8104 is created, null: nowhere
        const wchar_t* subKey;
        REGSAM view;
        bool recorded;
    };
    // The key alone counts, and only under the current location, in the default view, for exactly
    // "8104" and with the product installed. For example, "\Patch\81040" must not match as a
    // prefix.
    const Case cases[] = {
        {"no record", true, nullptr, nullptr, 0, false},
        {"empty record key", true, kCurrentKey, L"\\Patch\\8104", 0, true},
        {"record under the legacy location", true, kLegacyKey, L"\\Patch\\8104", 0, false},
        {"record in the 32-bit view", true, kCurrentKey, L"\\Patch\\8104", KEY_WOW64_32KEY, false},
        {"record of another patch", true, kCurrentKey, L"\\Patch\\81040", 0, false},
        {"record without the product", false, kCurrentKey, L"\\Patch\\8104", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        if (c.installed) installProduct();
        if (c.location) {
            ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, std::wstring(c.location) + c.subKey, c.view));
        }
        // A fresh helper for each case, so no state carries over from an earlier lookup.
        EXPECT_EQ(c.recorded, CPatchHelper().isPatchRecorded(8104));
    }
}

// Without an install folder recorded anywhere there is no location to
// write under: nothing is written.
TEST_F(PatchRecord, NothingIsWrittenWithoutTheProductsLocation) {
    // Only a Version value and no install folder, so writePatchRecord has no location and must
    // report failure.
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kCurrentKey, L"Version", L"8.30.15"));
    CPatchHelper helper;
    EXPECT_FALSE(helper.writePatchRecord(8104, kDescription, listOf(kFiles32)));
    for (const wchar_t* location : {kCurrentKey, kLegacyKey})
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
            EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(location) + L"\\Patch", view));
}

// While memory runs out at each allocation in turn: a value is written whole
// or not at all, the record lands nowhere but under its key, and success is
// reported only when both values are there.
TEST_F(PatchRecord, IsWrittenWholeOrReportedAsNotWritten) {
    installProduct();
    CPatchHelper helper;
    const CKRXWCharString description(kDescription);
    const CKRXWCharStringList files = listOf(kFiles64);
    const std::vector<StoredValue> whole = {descriptionValue(), updatedValue(kFiles64)};
    // Runs before every attempt of the sweep, so each attempt starts with no Patch key at all.
    auto prepare = [] {
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch", KEY_WOW64_64KEY);
    };
    auto check = [&](const alloc_fault::SweepRun& run) {
        SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
        const std::vector<StoredValue> stored = valuesOf(recordKey(kCurrentKey), KEY_WOW64_64KEY);
        // Whether or not the call succeeded, any value present must equal one of the two whole
        // values. A truncated one fails here.
        for (const StoredValue& value : stored)
            EXPECT_TRUE(value == whole[0] || value == whole[1]) << "a value written in part";
        if (run.bSucceeded) {
            EXPECT_EQ(whole, stored);
        }
        // The attempt in which no allocation failed must succeed, so the sweep ends on a real
        // success.
        if (!run.bFailedAllocation) {
            EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
        }
        // Under no allocation outcome may the write fall back to the legacy location.
        EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kLegacyKey) + L"\\Patch"));
    };
    EXPECT_TRUE(alloc_fault::sweepAllocationFailures(
        5000, prepare, [&] { return helper.writePatchRecord(8104, description, files); }, check));
}

// The record of an applied patch names the libraries of its branch.
TEST_F(PatchRecord, OfAnAppliedPatchNamesTheLibrariesOfItsBranch) {
    struct Case {
        const char* name;
        int architecture;
        bool is64BitSet;
    };
    // Architecture 2 selects the 32-bit file list and 1 selects the 64-bit list, as these cases
    // expect.
    const Case cases[] = {{"32-bit branch", 2, false}, {"64-bit branch", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        installProduct();
        EXPECT_TRUE(CPatchHelper().recordAppliedPatch(c.architecture));
        const std::vector<StoredValue> expected = {descriptionValue(),
                                                   c.is64BitSet ? updatedValue(kFiles64) : updatedValue(kFiles32)};
        EXPECT_EQ(expected, valuesOf(recordKey(kCurrentKey), KEY_WOW64_64KEY));
    }
}

// A record key without its values would make every later run refuse as
// "already installed": when the record cannot be written whole, a key the
// call created is removed again; one that was there before stays.
TEST_F(PatchRecord, OfAnAppliedPatchIsWrittenWholeOrLeavesNoNewKey) {
    struct Case {
        const char* name;
        bool recordedBefore;
    };
    const Case cases[] = {{"no record before", false}, {"empty record key before", true}};
    const std::vector<StoredValue> whole = {descriptionValue(), updatedValue(kFiles64)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        installProduct();
        CPatchHelper helper;
        // The "recorded before" case recreates the pre-existing record key before every attempt,
        // so each attempt starts from the same state.
        auto prepare = [&] {
            krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch", KEY_WOW64_64KEY);
            if (c.recordedBefore) recordPatch();
        };
        auto check = [&](const alloc_fault::SweepRun& run) {
            SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
            const bool keyThere = krxtest::regKeyExists(HKEY_LOCAL_MACHINE, recordKey(kCurrentKey));
            if (run.bSucceeded) {
                EXPECT_EQ(whole, valuesOf(recordKey(kCurrentKey), KEY_WOW64_64KEY));
            } else {
                // On failure the key is present exactly when it existed before. A created key must
                // be removed, and an existing one must not be.
                EXPECT_EQ(c.recordedBefore, keyThere) << "a failed record left a new key, or removed an old one";
            }
            if (!run.bFailedAllocation) {
                EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
            }
        };
        EXPECT_TRUE(alloc_fault::sweepAllocationFailures(
            5000, prepare, [&] { return helper.recordAppliedPatch(1); }, check));
    }
}

TEST_F(PatchRecord, IsRemovedWithItsValuesAndAMissingOneCountsAsRemoved) {
    installProduct();
    CPatchHelper helper;
    ASSERT_TRUE(helper.recordAppliedPatch(1));
    // A sibling record, 8105, checks that removal deletes only the named key.
    ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8105"));
    EXPECT_TRUE(helper.removePatchRecord(8104));
    EXPECT_FALSE(helper.isPatchRecorded(8104));
    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8105"))
        << "another patch's record stays";
    // Removing a record that is already gone still reports success.
    EXPECT_TRUE(helper.removePatchRecord(8104));
}

// The product's 32-bit folder is read from the current location in the
// 32-bit registry view, and from nowhere else.
TEST_F(PatchRecord, The32BitFolderIsReadThroughThe32BitViewOnly) {
    const std::wstring kFolder = L"C:\\e2e\\Vaultrix x86\\";
    struct Case {
        const char* name;
        const wchar_t* key;
        REGSAM view;
        std::wstring stored;
        std::wstring read;
    };
    // "C:\" plus 256 x's is 259 units and is read back. One x more, 260 units, is read as empty,
    // as is any value outside the current location's 32-bit view.
    const Case cases[] = {
        {"32-bit view", kCurrentKey, KEY_WOW64_32KEY, kFolder, kFolder},
        {"native view only", kCurrentKey, KEY_WOW64_64KEY, kFolder, L""},
        {"legacy location", kLegacyKey, KEY_WOW64_32KEY, kFolder, L""},
        {"longest readable", kCurrentKey, KEY_WOW64_32KEY, L"C:\\" + std::wstring(256, L'x'),
         L"C:\\" + std::wstring(256, L'x')},
        {"too long to read", kCurrentKey, KEY_WOW64_32KEY, L"C:\\" + std::wstring(257, L'x'), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        installProduct();
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, c.key, L"InstallPath", c.stored, c.view));
        const CKRXWCharString folder = read32BitFolder();
        EXPECT_EQ(c.read, std::wstring(wideText(folder)));
    }
}

}  // namespace
}  // namespace patchtest
