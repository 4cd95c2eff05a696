// The registry text format under Wine: the file an export writes, byte for
// byte, and what an import makes of a file.

#include <algorithm>
#include <string>
#include <vector>

#include "krx_registry_file.h"
#include "krx_registry_key.h"
#include "krx_test_support.h"
#include "registry_file_fixture.h"

namespace
{

using krxtest::dwordBytes;
using krxtest::multiBytes;
using krxtest::RegTree;
using krxtest::RegValue;
using krxtest::textBytes;

// --- The entries of an export -------------------------------------------------------

struct EntryCase
{
    // Names the case in failure messages only.
    const char* label;
    const wchar_t* name;
    DWORD type;
    std::vector<unsigned char> bytes;
    const wchar_t* entry;  // nullptr: not written
};

// Each value to set and the exact line an export should write for it. A DWORD is eight upper-case
// hex digits (42 gives 0x0000002A). A string sits in double quotes, with inner quotes left as they
// are. Expandable strings are tagged REG_SZ_EXPAND and multi-strings REG_SZ_MULTI. An odd-length
// binary gains one 00 byte. A multi-string lists each string's UTF-16 bytes with its terminator,
// the strings joined by commas and the list's closing terminator dropped, so {A, B} gives "41 00
// 00 00,42 00 00 00".
std::vector<EntryCase> entryCases()
{
    return {
        {"dword", L"Count", REG_DWORD, dwordBytes(42), L"Count=REG_DWORD:0x0000002A"},
        {"dword all ones", L"Mask", REG_DWORD, dwordBytes(0xFFFFFFFF), L"Mask=REG_DWORD:0xFFFFFFFF"},
        {"string", L"Path", REG_SZ, textBytes(L"C:\\Program Files\\Vault"), L"Path=REG_SZ:\"C:\\Program Files\\Vault\""},
        {"string with quotes and blanks", L"Quoted", REG_SZ, textBytes(L" \"a\" "), L"Quoted=REG_SZ:\" \"a\" \""},
        {"empty string", L"Nothing", REG_SZ, textBytes(L""), L"Nothing=REG_SZ:\"\""},
        {"expandable string", L"Home", REG_EXPAND_SZ, textBytes(L"%USERPROFILE%\\x"),
         L"Home=REG_SZ_EXPAND:\"%USERPROFILE%\\x\""},
        {"multi-string", L"List", REG_MULTI_SZ, multiBytes({L"A", L"B"}), L"List=REG_SZ_MULTI:41 00 00 00,42 00 00 00"},
        {"multi-string of one", L"One", REG_MULTI_SZ, multiBytes({L"\x4e2d"}), L"One=REG_SZ_MULTI:2D 4E 00 00"},
        {"empty multi-string", L"NoList", REG_MULTI_SZ, {0, 0}, L"NoList=REG_SZ_MULTI:"},
        {"binary of odd length", L"Blob", REG_BINARY, {1, 2, 3}, L"Blob=REG_BINARY:01 02 03 00"},
        {"binary of even length", L"Even", REG_BINARY, {0xFF, 0, 0xAB, 0x10}, L"Even=REG_BINARY:FF 00 AB 10"},
        {"empty binary", L"Void", REG_BINARY, {}, L"Void=REG_BINARY:"},
        {"other types are left out", L"Quad", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"the default value is left out", L"", REG_SZ, textBytes(L"default"), nullptr},
    };
}

// The rank of an entry's type in a section: DWORD, string, expandable,
// multi-string, binary.
int rankOf(DWORD type)
{
    const DWORD order[] = {REG_DWORD, REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY};
    // A type outside the list ranks 5, past binary, because find then returns the end. Only
    // entries with a line reach the sort, so that rank does not arise there.
    return static_cast<int>(std::find(std::begin(order), std::end(order), type) - std::begin(order));
}

// Value names of a key in the registry's enumeration order.
std::vector<std::wstring> enumerationOrder(HKEY root, const std::wstring& path)
{
    std::vector<std::wstring> names;
    HKEY hKey = nullptr;
    // A key that cannot be opened gives an empty list.
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return names;
    wchar_t name[256];
    for (DWORD i = 0;; ++i)
    {
        // Reset on each pass because RegEnumValueW overwrites it with the name's length. The loop
        // ends at the first failure, normally when no values are left, or at a name longer than
        // 255 characters.
        DWORD length = 256;
        if (RegEnumValueW(hKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(hKey);
    return names;
}

TEST_F(RegistryFileTest, EachTypeIsWrittenByteForByteInTypeThenEnumerationOrder)
{
    const std::vector<EntryCase> cases = entryCases();
    for (const EntryCase& c : cases)
        set(L"", c.name, c.type, c.bytes);

    // Expected: the cases' entries, grouped by type in the format's order,
    // each group in the order the registry enumerates its values.
    std::vector<std::wstring> order = enumerationOrder(HKEY_CURRENT_USER, keyPath());
    // With the registry's order as the outer loop, enumeration order is kept. Cases without an
    // entry drop out here, such as the default value, whose name is empty.
    std::vector<const EntryCase*> written;
    for (const std::wstring& name : order)
        for (const EntryCase& c : cases)
            if (c.entry != nullptr && name == c.name)
                written.push_back(&c);
    // stable_sort keeps the enumeration order inside each type group, which a plain sort would be
    // free to change.
    std::stable_sort(written.begin(), written.end(),
                     [](const EntryCase* a, const EntryCase* b) { return rankOf(a->type) < rankOf(b->type); });
    std::wstring expected = L"[" + sectionOf() + L"]\r\n";
    for (const EntryCase* c : written)
        expected += std::wstring(c->entry) + L"\r\n";

    const std::wstring path = file(L"entries.ini");
    CKRXRegistryFile registryFile(path.c_str());
    // true asks for the file to be replaced, as the file tests further down show.
    ASSERT_TRUE(registryFile.exportKey(HKEY_CURRENT_USER, keyPath().c_str(), true));
    std::vector<unsigned char> bytes = krxtest::readFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(0xFF, bytes[0]) << "UTF-16LE with byte-order mark";
    EXPECT_EQ(0xFE, bytes[1]);
    EXPECT_EQ(expected, readText(path));
    // Catches a case whose value never showed up in the enumeration and so is missing from
    // expected.
    for (const EntryCase& c : cases)
    {
        if (c.entry != nullptr)
        {
            EXPECT_NE(std::wstring::npos, expected.find(c.entry)) << c.label;
        }
    }
    // The export should log nothing.
    EXPECT_TRUE(records().empty());
}

// --- Section names ------------------------------------------------------------------------

TEST_F(RegistryFileTest, SectionNamesTakeTheRootsNameAndNeverDoubleTheBackslash)
{
    set(L"", L"v", REG_DWORD, dwordBytes(1));
    set(L"", L"v", REG_DWORD, dwordBytes(2), HKEY_LOCAL_MACHINE);
    HKEY hOpened = nullptr;
    // A handle to HKEY_CURRENT_USER\Software, used as a root that has no name of its own.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &hOpened));
    // Each case exports to the same file and checks only its first line. keyPath().substr(9) drops
    // the nine characters of "Software\", leaving the path below the opened key.
    struct
    {
        const char* label;
        HKEY root;
        std::wstring keyPath;
        std::wstring section;
    } cases[] = {
        {"current user", HKEY_CURRENT_USER, keyPath(), sectionOf()},
        {"local machine", HKEY_LOCAL_MACHINE, keyPath(), sectionOf(L"", L"HKEY_LOCAL_MACHINE")},
        {"leading backslash", HKEY_LOCAL_MACHINE, L"\\" + keyPath(), sectionOf(L"", L"HKEY_LOCAL_MACHINE")},
        // An opened key is no named root: filed under HKEY_CURRENT_USER with
        // the path below the opened key.
        {"other root handle", hOpened, keyPath().substr(9), L"HKEY_CURRENT_USER\\" + keyPath().substr(9)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::wstring path = file(L"section.ini");
        // Delete-first replaces the file, so each case reads only its own export.
        ASSERT_TRUE(CKRXRegistryFile(path.c_str()).exportKey(c.root, c.keyPath.c_str(), true));
        std::vector<std::wstring> lines = fileLines(path);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(L"[" + c.section + L"]", lines[0]);
    }
    RegCloseKey(hOpened);
    EXPECT_TRUE(records().empty());
}

struct ImportedSectionCase
{
    const char* label;
    std::wstring section;
    HKEY root;          // where its value lands
    // The path below that root, empty for the root itself.
    std::wstring path;
};

TEST_F(RegistryFileTest, ImportedSectionNamesSelectTheRootByTheTextBeforeTheFirstBackslash)
{
    const std::wstring mine = keyPath();
    // Per the table, only an exact, case-matching root name before the first backslash picks that
    // root and is cut off. Any other text becomes a whole path under HKEY_LOCAL_MACHINE, so
    // "HKEY_NOWHERE\..." keeps its unknown name as the first key.
    const ImportedSectionCase cases[] = {
        {"current user", L"HKEY_CURRENT_USER\\" + mine + L"\\a", HKEY_CURRENT_USER, mine + L"\\a"},
        {"local machine", L"HKEY_LOCAL_MACHINE\\" + mine + L"\\b", HKEY_LOCAL_MACHINE, mine + L"\\b"},
        {"unknown root name", L"HKEY_NOWHERE\\" + mine + L"\\c", HKEY_LOCAL_MACHINE, mine + L"\\c"},
        {"root names match case", L"hkey_current_user\\" + mine + L"\\d", HKEY_LOCAL_MACHINE, mine + L"\\d"},
        {"no backslash", L"KrxIniTestsTopLevel", HKEY_LOCAL_MACHINE, L"KrxIniTestsTopLevel"},
        {"a root's name alone", L"HKEY_CURRENT_USER", HKEY_LOCAL_MACHINE, L"HKEY_CURRENT_USER"},
        {"a root's name and a backslash: the root itself", L"HKEY_CURRENT_USER\\", HKEY_CURRENT_USER, L""},
    };
    std::vector<std::wstring> lines;
    for (const ImportedSectionCase& c : cases)
    {
        lines.push_back(L"[" + c.section + L"]");
        // Each value holds its section's own text, so the value found at each landing place shows
        // which line put it there.
        lines.push_back(L"where=REG_SZ:\"" + std::wstring(c.section) + L"\"");
    }
    const std::wstring path = file(L"sections.ini");
    writeLines(path, lines);
    // All sections are imported in one call.
    ASSERT_TRUE(krxImportRegistryFile(path.c_str()));
    for (const ImportedSectionCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        RegTree tree = krxtest::snapshot(c.root, c.path);
        // In a snapshot, the key itself is the entry under the empty path.
        EXPECT_EQ(textBytes(c.section), tree[L""][L"where"].bytes);
    }
    // The unknown root's key must not also appear under the current user.
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_CURRENT_USER, mine + L"\\c"));
    // These keys lie outside the test's own path, which SetUp and TearDown clear, so they are
    // removed here. The last case wrote 'where' straight into HKEY_CURRENT_USER.
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"KrxIniTestsTopLevel");
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"HKEY_CURRENT_USER");
    RegDeleteValueW(HKEY_CURRENT_USER, L"where");
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryFileTest, AKeyUnderAnotherRootHandleComesBackUnderCurrentUser)
{
    const std::wstring below = keyPath().substr(9);  // without "Software\"
    set(L"", L"v", REG_DWORD, dwordBytes(7));
    HKEY hSoftware = nullptr;
    // The export is filed under HKEY_CURRENT_USER with the path below this handle, so the import
    // puts the value at HKEY_CURRENT_USER\KrxIniTests\..., outside the test's own key.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &hSoftware));
    const std::wstring path = file(L"other root.ini");
    ASSERT_TRUE(CKRXRegistryFile(path.c_str()).exportKey(hSoftware, below.c_str(), true));
    RegCloseKey(hSoftware);
    ASSERT_TRUE(krxImportRegistryFile(path.c_str()));
    RegTree tree = krxtest::snapshot(HKEY_CURRENT_USER, below);
    // Removes that stray key before the check, so a failed expectation leaves nothing behind.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"KrxIniTests");
    EXPECT_EQ(dwordBytes(7), tree[L""][L"v"].bytes);
}

// --- Entries on import ---------------------------------------------------------------------

struct ImportedEntryCase
{
    const char* label;
    std::wstring line;
    std::wstring name;
    // Whether the line should leave a value; type and bytes count only when it does.
    bool set;
    DWORD type;
    std::vector<unsigned char> bytes;
};

TEST_F(RegistryFileTest, ImportedEntriesSetTheirTypeOrAreSkipped)
{
    // As the table expects, DWORD data is hex with or without 0x, at most eight digits. String
    // data loses its first and last characters whatever they are, so a lone x or quote gives an
    // empty string. An odd binary gains a 00. Each comma-separated multi-string piece yields only
    // its first string. Tags must match case exactly.
    const ImportedEntryCase cases[] = {
        {"dword", L"d1=REG_DWORD:0x0000002A", L"d1", true, REG_DWORD, dwordBytes(42)},
        {"dword without prefix", L"d2=REG_DWORD:ff", L"d2", true, REG_DWORD, dwordBytes(255)},
        {"dword of nine digits", L"d3=REG_DWORD:0x123456789", L"d3", false, 0, {}},
        {"dword that is no number", L"d4=REG_DWORD:zz", L"d4", false, 0, {}},
        {"string", L"s1=REG_SZ:\"text\"", L"s1", true, REG_SZ, textBytes(L"text")},
        {"string in other quotes", L"s2=REG_SZ:'x'", L"s2", true, REG_SZ, textBytes(L"x")},
        {"empty string", L"s3=REG_SZ:\"\"", L"s3", true, REG_SZ, textBytes(L"")},
        {"string of one character", L"s5=REG_SZ:x", L"s5", true, REG_SZ, textBytes(L"")},
        {"string without data", L"s6=REG_SZ:", L"s6", true, REG_SZ, textBytes(L"")},
        {"string that is one quotation mark", L"s7=REG_SZ:\"", L"s7", true, REG_SZ, textBytes(L"")},
        {"string holding a colon", L"s4=REG_SZ:\"a:b\"", L"s4", true, REG_SZ, textBytes(L"a:b")},
        {"value name holding a colon", L"C:\\Data\\file.dll=REG_SZ:\"x\"", L"C:\\Data\\file.dll", true, REG_SZ,
         textBytes(L"x")},
        {"expandable", L"e1=REG_SZ_EXPAND:\"%TEMP%\\x\"", L"e1", true, REG_EXPAND_SZ, textBytes(L"%TEMP%\\x")},
        {"expandable without data", L"e2=REG_SZ_EXPAND:", L"e2", true, REG_EXPAND_SZ, textBytes(L"")},
        {"binary of odd length", L"b1=REG_BINARY:01 02 03", L"b1", true, REG_BINARY, {1, 2, 3, 0}},
        {"binary", L"b2=REG_BINARY:01 02 03 00", L"b2", true, REG_BINARY, {1, 2, 3, 0}},
        {"empty binary", L"b3=REG_BINARY:", L"b3", true, REG_BINARY, {}},
        {"binary that is no byte codes", L"b4=REG_BINARY:GG HH", L"b4", false, 0, {}},
        {"lower-case byte codes", L"b5=REG_BINARY:ab cd", L"b5", true, REG_BINARY, {0xAB, 0xCD}},
        {"multi-string", L"m1=REG_SZ_MULTI:41 00 00 00,42 00 00 00", L"m1", true, REG_MULTI_SZ,
         multiBytes({L"A", L"B"})},
        {"multi-string piece with two strings", L"m2=REG_SZ_MULTI:41 00 00 00 42 00 00 00", L"m2", true,
         REG_MULTI_SZ, multiBytes({L"A"})},
        {"empty multi-string", L"m3=REG_SZ_MULTI:", L"m3", true, REG_MULTI_SZ, {0, 0}},
        {"multi-string that is no byte codes", L"m4=REG_SZ_MULTI:41 00,ZZ", L"m4", false, 0, {}},
        {"unknown tag", L"u1=REG_QWORD:01", L"u1", false, 0, {}},
        {"tags match case", L"u2=reg_sz:\"x\"", L"u2", false, 0, {}},
        {"no colon", L"u3=REG_SZ", L"u3", false, 0, {}},
        {"no equals sign", L"u4", L"u4", false, 0, {}},
    };
    // All lines go into one section for the test's own key.
    std::vector<std::wstring> lines{L"[" + sectionOf() + L"]"};
    for (const ImportedEntryCase& c : cases)
        lines.push_back(c.line);
    const std::wstring path = file(L"entries.ini");
    writeLines(path, lines);
    ASSERT_TRUE(krxImportRegistryFile(path.c_str()));
    RegTree tree = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    for (const ImportedEntryCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto found = tree[L""].find(c.name);
        // A mismatch ends the test before found is used, so an end iterator is never read.
        ASSERT_EQ(c.set, found != tree[L""].end());
        if (c.set)
        {
            EXPECT_EQ(c.type, found->second.type);
            EXPECT_EQ(c.bytes, found->second.bytes);
        }
    }
}

// --- Line ends on import ----------------------------------------------------------------------

// Files edited on another system end their lines with LF alone, or with a
// mixture of CR LF and LF: read once or through the INI layer, they import
// as the same file with CR LF does. A reading that misses an LF takes the
// lines around it for one: an entry swallows the line after it, and a file
// without an end after its last line, an empty section, becomes one section
// line.
TEST_F(RegistryFileTest, ImportedFilesGiveTheSameKeysWhateverTheirLineEnds)
{
    // Three sections, the last one without entries.
    const std::vector<std::wstring> lines = {
        L"[" + sectionOf(L"first") + L"]", L"d=REG_DWORD:0x0000002A", L"s=REG_SZ:\"text\"",
        L"[" + sectionOf(L"second") + L"]", L"b=REG_BINARY:01 02",
        L"[" + sectionOf(L"empty") + L"]",
    };
    RegTree expected;
    expected[L"first"][L"d"] = {REG_DWORD, dwordBytes(42)};
    expected[L"first"][L"s"] = {REG_SZ, textBytes(L"text")};
    expected[L"second"][L"b"] = {REG_BINARY, {1, 2}};
    // An empty section still makes its key, with no values.
    expected[L"empty"];
    expected[L""];  // on the way to the sections' keys

    // Per case: "cccccc" puts CR LF after all six lines, while "lllll-" leaves the last section
    // line with no end at all.
    const struct
    {
        const char* label;
        const char* ends;  // one for each line: c for CR LF, l for LF, - for none
    } cases[] = {
        {"CR LF", "cccccc"},
        {"LF only", "llllll"},
        {"LF only, none after the last line", "lllll-"},
        {"one LF among CR LF", "clcccc"},
        {"LF after the entries, CR LF after the section lines", "clcclc"},
    };
    const std::wstring path = file(L"line ends.ini");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::wstring text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (c.ends[i] == 'c' ? L"\r\n" : c.ends[i] == 'l' ? L"\n" : L"");
        // Written as raw bytes, so the line ends are exactly the chosen ones.
        ASSERT_TRUE(krxtest::writeFileBytes(path, krxtest::utf16Text(text)));
        // Each file is imported twice: once by the whole-file reader and once section by section.
        for (bool bOneRead : {true, false})
        {
            SCOPED_TRACE(bOneRead ? "read once" : "read by section");
            // Clearing the key before each import makes each snapshot show only that import's
            // work.
            krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
            ASSERT_TRUE(bOneRead ? krxImportRegistryFile(path.c_str()) : krxImportRegistryFileBySection(path.c_str()));
            // An empty report means keys, values, types and bytes all match expected.
            EXPECT_EQ(L"", krxtest::describeDifferences(expected, krxtest::snapshot(HKEY_CURRENT_USER, keyPath())));
        }
    }
    EXPECT_TRUE(records().empty());
}

