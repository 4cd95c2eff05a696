// CKRXWCharString: validity, counts and slack, comparison, search by
// occurrence, editing, the texts of its bad-argument reports, and a check of
// the fast search and removal against the plain position-by-position
// algorithms they replace.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "krx_log_capture.h"
#include "wchar_string_checks.h"
#include "krx_trace.h"
#include "krx_wchar_string.h"

namespace
{
using krxtest::badArgumentMessage;


// Every unit of the block: the text, its NUL and any slack.
std::vector<unsigned short> unitsOf(const CKRXWCharString& s)
{
    // An invalid string has a null buffer and a count of zero, so it gives an empty vector rather
    // than a range built from a null pointer. A valid string gives getNumElems() units, so the NUL
    // and any slack behind the text are part of the result.
    const unsigned short* p = s.getBuffer();
    return p == nullptr ? std::vector<unsigned short>() : std::vector<unsigned short>(p, p + s.getNumElems());
}

// A string holding text followed by extra units of slack behind its NUL.
CKRXWCharString withSlack(const wchar_t* text, unsigned long slack)
{
    CKRXWCharString s(text);
    // The count grows by the slack. For example, "ab" has a count of 3, so a slack of 2 gives 5.
    // The tests below expect the added units to read as zero; s[3] of withSlack(L"ab", 1) is
    // checked to be 0.
    s.resize(s.getNumElems() + slack);
    return s;
}

// A compact string holds exactly its text and one NUL. "cdef" gives a count of 5. An invalid
// string holds no units at all.
void expectCompact(const CKRXWCharString& s)
{
    if (s.isValid())
        EXPECT_EQ(s.getNumElems(), s.getLength() + 1);
    else
        EXPECT_EQ(s.getNumElems(), 0UL);
}

// This ParseMode value is outside the named modes. With it, find and getOccurrenceAt answer false
// without a report, while getOppositeOccurrence reports parseMode.
const ParseMode kBadParseMode = static_cast<ParseMode>(3);

// The LogCaptureTest base supplies messages(), takeMessages() and records(). takeMessages() also
// clears what it returns, so each case below sees only its own reports.
class WCharStringTest : public krxtest::LogCaptureTest
{
protected:
    // These two helpers build the expected report lists that are compared with takeMessages():
    // none() for no report and one() for a single report.
    static std::vector<std::wstring> none() { return {}; }
    static std::vector<std::wstring> one(const std::wstring& text) { return {text}; }
};

// --- Construction and validity ---------------------------------------------------

TEST_F(WCharStringTest, EmptyTextNullAndDefaultAreTheSameInvalidString)
{
    // Five ways of giving no text: the default, "", a null pointer, a single NUL unit and an empty
    // unit buffer. All of them must give the same invalid string, with no buffer and a count of
    // zero.
    const CKRXWCharString empties[] = {CKRXWCharString(), CKRXWCharString(L""),
                                       CKRXWCharString(static_cast<const wchar_t*>(nullptr)),
                                       CKRXWCharString(L'\0'), CKRXWCharString(CKRXBuffer<unsigned short>())};
    for (const CKRXWCharString& s : empties)
    {
        EXPECT_FALSE(s.isValid());
        EXPECT_EQ(s.getLength(), 0UL);
        EXPECT_EQ(s.getBuffer(), nullptr);
        EXPECT_EQ(s.getNumElems(), 0UL);
        // Each empty form must compare equal to the default string, and unequal to a one-unit
        // text.
        EXPECT_TRUE(s == empties[0]);
        EXPECT_FALSE(s != empties[0]);
        EXPECT_TRUE(s != CKRXWCharString(L"a"));
    }
    // Building the empty forms must not emit any bad-argument report.
    EXPECT_TRUE(messages().empty());
}

TEST_F(WCharStringTest, TextIsCopiedWithItsNulExactly)
{
    CKRXWCharString s(L"abc");
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getLength(), 3UL);
    EXPECT_EQ(unitsOf(s), (std::vector<unsigned short>{'a', 'b', 'c', 0}));
    // Assigning new text replaces the whole block. "abc" first holds 4 units, and after assigning
    // "xy" it holds exactly x, y and NUL.
    s = L"xy";
    EXPECT_EQ(unitsOf(s), (std::vector<unsigned short>{'x', 'y', 0}));
    // Assigning an empty text turns a valid string back into an invalid one, just as constructing
    // from "" does.
    s = L"";
    EXPECT_FALSE(s.isValid());
}

TEST_F(WCharStringTest, AssigningTextFromItsOwnBlock)
{
    CKRXWCharString s(L"abcdef");
    // The source pointer points into s's own block, at "cdef". The assignment must read the text
    // before it gives up the old 7-unit block. The result must be compact at 5 units, so none of
    // the old block is kept.
    s = s.getWideBuffer() + 2;
    EXPECT_EQ(textOf(s), L"cdef");
    expectCompact(s);
}

TEST_F(WCharStringTest, DecimalTextOfSigned32BitValues)
{
    const struct
    {
        int value;
        const wchar_t* text;
    } cases[] = {{8104, L"8104"}, {0, L"0"}, {-5, L"-5"}, {INT_MIN, L"-2147483648"}, {INT_MAX, L"2147483647"}};
    for (const auto& c : cases)
    {
        CKRXWCharString s(c.value);
        EXPECT_EQ(textOf(s), c.text);
        expectCompact(s);
    }
}

