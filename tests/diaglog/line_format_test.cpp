// The text log's lines: each piece of the detailed and the simple format,
// the byte-order mark, cutting of over-long lines, and the exact lines that
// real library failures produce.

#include <cstring>

#include "diaglog_fixture.h"
#include "krx_exceptions.h"
#include "krx_simple_log.h"
#include "krx_wchar_string.h"

namespace
{
// One detailed-format row: the record's constructor arguments and the exact text expected after
// the time piece.
struct DetailedLineCase
{
    const char* name;
    unsigned long level;
    const wchar_t* message;
    unsigned long code;
    unsigned long kind;
    const wchar_t* className;
    const wchar_t* methodName;
    const wchar_t* sourceFile;
    int line;
    const wchar_t* expected;  // the line after its time piece, without CR LF
};

// Class and method join as "C::m", and either side may be empty. The message is quoted. An error
// code prints as eight lower-case hex digits only when it is neither 0 nor KRX_NO_RESULT_CODE,
// while a return code prints even when 0. The source file keeps only its part after the last
// backslash. Spacing differs by piece: "<c.cpp>" without a line ends the line with no space, and
// Passed or Failed runs straight into the file piece.
const DetailedLineCase kDetailedLines[] = {
    {"EveryPiece", KRX_LEVEL_EXCEPTION_BAD, L"Key failed", 5, RESULT_ERROR_CODE, L"CKRXRegistryKey", L"create",
     L"D:\\src\\krx\\registry\\krx_registry_key.cpp", 120,
     L"<EXCEPTION_BAD> <test_diaglog> <CKRXRegistryKey::create> \"Key failed\" <Error: 0x00000005> "
     L"<krx_registry_key.cpp, 120> "},
    {"ClassWithoutMethod", KRX_LEVEL_WARNING, L"w", 0, RESULT_ERROR_CODE, L"CKRXBuffer", nullptr, L"b.cpp", 7,
     L"<WARNING> <test_diaglog> <CKRXBuffer> \"w\" <b.cpp, 7> "},
    {"MethodWithoutClass", KRX_LEVEL_ERROR, nullptr, KRX_NO_RESULT_CODE, RESULT_ERROR_CODE, nullptr, L"run",
     nullptr, 0, L"<ERROR> <test_diaglog> <::run> "},
    {"ReturnCodeAndLineWithoutFile", KRX_LEVEL_INFORMATION, L"r", 0x1F, RESULT_RETURN_CODE, nullptr, nullptr,
     nullptr, 9, L"<INFORMATION> <test_diaglog> \"r\" <Return Code: 0x0000001f> <9> "},
    {"ReturnCodeZeroIsPrinted", KRX_LEVEL_INFORMATION, nullptr, 0, RESULT_RETURN_CODE, nullptr, nullptr, nullptr,
     0, L"<INFORMATION> <test_diaglog> <Return Code: 0x00000000> "},
    {"FileWithoutLine", KRX_LEVEL_DEBUG, L"d", 0, RESULT_ERROR_CODE, nullptr, nullptr, L"a\\b\\c.cpp", 0,
     L"<DEBUG> <test_diaglog> \"d\" <c.cpp>"},
    {"LowerCaseHexError", KRX_LEVEL_CRITICAL, L"c", 0xDEADBEEF, RESULT_ERROR_CODE, nullptr, nullptr, nullptr, 0,
     L"<CRITICAL> <test_diaglog> \"c\" <Error: 0xdeadbeef> "},
    {"BoolOutsideExitPrintsNoResult", KRX_LEVEL_SUCCESS, L"s", 0, RESULT_BOOL, L"C", L"m", nullptr, 0,
     L"<SUCCESS> <test_diaglog> <C::m> \"s\" "},
    {"ExitBoolPassed", KRX_LEVEL_EXIT, nullptr, 1, RESULT_BOOL, L"C", L"m", L"f.cpp", 3,
     L"<EXIT> <test_diaglog> <C::m> <Passed><f.cpp, 3> "},
    {"ExitBoolFailed", KRX_LEVEL_EXIT, nullptr, 0, RESULT_BOOL, L"C", L"m", L"f.cpp", 3,
     L"<EXIT> <test_diaglog> <C::m> <Failed><f.cpp, 3> "},
    {"ExitLogicalFailed", KRX_LEVEL_EXIT, nullptr, 0, RESULT_LOGICAL, L"C", L"m", L"f.cpp", 3,
     L"<EXIT> <test_diaglog> <C::m> <Failed Logical Result> <f.cpp, 3> "},
    {"ExitWithoutErrorCode", KRX_LEVEL_EXIT, nullptr, KRX_NO_RESULT_CODE, RESULT_ERROR_CODE, L"C", L"m", nullptr,
     0, L"<EXIT> <test_diaglog> <C::m> "},
    {"UnspecifiedLevel", 0x3, L"u", 0, RESULT_ERROR_CODE, nullptr, nullptr, nullptr, 0,
     L"<UNSPECIFIED> <test_diaglog> \"u\" "},
};

// Instantiated once per row of kDetailedLines.
class DetailedLineTest : public DiagLogTest, public ::testing::WithParamInterface<DetailedLineCase>
{
};

TEST_P(DetailedLineTest, PiecesAppearInOrderUnderTheirConditions)
{
    // 0x0FFF sets every level bit but none of the EXIT restricting bits above it, so each row is
    // written and only the formatting is under test.
    setDword(L"LogDetail", 0x0FFF);
    const DetailedLineCase& c = GetParam();
    CKRXDetailedLog record(c.level, c.message, c.code, c.kind, c.className, c.methodName, c.sourceFile, c.line);
    EXPECT_TRUE(record.logged);
    EXPECT_STREQ(record.getRecord().moduleName.get(), moduleName());
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u);
    // Both sides are plain ASCII, so narrowing them gives readable failure output without changing
    // the comparison.
    EXPECT_EQ(narrow(afterTime(written[0])), narrow(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Pieces, DetailedLineTest, ::testing::ValuesIn(kDetailedLines),
                         [](const ::testing::TestParamInfo<DetailedLineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DiagLogTest, TimePieceIsTheLocalTimeAsWctimePrintsIt)
{
    // Taking the time just before and just after the record still matches if a second boundary is
    // crossed while writing.
    const std::wstring before = timePieceNow();
    CKRXLogWarning warning(L"w", 0, nullptr, nullptr, nullptr, 0);
    const std::wstring after = timePieceNow();
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u);
    const std::wstring piece = written[0].substr(0, kcchTimePiece);
    EXPECT_TRUE(piece == before || piece == after) << narrow(piece) << " vs " << narrow(before);
}

TEST_F(DiagLogTest, ByteOrderMarkOnlyStartsANewFile)
{
    // With default settings a WARNING record is written by its constructor.
    CKRXLogWarning first(L"first", 0, nullptr, nullptr, nullptr, 0);
    const std::vector<unsigned char> afterFirst = krxtest::readFileBytes(logPath());
    CKRXLogWarning second(L"second", 0, nullptr, nullptr, nullptr, 0);
    const std::vector<unsigned char> afterSecond = krxtest::readFileBytes(logPath());

    ASSERT_GE(afterFirst.size(), 2u);
    EXPECT_EQ(afterFirst[0], 0xFF);
    EXPECT_EQ(afterFirst[1], 0xFE);
    // The second line is appended as it is: exactly its own bytes, no mark.
    ASSERT_GT(afterSecond.size(), afterFirst.size());
    // The first file's bytes are unchanged, so the second write appends without rewriting the
    // start.
    EXPECT_EQ(0, std::memcmp(afterSecond.data(), afterFirst.data(), afterFirst.size()));
    // A new mark would begin with 0xFF; the next line's '<' is found there instead.
    EXPECT_NE(afterSecond[afterFirst.size()], 0xFF);
    const std::vector<std::wstring> written = lines();  // checks for a second mark
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(narrow(afterTime(written[1])), "<WARNING> <test_diaglog> \"second\" ");
}

TEST_F(DiagLogTest, ExistingFileWithoutMarkIsAppendedToWithoutOne)
{
    // A six-byte UTF-16LE file holding the line "x" with CR LF and no mark.
    ASSERT_TRUE(krxtest::writeFileBytes(logPath(), {'x', 0, '\r', 0, '\n', 0}));
    CKRXLogWarning warning(L"w", 0, nullptr, nullptr, nullptr, 0);
    const std::vector<unsigned char> bytes = krxtest::readFileBytes(logPath());
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], 'x');
    // Offset 6 is right after the existing bytes, so no mark was inserted before the new line.
    EXPECT_EQ(bytes[6], '<');  // the time piece follows straight away
}

