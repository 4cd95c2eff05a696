// The process-wide part of the diagnostic log: the tracing configuration,
// ENTRY/EXIT lines of traced operations, and size rotation of the text log.

#include "diaglog_fixture.h"
#include "krx_exceptions.h"
#include "krx_flags.h"
#include "krx_wchar_string.h"

namespace
{
// --- Tracing configuration ---------------------------------------------------

struct TracingConfigCase
{
    // Printed after each failed expectation so the case that broke can be told apart.
    const char* name;
    bool keyPresent;
    // -1 in this field and the two below means the value is not written to the key at all.
    long dynamicLogging;  // -1: absent
    long maxFileNum;      // -1: absent
    long maxFileSize;     // -1: absent
    // The answer expected from readTracingConfiguration; the fields below are the globals expected
    // afterwards.
    bool read;
    unsigned long state;
    unsigned long expectedNum;
    unsigned long expectedSize;
};

// The "absent" cases expect 1 file and 10240 as the maxima, the values a fresh process state
// holds.
TEST_F(DiagLogTest, TracingConfigurationIsReadOnlyWithDynamicLogging)
{
    const TracingConfigCase kCases[] = {
        {"On", true, 1, 3, 50, true, KRX_TRACING_ON, 3, 50},
        {"OtherValueIsOff", true, 2, 3, 50, true, KRX_TRACING_OFF, 3, 50},
        {"MaximaKeepTheirValueWhenAbsent", true, 1, -1, -1, true, KRX_TRACING_ON, 1, 10240},
        {"WithoutDynamicLoggingNothingIsRead", true, -1, 3, 50, false, KRX_TRACING_OFF, 1, 10240},
        {"WithoutTheKey", false, -1, -1, -1, false, KRX_TRACING_OFF, 1, 10240},
    };
    // Same order as the values array built from each case, so index i pairs a name with its value.
    const wchar_t* const kNames[] = {L"DynamicLogging", L"MaxLogFileNum", L"MaxLogFileSize"};
    for (const TracingConfigCase& c : kCases)
    {
        // Each case starts from a reset state, an unread tracing state and no key, so nothing read
        // by an earlier case carries over.
        resetProcessState();
        krxSetTracingState(KRX_TRACING_UNREAD);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, configKey());
        if (c.keyPresent)
        {
            ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, configKey()));
            const long values[] = {c.dynamicLogging, c.maxFileNum, c.maxFileSize};
            // Only non-negative values are written; "MaximaKeepTheirValueWhenAbsent" writes
            // DynamicLogging alone and still expects 1 and 10240.
            for (int i = 0; i < 3; ++i)
                if (values[i] >= 0)
                    setDword(kNames[i], static_cast<DWORD>(values[i]));
        }
        ::SetLastError(0x4242);
        EXPECT_EQ(readTracingConfiguration(), c.read) << c.name;
        // Reading the configuration must leave the caller's last-error value as it found it.
        EXPECT_EQ(::GetLastError(), 0x4242u) << c.name;
        EXPECT_EQ(g_ulKrxTracingState, c.state) << c.name;
        EXPECT_EQ(g_ulKrxMaxLogFileNum, c.expectedNum) << c.name;
        EXPECT_EQ(g_ulKrxMaxLogFileSize, c.expectedSize) << c.name;
    }
}

// DynamicLogging stored as eight REG_BINARY bytes is treated as missing, so MaxLogFileNum 9 is
// ignored and the count stays 1.
TEST_F(DiagLogTest, DynamicLoggingThatIsNotADwordCountsAsAbsent)
{
    const unsigned char kEightBytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    HKEY hKey = nullptr;
    // The key is opened, not created, so it must already exist when this test starts.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, configKey(), 0, KEY_SET_VALUE, &hKey), ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(hKey, L"DynamicLogging", 0, REG_BINARY, kEightBytes, sizeof(kEightBytes)),
              ERROR_SUCCESS);
    ::RegCloseKey(hKey);
    setDword(L"MaxLogFileNum", 9);
    EXPECT_FALSE(readTracingConfiguration());
    EXPECT_EQ(g_ulKrxTracingState, KRX_TRACING_OFF);
    EXPECT_EQ(g_ulKrxMaxLogFileNum, 1u);
}