TEST_F(WCharStringTest, FromUnitBuffersAndSingleUnits)
{
    const struct
    {
        const char* name;
        std::vector<unsigned short> units;
        const wchar_t* text;  // null: invalid
    } cases[] = {
        {"no NUL: one is appended", {'a', 'b'}, L"ab"},
        {"cut at the first NUL", {'a', 0, 'b'}, L"a"},
        {"trailing NULs compacted", {'a', 'b', 0, 0, 0}, L"ab"},
        {"only a NUL", {0}, nullptr},
        {"NUL first", {0, 'a'}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKRXBuffer<unsigned short> buffer(c.units.data(), static_cast<unsigned long>(c.units.size()));
        CKRXWCharString constructed(buffer);
        // Assigning a buffer over existing text ("old") must give the same string, validity and
        // compactness as constructing from that buffer.
        CKRXWCharString assigned(L"old");
        assigned = buffer;
        for (const CKRXWCharString* s : {&constructed, &assigned})
        {
            EXPECT_EQ(s->isValid(), c.text != nullptr);
            EXPECT_EQ(textOf(*s), c.text == nullptr ? L"" : c.text);
            expectCompact(*s);
        }
    }
    CKRXWCharString unit(L'x');
    EXPECT_EQ(unitsOf(unit), (std::vector<unsigned short>{'x', 0}));
    // A zero unit gives an invalid string, just like the NUL wchar_t constructor.
    unit = static_cast<unsigned short>(0);
    EXPECT_FALSE(unit.isValid());
    // A unit outside ASCII is stored as it is, followed by a NUL.
    unit = static_cast<unsigned short>(0x263A);
    EXPECT_EQ(unitsOf(unit), (std::vector<unsigned short>{0x263A, 0}));
}

TEST_F(WCharStringTest, CopiesAreDeepAndKeepSlack)
{
    // The original holds 5 units: a, b, NUL and 2 units of slack. Both the copy-constructed and
    // the assigned copy must hold all 5 units in a separate block.
    CKRXWCharString original = withSlack(L"ab", 2);
    CKRXWCharString constructed(original);
    CKRXWCharString assigned(L"zzzzzz");
    assigned = original;
    for (const CKRXWCharString* copy : {&constructed, &assigned})
    {
        EXPECT_NE(copy->getBuffer(), original.getBuffer());
        EXPECT_EQ(unitsOf(*copy), unitsOf(original));
    }
    // Writing through the copy must leave the original's text alone, which shows that the copy
    // owns its own block.
    constructed[0] = 'X';
    EXPECT_EQ(textOf(original), L"ab");
    assigned = CKRXWCharString();
    EXPECT_FALSE(assigned.isValid());
}

// --- Length, indexing -----------------------------------------------------------

TEST_F(WCharStringTest, IndexIsCheckedAgainstTheCountNotTheLength)
{
    // The index limit is the unit count (4), not the text length (2). So the slack unit at index 3
    // is readable, and index 4 throws for both the const and the non-const operator.
    CKRXWCharString s = withSlack(L"ab", 1);  // a b NUL + 1 slack: count 4
    EXPECT_EQ(s[3], 0);
    EXPECT_THROW(s[4], CKRXIndexOutOfBoundsException);
    const CKRXWCharString& constS = s;
    EXPECT_THROW(constS[4], CKRXIndexOutOfBoundsException);
    // An invalid string has a count of 0, so even index 0 is out of bounds.
    EXPECT_THROW(CKRXWCharString()[0], CKRXIndexOutOfBoundsException);
}

TEST_F(WCharStringTest, LengthNeverRunsPastTheBlock)
{
    CKRXWCharString s(L"ab");
    // Writing over the NUL leaves a 3-unit block with no terminator. The length is still limited
    // to the block, so it is 3. compact then grows the block to 4 units so that a NUL follows
    // "abc".
    s[2] = 'c';  // the NUL overwritten through the index
    EXPECT_EQ(s.getLength(), 3UL);
    EXPECT_TRUE(s.compact());
    EXPECT_EQ(unitsOf(s), (std::vector<unsigned short>{'a', 'b', 'c', 0}));
}

// --- Comparison -------------------------------------------------------------------

TEST_F(WCharStringTest, EqualityComparesTextOnly)
{
    // Slack behind the NUL does not affect equality, but unit values do, so "ab" and "aB" differ.
    EXPECT_TRUE(CKRXWCharString(L"ab") == withSlack(L"ab", 3));
    EXPECT_FALSE(CKRXWCharString(L"ab") == CKRXWCharString(L"abc"));
    EXPECT_FALSE(CKRXWCharString(L"ab") == CKRXWCharString(L"aB"));
    CKRXWCharString validEmpty(L"a");
    // A valid string whose first unit is zero has length 0. It still differs from the invalid
    // default, so validity is part of equality.
    validEmpty[0] = 0;
    EXPECT_TRUE(validEmpty.isValid());
    EXPECT_FALSE(validEmpty == CKRXWCharString());
}

TEST_F(WCharStringTest, OrderingIsConsistent)
{
    // The strings are listed in strictly ascending order. Invalid comes before everything. "A"
    // (unit 65) comes before "a" (unit 97). A prefix like "a" comes before its extension "ab", and
    // "ab" comes before "b". Every pair of the 25 is checked against the order of their indices.
    const CKRXWCharString ordered[] = {CKRXWCharString(), CKRXWCharString(L"A"), CKRXWCharString(L"a"),
                                       CKRXWCharString(L"ab"), CKRXWCharString(L"b")};
    const size_t n = sizeof(ordered) / sizeof(ordered[0]);
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
            EXPECT_EQ(ordered[i] <= ordered[j], i <= j);
            EXPECT_EQ(ordered[i] > ordered[j], i > j);
            EXPECT_EQ(ordered[i] >= ordered[j], i >= j);
            EXPECT_EQ(ordered[i] == ordered[j], i == j);
        }
    }
}

// --- Concatenation ------------------------------------------------------------------