TEST_F(DiagLogTest, OverlongLineIsCutAndStillEndsWithCrLf)
{
    const std::wstring message(3000, L'm');
    // A 3000-character message makes the line far longer than the line buffer.
    CKRXDetailedLog record(KRX_LEVEL_ERROR, message.c_str(), 0, RESULT_ERROR_CODE, L"C", L"m", L"f.cpp", 1);
    EXPECT_TRUE(record.logged);
    const std::vector<unsigned char> bytes = krxtest::readFileBytes(logPath());
    // Mark, then 1021 characters and CR LF: the line buffer of 1024 with its terminator.
    ASSERT_EQ(bytes.size(), 2u + 1023u * 2u);
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u);
    // 1021 characters plus CR LF is 1023, one short of 1024 for the terminator. The cut falls
    // inside the message, so the closing quote and the later pieces are lost and the line ends in
    // 'm'.
    EXPECT_EQ(written[0].size(), 1021u);
    EXPECT_EQ(afterTime(written[0]).substr(0, 40), L"<ERROR> <test_diaglog> <C::m> \"mmmmmmmmm");
    EXPECT_EQ(written[0].back(), L'm');
}

TEST_F(DiagLogTest, RegCloseKeyWarningWritesItsExactLineAndKeepsTheLastError)
{
    ::SetLastError(ERROR_INVALID_HANDLE);
    const wchar_t* szKey = L"Software\\Norvik\\Vaultrix";
    // iLine is the line where KRX_HERE appears, so the expected source piece stays right when
    // lines above it move.
    const int iLine = __LINE__ + 1;
    CKRXRegCloseKeyWarning warning(szKey, ERROR_INVALID_HANDLE, L"CKRXRegistryKey", L"close", KRX_HERE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(warning.logged);
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u);
    // The message puts the key path in parentheses, and ERROR_INVALID_HANDLE prints as 0x00000006.
    EXPECT_EQ(narrow(afterTime(written[0])),
              "<WARNING> <test_diaglog> <CKRXRegistryKey::close> "
              "\"Unable to close registry key ( Software\\Norvik\\Vaultrix )\" <Error: 0x00000006> "
              "<line_format_test.cpp, " + std::to_string(iLine) + "> ");
}

