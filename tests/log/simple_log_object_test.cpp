// The simple log object's life: when it writes (logNow, log(),
// logOnDestroy), how logged follows the writer's answer, what a copy
// carries, that none of it changes the last-error value, and that it shares
// the re-entry guard with the detailed objects.

#include "krx_exceptions.h"
#include "krx_simple_log.h"
#include "log_sink_fixture.h"

namespace
{
using SimpleLogObjectTest = LogSinkFixture;

// The same text serves as the constructor argument and as the expected message of every write.
const wchar_t* const kszNotice = L"Message Box displayed: Restart now?";

// The notice has level NOTIFICATION, result code 0x10 of kind RESULT_RETURN_CODE and text output;
// only the two write options vary.
CKRXSimpleLog makeNotice(bool bLogNow, bool bLogOnDestroy)
{
    return CKRXSimpleLog(KRX_LEVEL_NOTIFICATION, kszNotice, 0x10, RESULT_RETURN_CODE, KRX_OUTPUT_TEXT,
                         bLogNow, bLogOnDestroy);
}

// The writes in all equal the number of options set, because logNow writes at construction and
// logOnDestroy writes at destruction independently of each other.
TEST_F(SimpleLogObjectTest, WritesAtConstructionAndOnDestructionAsAsked)
{
    const struct
    {
        bool logNow;
        bool logOnDestroy;
        std::size_t writesWhileAlive;
        std::size_t writesInAll;
    } kCases[] = {{false, false, 0, 0}, {true, false, 1, 1}, {false, true, 0, 1}, {true, true, 1, 2}};
    for (const auto& c : kCases)
    {
        records().clear();
        {
            CKRXSimpleLog notice = makeNotice(c.logNow, c.logOnDestroy);
            EXPECT_EQ(records().size(), c.writesWhileAlive) << "logNow " << c.logNow;
            // The sink accepts, so logged equals logNow.
            EXPECT_EQ(notice.logged, c.logNow);
        }
        ASSERT_EQ(records().size(), c.writesInAll) << "logNow " << c.logNow << " logOnDestroy " << c.logOnDestroy;
        for (const krxtest::LoggedRecord& write : records())
        {
            EXPECT_EQ(write.record.level, KRX_LEVEL_NOTIFICATION);
            EXPECT_TRUE(RecordTextIs(write.record.message, kszNotice));
            EXPECT_EQ(write.record.resultCode, 0x10u);
            EXPECT_EQ(write.record.resultKind, static_cast<unsigned long>(RESULT_RETURN_CODE));
            EXPECT_TRUE(RecordTextIs(write.record.className, nullptr));
            EXPECT_TRUE(RecordTextIs(write.record.sourceFile, nullptr));
            EXPECT_EQ(write.record.line, 0);
        }
    }
}

// The sink's answer is traced through the steps: refused gives false; accepted gives true; refused
// again returns false but logged stays true. The construction plus three log() calls make 4
// writes.
TEST_F(SimpleLogObjectTest, LoggedFollowsTheWritersAnswerAndNeverGoesBack)
{
    accepting() = false;
    CKRXSimpleLog notice = makeNotice(true, false);
    EXPECT_FALSE(notice.logged);
    // The decision ran even though the write was refused, so detailMask is already set.
    EXPECT_NE(notice.detailMask, 0) << "the decision ran";
    EXPECT_FALSE(notice.log());
    EXPECT_FALSE(notice.logged);

    accepting() = true;
    EXPECT_TRUE(notice.log());
    EXPECT_TRUE(notice.logged);

    accepting() = false;
    EXPECT_FALSE(notice.log());
    EXPECT_TRUE(notice.logged);
    EXPECT_EQ(records().size(), 4u);
}

TEST_F(SimpleLogObjectTest, CopyAndAssignmentCarryFlagsAndAPrivateRecordAndNeverLog)
{
    CKRXSimpleLog original = makeNotice(true, false);
    original.outputTypes = 0x21;
    ASSERT_EQ(records().size(), 1u);

    CKRXSimpleLog copy(original);
    // The assignment target starts with a different level and message and with logOnDestroy true.
    // The assignment must replace all of these with the original's values.
    CKRXSimpleLog assigned(KRX_LEVEL_DEBUG, L"replaced", 0, RESULT_ERROR_CODE, KRX_OUTPUT_TEXT, false, true);
    assigned = original;
    // Neither copy construction nor assignment may write; only the original's construction record
    // exists.
    EXPECT_EQ(records().size(), 1u) << "copying or assigning wrote the record";
    for (const CKRXSimpleLog* pTarget : {&copy, &assigned})
    {
        EXPECT_TRUE(pTarget->logged);
        EXPECT_FALSE(pTarget->logOnDestroy);
        EXPECT_EQ(pTarget->outputTypes, 0x21);
        EXPECT_EQ(pTarget->detailMask, original.detailMask);
        EXPECT_EQ(pTarget->getRecord().level, KRX_LEVEL_NOTIFICATION);
        EXPECT_STREQ(pTarget->getRecord().message.get(), kszNotice);
        // Each target owns its own copy of the message.
        EXPECT_NE(pTarget->getRecord().message.get(), original.getRecord().message.get());
        EXPECT_STREQ(pTarget->getRecord().moduleName.get(), original.getRecord().moduleName.get());
    }
}

// The sink sets the last error as a real writer would; none of it may leak.
TEST_F(SimpleLogObjectTest, LastErrorUnchangedByConstructingLoggingCopyingAndDestroying)
{
    // The three records come from construction, log() and the notice's destruction; the reassigned
    // copy has no options left.
    expectLastErrorKeptThroughLogObjectLife(makeNotice);
    EXPECT_EQ(records().size(), 3u);  // logNow, log(), destruction of notice
}

// One record at a time, whichever kind of object is being written: a record
// of either kind raised from inside the writer is dropped before it gets there.
enum class Kind { Simple, Detailed };

struct NestingCase
{
    const char* name;
    Kind outer;
    Kind inner;
};

// The sink is a plain function pointer with no context, so the case's inner kind and the
// observations are passed through globals. The test resets them before each run.
Kind g_innerKind = Kind::Simple;
int g_cNestingSinkCalls = 0;
bool g_bInnerLogged = true;

// Builds a temporary with default options and returns its logged flag. The outer result is
// expected to be true, which relies on the defaults writing at construction.
bool logOne(Kind kind, const wchar_t* szMessage)
{
    if (kind == Kind::Simple)
        return CKRXSimpleLog(KRX_LEVEL_WARNING, szMessage).logged;
    return CKRXBadArgException(szMessage, L"raised", L"C", L"m", KRX_HERE).logged;
}

// Counts its calls and raises an inner record while the outer one is being written. It returns
// true, so the outer write is accepted.
bool nestingSink(unsigned short, const CKRXLogRecord&)
{
    // Only recursion can raise the count past 1. The cap ends the recursion after five levels
    // instead of exhausting the stack.
    if (++g_cNestingSinkCalls > 5)
        return false;  // only reached by recursion; keeps a broken build from overflowing the stack
    g_bInnerLogged = logOne(g_innerKind, L"inner");
    return true;
}

class SimpleLogNestingTest : public ::testing::TestWithParam<NestingCase>
{
};

TEST_P(SimpleLogNestingTest, RecordRaisedWhileAnotherIsWrittenIsDropped)
{
    const NestingCase& c = GetParam();
    g_innerKind = c.inner;
    g_cNestingSinkCalls = 0;
    g_bInnerLogged = true;
    // The previous sink is restored right after the outer write, before any expectation can end
    // the test.
    KRXLogSinkForTesting pfnPrevious = krxSetLogSinkForTesting(&nestingSink);
    const bool bOuterLogged = logOne(c.outer, L"outer");
    krxSetLogSinkForTesting(pfnPrevious);
    // One call means the inner record never reached the writer. The inner object is therefore
    // expected to report itself as not logged.
    EXPECT_EQ(g_cNestingSinkCalls, 1) << "the nested record reached the writer";
    EXPECT_FALSE(g_bInnerLogged);
    EXPECT_TRUE(bOuterLogged);
}

const NestingCase kNestings[] = {
    {"SimpleInsideSimple", Kind::Simple, Kind::Simple},
    {"SimpleInsideDetailed", Kind::Detailed, Kind::Simple},
    {"DetailedInsideSimple", Kind::Simple, Kind::Detailed},
};

// Each instance is named after its case, so the test name shows which kinds were nested.
INSTANTIATE_TEST_SUITE_P(Kinds, SimpleLogNestingTest, ::testing::ValuesIn(kNestings),
                         [](const ::testing::TestParamInfo<NestingCase>& info) {
                             return std::string(info.param.name);
                         });
}  // namespace