TEST_F(WCharStringTest, AppendCarriesTheOthersSlackAndCompactTrimsIt)
{
    CKRXWCharString s(L"ab");
    // The appended string has a count of 5 ("cd", NUL and 2 slack). The result's count is 2 + 5 =
    // 7: the receiver's own NUL is dropped and the other's whole block, slack included, is taken
    // over.
    s += withSlack(L"cd", 2);
    EXPECT_EQ(textOf(s), L"abcd");
    EXPECT_EQ(s.getNumElems(), 2UL + 5UL);
    // compact trims the 7 units to 5. A second compact on a string that is already compact still
    // returns true and keeps 5.
    EXPECT_TRUE(s.compact());
    EXPECT_EQ(unitsOf(s), (std::vector<unsigned short>{'a', 'b', 'c', 'd', 0}));
    EXPECT_TRUE(s.compact());
    EXPECT_EQ(s.getNumElems(), 5UL);
}

TEST_F(WCharStringTest, AppendingNothingChangesNothing)
{
    CKRXWCharString s = withSlack(L"ab", 1);
    // Appending an invalid string, or a valid string of length 0, leaves the block untouched. The
    // count stays at 4, slack included.
    s += CKRXWCharString();
    EXPECT_EQ(s.getNumElems(), 4UL);
    CKRXWCharString validEmpty(L"a");
    validEmpty[0] = 0;
    s += validEmpty;
    EXPECT_EQ(s.getNumElems(), 4UL);
}

TEST_F(WCharStringTest, AppendToItselfAndPlus)
{
    CKRXWCharString s(L"ab");
    // Appending a string to itself must read the operand before the block is replaced, which gives
    // "abab" in a compact 5-unit block.
    s += s;
    EXPECT_EQ(textOf(s), L"abab");
    expectCompact(s);

    CKRXWCharString joined = CKRXWCharString(L"x") + CKRXWCharString(L"yz");
    EXPECT_EQ(textOf(joined), L"xyz");
    // An invalid left side adds no units. The sum is exactly q and NUL.
    CKRXWCharString fromInvalid = CKRXWCharString() + CKRXWCharString(L"q");
    EXPECT_EQ(unitsOf(fromInvalid), (std::vector<unsigned short>{'q', 0}));
    // The sum of two invalid strings is again invalid rather than a bare NUL.
    EXPECT_FALSE((CKRXWCharString() + CKRXWCharString()).isValid());
}

// --- Search -----------------------------------------------------------------------

struct FindCase
{
    const wchar_t* text;
    const wchar_t* sub;
    unsigned long occurrence;
    ParseMode mode;
    bool found;
    // pos is checked only when found is true. Otherwise the out value must keep its starting
    // value.
    unsigned long pos;
    // When a report is expected, its argument is always ulOccurrance.
    const wchar_t* report;  // the reason of the bad-argument report, or null
};

TEST_F(WCharStringTest, FindByOccurrence)
{
    // This report appears when the occurrence number is larger than the text length. On "aaaa",
    // occurrence 4 fails without a report (only 3 exist), while occurrence 5 is reported.
    const wchar_t* tooLarge = L"value is impossible since it is larger than the length of this string";
    // In "aaaa", "aa" starts at 0, 1 and 2, so occurrence 1 from the end is at 2 and occurrence 3
    // from the end is at 0. In the path, the backslashes sit at 2 and 6. A substring longer than
    // the text fails before the occurrence is checked, which is why 9 gives no report there.
    const FindCase cases[] = {
        {L"aaaa", L"aa", 1, pmFromStart, true, 0, nullptr},
        {L"aaaa", L"aa", 2, pmFromStart, true, 1, nullptr},
        {L"aaaa", L"aa", 3, pmFromStart, true, 2, nullptr},
        {L"aaaa", L"aa", 1, pmFromEnd, true, 2, nullptr},
        {L"aaaa", L"aa", 3, pmFromEnd, true, 0, nullptr},
        {L"aaaa", L"aa", 4, pmFromStart, false, 0, nullptr},
        {L"aaaa", L"aa", 5, pmFromStart, false, 0, tooLarge},
        {L"aaaa", L"aa", 0, pmFromStart, false, 0, L"value must be greater than 0"},
        {L"aaaa", L"aa", 1, kBadParseMode, false, 0, nullptr},
        {L"C:\\dir\\file.dll", L"\\", 1, pmFromEnd, true, 6, nullptr},
        {L"C:\\dir\\file.dll", L"\\", 2, pmFromEnd, true, 2, nullptr},
        {L"abcab", L"ab", 2, pmFromStart, true, 3, nullptr},
        {L"abc", L"abcd", 9, pmFromStart, false, 0, nullptr},  // longer: silent even with a bad occurrence
        {nullptr, L"a", 1, pmFromStart, false, 0, nullptr},
        {L"abc", nullptr, 1, pmFromStart, false, 0, nullptr},
        {L"Setup /s", L"/S", 1, pmFromStart, false, 0, nullptr},
    };
    for (const FindCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(null)") << " / " << (c.sub ? c.sub : L"(null)")
                                        << " #" << c.occurrence << " mode " << c.mode);
        // The out value starts at 12345, so the test can tell that a failed search never writes
        // pos.
        unsigned long pos = 12345;
        // Both texts go through the wchar_t* constructor, so the null cases become invalid
        // strings. These fail silently.
        EXPECT_EQ(CKRXWCharString(c.text).find(CKRXWCharString(c.sub), c.occurrence, c.mode, pos), c.found);
        EXPECT_EQ(pos, c.found ? c.pos : 12345UL);
        EXPECT_EQ(takeMessages(), c.report ? one(badArgumentMessage(L"ulOccurrance", c.report)) : none());
    }
}