// --- Tracing of a flags operation --------------------------------------------

class TraceTest : public DiagLogTest
{
protected:
    // The first traced operation in each test reads DynamicLogging 1 and turns tracing on.
    void SetUp() override
    {
        DiagLogTest::SetUp();
        setDword(L"DynamicLogging", 1);
        krxSetTracingState(KRX_TRACING_UNREAD);  // the first traced operation reads it
    }

    // The line of one ENTRY or EXIT record of a CKRXFlags operation; the
    // source line is left open.
    static std::wregex traceLine(const wchar_t* szLevel, const wchar_t* szMethod, const wchar_t* szResult)
    {
        // The source line must be a number with no leading zero, and the result is joined to it
        // with no blank, e.g. "<Passed><krx_flags, 12> ".
        return std::wregex(std::wstring(L"<") + szLevel + L"> <test_diaglog> <CKRXFlags::" + szMethod + L"> " +
                           szResult + L"<krx_flags, [1-9][0-9]*> ");
    }
    // Counts must match exactly, and regex_match needs the whole line after its timestamp to fit.
    void expectLines(const std::vector<std::wregex>& expected)
    {
        const std::vector<std::wstring> written = lines();
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(std::regex_match(afterTime(written[i]), expected[i])) << i << ": " << narrow(written[i]);
    }
};

// Six lines: constructor, hasFlags(8) passing, and hasFlags(1) ending as a failed logical result.
TEST_F(TraceTest, DynamicLoggingWritesEntryAndExitOfEachOperation)
{
    setDword(L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT);
    ::SetLastError(0x5151);
    const CKRXFlags flags(8);
    EXPECT_TRUE(flags.hasFlags(8));
    EXPECT_FALSE(flags.hasFlags(1));
    // Tracing must not change the caller's last error.
    EXPECT_EQ(::GetLastError(), 0x5151u);
    EXPECT_EQ(g_ulKrxTracingState, KRX_TRACING_ON);
    expectLines({
        traceLine(L"ENTRY", L"CKRXFlags", L""),
        traceLine(L"EXIT", L"CKRXFlags", L"<Passed>"),
        traceLine(L"ENTRY", L"hasFlags", L""),
        traceLine(L"EXIT", L"hasFlags", L"<Passed>"),
        traceLine(L"ENTRY", L"hasFlags", L""),
        traceLine(L"EXIT", L"hasFlags", L"<Failed Logical Result> "),
    });
    // ENTRY and EXIT of one operation name the same source line.
    const std::vector<std::wstring> written = lines();
    // Compares the text from the last comma to the end, that is the ", N> " part holding the line
    // number.
    EXPECT_EQ(written[2].substr(written[2].rfind(L',')), written[3].substr(written[3].rfind(L',')));
}

// With the bool-exit bit, getIndex(8) succeeding writes no EXIT, and logical exits of hasFlags are
// left out; only getIndex(16) failing writes one.
TEST_F(TraceTest, ExitBitKeepsOnlyFailedBooleanExits)
{
    setDword(L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT | KRX_DETAIL_EXIT_BOOL);
    const CKRXFlags flags(8);
    unsigned long ulIndex = 99;
    EXPECT_TRUE(flags.getIndex(8, ulIndex));
    EXPECT_FALSE(flags.getIndex(16, ulIndex));
    expectLines({
        traceLine(L"ENTRY", L"CKRXFlags", L""),
        traceLine(L"ENTRY", L"getIndex", L""),
        traceLine(L"ENTRY", L"hasFlags", L""),  // a logical exit: its kind's bit is not set
        traceLine(L"ENTRY", L"getIndex", L""),
        traceLine(L"ENTRY", L"hasFlags", L""),
        traceLine(L"EXIT", L"getIndex", L"<Failed>"),
    });
}