// --- Export and import through the registry key ---------------------------------------------

// A subtree with every type, three levels, text outside the ANSI code page.
template <class Set>
void fillTree(Set set)
{
    set(L"", L"Version", REG_SZ, textBytes(L"8.30.15"));
    set(L"", L"Count", REG_DWORD, dwordBytes(42));
    set(L"", L"Home", REG_EXPAND_SZ, textBytes(L"%ProgramFiles%\\Norvik"));
    set(L"", L"Languages", REG_MULTI_SZ, multiBytes({L"de", L"\x65e5\x672c\x8a9e", L"Fran\x00e7" L"ais"}));
    set(L"", L"Odd", REG_BINARY, {0xDE, 0xAD, 0xBE});
    set(L"", L"Even", REG_BINARY, {0, 1, 2, 3});
    set(L"Patch\\8104", L"description", REG_SZ, textBytes(L"Hook libraries \x2013 replaced"));
    set(L"Patch\\8104", L"updated", REG_MULTI_SZ, multiBytes({L"krxlkw_windows_hook.dll", L"krxlkw_keyboard_hook.dll"}));
    set(L"Patch\\8104\\Deep", L"Flag", REG_DWORD, dwordBytes(0));
    set(L"\x00c4nderungen", L"Gr\x00f6\x00dfe", REG_DWORD, dwordBytes(0x80000000));
}