TEST_F(WCharStringTest, OccurrenceCountsIncludeOverlaps)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* sub;
        unsigned long count;
    } cases[] = {
        {L"aaaa", L"aa", 3}, {L"ababab", L"ab", 3}, {L"ababa", L"aba", 2}, {L"abc", L"x", 0},
        {L"abc", L"abcd", 0}, {nullptr, L"a", 0}, {L"abc", nullptr, 0}, {L"abc", L"abc", 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CKRXWCharString(c.text).getNumOccurrences(CKRXWCharString(c.sub)), c.count)
            << (c.text ? c.text : L"(null)") << " / " << (c.sub ? c.sub : L"(null)");
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(WCharStringTest, OccurrenceAtAPositionAndFromTheOtherEnd)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* sub;
        unsigned long pos;
        ParseMode mode;
        bool found;
        unsigned long occurrence;
    } atCases[] = {
        {L"aaaa", L"aa", 0, pmFromStart, true, 1}, {L"aaaa", L"aa", 2, pmFromStart, true, 3},
        {L"aaaa", L"aa", 2, pmFromEnd, true, 1},   {L"aaaa", L"aa", 0, pmFromEnd, true, 3},
        {L"aaaa", L"aa", 3, pmFromStart, false, 0}, {L"abab", L"ab", 1, pmFromStart, false, 0},
        {L"abab", L"ab", 2, kBadParseMode, false, 0}, {L"abab", L"ab", 0xFFFFFFFFUL, pmFromStart, false, 0},
    };
    for (const auto& c : atCases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.pos << " mode " << c.mode);
        // The occurrence starts at 777, so the test can tell that a failed call leaves the out
        // value untouched.
        unsigned long occurrence = 777;
        EXPECT_EQ(CKRXWCharString(c.text).getOccurrenceAt(CKRXWCharString(c.sub), c.pos, c.mode, occurrence),
                  c.found);
        EXPECT_EQ(occurrence, c.found ? c.occurrence : 777UL);
    }

    // The three backslashes lie at 1, 3 and 5. getOppositeOccurrence turns a number counted from
    // one end into the number counted from the other: with 3 occurrences, n becomes 3 + 1 - n, so
    // 1 from the start is 3 from the end, and 2 stays 2.
    CKRXWCharString path(L"a\\b\\c\\d");
    unsigned long opposite = 0;
    EXPECT_TRUE(path.getOppositeOccurrence(L"\\", 1, pmFromStart, opposite));
    EXPECT_EQ(opposite, 3UL);
    EXPECT_TRUE(path.getOppositeOccurrence(L"\\", 3, pmFromEnd, opposite));
    EXPECT_EQ(opposite, 1UL);
    EXPECT_TRUE(path.getOppositeOccurrence(L"\\", 2, pmFromEnd, opposite));
    EXPECT_EQ(opposite, 2UL);
    // Occurrence 4 is more than the 3 that exist. The call answers false, and none of these four
    // calls emits a report.
    EXPECT_FALSE(path.getOppositeOccurrence(L"\\", 4, pmFromStart, opposite));
    EXPECT_TRUE(takeMessages().empty());

    // Unlike find, this method reports an invalid substring and a bad mode. An invalid receiver,
    // however, fails silently.
    EXPECT_FALSE(path.getOppositeOccurrence(CKRXWCharString(), 1, pmFromStart, opposite));
    EXPECT_EQ(takeMessages(), one(badArgumentMessage(L"subString", L"must contain a string")));
    EXPECT_FALSE(path.getOppositeOccurrence(L"\\", 1, kBadParseMode, opposite));
    EXPECT_EQ(takeMessages(), one(badArgumentMessage(L"parseMode", L"invalid parse mode")));
    EXPECT_FALSE(CKRXWCharString().getOppositeOccurrence(L"\\", 1, pmFromStart, opposite));
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(WCharStringTest, ContainsIsCaseSensitive)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* sub;
        bool contained;
    } cases[] = {
        {L"setup.exe /s", L"/s", true}, {L"setup.exe /s", L"/S", false}, {L"setup.exe /s", L"-s", false},
        {L"x -U y", L"-U", true},       {L"abc", nullptr, false},         {nullptr, L"a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKRXWCharString(c.text).contains(CKRXWCharString(c.sub)), c.contained) << c.sub;
}

TEST_F(WCharStringTest, BeginsWithAndEndsWith)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* s;
        bool begins;
        bool ends;
    } cases[] = {
        {L"abcab", L"abcab", true, true}, {L"abcab", L"ab", true, true},   {L"abcab", L"abcabx", false, false},
        {L"abcab", L"bc", false, false},  {L"abcab", L"b", false, true},   {L"abcab", L"a", true, false},
        {L"abcab", nullptr, false, false}, {nullptr, L"a", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(null)") << " / " << (c.s ? c.s : L"(null)"));
        CKRXWCharString text(c.text);
        EXPECT_EQ(text.beginsWith(CKRXWCharString(c.s)), c.begins);
        EXPECT_EQ(text.endsWith(CKRXWCharString(c.s)), c.ends);
    }
}

TEST_F(WCharStringTest, BeginsWithAndEndsWithAreTraced)
{
    // The tracing state is a global, so it is saved and set back right after the two calls.
    // Tracing then stays as it was for the other tests, and the records below come only from these
    // calls.
    unsigned long previous = g_ulKrxTracingState;
    krxSetTracingState(KRX_TRACING_ON);
    bool begins = CKRXWCharString(L"abc").beginsWith(L"ab");
    bool ends = CKRXWCharString(L"abc").endsWith(L"ab");
    krxSetTracingState(previous);
    EXPECT_TRUE(begins);
    EXPECT_FALSE(ends);

    const struct
    {
        const wchar_t* method;
        unsigned long level;
        unsigned long resultCode;
    } expected[] = {{L"beginsWith", KRX_LEVEL_ENTRY, 0},
                    {L"beginsWith", KRX_LEVEL_EXIT, 1},
                    {L"endsWith", KRX_LEVEL_ENTRY, 0},
                    {L"endsWith", KRX_LEVEL_EXIT, 0}};
    // Exactly four records are expected, an entry and an exit for each method. Building the
    // strings adds no records here.
    ASSERT_EQ(records().size(), 4U);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records()[i].className, L"CKRXWCharString");
        EXPECT_EQ(records()[i].methodName, expected[i].method);
        EXPECT_EQ(records()[i].level, expected[i].level);
    }
    // An exit record carries a logical result: 1 for true from beginsWith and 0 for false from
    // endsWith.
    EXPECT_EQ(records()[1].resultKind, static_cast<unsigned long>(RESULT_LOGICAL));
    EXPECT_EQ(records()[1].resultCode, 1UL);
    EXPECT_EQ(records()[3].resultCode, 0UL);
}

