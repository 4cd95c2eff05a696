// Whether a record is written: the master switch, the level filter with its
// three EXIT bits, the object filter, the per-module override, the text
// output's path and the output mask.

#include "diaglog_fixture.h"
#include "krx_exceptions.h"

namespace
{
// A record of the given level, result and class, offered to the log once
// by its constructor; returns whether it was written.
bool logRecord(unsigned long ulLevel, unsigned long ulKind = RESULT_ERROR_CODE, unsigned long ulCode = 0,
               const wchar_t* szClass = L"CKRXTest")
{
    // The constructor makes the write decision and writes when it passes, and logged keeps the
    // outcome, so the helper never calls log() itself.
    CKRXDetailedLog record(ulLevel, L"text", ulCode, ulKind, szClass, L"op", L"f.cpp", 1);
    return record.logged;
}

TEST_F(DiagLogTest, WithoutTheConfigurationKeyNothingIsWritten)
{
    // Removing the key that SetUp created leaves no configuration at all. The checks below show
    // that the refused record leaves the last error unchanged, keeps a detail mask of 0 and a null
    // module name, and creates no file.
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, configKey());
    ::SetLastError(777);
    CKRXBadArgException failure(L"x", L"y", L"C", L"m", KRX_HERE);
    EXPECT_EQ(::GetLastError(), 777u);
    EXPECT_FALSE(failure.logged);
    EXPECT_EQ(failure.detailMask, 0);
    // The module name is still null, so the decision stops before the record's module is filled
    // in.
    EXPECT_TRUE(failure.getRecord().moduleName.isNull());
    EXPECT_FALSE(krxtest::fileExists(logPath()));
}