TEST_F(TraceTest, StringPrefixAndSuffixTestsTraceTheirAnswer)
{
    setDword(L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT);
    const CKRXWCharString text(L"patchlog8104.txt");
    const CKRXWCharString suffix(L".txt");
    // Resetting here lets the first traced call below be the one that reads the configuration.
    krxSetTracingState(KRX_TRACING_UNREAD);  // building the strings traces nothing anyway
    EXPECT_TRUE(text.endsWith(suffix));
    EXPECT_FALSE(text.beginsWith(suffix));
    const std::vector<std::wstring> written = lines();
    // Two strings tested, each with one ENTRY and one EXIT line.
    ASSERT_EQ(written.size(), 4u);
    const wchar_t* const kExpected[] = {
        L"<ENTRY> <test_diaglog> <CKRXWCharString::endsWith> <krx_wchar_string(\\.cpp)?, [1-9][0-9]*> ",
        L"<EXIT> <test_diaglog> <CKRXWCharString::endsWith> <Passed><krx_wchar_string(\\.cpp)?, [1-9][0-9]*> ",
        L"<ENTRY> <test_diaglog> <CKRXWCharString::beginsWith> <krx_wchar_string(\\.cpp)?, [1-9][0-9]*> ",
        L"<EXIT> <test_diaglog> <CKRXWCharString::beginsWith> <Failed Logical Result> "
        L"<krx_wchar_string(\\.cpp)?, [1-9][0-9]*> ",
    };
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::regex_match(afterTime(written[i]), std::wregex(kExpected[i]))) << narrow(written[i]);
}

// The configuration is still read and tracing turns on, yet with Logging 0 no log file is created.
TEST_F(TraceTest, NothingIsTracedWhileLoggingIsOff)
{
    setDword(L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT);
    setDword(L"Logging", 0);
    const CKRXFlags flags(8);
    EXPECT_TRUE(flags.hasFlags(8));
    EXPECT_EQ(g_ulKrxTracingState, KRX_TRACING_ON);
    EXPECT_FALSE(krxtest::fileExists(logPath()));
}

// Without LogDetail set, tracing is on but no trace record reaches the file.
TEST_F(TraceTest, DefaultDetailLeavesTraceRecordsOut)
{
    const CKRXFlags flags(8);
    EXPECT_TRUE(flags.hasFlags(8));
    EXPECT_FALSE(krxtest::fileExists(logPath()));
}

// Both constructors write an ENTRY line even though DynamicLogging becomes 0 in between.
TEST_F(TraceTest, TracingStateIsReadOnceForTheProcess)
{
    setDword(L"LogDetail", KRX_LEVEL_ENTRY);
    const CKRXFlags first(1);
    setDword(L"DynamicLogging", 0);  // too late: the state stays ON
    const CKRXFlags second(2);
    EXPECT_EQ(lines().size(), 2u);
}

// --- Rotation ------------------------------------------------------------------

class RotationTest : public DiagLogTest
{
protected:
    // DynamicLogging 0 is still a present DWORD, so the configuration is read and the two maxima
    // take effect.
    void SetUp() override
    {
        DiagLogTest::SetUp();
        setDword(L"MaxLogFileSize", 1);  // rotate once more than 1 KB was written
        setDword(L"MaxLogFileNum", 2);
        setDword(L"DynamicLogging", 0);
        ASSERT_TRUE(readTracingConfiguration());
        ASSERT_EQ(g_ulKrxMaxLogFileSize, 1u);
        ASSERT_EQ(g_ulKrxMaxLogFileNum, 2u);
    }

