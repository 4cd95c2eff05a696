// CKRXIni against the platform's private-profile functions under Wine.

#include <string>
#include <vector>

#include "ini_fixture.h"
#include "krx_ini.h"
#include "krx_test_support.h"

namespace
{

using IniTest = IniFileTest;

// Each read's output string starts as this text, so a read that returns false can be shown to have
// left its output alone.
const wchar_t kSentinel[] = L"untouched";

// --- getProfileString ---------------------------------------------------------

struct StringReadCase
{
    const char* label;
    const wchar_t* key;
    bool found;
    std::wstring expected;
};

// Each case names a key in the [Values] section written above; the u1021 to u1023 keys bracket the
// longest value accepted, so 1021 units read whole while 1022 and more are refused like a cut-off
// read.
TEST_F(IniTest, ProfileStringsAreFoundOnlyWhenWholeNonEmptyAndNotTheDefault)
{
    const std::wstring path = file(L"strings.ini");
    writeLines(path, {L"[Values]", L"plain=hello world", L"quoted=\"  padded  \"", L"empty=",
                      L"default=Not Found", L"u1021=" + std::wstring(1021, L'a'),
                      L"u1022=" + std::wstring(1022, L'b'), L"u1023=" + std::wstring(1023, L'c'),
                      L"u3000=" + std::wstring(3000, L'd')});
    const StringReadCase cases[] = {
        {"plain value", L"plain", true, L"hello world"},
        {"quotes are the platform's to strip", L"quoted", true, L"  padded  "},
        {"missing key", L"absent", false, L""},
        {"empty value reads as missing", L"empty", false, L""},
        {"the default's own text reads as missing", L"default", false, L""},
        {"1021 units fit", L"u1021", true, std::wstring(1021, L'a')},
        {"1022 units count as cut off", L"u1022", false, L""},
        {"1023 units are cut off", L"u1023", false, L""},
        {"far too long", L"u3000", false, L""},
    };
    CKRXIni ini(path.c_str());
    for (const StringReadCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh sentinel for each case: a found key must replace it with the expected text, and
        // a missing one must leave it exactly as it was.
        CKRXWCharString value(kSentinel);
        ASSERT_EQ(c.found, ini.getProfileString(L"Values", c.key, value));
        EXPECT_EQ(c.found ? c.expected : std::wstring(kSentinel), std::wstring(value.getWideBuffer()));
    }
    // After the table, one sentinel serves both the missing-section read and the null-key read,
    // and the last check shows that neither wrote to it.
    CKRXWCharString value(kSentinel);
    EXPECT_FALSE(ini.getProfileString(L"No such section", L"plain", value));
    EXPECT_FALSE(ini.getProfileString(L"Values", CKRXWCharString(), value)) << "a null key would list the keys";
    EXPECT_EQ(std::wstring(kSentinel), value.getWideBuffer());
    EXPECT_TRUE(records().empty()) << "reads that find nothing are not failures";
}

// --- getProfileInt --------------------------------------------------------------

struct IntReadCase
{
    const char* label;
    const wchar_t* key;
    bool found;
    int expected;
};

TEST_F(IniTest, ProfileIntTakesMinusOneForMissingAndLogsIt)
{
    const std::wstring path = file(L"ints.ini");
    writeLines(path, {L"[Numbers]", L"answer=42", L"negative=-5", L"hex=0x10", L"minus1=-1", L"zero=0"});
    // A missing key reads as -1, so a key that really stores -1 cannot be told apart from an
    // absent one; it reads as not found and logs like a missing key.
    const IntReadCase cases[] = {
        {"positive", L"answer", true, 42},
        {"negative", L"negative", true, -5},
        {"hexadecimal", L"hex", true, 16},
        {"zero", L"zero", true, 0},
        {"a stored -1 reads as missing", L"minus1", false, 0},
        {"missing key", L"absent", false, 0},
    };
    CKRXIni ini(path.c_str());
    for (const IntReadCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Cleared for each case so that the record count below covers this one read only.
        clearLog();
        // No key here stores 777, so a failed read is shown to leave the output untouched.
        int value = 777;
        ASSERT_EQ(c.found, ini.getProfileInt(L"Numbers", c.key, value));
        EXPECT_EQ(c.found ? c.expected : 777, value);
        if (c.found)
        {
            EXPECT_TRUE(records().empty());
            continue;
        }
        // Each failed integer read logs exactly one record, at exception level, naming CKRXIni and
        // getProfileInt.
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(L"GetPrivateProfileInt( ) failed.", records()[0].message);
        EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD), records()[0].level);
        EXPECT_EQ(L"CKRXIni", records()[0].className);
        EXPECT_EQ(L"getProfileInt", records()[0].methodName);
    }
}

