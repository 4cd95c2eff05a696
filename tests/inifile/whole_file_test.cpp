// An export writes a new file at once; that file must be exactly the one that
// writing each entry through the INI layer gives.

#include <string>
#include <vector>

#include "krx_registry_file.h"
#include "krx_test_support.h"
#include "registry_file_fixture.h"

namespace
{

using krxtest::dwordBytes;
using krxtest::multiBytes;
using krxtest::textBytes;

// One value set under the test key before each export; sub is its key path relative to that key
// ("" for the key itself, "b\\c" two levels down), and bytes are the raw data passed unchanged
// with type to set.
struct TreeValue
{
    std::wstring sub;
    std::wstring name;
    DWORD type;
    std::vector<unsigned char> bytes;
};

// One scenario; label goes to SCOPED_TRACE so that a failure inside the shared loop names the case
// it came from.
struct WholeFileCase
{
    const char* label;
    std::vector<TreeValue> values;
    std::vector<std::wstring> emptyKeys;   // created without values
    std::vector<std::wstring> existing;    // lines of a file that is there before the export
};

// everyType is used twice: the first case adds the empty key "a\\empty", while "into an existing
// file" writes the same values over prepared lines with no empty key. "nothing to write" has
// values empty, so the content check at the end skips it.
std::vector<WholeFileCase> wholeFileCases()
{
    // Each of the five value types sits at the root, one DWORD sits two levels down with no values
    // on "b" itself, and a name and data with non-ASCII letters sit under "a".
    const std::vector<TreeValue> everyType = {
        {L"", L"Version", REG_SZ, textBytes(L"8.30.15")},
        {L"", L"Count", REG_DWORD, dwordBytes(42)},
        {L"", L"Home", REG_EXPAND_SZ, textBytes(L"%ProgramFiles%\\Norvik")},
        {L"", L"List", REG_MULTI_SZ, multiBytes({L"a", L"\x65e5\x672c"})},
        {L"", L"Blob", REG_BINARY, {1, 2, 3}},
        {L"b\\c", L"Deep", REG_DWORD, dwordBytes(1)},
        {L"a", L"Gr\x00f6\x00dfe", REG_SZ, textBytes(L"\x00e9t\x00e9")},
    };
    return {
        {"every type in three levels", everyType, {L"a\\empty"}, {}},
        {"names the INI layer trims",
         {{L"", L" lead", REG_DWORD, dwordBytes(1)},
          {L"", L"trail\t", REG_DWORD, dwordBytes(2)},
          {L"space ", L"v", REG_DWORD, dwordBytes(3)},
          {L"space", L"v", REG_DWORD, dwordBytes(4)}},
         {},
         {}},
        {"names with INI syntax in them",
         {{L"", L"a=b", REG_SZ, textBytes(L"x")},
          {L"", L";comment", REG_SZ, textBytes(L"y")},
          {L"", L"[bracket]", REG_DWORD, dwordBytes(5)},
          {L"[sub]", L"v", REG_DWORD, dwordBytes(6)}},
         {},
         {}},
        {"line breaks in text",
         {{L"", L"Lines", REG_SZ, textBytes(L"one\r\n[two]\r\n  three=3")},
          {L"", L"After", REG_EXPAND_SZ, textBytes(L"x\ny")},
          {L"", L"Last", REG_DWORD, dwordBytes(7)}},
         {},
         {}},
        {"values of many sizes",
         {{L"", L"long", REG_SZ, textBytes(std::wstring(5000, L'x'))},
          {L"", L"bytes", REG_BINARY, std::vector<unsigned char>(3001, 0x5A)},
          {L"", L"empty", REG_MULTI_SZ, {0, 0}}},
         {},
         {}},
        {"into an existing file", everyType, {},
         {L"[Unrelated]", L"keep=1", L"[HKEY_CURRENT_USER\\Software\\KrxIniTests\\placeholder]", L"x=2"}},
        {"nothing to write", {}, {L"only\\empty"}, {}},
    };
}

// For each case the test rebuilds the registry tree, prepares both files alike and exports once
// per way of writing, so any difference in the output comes from the writing alone.
TEST_F(RegistryFileTest, TheWholeFileIsTheOneEntryByEntryWritingGives)
{
    for (const WholeFileCase& c : wholeFileCases())
    {
        SCOPED_TRACE(c.label);
        // All cases share keyPath(), so the tree is wiped first; otherwise the values of the
        // previous case would be exported too.
        krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
        for (const std::wstring& sub : c.emptyKeys)
            ASSERT_TRUE(krxtest::createRegKey(HKEY_CURRENT_USER, keyPath(sub)));
        for (const TreeValue& v : c.values)
            set(v.sub, v.name, v.type, v.bytes);

        const std::wstring whole = file(L"whole.ini"), byEntry = file(L"by entry.ini");
        for (const std::wstring& path : {whole, byEntry})
        {
            // Both files get the same start: whatever an earlier case left is deleted, then the
            // case's existing lines, if any, are written to each.
            DeleteFileW(path.c_str());
            if (!c.existing.empty())
                writeLines(path, c.existing);
        }
        // Both exports get the same root, path and third argument, so the two calls differ only in
        // how they write.
        ASSERT_TRUE(CKRXRegistryFile(whole.c_str()).exportKey(HKEY_CURRENT_USER, keyPath().c_str(), false));
        ASSERT_TRUE(
            CKRXRegistryFile(byEntry.c_str()).exportKeyEntryByEntry(HKEY_CURRENT_USER, keyPath().c_str(), false));
        // A file written on one side only fails here on its own, apart from the content check.
        EXPECT_EQ(krxtest::fileExists(byEntry), krxtest::fileExists(whole));
        EXPECT_EQ(krxtest::readFileBytes(byEntry), krxtest::readFileBytes(whole))
            << "entry by entry:\n" << readText(byEntry) << "\nat once:\n" << readText(whole);
        // Only cases with values must produce content; with nothing to write an export may leave
        // the file empty.
        if (!c.values.empty())
        {
            EXPECT_FALSE(readText(whole).empty());
        }
    }
    // Checked once after every case, so a record logged during any export fails the test.
    EXPECT_TRUE(records().empty());
}

}  // namespace
