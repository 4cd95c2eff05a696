// Function tracing: nothing while tracing is off; one ENTRY and one EXIT
// record with the operation's result while it is on.

#include "krx_trace.h"
#include "log_sink_fixture.h"

namespace
{
// The tracing state is a global, so the fixture saves it before each test and restores it
// afterwards. This stops one test's setting from reaching the next.
class TraceTest : public LogSinkFixture
{
protected:
    void SetUp() override
    {
        LogSinkFixture::SetUp();
        // The state is captured after the sink fixture's setup and before the test changes it.
        m_ulPreviousState = g_ulKrxTracingState;
    }
    void TearDown() override
    {
        // The state is restored through krxSetTracingState rather than by writing the global
        // directly, and this happens before the sink fixture tears down.
        krxSetTracingState(m_ulPreviousState);
        LogSinkFixture::TearDown();
    }

private:
    unsigned long m_ulPreviousState = KRX_TRACING_UNREAD;
};

// KRX_TRACE opens a trace scope for the function. KRX_TRACE_LOGICAL hands back the answer, which
// the tests expect unchanged, and records it as a RESULT_LOGICAL exit.
bool tracedTest(bool bAnswer)
{
    KRX_TRACE(L"CKRXFlags", L"hasFlags");
    return KRX_TRACE_LOGICAL(bAnswer);
}

// Same as tracedTest, but the result is recorded with kind RESULT_BOOL.
bool tracedBool(bool bAnswer)
{
    KRX_TRACE(L"CKRXWinReboot", L"rebootSystem");
    return KRX_TRACE_BOOL(bAnswer);
}

// Starting from UNREAD, the test expects the first trace to settle the state as OFF and write
// nothing. The function's answer must still come back.
TEST_F(TraceTest, UnreadConfigurationTurnsTracingOffForGood)
{
    krxSetTracingState(KRX_TRACING_UNREAD);
    EXPECT_TRUE(tracedTest(true));
    EXPECT_EQ(g_ulKrxTracingState, KRX_TRACING_OFF);
    EXPECT_TRUE(records().empty());
}

TEST_F(TraceTest, TracingOffWritesNothing)
{
    krxSetTracingState(KRX_TRACING_OFF);
    EXPECT_FALSE(tracedTest(false));
    EXPECT_TRUE(records().empty());
}

// Each case expects exactly two records. The entry record has no message, kind RESULT_BOOL and
// code 0, and carries this file's name. The exit record carries the result kind and 1 or 0 for the
// answer.
TEST_F(TraceTest, TracingOnWritesEntryAndExitWithTheResult)
{
    krxSetTracingState(KRX_TRACING_ON);
    const struct
    {
        bool (*operation)(bool);
        bool answer;
        unsigned long kind;
        const wchar_t* className;
        const wchar_t* methodName;
    } kCases[] = {
        {tracedTest, true, RESULT_LOGICAL, L"CKRXFlags", L"hasFlags"},
        {tracedTest, false, RESULT_LOGICAL, L"CKRXFlags", L"hasFlags"},
        {tracedBool, true, RESULT_BOOL, L"CKRXWinReboot", L"rebootSystem"},
    };
    for (const auto& c : kCases)
    {
        records().clear();
        EXPECT_EQ(c.operation(c.answer), c.answer);
        ASSERT_EQ(records().size(), 2u);
        const CKRXLogRecord& entry = records()[0].record;
        const CKRXLogRecord& exit = records()[1].record;
        EXPECT_EQ(entry.level, KRX_LEVEL_ENTRY);
        EXPECT_TRUE(entry.message.isNull());
        // The entry record's kind is RESULT_BOOL whatever result kind the function later reports.
        EXPECT_EQ(entry.resultKind, RESULT_BOOL);
        EXPECT_EQ(entry.resultCode, 0u);
        EXPECT_TRUE(RecordTextIs(entry.className, c.className));
        EXPECT_TRUE(RecordTextIs(entry.methodName, c.methodName));
        EXPECT_TRUE(RecordTextIs(entry.sourceFile, L"trace_test.cpp"));
        EXPECT_NE(entry.line, 0);
        EXPECT_EQ(exit.level, KRX_LEVEL_EXIT);
        EXPECT_EQ(exit.resultKind, c.kind);
        EXPECT_EQ(exit.resultCode, c.answer ? 1u : 0u);
    }
}

// KRX_TRACE_AT supplies the source name explicitly. The exit is written at the end of the scope,
// so the records are checked only after the block closes.
TEST_F(TraceTest, ExplicitSourceNameAndResultOfAnyKind)
{
    krxSetTracingState(KRX_TRACING_ON);
    {
        KRX_TRACE_AT(L"CKRXFlags", L"CKRXFlags", L"krx_flags");
        KRX_TRACE_RESULT(RESULT_RETURN_CODE, 0x80004005UL);
    }
    ASSERT_EQ(records().size(), 2u);
    EXPECT_TRUE(RecordTextIs(records()[0].record.sourceFile, L"krx_flags"));
    EXPECT_EQ(records()[1].record.resultKind, RESULT_RETURN_CODE);
    EXPECT_EQ(records()[1].record.resultCode, 0x80004005UL);
}

TEST_F(TraceTest, TracingOnButLoggingOffCreatesNoTrace)
{
    krxSetTracingState(KRX_TRACING_ON);
    // A null sink makes logging read as off: no log entry is created even though tracing is on,
    // and the traced function still returns its answer.
    krxSetLogSinkForTesting(nullptr);  // the master switch reads as off
    EXPECT_EQ(krxCreateLogEntry(L"C", L"m", KRX_HERE, 1, true, true), nullptr);
    EXPECT_TRUE(tracedTest(true));
}

// The caller's last error must be visible unchanged inside the traced scope. An error the
// operation sets itself must survive the EXIT write at the end of the scope.
TEST_F(TraceTest, TracingKeepsTheLastError)
{
    krxSetTracingState(KRX_TRACING_ON);
    ::SetLastError(ERROR_BAD_LENGTH);
    {
        KRX_TRACE(L"CKRXIni", L"getProfileInt");
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
        ::SetLastError(ERROR_PATH_NOT_FOUND);  // the operation's own failure
    }
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(records().size(), 2u);
}
}  // namespace