// --- getProfileSection / getProfileSectionNames ----------------------------------

TEST_F(IniTest, SectionLinesComeInFileOrderAndAFailedReadKeepsTheList)
{
    const std::wstring path = file(L"section.ini");
    // In First, b comes before a, so output in sorted order would fail the check; Empty has a
    // header and no lines.
    writeLines(path, {L"[First]", L"b=2", L"a=\"one\"", L"c=", L"[Empty]", L"[Second]", L"x=9"});
    CKRXIni ini(path.c_str());
    CKRXWCharStringList lines;
    // The list starts with one stale line, so the check shows that a successful read replaces the
    // list rather than adding to it.
    fill(lines, {L"old"});
    ASSERT_TRUE(ini.getProfileSection(L"First", lines));
    EXPECT_EQ((std::vector<std::wstring>{L"b=2", L"a=\"one\"", L"c="}), textsOf(lines));
    // The list that was read holds ids 0, 1 and 2, one for each line.
    for (int tag : {0, 1, 2})
        EXPECT_TRUE(lines.findId(tag)) << tag;

    // A missing section and an empty one both return false, and in both cases the stale line
    // survives.
    for (const wchar_t* section : {L"Missing", L"Empty"})
    {
        SCOPED_TRACE(std::wstring(section));
        fill(lines, {L"old"});
        EXPECT_FALSE(ini.getProfileSection(section, lines));
        EXPECT_EQ((std::vector<std::wstring>{L"old"}), textsOf(lines));
    }

    CKRXWCharStringList names;
    ASSERT_TRUE(ini.getProfileSectionNames(names));
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Empty", L"Second"}), textsOf(names));

    // With no file at all, both reads fail, leave the list as it was filled, and log nothing.
    CKRXIni nothing(file(L"does not exist.ini").c_str());
    fill(names, {L"old"});
    EXPECT_FALSE(nothing.getProfileSectionNames(names));
    EXPECT_FALSE(nothing.getProfileSection(L"First", names));
    EXPECT_EQ((std::vector<std::wstring>{L"old"}), textsOf(names));
    EXPECT_TRUE(records().empty());
}

// A section's block (its lines, each with its NUL) of exactly `units` units.
std::vector<std::wstring> sectionOfUnits(unsigned long units, std::vector<std::wstring>& expected)
{
    // Example for 32764 units: 31 lines of 1000 leave 1764, which is under 2000 and so becomes one
    // last line of 1764. Each line is its 7-unit key, filler and the NUL, so the block totals
    // exactly `units`.
    std::vector<std::wstring> lines{L"[Big]"};
    const unsigned long kLine = 1000;  // "kNNNNN=" + filler, NUL included
    unsigned long left = units;
    for (int n = 0; left > 0; ++n)
    {
        // A full 1000-unit line is taken only while at least 2000 units remain, so for any total
        // of 1000 or more the last line takes 1000 to 1999 units.
        unsigned long take = left >= 2 * kLine ? kLine : left;
        wchar_t name[16];
        // Zero padding keeps every key distinct and exactly 7 units wide.
        wsprintfW(name, L"k%05d=", n);
        // The filler is take minus the NUL and the 7-unit key prefix, so the line is take - 1
        // units long.
        std::wstring line = name + std::wstring(take - 1 - 7, L'v');
        lines.push_back(line);
        expected.push_back(line);
        left -= take;
    }
    return lines;
}