TEST_F(DiagLogTest, BadArgumentInsideTheWideStringWritesOneExceptionLine)
{
    const CKRXWCharString text(L"abc");
    const CKRXWCharString subString(L"b");
    unsigned long ulPos = 77;
    // The runtime's first C++ throw in a process resets the last-error value
    // while it sets up unwinding; that is not the log's doing, so it is taken
    // out of the way here.
    try
    {
        throw 0;
    }
    catch (int)
    {
    }
    ::SetLastError(4321);
    // An occurrence of 0 makes find raise its bad-argument exception internally. The call returns
    // false with ulPos left at 77.
    EXPECT_FALSE(text.find(subString, 0, pmFromStart, ulPos));
    EXPECT_EQ(::GetLastError(), 4321u);
    EXPECT_EQ(ulPos, 77u);
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u) << "logged once by its constructor, not again by the catch site";
    // Only the source line number is left open in the pattern; the escaped parentheses and dots
    // match literally.
    const std::wregex kExpected(
        L"<EXCEPTION_BAD> <test_diaglog> <CKRXWCharString::find> "
        L"\"A bad argument was provided \\( ulOccurrance \\)\\. value must be greater than 0\" "
        L"<krx_wchar_string\\.cpp, [1-9][0-9]*> ");
    EXPECT_TRUE(std::regex_match(afterTime(written[0]), kExpected)) << narrow(written[0]);
}