TEST_F(RegistryFileTest, ExportThenImportThroughTheKeyGivesTheSameValuesButOddBinariesGrow)
{
    // Fills through the fixture's set, so every value goes under HKEY_CURRENT_USER.
    fillTree([this](const std::wstring& sub, const std::wstring& name, DWORD type,
                           const std::vector<unsigned char>& bytes) { set(sub, name, type, bytes); });
    // Taken before export, this snapshot is the reference the restored tree must match.
    RegTree original = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    const std::wstring path = file(L"round trip.ini");
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(key.exportKey(path.c_str(), KRX_REG_EXPORT_TEXT_FORMAT, true));
    // exportKey should leave the key object closed.
    EXPECT_FALSE(key.isKeyOpen());

    // With the subtree gone, every value seen afterwards comes from the import.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
    // This key points elsewhere on purpose: the import places values by the file's section names,
    // and this key must not be created.
    CKRXRegistryKey other(HKEY_LOCAL_MACHINE, L"Software\\Anything", KEY_READ, false, 0);
    ASSERT_TRUE(other.importKey(path.c_str(), KRX_REG_IMPORT_TEXT_FORMAT)) << "the file names its own keys";
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, L"Software\\Anything"));

    RegTree expected = original;
    // Odd {DE AD BE} comes back as {DE AD BE 00}, with the padding the export adds; every other
    // value must match exactly.
    expected[L""][L"Odd"].bytes.push_back(0);
    RegTree restored = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    EXPECT_EQ(L"", krxtest::describeDifferences(expected, restored));
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryFileTest, TheDocumentedLossesAreTheOnlyOnes)
{
    // After export and import, the line-break string's data reads "one, so dropping its first and
    // last characters leaves "on". Names lose blanks at their ends, a one-byte binary gains a 00,
    // and blanks inside quotes stay.
    struct
    {
        const char* label;
        std::wstring name;
        DWORD type;
        std::vector<unsigned char> bytes;
        std::wstring restoredName;  // "" : lost
        std::vector<unsigned char> restored;
    } cases[] = {
        // Cut at the line break, whose last character is taken for the
        // closing quote.
        {"line break in a string", L"Lines", REG_SZ, textBytes(L"one\r\ntwo"), L"Lines", textBytes(L"on")},
        {"name with blanks at its ends", L"  Padded ", REG_DWORD, dwordBytes(5), L"Padded", dwordBytes(5)},
        {"name holding an equals sign", L"a=b", REG_DWORD, dwordBytes(6), L"", {}},
        {"odd binary", L"Odd", REG_BINARY, {7}, L"Odd", {7, 0}},
        {"blanks inside the quotes survive", L"Spaces", REG_SZ, textBytes(L"  x  "), L"Spaces", textBytes(L"  x  ")},
    };
    for (const auto& c : cases)
        set(L"", c.name, c.type, c.bytes);
    const std::wstring path = file(L"losses.ini");
    ASSERT_TRUE(CKRXRegistryFile(path.c_str()).exportKey(HKEY_CURRENT_USER, keyPath().c_str(), true));
    // With the key deleted before import, each value found comes from the file.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
    ASSERT_TRUE(krxImportRegistryFile(path.c_str()));
    RegTree tree = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // An empty restoredName marks a value that must not come back under its own name.
        if (c.restoredName.empty())
        {
            EXPECT_EQ(tree[L""].end(), tree[L""].find(c.name));
            continue;
        }
        ASSERT_NE(tree[L""].end(), tree[L""].find(c.restoredName));
        EXPECT_EQ(c.restored, tree[L""][c.restoredName].bytes);
    }
}