TEST_F(IniTest, SectionsAndNameListsLargerThanTheFirstBufferAreReadWhole)
{
    // 32767 units is the first buffer: 32765 and 32766 are the sizes the
    // platform answers with "did not fit" although they do (or just do not).
    for (unsigned long units : {32764ul, 32765ul, 32766ul, 32767ul, 32768ul, 150000ul})
    {
        SCOPED_TRACE(units);
        const std::wstring path = file(L"big" + std::to_wstring(units) + L".ini");
        std::vector<std::wstring> expected;
        std::vector<std::wstring> content = sectionOfUnits(units, expected);
        // A following section makes any read that runs past Big's end show up as extra lines.
        content.push_back(L"[After]");
        content.push_back(L"z=1");
        writeLines(path, content);
        CKRXIni ini(path.c_str());
        CKRXWCharStringList lines;
        ASSERT_TRUE(ini.getProfileSection(L"Big", lines));
        EXPECT_EQ(expected, textsOf(lines));
    }

    const std::wstring path = file(L"names.ini");
    std::vector<std::wstring> content;
    std::vector<std::wstring> names;
    for (int n = 0; n < 3000; ++n)  // about 100,000 units of names
    {
        names.push_back(L"HKEY_CURRENT_USER\\Software\\Section " + std::to_wstring(n));
        content.push_back(L"[" + names.back() + L"]");
        content.push_back(L"v=1");
    }
    writeLines(path, content);
    CKRXIni ini(path.c_str());
    CKRXWCharStringList list;
    ASSERT_TRUE(ini.getProfileSectionNames(list));
    // All 3000 names come back in file order, even though their block is far larger than the first
    // buffer.
    EXPECT_EQ(names, textsOf(list));
    EXPECT_TRUE(records().empty());
}

// --- Writes -------------------------------------------------------------------------

TEST_F(IniTest, WritesCreateTheFileReplaceKeysAndKeepEmptyValues)
{
    const std::wstring path = file(L"written.ini");
    CKRXIni ini(path.c_str());
    // The file does not exist yet; the first write creates it.
    ASSERT_TRUE(ini.setProfileInt(L"Numbers", L"answer", 42));
    ASSERT_TRUE(ini.setProfileInt(L"Numbers", L"negative", -5));
    ASSERT_TRUE(ini.setProfileString(L"Texts", L"name", L"first"));
    // The expected lines show that the replacement keeps the file's first spelling of both the
    // section and the key.
    ASSERT_TRUE(ini.setProfileString(L"TEXTS", L"NAME", L"second")) << "names match without case";
    // A null value writes an empty entry, blank=, instead of removing the key.
    ASSERT_TRUE(ini.setProfileString(L"Texts", L"blank", CKRXWCharString()));
    std::vector<std::string> lines = krxtest::readLines(path);
    EXPECT_EQ((std::vector<std::string>{"[Numbers]", "answer=42", "negative=-5", "[Texts]", "name=second", "blank="}),
              lines);

    int value = 0;
    EXPECT_TRUE(ini.getProfileInt(L"Numbers", L"answer", value));
    EXPECT_EQ(42, value);
    EXPECT_TRUE(records().empty());
}

struct RefusedWriteCase
{
    const char* label;
    const wchar_t* fileName;  // relative to the test folder
    const wchar_t* section;
    const wchar_t* key;
    unsigned long code;
};

TEST_F(IniTest, RefusedWritesAreLoggedWithSectionKeyAndCodeAndTouchNothing)
{
    const std::wstring path = file(L"keep.ini");
    writeLines(path, {L"[S]", L"k=1", L"other=2"});
    // The text of keep.ini before any refused write, compared at the end to show that nothing
    // touched it.
    const std::wstring before = readText(path);
    // The missing folder fails with path not found, and a null key or section is refused with
    // invalid parameter.
    const RefusedWriteCase cases[] = {
        {"missing folder", L"no folder\\x.ini", L"S", L"k", ERROR_PATH_NOT_FOUND},
        {"empty key name would delete the section", L"keep.ini", L"S", nullptr, ERROR_INVALID_PARAMETER},
        {"empty section name", L"keep.ini", nullptr, L"k", ERROR_INVALID_PARAMETER},
    };
    for (const RefusedWriteCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CKRXIni ini(file(c.fileName).c_str());
        const CKRXWCharString section(c.section), key(c.key);
        // A null name appears as Unknown in the logged message.
        const std::wstring message = std::wstring(L"Unable to write profile string ( section: ") +
                                     (c.section ? c.section : L"Unknown") + L", key name: " +
                                     (c.key ? c.key : L"Unknown") + L" )";

        clearLog();
        EXPECT_FALSE(ini.setProfileString(section, key, L"new"));
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(message, records()[0].message);
        EXPECT_EQ(L"setProfileString", records()[0].methodName);
        EXPECT_EQ(c.code, records()[0].resultCode);

        // setProfileInt logs the same, then once more as an unhandled exception.
        clearLog();
        EXPECT_FALSE(ini.setProfileInt(section, key, 7));
        ASSERT_EQ(2u, records().size());
        EXPECT_EQ(message, records()[0].message);
        EXPECT_EQ(L"setProfileInt", records()[0].methodName);
        EXPECT_EQ(L"An unhandled exception occurred", records()[1].message);
        EXPECT_EQ(c.code, records()[1].resultCode) << "the system's last error";
        EXPECT_EQ(L"krx_ini.cpp", records()[1].sourceFile);
    }
    EXPECT_EQ(before, readText(path));
    // The refused write into a missing folder must not create that folder.
    EXPECT_FALSE(krxtest::fileExists(file(L"no folder")));
}