// --- Editing ------------------------------------------------------------------------

TEST_F(WCharStringTest, ToLowerAndReverse)
{
    // toLower maps only A-Z, so the non-ASCII unit and '-' pass through unchanged.
    CKRXWCharString s(L"AbZ-\x00C4q");
    EXPECT_TRUE(s.toLower());
    EXPECT_EQ(textOf(s), L"abz-\x00C4q");  // only A-Z are mapped
    EXPECT_TRUE(s.reverse());
    EXPECT_EQ(textOf(s), L"q\x00C4-zba");
    // reverse turns around only the text. The NUL and the two slack units stay at the end of the
    // 5-unit block.
    CKRXWCharString slack = withSlack(L"ab", 2);
    EXPECT_TRUE(slack.reverse());
    EXPECT_EQ(unitsOf(slack), (std::vector<unsigned short>{'b', 'a', 0, 0, 0}));
    CKRXWCharString invalid;
    // Both edits return false on an invalid string.
    EXPECT_FALSE(invalid.toLower());
    EXPECT_FALSE(invalid.reverse());
}

TEST_F(WCharStringTest, DroppingUnitsFromEitherEnd)
{
    const struct
    {
        unsigned long n;
        const wchar_t* withoutLast;  // null: invalid
        const wchar_t* withoutFirst;
    } cases[] = {
        {1, L"abc", L"bcd"}, {3, L"a", L"d"}, {4, nullptr, nullptr}, {9, nullptr, nullptr},
    };
    const CKRXWCharString text = withSlack(L"abcd", 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        CKRXWCharString last = text.withoutLast(c.n);
        CKRXWCharString first = text.withoutFirst(c.n);
        EXPECT_EQ(last.isValid(), c.withoutLast != nullptr);
        EXPECT_EQ(textOf(last), c.withoutLast ? c.withoutLast : L"");
        EXPECT_EQ(textOf(first), c.withoutFirst ? c.withoutFirst : L"");
        expectCompact(last);
        expectCompact(first);

        CKRXWCharString inPlace = text;
        // The in-place forms return true even when they empty the string, and they must equal the
        // copies built by withoutLast and withoutFirst.
        EXPECT_TRUE(inPlace.removeLast(c.n));
        EXPECT_TRUE(inPlace == last);
        inPlace = text;
        EXPECT_TRUE(inPlace.removeFirst(c.n));
        EXPECT_TRUE(inPlace == first);
    }
    // n = 0: an unchanged copy, slack included.
    EXPECT_EQ(unitsOf(text.withoutLast(0)), unitsOf(text));
    EXPECT_EQ(unitsOf(text.withoutFirst(0)), unitsOf(text));
    // With n = 0 an invalid string gives an invalid copy.
    EXPECT_FALSE(CKRXWCharString().withoutLast(0).isValid());
}

TEST_F(WCharStringTest, CompactTrimsSlackAndEmptiesAZeroLengthString)
{
    CKRXWCharString s = withSlack(L"ab", 3);
    EXPECT_TRUE(s.compact());
    // "ab" with 3 slack units goes from 6 units down to 3.
    EXPECT_EQ(s.getNumElems(), 3UL);
    CKRXWCharString validEmpty(L"ab");
    validEmpty[0] = 0;
    // A valid string of length 0 is not kept as a lone NUL. compact makes it invalid, and it
    // returns true.
    EXPECT_TRUE(validEmpty.compact());
    EXPECT_FALSE(validEmpty.isValid());
    CKRXWCharString invalid;
    // compact on an invalid string returns false.
    EXPECT_FALSE(invalid.compact());
}

TEST_F(WCharStringTest, Insert)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* inserted;
        unsigned long pos;
        bool succeeds;
        const wchar_t* result;
        const wchar_t* argument;  // of the bad-argument report, or null
        const wchar_t* reason;
    } cases[] = {
        {L"ab", L"XY", 0, true, L"XYab", nullptr, nullptr},
        {L"ab", L"XY", 2, true, L"abXY", nullptr, nullptr},
        {L"ab", L"XY", 1, true, L"aXYb", nullptr, nullptr},
        {L"ab", L"XY", 3, false, L"ab", L"ulPos", L"position is out of string bounds"},
        {L"ab", nullptr, 1, false, L"ab", L"string", L"can't insert an invalid string"},
        {nullptr, L"XY", 0, true, L"XY", nullptr, nullptr},
        {nullptr, L"XY", 1, false, L"", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(null)") << " at " << c.pos);
        CKRXWCharString s(c.text);
        EXPECT_EQ(s.insert(CKRXWCharString(c.inserted), c.pos), c.succeeds);
        EXPECT_EQ(textOf(s), c.result);
        EXPECT_EQ(takeMessages(), c.argument ? one(badArgumentMessage(c.argument, c.reason)) : none());
    }
    CKRXWCharString self(L"ab");
    // Inserting a string into itself uses its text from before the insert: "ab" with "ab" at 1
    // gives "aabb".
    EXPECT_TRUE(self.insert(self, 1));
    EXPECT_EQ(textOf(self), L"aabb");
}