// --- Files ------------------------------------------------------------------------------

TEST_F(RegistryFileTest, DeleteFirstIntoAMissingFolderMakesItAndHoldsOnlyTheSubtree)
{
    set(L"Sub", L"v", REG_DWORD, dwordBytes(1));
    // Two folder levels that do not exist yet; the export should create them.
    const std::wstring path = folder() + L"\\new\\deeper\\export.ini";
    CKRXRegistryFile registryFile(path.c_str());
    ASSERT_TRUE(registryFile.exportKey(HKEY_CURRENT_USER, keyPath().c_str(), true));
    // The test's own key holds no values and gets no section line, so only Sub appears.
    EXPECT_EQ((std::vector<std::wstring>{L"[" + sectionOf(L"Sub") + L"]", L"v=REG_DWORD:0x00000001"}),
              fileLines(path));

    // Without delete-first the platform merges into the existing file.
    set(L"Other", L"w", REG_DWORD, dwordBytes(2));
    // false means no delete-first, so the new section is added after the existing one.
    ASSERT_TRUE(registryFile.exportKey(HKEY_CURRENT_USER, keyPath(L"Other").c_str(), false));
    EXPECT_EQ((std::vector<std::wstring>{L"[" + sectionOf(L"Sub") + L"]", L"v=REG_DWORD:0x00000001",
                                         L"[" + sectionOf(L"Other") + L"]", L"w=REG_DWORD:0x00000002"}),
              fileLines(path));

    // With it only the subtree remains.
    ASSERT_TRUE(registryFile.exportKey(HKEY_CURRENT_USER, keyPath(L"Other").c_str(), true));
    EXPECT_EQ((std::vector<std::wstring>{L"[" + sectionOf(L"Other") + L"]", L"w=REG_DWORD:0x00000002"}),
              fileLines(path));
    EXPECT_TRUE(records().empty());
}