TEST_F(IniTest, CreatingASectionAddsAMissingOneAndKeepsAnExistingOne)
{
    const std::wstring path = file(L"sections.ini");
    writeLines(path, {L"[Full]", L"a=1", L"b=2"});
    CKRXIni ini(path.c_str());
    // Creating a section that already has lines keeps them, as the read of Full below shows.
    ASSERT_TRUE(ini.createProfileSection(L"Full"));
    ASSERT_TRUE(ini.createProfileSection(L"New"));
    // Section names match without case, so NEW finds New, and the name list keeps the first
    // spelling.
    ASSERT_TRUE(ini.createProfileSection(L"NEW")) << "already there";
    CKRXWCharStringList list;
    ASSERT_TRUE(ini.getProfileSection(L"Full", list));
    EXPECT_EQ((std::vector<std::wstring>{L"a=1", L"b=2"}), textsOf(list));
    ASSERT_TRUE(ini.getProfileSectionNames(list));
    EXPECT_EQ((std::vector<std::wstring>{L"Full", L"New"}), textsOf(list));
    // New exists but has no lines, so reading it fails as the read of Empty did.
    EXPECT_FALSE(ini.getProfileSection(L"New", list)) << "created empty";
    EXPECT_TRUE(records().empty());

    // Each failure logs one record, and the null section appears as Unknown.
    CKRXIni nowhere(file(L"no folder\\x.ini").c_str());
    EXPECT_FALSE(nowhere.createProfileSection(L"S"));
    EXPECT_FALSE(ini.createProfileSection(CKRXWCharString()));
    ASSERT_EQ(2u, records().size());
    EXPECT_EQ(L"Unable to write profile section ( section: S )", records()[0].message);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_PATH_NOT_FOUND), records()[0].resultCode);
    EXPECT_EQ(L"createProfileSection", records()[0].methodName);
    EXPECT_EQ(L"Unable to write profile section ( section: Unknown )", records()[1].message);
}

TEST_F(IniTest, AnObjectWithoutAPathNeverFallsBackToWinIni)
{
    // The bytes of win.ini before and after must match, showing that no call made through an
    // object without a path reached win.ini.
    const std::vector<unsigned char> winIni = krxtest::readFileBytes(L"C:\\windows\\win.ini");
    // Braces are used because parentheses around a temporary argument would declare a function
    // rather than an object.
    CKRXIni ini{CKRXWCharString()};
    EXPECT_FALSE(ini.setProfileString(L"krx", L"k", L"v"));
    EXPECT_FALSE(ini.setProfileInt(L"krx", L"k", 1));
    EXPECT_FALSE(ini.createProfileSection(L"krx"));
    CKRXWCharString value;
    EXPECT_FALSE(ini.getProfileString(L"windows", L"load", value));
    CKRXWCharStringList names;
    EXPECT_FALSE(ini.getProfileSectionNames(names));
    EXPECT_FALSE(ini.getProfileSection(L"windows", names));
    EXPECT_EQ(winIni, krxtest::readFileBytes(L"C:\\windows\\win.ini"));
}

}  // namespace