TEST_F(WCharStringTest, DeleteRange)
{
    const struct
    {
        unsigned long start;
        unsigned long end;
        bool deleteStart;
        bool deleteEnd;
        bool succeeds;
        const wchar_t* result;  // empty: invalid
        const wchar_t* argument;
        const wchar_t* reason;
    } cases[] = {
        {1, 3, false, false, true, L"abde", nullptr, nullptr},
        {1, 3, true, true, true, L"ae", nullptr, nullptr},
        {1, 3, true, false, true, L"ade", nullptr, nullptr},
        {0, 4, true, true, true, L"", nullptr, nullptr},
        {3, 1, false, false, true, L"bcd", nullptr, nullptr},
        {3, 1, true, true, true, L"c", nullptr, nullptr},
        {2, 1, true, true, true, L"", nullptr, nullptr},
        {4, 0, false, false, true, L"abcde", nullptr, nullptr},
        {2, 2, false, false, false, L"abcde", L"ulEndPos & ulStartPos", L"start and end positions can't be equal"},
        {5, 1, false, false, false, L"abcde", L"ulStartPos", L"start position is past the end of the string"},
        {1, 5, false, false, false, L"abcde", L"ulEndPos", L"end position is past the end of the string"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " " << c.deleteStart << c.deleteEnd);
        CKRXWCharString s(L"abcde");
        EXPECT_EQ(s.deleteRange(c.start, c.end, c.deleteStart, c.deleteEnd), c.succeeds);
        EXPECT_EQ(textOf(s), c.result);
        // An empty expected text stands for an invalid result, so validity follows from its first
        // unit.
        EXPECT_EQ(s.isValid(), c.result[0] != 0);
        expectCompact(s);
        EXPECT_EQ(takeMessages(), c.argument ? one(badArgumentMessage(c.argument, c.reason)) : none());
    }
    CKRXWCharString invalid;
    // An invalid receiver has nothing to delete, so the call returns false.
    EXPECT_FALSE(invalid.deleteRange(0, 1, false, false));
}

TEST_F(WCharStringTest, Extract)
{
    const wchar_t* reversed =
        L"start position can't be greater than end position - use extractOutside( ) or deleteRange( ) instead";
    const struct
    {
        unsigned long start;
        unsigned long end;
        bool includeStart;
        bool includeEnd;
        bool succeeds;
        const wchar_t* result;  // empty: invalid; "untouched": result unchanged
        const wchar_t* argument;
        const wchar_t* reason;
    } cases[] = {
        {1, 3, true, true, true, L"bcd", nullptr, nullptr},
        {1, 3, false, false, true, L"c", nullptr, nullptr},
        {1, 3, true, false, true, L"bc", nullptr, nullptr},
        {0, 4, true, true, true, L"abcde", nullptr, nullptr},
        {1, 2, false, false, true, L"", nullptr, nullptr},
        {2, 2, false, false, true, L"", nullptr, nullptr},
        {2, 2, true, false, true, L"c", nullptr, nullptr},
        {9, 9, false, false, true, L"", nullptr, nullptr},
        {3, 1, true, true, false, L"untouched", L"ulStartPos", reversed},
        {1, 7, true, true, false, L"untouched", L"ulStartPos", L"start position is past the end of the string"},
    };
    const CKRXWCharString text(L"abcde");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " " << c.includeStart << c.includeEnd);
        // The result is preset to "untouched", so a failed call can be seen to leave it as it was.
        CKRXWCharString result(L"untouched");
        EXPECT_EQ(text.extract(result, c.start, c.end, c.includeStart, c.includeEnd), c.succeeds);
        EXPECT_EQ(textOf(result), c.result);
        // extract only reads its source, which keeps "abcde" after every case.
        EXPECT_EQ(textOf(text), L"abcde");
        EXPECT_EQ(takeMessages(), c.argument ? one(badArgumentMessage(c.argument, c.reason)) : none());
    }
    CKRXWCharString result(L"untouched");
    // 9..9 with the start included fails. It reports the general index message rather than a
    // bad-argument report, and it leaves the result unchanged.
    EXPECT_FALSE(text.extract(result, 9, 9, true, false));
    EXPECT_EQ(textOf(result), L"untouched");
    EXPECT_EQ(takeMessages(), one(L"Index out of array bounds"));
}

TEST_F(WCharStringTest, RemoveOccurrences)
{
    const wchar_t* notEnough = L"there aren't enough strings to accommodate ulOccurrance";
    const struct
    {
        const wchar_t* text;
        const wchar_t* sub;
        unsigned long occurrence;
        SubStringMode mode;
        bool succeeds;
        const wchar_t* result;  // empty: invalid
        const wchar_t* argument;
        const wchar_t* reason;
    } cases[] = {
        {L"ababab", L"ab", 2, ssmOccur, true, L"abab", nullptr, nullptr},
        {L"ababab", L"ab", 2, ssmNum, true, L"ab", nullptr, nullptr},
        {L"ababab", L"ab", 0, ssmAll, true, L"", nullptr, nullptr},
        {L"aaaaa", L"aa", 0, ssmAll, true, L"a", nullptr, nullptr},
        {L"aaaa", L"aa", 2, ssmOccur, true, L"aa", nullptr, nullptr},
        // A removal can join two halves into a new occurrence; ssmAll
        // removes as many times as there were occurrences at the start.
        {L"aabbab", L"ab", 0, ssmAll, true, L"ab", nullptr, nullptr},
        {L"aabb", L"ab", 0, ssmAll, true, L"ab", nullptr, nullptr},
        {L"xyz", L"ab", 1, ssmAll, false, L"xyz", nullptr, nullptr},
        {L"abab", L"ab", 0, ssmOccur, false, L"abab", L"ulOccurrance",
         L"ssmOccur mode requires ulOccurrance to be greater than 0"},
        {L"abab", L"ab", 0, ssmNum, false, L"abab", L"ulOccurrance",
         L"ssmNum mode requires ulOccurrance to be greater than 0"},
        {L"abab", L"ab", 3, ssmOccur, false, L"abab", L"ulOccurrance", notEnough},
        {L"abab", L"ab", 3, ssmNum, false, L"abab", L"ulOccurrance", notEnough},
        {L"abab", L"ab", 1, static_cast<SubStringMode>(3), false, L"abab", L"subStringMode", L"invalid mode"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " - " << c.sub << " #" << c.occurrence << " mode " << c.mode);
        CKRXWCharString s(c.text);
        EXPECT_EQ(s.remove(CKRXWCharString(c.sub), c.occurrence, c.mode), c.succeeds);
        EXPECT_EQ(textOf(s), c.result);
        EXPECT_EQ(s.isValid(), c.result[0] != 0);
        expectCompact(s);
        EXPECT_EQ(takeMessages(), c.argument ? one(badArgumentMessage(c.argument, c.reason)) : none());
    }
    CKRXWCharString slack = withSlack(L"a-b", 2);
    // A removal returns the string in compact form. The two slack units are gone, and a, b and NUL
    // remain.
    EXPECT_TRUE(slack.remove(L"-", 1, ssmOccur));
    EXPECT_EQ(unitsOf(slack), (std::vector<unsigned short>{'a', 'b', 0}));
    CKRXWCharString invalid;
    EXPECT_FALSE(invalid.remove(L"a", 1, ssmAll));
}