TEST_F(RegistryFileTest, AKeyWithoutSubkeysExportsAndAMissingKeyIsAFailure)
{
    set(L"", L"v", REG_DWORD, dwordBytes(1));
    const std::wstring path = file(L"plain.ini");
    EXPECT_TRUE(CKRXRegistryFile(path.c_str()).exportKey(HKEY_CURRENT_USER, keyPath().c_str(), true));
    EXPECT_TRUE(records().empty());

    const std::wstring missing = file(L"missing.ini");
    // A missing key must fail without creating the file. It logs exactly one message naming the
    // key.
    EXPECT_FALSE(CKRXRegistryFile(missing.c_str()).exportKey(HKEY_CURRENT_USER, keyPath(L"none").c_str(), true));
    EXPECT_FALSE(krxtest::fileExists(missing));
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(L"Unable to read registry key for export ( \"" + keyPath(L"none") + L"\" )", records()[0].message);

    // Clears the log so the next count covers only the import calls.
    clearLog();
    // A file that does not exist imports nothing and still counts as success.
    EXPECT_TRUE(krxImportRegistryFile(file(L"no such file.ini").c_str())) << "nothing to import";
    // A null file name fails and logs a bad-argument message for szImportFileName.
    EXPECT_FALSE(krxImportRegistryFile(CKRXWCharString()));
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(krxtest::badArgumentMessage(L"szImportFileName", L"filename must be non-null"), records()[0].message);
}

