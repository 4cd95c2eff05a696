// Flags: bit tests, bit positions and comparison.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "krx_flags.h"
#include "krx_log_capture.h"

namespace
{

// One row of the hasFlags table: the bits the object holds, the mask passed in, and whether every
// bit of that mask has to be found set.
struct HasFlagsCase
{
    unsigned long ulBits;
    unsigned long ulAsked;
    bool bHas;
};

TEST(Flags, HasFlagsNeedsEveryAskedBit)
{
    // The rows show hasFlags as a subset test. A mask of 0 is true for any bits, even 0, and a
    // single missing bit fails the whole mask. For example, 5 (bits 0 and 2) asked for 6 (bits 1
    // and 2) is false because bit 1 is absent.
    const HasFlagsCase cases[] = {
        {3, 1, true},
        {3, 2, true},
        {3, 3, true},
        {1, 3, false},
        {0, 1, false},
        {0, 0, true},
        {0xFFFFFFFFul, 0, true},
        {5, 4, true},
        {5, 6, false},
        {0xFFFFFFFFul, 0xFFFFFFFFul, true},
        {0x7FFFFFFFul, 0x80000000ul, false},
    };
    for (const HasFlagsCase& c : cases)
    {
        EXPECT_EQ(c.bHas, CKRXFlags(c.ulBits).hasFlags(c.ulAsked))
            << "bits " << c.ulBits << ", asked " << c.ulAsked;
    }
}

// One getIndex row. ulIndex is compared only when bFound is true; otherwise the out value must
// come back unchanged.
struct GetIndexCase
{
    unsigned long ulBits;
    unsigned long ulFlag;
    bool bFound;
    unsigned long ulIndex;  // expected when found
};

TEST(Flags, GetIndexGivesPositionOfHighestBit)
{
    // getIndex succeeds only when hasFlags holds for the flag and the flag has at least one bit.
    // It then reports the position of the flag's highest bit. So 6 in 255 gives 2, and flag 0
    // fails although hasFlags(0) is true.
    const GetIndexCase cases[] = {
        {63, 1, true, 0},
        {63, 8, true, 3},
        {63, 32, true, 5},
        {63, 64, false, 0},  // bit not set
        {63, 0, false, 0},   // no bit at all
        {0, 0, false, 0},
        {255, 6, true, 2},  // several bits: the highest
        {6, 7, false, 0},   // not every bit set
        {0xFFFFFFFFul, 0x80000000ul, true, 31},
        {0x80000001ul, 0x80000001ul, true, 31},
    };
    for (const GetIndexCase& c : cases)
    {
        const unsigned long ulUntouched = 12345;
        unsigned long ulIndex = ulUntouched;
        EXPECT_EQ(c.bFound, CKRXFlags(c.ulBits).getIndex(c.ulFlag, ulIndex))
            << "bits " << c.ulBits << ", flag " << c.ulFlag;
        EXPECT_EQ(c.bFound ? c.ulIndex : ulUntouched, ulIndex)
            << "bits " << c.ulBits << ", flag " << c.ulFlag;
    }
}

TEST(Flags, EachLocationBitOfTheSixIndexesItsTable)
{
    // 63 sets the low six bits, so each single bit 1<<0 through 1<<5 must come back as its own
    // position 0 to 5.
    const CKRXFlags locations(63);
    for (unsigned long ulPosition = 0; ulPosition < 6; ++ulPosition)
    {
        unsigned long ulIndex = 99;
        ASSERT_TRUE(locations.getIndex(1ul << ulPosition, ulIndex));
        EXPECT_EQ(ulPosition, ulIndex);
    }
}

TEST(Flags, InequalityComparesAllBits)
{
    EXPECT_FALSE(CKRXFlags(0) != CKRXFlags(0));
    EXPECT_FALSE(CKRXFlags(0x80000001ul) != CKRXFlags(0x80000001ul));
    // The shift goes on until the bit leaves the top of unsigned long. Every single bit of the
    // type is therefore tried in both operand orders.
    for (unsigned long ulBit = 1; ulBit != 0; ulBit <<= 1)
    {
        EXPECT_TRUE(CKRXFlags(ulBit) != CKRXFlags(0)) << ulBit;
        EXPECT_TRUE(CKRXFlags(0) != CKRXFlags(ulBit)) << ulBit;
    }
}

TEST(Flags, AssignmentAndCopyTakeAllBits)
{
    CKRXFlags flags(1);
    const CKRXFlags other(0xF0000006ul);
    // Assignment must return the left operand and replace its bits rather than merge them. The old
    // bit 0 from the value 1 is gone afterwards.
    CKRXFlags& result = (flags = other);
    EXPECT_EQ(&flags, &result);
    EXPECT_FALSE(flags != other);
    EXPECT_FALSE(flags.hasFlags(1));

    const CKRXFlags copy(flags);
    EXPECT_FALSE(copy != other);

    // Plain integers convert, as callers pass option values directly.
    flags = 2;
    // Assigning 2 replaces the earlier 0xF0000006 entirely, so bit 2 (value 4) no longer answers.
    EXPECT_TRUE(flags.hasFlags(2));
    EXPECT_FALSE(flags.hasFlags(4));
}

// --- tracing ---------------------------------------------------------------

struct TraceLine
{
    // One expected captured record: trace level, method name, and the result kind and code written
    // with it.
    unsigned long level;
    const wchar_t* szMethod;
    unsigned long resultKind;
    unsigned long resultCode;
};

struct TraceCase
{
    const char* szName;
    std::function<void()> operation;
    std::vector<TraceLine> expected;
};

// Entry records are always expected with RESULT_BOOL and code 0; only exit records carry a
// meaningful result.
TraceLine entryLine(const wchar_t* szMethod)
{
    return TraceLine{KRX_LEVEL_ENTRY, szMethod, RESULT_BOOL, 0};
}
TraceLine exitLine(const wchar_t* szMethod, unsigned long resultKind, unsigned long resultCode)
{
    return TraceLine{KRX_LEVEL_EXIT, szMethod, resultKind, resultCode};
}

TEST(FlagsTracing, EveryOperationWritesEntryAndExitWithItsResult)
{
    const CKRXFlags bits63(63);
    const CKRXFlags bits3(3);
    CKRXFlags target(0);
    unsigned long ulIndex = 0;
    // getIndex is expected to trace a nested hasFlags entry and exit inside its own pair. Copy
    // construction must write no record at all.
    const TraceCase cases[] = {
        {"constructor",
         [] {
             CKRXFlags flags(5);
             (void)flags;
         },
         {entryLine(L"CKRXFlags"), exitLine(L"CKRXFlags", RESULT_BOOL, 1)}},
        {"assignment",
         [&] { target = bits3; },
         {entryLine(L"operator="), exitLine(L"operator=", RESULT_BOOL, 1)}},
        {"differ",
         [&] { (void)(bits63 != bits3); },
         {entryLine(L"operator!="), exitLine(L"operator!=", RESULT_LOGICAL, 1)}},
        {"same",
         [&] { (void)(bits3 != bits3); },
         {entryLine(L"operator!="), exitLine(L"operator!=", RESULT_LOGICAL, 0)}},
        {"hasFlags",
         [&] { (void)bits3.hasFlags(1); },
         {entryLine(L"hasFlags"), exitLine(L"hasFlags", RESULT_LOGICAL, 1)}},
        {"hasFlagsMissing",
         [&] { (void)bits3.hasFlags(4); },
         {entryLine(L"hasFlags"), exitLine(L"hasFlags", RESULT_LOGICAL, 0)}},
        {"getIndex",
         [&] { (void)bits63.getIndex(8, ulIndex); },
         {entryLine(L"getIndex"), entryLine(L"hasFlags"), exitLine(L"hasFlags", RESULT_LOGICAL, 1),
          exitLine(L"getIndex", RESULT_BOOL, 1)}},
        {"getIndexMissing",
         [&] { (void)bits63.getIndex(64, ulIndex); },
         {entryLine(L"getIndex"), entryLine(L"hasFlags"), exitLine(L"hasFlags", RESULT_LOGICAL, 0),
          exitLine(L"getIndex", RESULT_BOOL, 0)}},
        {"getIndexZero",
         [&] { (void)bits63.getIndex(0, ulIndex); },
         {entryLine(L"getIndex"), entryLine(L"hasFlags"), exitLine(L"hasFlags", RESULT_LOGICAL, 1),
          exitLine(L"getIndex", RESULT_BOOL, 0)}},
        {"copyIsNotTraced",
         [&] {
             CKRXFlags copy(bits3);
             (void)copy;
         },
         {}},
    };

    // Tracing stays on for the whole loop. forget() before each operation makes the records belong
    // to that case alone.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    for (const TraceCase& c : cases)
    {
        SCOPED_TRACE(c.szName);
        capture.forget();
        c.operation();
        const std::vector<krxtest::LoggedRecord>& taken = capture.records();
        // This is an assertion so that a wrong count stops the case before the loop indexes past
        // expected.
        ASSERT_EQ(c.expected.size(), taken.size());
        for (size_t i = 0; i < taken.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.expected[i].level, taken[i].level);
            EXPECT_EQ(c.expected[i].szMethod, taken[i].methodName);
            // Every record, whichever method wrote it, must name the same class and source file.
            EXPECT_EQ(L"CKRXFlags", taken[i].className);
            EXPECT_EQ(L"krx_flags", taken[i].sourceFile);
            EXPECT_EQ(c.expected[i].resultKind, taken[i].resultKind);
            EXPECT_EQ(c.expected[i].resultCode, taken[i].resultCode);
        }
    }
}

TEST(FlagsTracing, NothingIsWrittenWithTracingOff)
{
    // With tracing off, operations that trace above must return the same results and leave the
    // capture empty.
    krxtest::LogCapture capture(krxtest::Tracing::Off);
    CKRXFlags flags(6);
    unsigned long ulIndex = 0;
    EXPECT_TRUE(flags.getIndex(6, ulIndex));
    flags = CKRXFlags(1);
    EXPECT_TRUE(flags != CKRXFlags(2));
    EXPECT_TRUE(capture.records().empty());
}

}  // namespace