// One simple-format row: the arguments for CKRXSimpleLog and the text expected after the time
// piece.
struct SimpleLineCase
{
    const char* name;
    unsigned long level;
    const wchar_t* message;
    unsigned long code;
    unsigned long kind;
    const wchar_t* expected;
};

// The simple format has no class, method or source pieces, and it words some results differently
// from the detailed one: a failed logical result is "Failed Comparison", and a failed bool is
// "<Failed>" with no trailing space.
const SimpleLineCase kSimpleLines[] = {
    {"Notification", KRX_LEVEL_NOTIFICATION, L"Message Box displayed: Restart now?", 0, RESULT_ERROR_CODE,
     L"<NOTIFICATION> <test_diaglog> \"Message Box displayed: Restart now?\" "},
    {"ErrorCode", KRX_LEVEL_ERROR, L"e", 2, RESULT_ERROR_CODE, L"<ERROR> <test_diaglog> \"e\" <Error: 0x00000002> "},
    {"FailedComparison", KRX_LEVEL_EXIT, L"x", 0, RESULT_LOGICAL,
     L"<EXIT> <test_diaglog> \"x\" <Failed Comparison>"},
    {"FailedBool", KRX_LEVEL_EXIT, nullptr, 0, RESULT_BOOL, L"<EXIT> <test_diaglog> <Failed>"},
    {"ReturnCode", KRX_LEVEL_DEBUG, nullptr, 0x10, RESULT_RETURN_CODE,
     L"<DEBUG> <test_diaglog> <Return Code: 0x00000010> "},
};

class SimpleLineTest : public DiagLogTest, public ::testing::WithParamInterface<SimpleLineCase>
{
};

TEST_P(SimpleLineTest, HoldsTimeLevelModuleMessageAndResult)
{
    // Every level bit is on, as for the detailed rows.
    setDword(L"LogDetail", 0x0FFF);
    const SimpleLineCase& c = GetParam();
    CKRXSimpleLog notice(c.level, c.message, c.code, c.kind);
    EXPECT_TRUE(notice.logged);
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(narrow(afterTime(written[0])), narrow(c.expected));
    EXPECT_EQ(g_ulKrxLogBytesWritten, 0u) << "simple lines are not counted for rotation";
}

INSTANTIATE_TEST_SUITE_P(Pieces, SimpleLineTest, ::testing::ValuesIn(kSimpleLines),
                         [](const ::testing::TestParamInfo<SimpleLineCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DiagLogTest, SimpleLogFollowsTheLevelFilterAndLogOnDestroy)
{
    {
        // DEBUG is outside the default mask, so this record is refused.
        CKRXSimpleLog debug(KRX_LEVEL_DEBUG, L"not by default");  // default detail 27
        EXPECT_FALSE(debug.logged);
        // The last two flags make it write at construction and again when it leaves the inner
        // block, which gives the second line.
        CKRXSimpleLog twice(KRX_LEVEL_WARNING, L"twice", 0, RESULT_ERROR_CODE, KRX_OUTPUT_TEXT, true, true);
        EXPECT_TRUE(twice.logged);
    }
    const std::vector<std::wstring> written = lines();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(narrow(afterTime(written[0])), "<WARNING> <test_diaglog> \"twice\" ");
    // The two lines can differ only in their time piece, so the destructor writes the same record
    // again.
    EXPECT_EQ(written[1].substr(kcchTimePiece), written[0].substr(kcchTimePiece));
}
}  // namespace