TEST_F(RegistryFileTest, AKeyThatCannotBeMadeEndsTheImportAsAFailure)
{
    const std::wstring path = file(L"bad key.ini");
    // The middle section's 300-character key name is longer than the registry's 255-character
    // limit for a key name, so that key cannot be made.
    writeLines(path, {L"[" + sectionOf(L"first") + L"]", L"v=REG_DWORD:0x1",
                      L"[" + sectionOf(std::wstring(300, L'k')) + L"]", L"v=REG_DWORD:0x2",
                      L"[" + sectionOf(L"third") + L"]", L"v=REG_DWORD:0x3"});
    // The import stops at that section: the first value stays, and the third key is never made.
    EXPECT_FALSE(krxImportRegistryFile(path.c_str()));
    EXPECT_FALSE(records().empty());
    EXPECT_EQ(dwordBytes(1), krxtest::snapshot(HKEY_CURRENT_USER, keyPath(L"first"))[L""][L"v"].bytes)
        << "what was set before stays";
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_CURRENT_USER, keyPath(L"third")));
}

// --- Large sections --------------------------------------------------------------------------

TEST_F(RegistryFileTest, ASectionSeveralTimesTheFirstBufferComesBackWhole)
{
    // About 260,000 units in one section, eight times the first buffer, and
    // 40,000 units of section names.
    for (int n = 0; n < 250; ++n)
        set(L"", L"Value " + std::to_wstring(n), REG_SZ, textBytes(std::wstring(1000, L'a' + n % 26)));
    // 300 subkeys with long names, each holding one DWORD, so the list of section names is itself
    // large.
    for (int n = 0; n < 300; ++n)
        set(L"A subkey with a rather long name to fill the list of section names " + std::to_wstring(n), L"v",
            REG_DWORD, dwordBytes(n));
    RegTree original = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    const std::wstring path = file(L"large.ini");
    // The same key object serves for both export and import.
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(key.exportKey(path.c_str(), KRX_REG_EXPORT_TEXT_FORMAT, true));
    krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
    ASSERT_TRUE(key.importKey(path.c_str(), KRX_REG_IMPORT_TEXT_FORMAT));
    EXPECT_EQ(L"", krxtest::describeDifferences(original, krxtest::snapshot(HKEY_CURRENT_USER, keyPath())));
    EXPECT_TRUE(records().empty());
}

}  // namespace