// --- Fast search against the plain algorithms --------------------------------------

// Position-by-position search: every start of sub in text, ascending.
std::vector<unsigned long> plainStarts(const std::wstring& text, const std::wstring& sub)
{
    // Every start is collected, overlapping ones included. The bound j + sub.size() <= text.size()
    // keeps each compare inside the text, and a sub longer than the text gives no starts.
    std::vector<unsigned long> starts;
    for (size_t j = 0; sub.size() <= text.size() && j + sub.size() <= text.size(); ++j)
    {
        if (text.compare(j, sub.size(), sub) == 0)
            starts.push_back(static_cast<unsigned long>(j));
    }
    return starts;
}

// Removes the first occurrence, pass after pass.
std::wstring plainRemoveFirst(std::wstring text, const std::wstring& sub, unsigned long passes)
{
    // Each pass removes the leftmost match of the current text, which mirrors ssmNum and ssmAll. A
    // pass that finds nothing changes nothing.
    for (unsigned long i = 0; i < passes; ++i)
    {
        size_t pos = text.find(sub);
        if (pos != std::wstring::npos)
            text.erase(pos, sub.size());
    }
    return text;
}

std::wstring randomText(unsigned long& seed, size_t maxLength, const wchar_t* alphabet, size_t alphabetSize)
{
    // A linear congruential step updates the caller's seed, so successive calls keep drawing from
    // one fixed sequence and every run gets the same texts. The low 16 bits are shifted away
    // before the modulo. The length falls in 0..maxLength.
    seed = seed * 1103515245UL + 12345UL;
    size_t length = (seed >> 16) % (maxLength + 1);
    std::wstring text;
    for (size_t i = 0; i < length; ++i)
    {
        seed = seed * 1103515245UL + 12345UL;
        // Because 'a' appears twice in "aab", it is drawn about twice as often as 'b'. This makes
        // the overlapping matches of subs such as "aa" and "aba" common.
        text += alphabet[(seed >> 16) % alphabetSize];
    }
    return text;
}