TEST_F(DiagLogTest, MasterSwitchLooksAtTheLowByteOnly)
{
    // The values 0x100 and 0x180 differ only in their low byte. 0x100 has a low byte of 0 and is
    // refused, while 0x180 has 0x80 and is written, so bits above the lowest eight never turn
    // logging on or off.
    const struct
    {
        DWORD logging;
        bool written;
    } kCases[] = {{0, false}, {0x100, false}, {1, true}, {0x180, true}};
    for (const auto& c : kCases)
    {
        setDword(L"Logging", c.logging);
        EXPECT_EQ(logRecord(KRX_LEVEL_EXCEPTION_BAD), c.written) << "Logging = " << c.logging;
    }
    deleteValue(L"Logging");
    EXPECT_FALSE(logRecord(KRX_LEVEL_EXCEPTION_BAD)) << "Logging absent";
    // Only the rows 1 and 0x180 wrote, so the shared file holds exactly two lines.
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(DiagLogTest, DefaultDetailLogsExceptionsWarningsErrorsAndCriticalOnly)
{
    const struct
    {
        unsigned long level;
        bool written;
    } kCases[] = {
        {KRX_LEVEL_CRITICAL, true},      {KRX_LEVEL_EXCEPTION_BAD, true}, {KRX_LEVEL_ERROR, true},
        {KRX_LEVEL_WARNING, true},       {KRX_LEVEL_EXCEPTION_OK, false}, {KRX_LEVEL_DEBUG, false},
        {KRX_LEVEL_INFORMATION, false},  {KRX_LEVEL_NOTIFICATION, false}, {KRX_LEVEL_ENTRY, false},
        {KRX_LEVEL_EXIT, false},         {KRX_LEVEL_SUCCESS, false},      {KRX_LEVEL_FAILURE, false},
    };
    // cWritten counts the expected writes, so the final line count also shows that refused records
    // leave no line behind.
    std::size_t cWritten = 0;
    for (const auto& c : kCases)
    {
        CKRXDetailedLog record(c.level, L"text", 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1);
        EXPECT_EQ(record.logged, c.written) << "level " << c.level;
        // With no LogDetail value, every record reports the default mask, whether it was written
        // or not.
        EXPECT_EQ(record.detailMask, KRX_DEFAULT_LOG_DETAIL);
        cWritten += c.written ? 1 : 0;
    }
    EXPECT_EQ(lines().size(), cWritten);
}

TEST_F(DiagLogTest, LogDetailUsesOnlyItsLow16Bits)
{
    setDword(L"LogDetail", 0x10020);  // DEBUG, and a bit beyond the mask
    CKRXDetailedLog debug(KRX_LEVEL_DEBUG, L"d", 0, RESULT_ERROR_CODE, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(debug.logged);
    // 0x10020 masked to its low 16 bits gives 0x0020, which is the stored mask: bit 16 is dropped
    // rather than the whole value being refused.
    EXPECT_EQ(debug.detailMask, 0x0020);
    // The same mask keeps only DEBUG, so EXCEPTION_BAD, which the default mask writes, is now
    // refused.
    EXPECT_FALSE(logRecord(KRX_LEVEL_EXCEPTION_BAD));
}

// One row of the EXIT filter table: the LogDetail mask, the result kind and code handed to the
// record, and whether a line should appear.
struct ExitCase
{
    unsigned short mask;
    unsigned long kind;
    unsigned long code;
    bool written;
};

TEST_F(DiagLogTest, ExitBitsRestrictExitRecordsToFailures)
{
    // kExitBit is the EXIT level's own bit, and each row ORs its restricting bits onto it.
    const unsigned short kExitBit = KRX_LEVEL_EXIT;
    // Once any restricting bit is set, a result kind whose own bit is absent is refused whatever
    // its code. For example, EXIT|0x1000 refuses RESULT_BOOL with code 0, which the plain EXIT
    // mask writes.
    const ExitCase kCases[] = {
        // No restricting bit: every EXIT record.
        {kExitBit, RESULT_BOOL, 1, true},
        {kExitBit, RESULT_ERROR_CODE, 0, true},
        // 0x1000: error codes only when non-zero (0xFFFFFFFF counts as non-zero).
        {kExitBit | KRX_DETAIL_EXIT_ERROR_CODE, RESULT_ERROR_CODE, 0, false},
        {kExitBit | KRX_DETAIL_EXIT_ERROR_CODE, RESULT_ERROR_CODE, 5, true},
        {kExitBit | KRX_DETAIL_EXIT_ERROR_CODE, RESULT_ERROR_CODE, KRX_NO_RESULT_CODE, true},
        {kExitBit | KRX_DETAIL_EXIT_ERROR_CODE, RESULT_BOOL, 0, false},
        // 0x2000: booleans only when the low byte is zero.
        {kExitBit | KRX_DETAIL_EXIT_BOOL, RESULT_BOOL, 0, true},
        {kExitBit | KRX_DETAIL_EXIT_BOOL, RESULT_BOOL, 1, false},
        {kExitBit | KRX_DETAIL_EXIT_BOOL, RESULT_BOOL, 0x100, true},
        {kExitBit | KRX_DETAIL_EXIT_BOOL, RESULT_LOGICAL, 0, false},
        {kExitBit | KRX_DETAIL_EXIT_BOOL, RESULT_RETURN_CODE, 0, false},
        // 0x4000: logical results only when false.
        {kExitBit | KRX_DETAIL_EXIT_LOGICAL, RESULT_LOGICAL, 0, true},
        {kExitBit | KRX_DETAIL_EXIT_LOGICAL, RESULT_LOGICAL, 1, false},
        {kExitBit | KRX_DETAIL_EXIT_LOGICAL, RESULT_BOOL, 0, false},
        // Several bits: each kind by its own bit.
        {kExitBit | KRX_DETAIL_EXIT_BOOL | KRX_DETAIL_EXIT_LOGICAL, RESULT_LOGICAL, 0, true},
        {kExitBit | KRX_DETAIL_EXIT_BOOL | KRX_DETAIL_EXIT_LOGICAL, RESULT_BOOL, 0, true},
        // Without the EXIT level bit nothing gets through.
        {KRX_DETAIL_EXIT_BOOL, RESULT_BOOL, 0, false},
    };
    for (const ExitCase& c : kCases)
    {
        // LogDetail is rewritten before each record, and each row's outcome follows the newly
        // written mask, so every decision reads the current registry value.
        setDword(L"LogDetail", c.mask);
        EXPECT_EQ(logRecord(KRX_LEVEL_EXIT, c.kind, c.code), c.written)
            << "mask 0x" << std::hex << c.mask << " kind " << c.kind << " code 0x" << c.code;
    }
}

TEST_F(DiagLogTest, ExitBitsLeaveOtherLevelsAlone)
{
    // ENTRY is allowed, and the bool restricting bit is set as well.
    setDword(L"LogDetail", KRX_LEVEL_ENTRY | KRX_DETAIL_EXIT_BOOL);
    // A passing boolean on an ENTRY record is still written, because the restricting bits act only
    // on EXIT records.
    EXPECT_TRUE(logRecord(KRX_LEVEL_ENTRY, RESULT_BOOL, 1));
}

// One object-filter row: the test-name suffix, the AllowObjects and ExcludeObjects strings to
// store, the class name handed to the record, and the expected outcome.
struct ObjectFilterCase
{
    const char* name;
    const wchar_t* allow;    // null: value absent
    const wchar_t* exclude;  // null: value absent
    const wchar_t* className;
    bool written;
};

// The class name is searched for inside the list text, not the other way round: class "Registry"
// passes an allow list of "CKRXRegistryKey". The search is case-sensitive. An empty allow list
// refuses every named class, yet records without a class still pass. A class present in both lists
// is written, and an exclude list may hold several names separated by semicolons.
const ObjectFilterCase kObjectFilters[] = {
    {"AllowedClass", L"CKRXRegistryKey", nullptr, L"CKRXRegistryKey", true},
    {"OtherClassDropped", L"CKRXRegistryKey", nullptr, L"CKRXRegistryDword", false},
    {"SubstringIsEnough", L"CKRXRegistryKey", nullptr, L"Registry", true},
    {"CaseMatters", L"ckrxregistrykey", nullptr, L"CKRXRegistryKey", false},
    {"EmptyAllowDropsNamedClasses", L"", nullptr, L"CKRXBuffer", false},
    {"EmptyAllowKeepsUnnamed", L"", nullptr, nullptr, true},
    {"ExcludedClassDropped", nullptr, L"CKRXBuffer;CKRXDblList", L"CKRXDblList", false},
    {"NotExcludedKept", nullptr, L"CKRXBuffer", L"CKRXFlags", true},
    {"AllowWinsOverExclude", L"CKRXFlags", L"CKRXFlags", L"CKRXFlags", true},
    {"NoFilter", nullptr, nullptr, L"CKRXFlags", true},
};

// Runs the fixture once per row of kObjectFilters, so each row gets a fresh key and folder.
class ObjectFilterTest : public DiagLogTest, public ::testing::WithParamInterface<ObjectFilterCase>
{
};

TEST_P(ObjectFilterTest, DecidesOnTheClassName)
{
    const ObjectFilterCase& c = GetParam();
    // Null fields are not stored at all, so an absent value and an empty string stay distinct, as
    // the EmptyAllow rows need.
    if (c.allow != nullptr)
        setString(L"AllowObjects", c.allow);
    if (c.exclude != nullptr)
        setString(L"ExcludeObjects", c.exclude);
    EXPECT_EQ(logRecord(KRX_LEVEL_WARNING, RESULT_ERROR_CODE, 0, c.className), c.written);
    // The line count confirms that logged and the file agree for both outcomes.
    EXPECT_EQ(lines().size(), c.written ? 1u : 0u);
}

// Each row's name becomes the test's suffix; SetUp replaces the '/' in the full name when it
// builds the folder from it.
INSTANTIATE_TEST_SUITE_P(Filters, ObjectFilterTest, ::testing::ValuesIn(kObjectFilters),
                         [](const ::testing::TestParamInfo<ObjectFilterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DiagLogTest, ObjectListLongerThanItsBufferCountsAsAbsent)
{
    // 511 characters and the terminator fit; one more does not.
    setString(L"AllowObjects", std::wstring(511 - 8, L'x') + L"CKRXList");
    // 503 filler characters plus "CKRXList" make 511, and that list is read in full: the class at
    // its very end is found.
    EXPECT_TRUE(logRecord(KRX_LEVEL_WARNING, RESULT_ERROR_CODE, 0, L"CKRXList"));
    // CKRXFlags is refused, which shows the 511-character list is in force.
    EXPECT_FALSE(logRecord(KRX_LEVEL_WARNING, RESULT_ERROR_CODE, 0, L"CKRXFlags"));
    // 512 characters leave no room for the terminator, so the value is treated as absent rather
    // than cut short.
    setString(L"AllowObjects", std::wstring(512, L'x'));
    // With no list in force, the same CKRXFlags record that was just refused is now written.
    EXPECT_TRUE(logRecord(KRX_LEVEL_WARNING, RESULT_ERROR_CODE, 0, L"CKRXFlags"));
}

// The per-module override applies to a record that already carries its
// module name, that is, from its second decision on.
TEST_F(DiagLogTest, ModuleOverrideAppliesOnceTheRecordKnowsItsModule)
{
    // The general mask allows WARNING only.
    setDword(L"LogDetail", KRX_LEVEL_WARNING);
    // The override is a string value named after the module. These tests show its first number
    // becoming outputTypes (1 gives text here, 2 gives XML below) and its second becoming
    // detailMask.
    setString(moduleName(), L"1,64,7");
    // This EXCEPTION_BAD record is refused on its first decision under the general WARNING mask.
    CKRXDetailedLog record(KRX_LEVEL_EXCEPTION_BAD, L"override", 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1);
    // First decision: the module name is filled in, the general settings apply.
    EXPECT_FALSE(record.logged);
    EXPECT_EQ(record.detailMask, KRX_LEVEL_WARNING);
    EXPECT_STREQ(record.getRecord().moduleName.get(), moduleName());
    EXPECT_FALSE(krxtest::fileExists(logPath()));
    // Second decision: the override is taken, its mask is stored but not applied.
    EXPECT_TRUE(record.log());
    // The record was written, yet detailMask reports 64 from the override.
    EXPECT_EQ(record.detailMask, 64);
    EXPECT_EQ(record.outputTypes, KRX_OUTPUT_TEXT);
    ASSERT_EQ(lines().size(), 1u);
    // No Error piece appears, because code 0 with RESULT_ERROR_CODE prints none.
    EXPECT_EQ(narrow(afterTime(lines()[0])), "<EXCEPTION_BAD> <test_diaglog> <C::m> \"override\" <f.cpp, 1> ");
}

TEST_F(DiagLogTest, ModuleOverrideSetsTheOutputTypes)
{
    CKRXDetailedLog record(KRX_LEVEL_WARNING, L"w", 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1);
    ASSERT_TRUE(record.logged);
    // The override is stored after construction, so only the next decision sees it; the first line
    // was already written under the general settings.
    setString(moduleName(), L"2,27,0");  // the XML output only: accepted, not written
    // With only the XML output selected, nothing reaches the text file and log() returns false, as
    // in the output-mask test below.
    EXPECT_FALSE(record.log());
    EXPECT_EQ(record.outputTypes, KRX_OUTPUT_XML);
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(DiagLogTest, ModuleOverrideLongerThanItsBufferCountsAsAbsent)
{
    setDword(L"LogDetail", KRX_LEVEL_WARNING);
    CKRXDetailedLog record(KRX_LEVEL_EXCEPTION_BAD, L"e", 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1);
    setString(moduleName(), L"1,2,3" + std::wstring(130, L' '));  // 135 characters: more than 260 bytes
    // Because the override counts as absent, the second decision falls back to the general WARNING
    // mask and refuses the EXCEPTION_BAD record again.
    EXPECT_FALSE(record.log());
    // The mask is still the general one, so nothing from the too-long override was taken.
    EXPECT_EQ(record.detailMask, KRX_LEVEL_WARNING);
}

// One TextOutput row: a label for failure messages, the path to store (null is used for a file
// inside a new subfolder of the test folder), and whether a line should appear.
struct TextOutputCase
{
    const char* name;
    const wchar_t* path;  // relative to the test folder when it starts with '\'
    bool written;
};

TEST_F(DiagLogTest, TextOutputMustBeAFullPathThatFits)
{
    // An accepted path starts with a drive letter, a colon and a backslash. The sub folder, which
    // SetUp does not make, gets created so the line lands there. A path of 152 characters is
    // refused.
    const TextOutputCase kCases[] = {
        {"NoDriveLetter", L"diag.log", false},
        {"DriveWithoutFolder", L"C:diag.log", false},
        {"RootedWithoutDrive", L"\\diaglog\\x.log", false},
        {"NewFolderOneLevel", nullptr, true},
        {"TooLong", L"C:\\diaglog\\too-long-", false},
    };
    for (const TextOutputCase& c : kCases)
    {
        // The long row is built here as 20 + 128 + 4 = 152 characters, past the 127 that the next
        // test shows being used.
        std::wstring path;
        if (c.path == nullptr)
            path = folder() + L"\\sub\\diag.log";
        else if (std::wstring(c.path) == L"C:\\diaglog\\too-long-")
            path = std::wstring(c.path) + std::wstring(128, L'x') + L".log";
        else
            path = c.path;
        setString(L"TextOutput", path);
        EXPECT_EQ(logRecord(KRX_LEVEL_WARNING), c.written) << c.name;
        if (c.written)
        {
            EXPECT_EQ(readLines(path).size(), 1u) << c.name;
        }
    }
    deleteValue(L"TextOutput");
    // With TextOutput absent there is no text file to write to, so the record is refused although
    // Logging is on.
    EXPECT_FALSE(logRecord(KRX_LEVEL_WARNING)) << "TextOutput absent";
}

TEST_F(DiagLogTest, TextOutputOf127CharactersIsUsed)
{
    std::wstring path = folder() + L"\\";
    // The filler length makes folder, backslash, filler and ".log" total exactly 127 characters.
    path += std::wstring(127 - path.size() - 4, L'n') + L".log";
    ASSERT_EQ(path.size(), 127u);
    setString(L"TextOutput", path);
    EXPECT_TRUE(logRecord(KRX_LEVEL_WARNING));
    EXPECT_EQ(readLines(path).size(), 1u);
}

TEST_F(DiagLogTest, OutputMaskAnswersForTheLastOutputVisited)
{
    const struct
    {
        unsigned short outputTypes;
        bool accepted;
        std::size_t linesAfter;
    } kCases[] = {
        {KRX_OUTPUT_TEXT, true, 1},
        {KRX_OUTPUT_TEXT | KRX_OUTPUT_XML, false, 2},  // written, yet reported as refused
        {KRX_OUTPUT_XML, false, 2},
        {KRX_OUTPUT_SERVER | KRX_OUTPUT_HTML | KRX_OUTPUT_UNKNOWN, false, 2},
        {KRX_OUTPUT_NONE, false, 2},
        {0, false, 2},
    };
    // All rows share one file, so linesAfter is cumulative: only the first two rows add a line,
    // and XML, the other kinds, NONE and 0 write nothing.
    for (const auto& c : kCases)
    {
        // The last argument sets the record's output types directly; the text file reached is
        // still the configured TextOutput.
        CKRXDetailedLog record(KRX_LEVEL_WARNING, L"w", 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1,
                               c.outputTypes);
        EXPECT_EQ(record.logged, c.accepted) << "mask " << c.outputTypes;
        EXPECT_EQ(lines().size(), c.linesAfter) << "mask " << c.outputTypes;
    }
}

TEST_F(DiagLogTest, OutputTypeLookupReadsTheValueOfEachKind)
{
    setString(L"XMLOutput", L"x.xml");
    setString(L"HTMLOutput", L"h.html");
    setString(L"ServerOutput", L"srv");
    setString(L"UnknownOutput", L"u");
    // Each single output type maps to its own value name. NONE is answered true without touching
    // the buffer, while a bit outside the known types, or two types combined, is answered false.
    const struct
    {
        unsigned short type;
        bool found;
        const wchar_t* text;
    } kCases[] = {
        {KRX_OUTPUT_XML, true, L"x.xml"}, {KRX_OUTPUT_HTML, true, L"h.html"}, {KRX_OUTPUT_SERVER, true, L"srv"},
        {KRX_OUTPUT_UNKNOWN, true, L"u"}, {KRX_OUTPUT_NONE, true, L"untouched"}, {0x40, false, L"untouched"},
        {KRX_OUTPUT_TEXT | KRX_OUTPUT_XML, false, L"untouched"},
    };
    const CKRXLoggingConfiguration configuration;
    for (const auto& c : kCases)
    {
        wchar_t szText[64] = L"untouched";
        // The size is given in bytes: 128 for the 64 wide characters.
        EXPECT_EQ(configuration.getOutputTypeValue(c.type, szText, sizeof(szText)), c.found) << c.type;
        EXPECT_STREQ(szText, c.text) << c.type;
    }
    wchar_t szSmall[4] = L"abc";
    // szSmall holds 8 bytes, too few for "x.xml" and its terminator (12 bytes), so the lookup
    // fails and the buffer keeps its old text rather than a cut value.
    EXPECT_FALSE(configuration.getOutputTypeValue(KRX_OUTPUT_XML, szSmall, sizeof(szSmall)));
    EXPECT_STREQ(szSmall, L"abc");
}

TEST_F(DiagLogTest, LastErrorSurvivesEveryLoggingPath)
{
    const struct
    {
        const char* name;
        bool keyPresent;
        const wchar_t* textOutput;
    } kCases[] = {
        {"Written", true, nullptr},
        {"NoKey", false, nullptr},
        {"UnopenableFile", true, L"C:\\diaglog\\no\\such\\folder\\x.log"},
        {"BadPath", true, L"relative.log"},
    };
    for (const auto& c : kCases)
    {
        // Rows run in order against the shared configuration and change it as they go.
        if (!c.keyPresent)
            krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, configKey());
        else if (c.textOutput != nullptr)
            setString(L"TextOutput", c.textOutput);
        ::SetLastError(0x1234);
        {
            // Both trailing flags are set, so the record is also offered when it leaves the inner
            // block; construction, log() and destruction are each checked against the last error.
            CKRXRegCloseKeyWarning warning(L"k", 1, L"C", L"m", KRX_HERE, KRX_OUTPUT_TEXT, true, true);
            EXPECT_EQ(::GetLastError(), 0x1234u) << c.name;
            warning.log();
            EXPECT_EQ(::GetLastError(), 0x1234u) << c.name;
        }
        EXPECT_EQ(::GetLastError(), 0x1234u) << c.name << " (destruction)";
    }
}

// A failure raised by the logging machinery while it handles a record must
// not come back into it: here the writer itself raises one.
int g_cSinkCalls = 0;

// Replaces the writer for one test. Each call builds a nested exception record and reports success
// only when that record was refused, so outer.logged being true also shows that the nested one was
// turned away.
bool raisingSink(unsigned short, const CKRXLogRecord&)
{
    if (++g_cSinkCalls > 5)
        return false;  // only reached by recursion; keeps a broken build from overflowing the stack
    CKRXBadArgException nested(L"inner", L"raised while logging", L"C", L"m", KRX_HERE);
    return !nested.logged;
}

TEST_F(DiagLogTest, FailureInsideTheLoggingMachineryDoesNotRecurse)
{
    g_cSinkCalls = 0;
    // The previous sink is restored right after the outer record and before any assertion, so
    // later tests write through the usual writer.
    KRXLogSinkForTesting pfnPrevious = krxSetLogSinkForTesting(&raisingSink);
    CKRXBadArgException outer(L"outer", L"first", L"C", L"m", KRX_HERE);
    krxSetLogSinkForTesting(pfnPrevious);
    EXPECT_EQ(g_cSinkCalls, 1) << "the nested record must be refused before it reaches the writer";
    EXPECT_TRUE(outer.logged);
}
}  // namespace