    // One warning line of exactly kcbLine bytes with CR LF, its message
    // made of chLetter.
    static constexpr std::size_t kcbLine = 400;
    static void writeLine(wchar_t chLetter)
    {
        // Time 28, "<WARNING> <test_diaglog> " 25, quotes and blank 3, CR LF 2.
        const std::wstring message(kcbLine / 2 - 58, chLetter);
        CKRXLogWarning warning(message.c_str(), 0, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(warning.logged);
    }
    // Rotated files carry the log's own path plus ".N".
    std::wstring rotated(int i) const { return logPath() + L"." + std::to_wstring(i); }

    // The letters of the lines of one file, in order.
    static std::wstring lettersOf(const std::wstring& path)
    {
        std::wstring letters;
        for (const std::wstring& line : readLines(path))
        {
            // 198 characters plus CR LF, two bytes each, make the 400 bytes.
            EXPECT_EQ((line.size() + 2) * 2, kcbLine);  // the line and its CR LF
            // The last two characters are the closing quote and a blank, so size-3 is the final
            // message letter; an empty line shows as '?'.
            letters += line.empty() ? L'?' : line[line.size() - 3];
        }
        return letters;
    }
};

// Five lines make 2000 bytes and stay put; the sixth brings 2400 and moves the file to .1,
// resetting the byte count.
TEST_F(RotationTest, LogMovesToSuffixOneOnceTheByteCountPasses2047)
{
    // A .1 left behind by an earlier process is replaced by the first rotation.
    ASSERT_TRUE(krxtest::writeFileBytes(rotated(1), {0xFF, 0xFE, 'o', 0, '\r', 0, '\n', 0}));
    for (int i = 0; i < 5; ++i)
        writeLine(L'a');
    EXPECT_EQ(g_ulKrxLogBytesWritten, 2000u);
    EXPECT_EQ(lettersOf(logPath()), L"aaaaa");
    writeLine(L'a');  // 2400 bytes: 2 KB are more than 1 KB
    EXPECT_FALSE(krxtest::fileExists(logPath()));
    EXPECT_EQ(lettersOf(rotated(1)), L"aaaaaa");
    EXPECT_EQ(g_ulKrxLogBytesWritten, 0u);
    EXPECT_EQ(g_ulKrxLogRotationCount, 1u);

    // After rotation the next line starts a fresh log file.
    writeLine(L'b');  // a new file, with its mark
    EXPECT_EQ(lettersOf(logPath()), L"b");
}

// Six 400-byte lines per round trigger one rotation at its end; with two files kept, rounds a and
// b are dropped and no .3 appears.
TEST_F(RotationTest, OlderFilesMoveUpAndTheHighestIsOverwritten)
{
    const wchar_t kRounds[] = L"abcd";
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 6; ++i)
            writeLine(kRounds[round]);
    EXPECT_EQ(g_ulKrxLogRotationCount, 4u);
    EXPECT_FALSE(krxtest::fileExists(logPath()));
    EXPECT_EQ(lettersOf(rotated(1)), L"dddddd");
    EXPECT_EQ(lettersOf(rotated(2)), L"cccccc");
    EXPECT_FALSE(krxtest::fileExists(rotated(3)));
}

// Seven lines (2800 bytes) would rotate normally; with either maximum at 0 they all stay in the
// log.
TEST_F(RotationTest, NoRotationWhenEitherMaximumIsZero)
{
    for (unsigned long* pMaximum : {&g_ulKrxMaxLogFileSize, &g_ulKrxMaxLogFileNum})
    {
        const unsigned long ulSaved = *pMaximum;
        *pMaximum = 0;
        for (int i = 0; i < 7; ++i)
            writeLine(L'z');
        EXPECT_TRUE(krxtest::fileExists(logPath()));
        EXPECT_FALSE(krxtest::fileExists(rotated(1)));
        *pMaximum = ulSaved;
        ::DeleteFileW(logPath().c_str());
        // Restoring the maximum, removing the log and zeroing the count lets the second pass start
        // exactly as the first.
        g_ulKrxLogBytesWritten = 0;
    }
}

}  // namespace