TEST_F(WCharStringTest, SearchAndRemovalAgreeWithThePlainAlgorithms)
{
    unsigned long seed = 8104;
    for (int round = 0; round < 600; ++round)
    {
        std::wstring text = randomText(seed, 14, L"aab", 3);
        std::wstring sub = randomText(seed, 3, L"ab", 2);
        // An empty text or sub would build an invalid string, whose results are covered elsewhere,
        // so such rounds are skipped.
        if (text.empty() || sub.empty())
            continue;
        SCOPED_TRACE(testing::Message() << "text " << text << " sub " << sub);
        const CKRXWCharString s(text.c_str());
        const CKRXWCharString needle(sub.c_str());
        std::vector<unsigned long> starts = plainStarts(text, sub);
        const unsigned long n = static_cast<unsigned long>(starts.size());

        ASSERT_EQ(s.getNumOccurrences(needle), n);
        // k runs only up to the text length, so no occurrence number is ever reported as too
        // large. Numbers above n must fail, and the kth match from the end is starts[n - k].
        for (unsigned long k = 1; k <= text.size(); ++k)
        {
            unsigned long pos = 0;
            ASSERT_EQ(s.find(needle, k, pmFromStart, pos), k <= n);
            if (k <= n)
            {
                ASSERT_EQ(pos, starts[k - 1]);
            }
            ASSERT_EQ(s.find(needle, k, pmFromEnd, pos), k <= n);
            if (k <= n)
            {
                ASSERT_EQ(pos, starts[n - k]);
            }
        }
        // Position text.size() is included, but with a non-empty sub it is never a start, so it
        // checks the false answer at the end.
        for (unsigned long pos = 0; pos <= text.size(); ++pos)
        {
            unsigned long fromStart = 0;
            unsigned long fromEnd = 0;
            bool startsHere = false;
            unsigned long index = 0;
            for (unsigned long i = 0; i < n; ++i)
            {
                if (starts[i] == pos)
                {
                    startsHere = true;
                    index = i;
                }
            }
            ASSERT_EQ(s.getOccurrenceAt(needle, pos, pmFromStart, fromStart), startsHere);
            ASSERT_EQ(s.getOccurrenceAt(needle, pos, pmFromEnd, fromEnd), startsHere);
            if (startsHere)
            {
                // For the match with index i among n starts, the number from the start is i + 1
                // and the number from the end is n - i.
                ASSERT_EQ(fromStart, index + 1);
                ASSERT_EQ(fromEnd, n - index);
            }
        }
        for (unsigned long u = 1; u <= n; ++u)
        {
            CKRXWCharString num = s;
            // ssmNum with u must equal u passes of removing the leftmost match. ssmOccur with u
            // must equal erasing the uth original start from the untouched text.
            ASSERT_TRUE(num.remove(needle, u, ssmNum));
            ASSERT_EQ(textOf(num), plainRemoveFirst(text, sub, u));
            CKRXWCharString occur = s;
            ASSERT_TRUE(occur.remove(needle, u, ssmOccur));
            ASSERT_EQ(textOf(occur), std::wstring(text).erase(starts[u - 1], sub.size()));
        }
        CKRXWCharString all = s;
        // ssmAll returns false only when there is no match. It then leaves the text unchanged,
        // just as zero passes do.
        ASSERT_EQ(all.remove(needle, 0, ssmAll), n != 0);
        ASSERT_EQ(textOf(all), plainRemoveFirst(text, sub, n));
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(WCharStringTest, AValidEmptySubStringMatchesBeforeEveryUnit)
{
    CKRXWCharString empty(L"x");
    // Zeroing the first unit leaves a valid string of length 0.
    empty[0] = 0;  // valid, length 0
    const CKRXWCharString s(L"abc");
    // The empty substring counts 3 in "abc", at 0, 1 and 2 from the start. From the end, the first
    // is at 3, and getOccurrenceAt treats 3 as the first from the end but not as an occurrence
    // from the start.
    EXPECT_EQ(s.getNumOccurrences(empty), 3UL);
    unsigned long pos = 0;
    EXPECT_TRUE(s.find(empty, 2, pmFromStart, pos));
    EXPECT_EQ(pos, 1UL);
    EXPECT_TRUE(s.find(empty, 1, pmFromEnd, pos));
    EXPECT_EQ(pos, 3UL);
    unsigned long occurrence = 0;
    EXPECT_TRUE(s.getOccurrenceAt(empty, 3, pmFromEnd, occurrence));
    EXPECT_EQ(occurrence, 1UL);
    EXPECT_FALSE(s.getOccurrenceAt(empty, 3, pmFromStart, occurrence));
    CKRXWCharString copy = withSlack(L"abc", 1);
    // Removing the empty substring under ssmAll returns true. The text stays "abc", and only the
    // slack unit is dropped by compacting.
    EXPECT_TRUE(copy.remove(empty, 0, ssmAll));
    EXPECT_EQ(unitsOf(copy), (std::vector<unsigned short>{'a', 'b', 'c', 0}));
}

// --- Running out of memory ---------------------------------------------------------

TEST_F(WCharStringTest, ConstructorsThrowWhenTheTextCannotBeStored)
{
    const CKRXWCharString source(L"abc");
    // Each constructor form is run inside its own alloc_fault scope and must throw
    // CKRXBufferInitException. This covers text, int, single unit, copy and unit buffer.
    const std::function<void()> constructions[] = {
        [] { CKRXWCharString s(L"abc"); },
        [] { CKRXWCharString s(8104); },
        [] { CKRXWCharString s(L'x'); },
        [&] { CKRXWCharString s(source); },
        [&] { CKRXWCharString s(static_cast<const CKRXBuffer<unsigned short>&>(source)); },
    };
    for (const std::function<void()>& construct : constructions)
    {
        alloc_fault::Scope failNextAllocation;
        EXPECT_THROW(construct(), CKRXBufferInitException);
    }
}

TEST_F(WCharStringTest, EveryAllocationFailureGivesTheFailureValue)
{
    // Everything the operations compare with is built before allocations fail.
    const CKRXWCharString xy(L"XY");
    const CKRXWCharString b(L"b");
    const CKRXWCharString bc(L"bc");
    const CKRXWCharString joinedText(L"abcbXY");
    // Each case is an operation on a string holding "abcb", together with the text expected after
    // it succeeds. For example, removing the 2nd "b" (at 3) gives "abc", and deleting strictly
    // between 0 and 3 gives "ab". The 1st "b" from the end is the 2nd from the start.
    const StringOperationCase cases[] = {
        {"insert", [&](CKRXWCharString& s) { return s.insert(xy, 1); }, L"aXYbcb"},
        {"insert at 0", [&](CKRXWCharString& s) { return s.insert(xy, 0); }, L"XYabcb"},
        {"remove all", [&](CKRXWCharString& s) { return s.remove(b, 0, ssmAll); }, L"ac"},
        {"remove one", [&](CKRXWCharString& s) { return s.remove(b, 2, ssmOccur); }, L"abc"},
        {"deleteRange", [](CKRXWCharString& s) { return s.deleteRange(0, 3, false, false); }, L"ab"},
        {"extract",
         [&](CKRXWCharString& s) {
             CKRXWCharString part;
             // The source is only read, so it stays "abcb", and the extracted part, 1..2
             // inclusive, must be "bc".
             return s.extract(part, 1, 2, true, true) && part == bc;
         },
         L"abcb"},
        {"append", [&](CKRXWCharString& s) { return (s += xy).isValid(); }, L"abcbXY"},
        {"appendString", [&](CKRXWCharString& s) { return s.appendString(xy); }, L"abcbXY"},
        {"appendString of itself", [](CKRXWCharString& s) { return s.appendString(s); }, L"abcbabcb"},
        {"copyFrom", [&](CKRXWCharString& s) { return s.copyFrom(xy); }, L"XY"},
        {"plus", [&](CKRXWCharString& s) { return (s + xy) == joinedText; }, L"abcb"},
        {"removeFirst", [](CKRXWCharString& s) { return s.removeFirst(1); }, L"bcb"},
        {"find",
         [&](CKRXWCharString& s) {
             unsigned long pos = 0;
             return s.find(b, 2, pmFromStart, pos) && pos == 3;
         },
         L"abcb"},
        {"getOppositeOccurrence",
         [&](CKRXWCharString& s) {
             unsigned long occurrence = 0;
             return s.getOppositeOccurrence(b, 1, pmFromEnd, occurrence) && occurrence == 2;
         },
         L"abcb"},
        {"getNumOccurrences", [&](CKRXWCharString& s) { return s.getNumOccurrences(b) == 2; }, L"abcb"},
    };
    for (const auto& c : cases)
    {
        // The helper from wchar_string_checks.h runs each case on "abcb", with 20 as its last
        // argument.
        expectEveryAllocationFailureReported(c, L"abcb", 20);
    }
}

}  // namespace
