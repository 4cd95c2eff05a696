// When a log object writes its record: at construction (logNow), through
// log(), on destruction (logOnDestroy); what a copy carries; and that none
// of this changes the thread's last-error value.

#include "krx_exceptions.h"
#include "log_sink_fixture.h"

namespace
{
using LogObjectTest = LogSinkFixture;

// A warning with the throw-site defaults except for the two options.
CKRXRegCloseKeyWarning makeWarning(bool bLogNow, bool bLogOnDestroy)
{
    // Every argument except the last two is fixed: the same key path, error code, class and
    // method, KRX_HERE for the source location, and KRX_OUTPUT_TEXT as output types. So the tests
    // below differ only in logNow and logOnDestroy.
    return CKRXRegCloseKeyWarning(L"Software\\Norvik\\Test", ERROR_INVALID_HANDLE, L"CKRXRegistryKey", L"close",
                                  KRX_HERE, KRX_OUTPUT_TEXT, bLogNow, bLogOnDestroy);
}

// With logNow and the sink accepting, construction writes exactly one record and sets logged. A
// non-zero detailMask shows that the write decision ran.
TEST_F(LogObjectTest, LogNowWritesOnceAndSetsLogged)
{
    CKRXRegCloseKeyWarning warning = makeWarning(true, false);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_TRUE(warning.logged);
    EXPECT_NE(warning.detailMask, 0);
    const CKRXLogRecord& written = records()[0].record;
    EXPECT_EQ(written.level, KRX_LEVEL_WARNING);
    EXPECT_TRUE(RecordTextIs(written.message, L"Unable to close registry key ( Software\\Norvik\\Test )"));
    EXPECT_TRUE(RecordTextIs(written.className, L"CKRXRegistryKey"));
}

TEST_F(LogObjectTest, RefusedWriteLeavesLoggedFalse)
{
    // A refusing sink still receives the record, so the count is 1, but logged stays false. A
    // later log() returns the sink's refusal and leaves logged unchanged.
    accepting() = false;
    CKRXRegCloseKeyWarning warning = makeWarning(true, false);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_FALSE(warning.logged);
    EXPECT_FALSE(warning.log());
    EXPECT_FALSE(warning.logged);
}

// Without either option, neither construction nor destruction writes. detailMask stays 0 because
// no write decision was made.
TEST_F(LogObjectTest, NoOptionsNoWritesUntilLogIsCalled)
{
    {
        CKRXRegCloseKeyWarning warning = makeWarning(false, false);
        EXPECT_TRUE(records().empty());
        EXPECT_FALSE(warning.logged);
        EXPECT_EQ(warning.detailMask, 0);
    }
    EXPECT_TRUE(records().empty());
}

// log() writes even when logged is already true: one record from construction plus one for each of
// the two calls gives 3.
TEST_F(LogObjectTest, LogWritesAgainWhateverLoggedSays)
{
    CKRXRegCloseKeyWarning warning = makeWarning(true, false);
    ASSERT_TRUE(warning.logged);
    EXPECT_TRUE(warning.log());
    EXPECT_TRUE(warning.log());
    EXPECT_EQ(records().size(), 3u);
}

// Once set, logged stays true even when a later log() is refused and returns false.
TEST_F(LogObjectTest, LoggedNeverGoesBackToFalse)
{
    CKRXRegCloseKeyWarning warning = makeWarning(true, false);
    accepting() = false;
    EXPECT_FALSE(warning.log());
    EXPECT_TRUE(warning.logged);
}

// Destruction writes whether or not construction already did: logNow false gives 0 writes while
// alive and 1 after; logNow true gives 1 and then 2.
TEST_F(LogObjectTest, LogOnDestroyWritesOnDestructionAlsoAfterLogNow)
{
    const struct
    {
        bool logNow;
        std::size_t expectedWrites;
    } kCases[] = {{false, 1}, {true, 2}};
    for (const auto& c : kCases)
    {
        records().clear();
        {
            // Both cases pass logOnDestroy as true; only logNow varies.
            CKRXRegCloseKeyWarning warning = makeWarning(c.logNow, true);
            EXPECT_EQ(records().size(), c.logNow ? 1u : 0u);
        }
        EXPECT_EQ(records().size(), c.expectedWrites) << "logNow " << c.logNow;
        for (const krxtest::LoggedRecord& write : records())
            EXPECT_TRUE(RecordTextIs(write.record.message, L"Unable to close registry key ( Software\\Norvik\\Test )"));
    }
}

TEST_F(LogObjectTest, CopyCarriesFlagsAndRecordAndNeverLogs)
{
    CKRXRegCloseKeyWarning original = makeWarning(true, false);
    // The mask is changed after construction, so the copy is expected to carry the current value
    // rather than the constructor's.
    original.outputTypes = 0x21;
    ASSERT_EQ(records().size(), 1u);

    // Copying must not write: the count stays at the 1 from the original's construction.
    CKRXRegCloseKeyWarning copy(original);
    EXPECT_EQ(records().size(), 1u) << "copying wrote the record";
    EXPECT_EQ(copy.logged, original.logged);
    EXPECT_EQ(copy.logOnDestroy, original.logOnDestroy);
    EXPECT_EQ(copy.outputTypes, 0x21);
    EXPECT_EQ(copy.detailMask, original.detailMask);
    EXPECT_STREQ(copy.getRecord().message.get(), original.getRecord().message.get());
    // Equal text at different addresses shows that the copy owns its own string.
    EXPECT_NE(copy.getRecord().message.get(), original.getRecord().message.get());
    EXPECT_STREQ(copy.getRecord().sourceFile.get(), original.getRecord().sourceFile.get());
    EXPECT_EQ(copy.getRecord().line, original.getRecord().line);
    EXPECT_EQ(copy.getRecord().resultCode, original.getRecord().resultCode);
}

// The original stays alive until the end of the test. So the single record counted after the inner
// block comes from the copy's destruction alone.
TEST_F(LogObjectTest, CopyOfAnUnloggedObjectStaysUnlogged)
{
    CKRXRegCloseKeyWarning original = makeWarning(false, true);
    {
        CKRXRegCloseKeyWarning copy(original);
        EXPECT_FALSE(copy.logged);
        EXPECT_TRUE(copy.logOnDestroy);
        EXPECT_TRUE(records().empty());
    }
    // The copy carried logOnDestroy and wrote on its own destruction.
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(LogObjectTest, WritesUseTheObjectsOutputTypes)
{
    // This exception is built with outputTypes 0x05 and logNow true. The sink must receive that
    // same mask with the record.
    CKRXBadArgException e(L"a", L"b", L"C", L"m", KRX_HERE, 0x05, true);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].outputTypes, 0x05);
}

// The sink sets the last error as a real writer would; none of it may leak.
TEST_F(LogObjectTest, LastErrorUnchangedByConstructingLoggingCopyingAndDestroying)
{
    // The helper's object has both options set, giving writes at construction, at log() and at
    // destruction. The copy is reassigned from an object with no options before it dies, so it
    // adds none.
    expectLastErrorKeptThroughLogObjectLife(makeWarning);
    ASSERT_EQ(records().size(), 3u);  // logNow, log(), destruction of warning
}

// This is a plain TEST, not the fixture, so no sink is installed. With both options on, the object
// is expected to stay unlogged and still keep the caller's last-error value.
TEST(LogObjectNoLog, LastErrorUnchangedWithoutConfiguration)
{
    ::SetLastError(ERROR_MORE_DATA);
    {
        CKRXMemAllocException e(L"m_pBuffer", L"CKRXBuffer", L"allocate", KRX_HERE, KRX_OUTPUT_TEXT, true, true);
        EXPECT_FALSE(e.logged);
    }
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}
}  // namespace
