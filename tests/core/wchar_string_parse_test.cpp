// CKRXWCharString parsing: whitespace search, trimming and stripping,
// sections, tokens and token lists, replacement; the texts of their
// bad-argument reports; agreement of the one-pass token list and replacement
// with plain algorithms; failure values when memory runs out.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "alloc_fault.h"
#include "krx_log_capture.h"
#include "wchar_string_checks.h"
#include "krx_dbllist.h"
#include "krx_wchar_string.h"

namespace
{
using krxtest::badArgumentMessage;


// Null stands for the invalid string in the tables below.
CKRXWCharString stringOf(const wchar_t* text)
{
    // A null text gives the invalid string. The tables use this to pass invalid delimiters,
    // separators and replacement texts.
    return CKRXWCharString(text);
}

// The value 3 lies outside the modes the tables use. It serves as an unknown mode for the checks
// on mode arguments.
const ParseMode kBadParseMode = static_cast<ParseMode>(3);
const SubStringMode kBadSubStringMode = static_cast<SubStringMode>(3);

typedef std::vector<std::pair<int, std::wstring>> TokenList;

// The tokens with their identifiers, read node by node: identifier n is
// looked up with findId, which stops at the first node that carries it.
TokenList numberedTokensOf(CKRXWCharStringList& list)
{
    // The identifiers are expected to run from 0 to getCount() - 1, so a list with a gap or a
    // leftover identifier cannot match.
    TokenList tokens;
    for (int id = 0; static_cast<unsigned long>(id) < list.getCount(); ++id)
    {
        CKRXWCharString token;
        // Returning an empty list when an identifier is missing makes the caller's comparison
        // fail, instead of reading a wrong node.
        if (!list.findId(id) || !list.getCurrent(token))
            return {};
        tokens.emplace_back(id, textOf(token));
    }
    return tokens;
}

// none() is the empty message list that takeMessages() is compared with when an operation must log
// nothing.
class ParseTest : public krxtest::LogCaptureTest
{
protected:
    static std::vector<std::wstring> none() { return {}; }
};

// --- Whitespace -----------------------------------------------------------------------

TEST_F(ParseTest, FindNonWhitespace)
{
    const struct
    {
        const wchar_t* text;
        unsigned long kinds;
        ParseMode mode;
        bool found;
        unsigned long pos;
    } cases[] = {
        {L"  ab  ", wkSpace, pmFromStart, true, 2},
        {L"  ab  ", wkSpace, pmFromEnd, true, 3},
        {L"\t ab", wkSpace, pmFromStart, true, 0},  // a tab is not selected
        {L"\t ab", wkSpace | wkTab, pmFromStart, true, 2},
        {L"ab\r\n\x000B\x000C\x0007\x0008", wkAll, pmFromEnd, true, 1},
        {L"ab\r\n", wkAll & ~wkLineFeed, pmFromEnd, true, 3},
        {L"ab", 0, pmFromStart, true, 0},
        {L"   ", wkSpace, pmFromStart, false, 0},
        {L"   ", wkSpace, pmFromEnd, false, 0},
        {L"ab", wkSpace, kBadParseMode, false, 0},
        {nullptr, wkSpace, pmFromStart, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " kinds " << c.kinds);
        // 99 is a sentinel. When nothing is found, pos must still hold it.
        unsigned long pos = 99;
        // Examples from the table: in "  ab  " the first non-space from the start is at 2 and from
        // the end at 3. With no kinds selected, position 0 counts at once.
        EXPECT_EQ(stringOf(c.text).findNonWhitespace(c.kinds, c.mode, pos), c.found);
        EXPECT_EQ(pos, c.found ? c.pos : 99UL);
    }
    // Neither the unknown mode nor the invalid string writes to the log; both simply answer false.
    EXPECT_TRUE(messages().empty());
}

TEST_F(ParseTest, Trim)
{
    const struct
    {
        const wchar_t* text;
        wchar_t unit;
        unsigned long sides;
        unsigned long kinds;
        bool valid;
        const wchar_t* result;
        unsigned long count;  // after trimming
    } cases[] = {
        {L"  ab  ", L' ', wsLeading | wsTrailing, wkAll, true, L"ab", 3},
        {L"  ab  ", L' ', wsLeading, wkAll, true, L"ab  ", 5},
        {L"  ab  ", L' ', wsTrailing, wkAll, true, L"  ab", 7},  // cut units stay as slack
        {L"--ab--", L'-', wsLeading | wsTrailing, 0, true, L"ab", 3},
        {L"-\t-ab-\t", L'-', wsLeading | wsTrailing, wkTab, true, L"ab", 3},
        {L"\tab", L' ', wsLeading, wkSpace, true, L"\tab", 4},
        {L"a b", L' ', wsLeading | wsTrailing, wkAll, true, L"a b", 4},
        {L"  ab  ", L' ', 0, wkAll, true, L"  ab  ", 7},
        {L"   ", L' ', wsTrailing, 0, true, L"", 4},              // valid, length 0
        {L"   ", L' ', wsLeading | wsTrailing, 0, true, L"", 4},  // the end is cut first
        {L"   ", L' ', wsLeading, 0, false, L"", 0},              // cut at the start: invalid
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' sides " << c.sides);
        CKRXWCharString s(c.text);
        // trim answers true even when nothing is cut or when the string ends up invalid. Only an
        // invalid string, at the end of this test, answers false.
        EXPECT_TRUE(s.trim(c.unit, c.sides, c.kinds));
        EXPECT_EQ(s.isValid(), c.valid);
        EXPECT_EQ(textOf(s), c.result);
        // A trailing cut keeps the buffer: "  ab  " trimmed at the end keeps 7 elements. A leading
        // cut shrinks it: "ab  " has 5. On "   ", cutting both sides cuts the end first and leaves
        // a valid empty string, while a cut at the start alone makes the string invalid.
        EXPECT_EQ(s.getNumElems(), c.count);
    }
    CKRXWCharString invalid;
    EXPECT_FALSE(invalid.trim(L' ', wsLeading | wsTrailing, wkAll));
    EXPECT_TRUE(messages().empty());
}

TEST_F(ParseTest, StripWhitespace)
{
    const struct
    {
        const wchar_t* text;
        unsigned long sides;
        unsigned long kinds;
        const wchar_t* result;  // null: the invalid string
    } cases[] = {
        {L" a b ", wsLeading, wkSpace, L"a b "},
        {L" a b ", wsTrailing, wkSpace, L" a b"},
        {L" a b ", wsLeading | wsTrailing, wkSpace, L"ab"},
        {L"\t a\tb \t", wsLeading | wsTrailing, wkSpace, L"\ta\tb\t"},  // no run of spaces at the ends
        {L"\t a\tb \t", wsLeading | wsTrailing, wkTab, L" ab "},
        {L"\t a\tb \t", wsLeading, wkTab, L" a\tb \t"},
        {L"\t a\t b \t", wsLeading | wsTrailing, wkTab | wkSpace, L"ab"},
        {L" \r\na\r\n ", wsLeading | wsTrailing, wkAll & ~wkCarriageReturn, L"\ra\r"},
        {L" a ", 0, wkSpace, L" a "},
        {L" a ", wsLeading | wsTrailing, 0, L" a "},
        {L" a ", 4, wkSpace, L" a "},  // no side bit set
        {L"a", wsLeading | wsTrailing, wkAll, L"a"},
        // Nothing but selected whitespace: no text is left.
        {L"   ", wsLeading | wsTrailing, wkSpace, L""},
        {L"   ", wsLeading, wkSpace, L""},
        {L" \t ", wsTrailing, wkSpace | wkTab, L""},
        {L" ", wsLeading | wsTrailing, wkSpace, L""},
        {nullptr, wsLeading | wsTrailing, wkAll, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << (c.text ? c.text : L"(invalid)") << "' sides " << c.sides
                                        << " kinds " << c.kinds);
        CKRXWCharString s(c.text);
        // With both side bits, every selected unit anywhere is removed: " a b " becomes "ab". With
        // one bit, only the run at that end goes. A string of nothing but selected whitespace
        // stays valid and empty.
        EXPECT_TRUE(s.stripWhitespace(c.sides, c.kinds));
        EXPECT_EQ(s.isValid(), c.result != nullptr);
        EXPECT_EQ(textOf(s), c.result ? c.result : L"");
        if (s.isValid())
        {
            // After stripping, the buffer holds exactly the text and its terminator, with no
            // slack, unlike trim.
            EXPECT_EQ(s.getNumElems(), s.getLength() + 1);
        }
    }
    EXPECT_TRUE(messages().empty());
}

// --- Sections ---------------------------------------------------------------------------------

TEST_F(ParseTest, CropAt)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* delimiter;
        unsigned long occurrence;
        ParseMode mode;
        bool removeDelimiter;
        bool succeeds;
        const wchar_t* result;  // null: the invalid string
    } cases[] = {
        {L"a\\b\\c", L"\\", 1, pmFromStart, true, true, L"b\\c"},
        {L"a\\b\\c", L"\\", 1, pmFromStart, false, true, L"\\b\\c"},
        {L"a\\b\\c", L"\\", 2, pmFromStart, true, true, L"c"},
        {L"a\\b\\c", L"\\", 1, pmFromEnd, true, true, L"a\\b"},
        {L"a\\b\\c", L"\\", 1, pmFromEnd, false, true, L"a\\b\\"},
        {L"a\\b\\c", L"\\", 2, pmFromEnd, true, true, L"a"},
        {L"a::b", L"::", 1, pmFromStart, true, true, L"b"},
        {L"a::b", L"::", 1, pmFromEnd, false, true, L"a::"},
        {L"ab\\", L"\\", 1, pmFromStart, true, true, nullptr},  // nothing after it
        {L"\\ab", L"\\", 1, pmFromEnd, true, true, nullptr},    // nothing before it
        {L"a\\b", L"\\", 2, pmFromStart, true, false, L"a\\b"},
        {L"a\\b", L"/", 1, pmFromStart, true, false, L"a\\b"},
        {L"a\\b", L"\\", 1, kBadParseMode, true, false, L"a\\b"},
        {L"a\\b", nullptr, 1, pmFromStart, true, false, L"a\\b"},
        {nullptr, L"\\", 1, pmFromStart, true, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " occurrence " << c.occurrence
                                        << " mode " << c.mode << " remove " << c.removeDelimiter);
        CKRXWCharString s(c.text);
        // cropAt keeps the text after the n-th delimiter counted from the start, or the text
        // before the n-th counted from the end. When nothing is left the answer is true and the
        // string becomes invalid. Failures leave the string as it was.
        EXPECT_EQ(s.cropAt(stringOf(c.delimiter), c.occurrence, c.mode, c.removeDelimiter), c.succeeds);
        EXPECT_EQ(s.isValid(), c.result != nullptr);
        EXPECT_EQ(textOf(s), c.result ? c.result : L"");
    }
    // A missing occurrence, an unknown mode and an invalid delimiter all fail without logging.
    EXPECT_TRUE(messages().empty());
}

TEST_F(ParseTest, GetSection)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* delimiter;
        unsigned long occurrence;
        ParseMode mode;
        bool include;
        bool succeeds;
        const wchar_t* result;  // null: the invalid string (or untouched)
    } cases[] = {
        {L"C:\\dir\\file.dll", L"\\", 1, pmFromEnd, false, true, L"file.dll"},
        {L"C:\\dir\\file.dll", L"\\", 1, pmFromEnd, true, true, L"\\file.dll"},
        {L"C:\\dir\\file.dll", L"\\", 1, pmFromStart, false, true, L"C:"},
        {L"C:\\dir\\file.dll", L"\\", 1, pmFromStart, true, true, L"C:\\"},
        {L"C:\\dir\\file.dll", L"\\", 2, pmFromStart, false, true, L"C:\\dir"},
        {L"C:\\dir\\file.dll", L"\\", 2, pmFromEnd, false, true, L"dir\\file.dll"},
        {L"a<>b<>c", L"<>", 1, pmFromEnd, false, true, L"c"},
        {L"a<>b<>c", L"<>", 2, pmFromStart, true, true, L"a<>b<>"},
        {L"aaaa", L"aa", 2, pmFromStart, false, true, L"a"},  // overlapping occurrences count
        {L"aaaa", L"aa", 1, pmFromEnd, false, true, nullptr},
        {L"\\x", L"\\", 1, pmFromStart, false, true, nullptr},
        {L"C:\\dir", L"\\", 2, pmFromStart, false, false, nullptr},
        {L"C:\\dir", L"/", 1, pmFromStart, false, false, nullptr},
        {nullptr, L"\\", 1, pmFromStart, false, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " occurrence " << c.occurrence
                                        << " mode " << c.mode << " include " << c.include);
        const CKRXWCharString s(c.text);
        CKRXWCharString result(L"untouched");
        // getSection works the other way round from cropAt. From the start it takes what comes
        // before the n-th delimiter, from the end what comes after it. In "aaaa" the second "aa"
        // starts at 1, so the section before it is "a".
        EXPECT_EQ(s.getSection(result, stringOf(c.delimiter), c.occurrence, c.mode, c.include), c.succeeds);
        if (c.succeeds)
        {
            EXPECT_EQ(result.isValid(), c.result != nullptr);
            EXPECT_EQ(textOf(result), c.result ? c.result : L"");
        }
        else
        {
            // A failed call must leave the result exactly as it was given.
            EXPECT_EQ(textOf(result), L"untouched");
        }
        // getSection never alters the string it reads.
        EXPECT_EQ(textOf(s), c.text ? c.text : L"");
    }
    // Table failures, such as a missing delimiter or an invalid source, log nothing. Only the
    // argument checks below do.
    EXPECT_EQ(takeMessages(), none());

    // The delimiter and the mode are checked.
    const CKRXWCharString path(L"C:\\dir");
    CKRXWCharString result;
    EXPECT_FALSE(path.getSection(result, CKRXWCharString(), 1, pmFromEnd, false));
    EXPECT_FALSE(path.getSection(result, L"\\", 1, kBadParseMode, false));
    // Occurrence 0 is refused, while a count past the last delimiter, as in the table, fails
    // silently.
    EXPECT_FALSE(path.getSection(result, L"\\", 0, pmFromEnd, false));
    // The three calls log one message each, in call order.
    EXPECT_EQ(takeMessages(), (std::vector<std::wstring>{badArgumentMessage(L"subString", L"must contain a string"),
                                                          badArgumentMessage(L"parseMode", L"invalid parse mode"),
                                                          badArgumentMessage(L"ulOccurrance", L"value must be greater than 0")}));
}

TEST_F(ParseTest, ExtractBetween)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* start;
        unsigned long startOccurrence;
        const wchar_t* end;
        unsigned long endOccurrence;
        bool includeStart, includeEnd;
        bool succeeds;
        const wchar_t* result;  // null: the invalid string
    } cases[] = {
        {L"x[ab]y", L"[", 1, L"]", 1, false, false, true, L"ab"},
        {L"x[ab]y", L"[", 1, L"]", 1, true, true, true, L"[ab]"},
        {L"x[ab]y", L"[", 1, L"]", 1, true, false, true, L"[ab"},
        {L"x[ab]y", L"[", 1, L"]", 1, false, true, true, L"ab]"},
        {L"x<<ab>>y", L"<<", 1, L">>", 1, false, false, true, L"ab"},
        {L"x<<ab>>y", L"<<", 1, L">>", 1, true, true, true, L"<<ab>>"},
        {L"(a(b)c)", L"(", 2, L")", 2, false, false, true, L"b"},
        {L"(a(b)c)", L"(", 1, L")", 1, false, false, true, L"a(b)c"},
        {L"x[]y", L"[", 1, L"]", 1, false, false, true, nullptr},
        {L"x[]y", L"[", 1, L"]", 1, true, true, true, L"[]"},
        {L"x[ab", L"[", 1, L"]", 1, false, false, false, nullptr},
        {L"x[ab]", L"[", 2, L"]", 1, false, false, false, nullptr},
        {nullptr, L"[", 1, L"]", 1, false, false, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " " << c.start << c.startOccurrence
                                        << " " << c.end << c.endOccurrence);
        CKRXWCharString result(L"untouched");
        // The end delimiter is counted back from the end of the text. In "(a(b)c)", start 2 is the
        // "(" at 2 and end 2 is the ")" at 4, giving "b"; start 1 and end 1 give "a(b)c".
        EXPECT_EQ(stringOf(c.text).extractBetween(result, c.start, c.startOccurrence, c.end, c.endOccurrence,
                                                  c.includeStart, c.includeEnd),
                  c.succeeds);
        if (c.succeeds)
            EXPECT_EQ(textOf(result), c.result ? c.result : L"");
        else
            EXPECT_EQ(textOf(result), L"untouched");
        // The result stays valid on failure because it keeps "untouched". It becomes invalid only
        // on a success with nothing between the delimiters, as in "x[]y".
        EXPECT_EQ(result.isValid(), !c.succeeds || c.result != nullptr);
    }
    EXPECT_EQ(takeMessages(), none());

    // An end delimiter before the start one.
    CKRXWCharString result;
    // The last "]" counted from the end lies at 0, before the "[" at 3. This is reported as a bad
    // start position rather than as not found.
    EXPECT_FALSE(CKRXWCharString(L"]ab[").extractBetween(result, L"[", 1, L"]", 1, false, false));
    EXPECT_EQ(takeMessages(),
              std::vector<std::wstring>{badArgumentMessage(L"ulStartPos",
                                               L"start position can't be greater than end position - use "
                                               L"extractOutside( ) or deleteRange( ) instead")});
}

// --- Tokens -----------------------------------------------------------------------------------

struct ParseCase
{
    const wchar_t* text;
    const wchar_t* separator;
    unsigned long occurrence;
    ParseMode mode;
    unsigned long sides;
    unsigned long kinds;
    bool succeeds;
    const wchar_t* token;  // null: the invalid string
};

TEST_F(ParseTest, Parse)
{
    const ParseCase cases[] = {
        {L"8.30", L".", 1, pmFromStart, 0, 0, true, L"8"},
        {L"8.30", L".", 2, pmFromStart, 0, 0, true, L"30"},
        {L"8.30", L".", 3, pmFromStart, 0, 0, false, nullptr},
        {L"8.30.1", L".", 3, pmFromStart, 0, 0, true, L"1"},
        {L"8.30.1", L".", 2, pmFromStart, 0, 0, true, L"30"},
        {L"8", L".", 1, pmFromStart, 0, 0, true, L"8"},
        {L"8", L".", 2, pmFromStart, 0, 0, false, nullptr},
        {L"a..b", L".", 2, pmFromStart, 0, 0, true, nullptr},
        {L".a", L".", 1, pmFromStart, 0, 0, true, nullptr},
        {L"a.", L".", 2, pmFromStart, 0, 0, true, nullptr},
        {L"a::b::c", L"::", 2, pmFromStart, 0, 0, true, L"b"},
        {L"a::b::c", L"::", 3, pmFromStart, 0, 0, true, L"c"},
        {L"x\"a\"y\"b\"z", L"\"", 1, pmFromEnd, 0, 0, true, L"a"},
        {L"x\"a\"y\"b\"z", L"\"", 2, pmFromEnd, 0, 0, true, L"y"},
        {L"x\"a\"y\"b\"z", L"\"", 3, pmFromEnd, 0, 0, true, L"b"},
        {L"x\"a\"y\"b\"z", L"\"", 4, pmFromEnd, 0, 0, false, nullptr},
        {L"abc", L"\"", 1, pmFromEnd, 0, 0, true, L"abc"},
        {L"x\"a", L"\"", 1, pmFromEnd, 0, 0, false, nullptr},
        {L"8 . 30 ", L".", 2, pmFromStart, 0, 0, true, L" 30 "},  // no stripping
        {L"8 . 30 ", L".", 2, pmFromStart, wsLeading | wsTrailing, wkSpace, true, L"30"},
        {L"8 . 30 ", L".", 1, pmFromStart, wsTrailing, wkSpace, true, L"8"},
        {L"a, b c ,d", L",", 2, pmFromStart, wsLeading | wsTrailing, wkSpace, true, L"bc"},
        {L"a, \t ,d", L",", 2, pmFromStart, wsLeading, wkSpace | wkTab, true, L""},  // valid and empty
        {L"8.30", L".", 1, kBadParseMode, 0, 0, false, nullptr},
        {L"8.30", nullptr, 1, pmFromStart, 0, 0, false, nullptr},
        {nullptr, L".", 1, pmFromStart, 0, 0, false, nullptr},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " token " << c.occurrence
                                        << " mode " << c.mode);
        const CKRXWCharString s(c.text);
        CKRXWCharString token(L"untouched");
        // Tokens are numbered from 1. With pmFromEnd, the tokens of "x\"a\"y\"b\"z" are "a", "y"
        // and "b", the parts between separators. Text with no separator is one token. An empty
        // token succeeds but leaves the token invalid, while stripping a token of all its
        // whitespace leaves it valid and empty.
        EXPECT_EQ(s.parse(token, stringOf(c.separator), c.occurrence, c.mode, c.sides, c.kinds), c.succeeds);
        if (c.succeeds)
        {
            EXPECT_EQ(token.isValid(), c.token != nullptr);
            EXPECT_EQ(textOf(token), c.token ? c.token : L"");
        }
        else
        {
            EXPECT_EQ(textOf(token), L"untouched");
        }
        // None of the table cases logs, not even the unknown mode or the invalid separator.
        EXPECT_EQ(takeMessages(), none());
    }

    CKRXWCharString token;
    // Occurrence 0 is the only parse argument here that produces a report.
    EXPECT_FALSE(CKRXWCharString(L"8.30").parse(token, L".", 0, pmFromStart));
    EXPECT_EQ(takeMessages(),
              std::vector<std::wstring>{badArgumentMessage(L"ulOccurrance", L"ulOccurrance must be greater than 0")});
    // The token began invalid (default-built) and a refused call leaves it so.
    EXPECT_FALSE(token.isValid());
}

TEST_F(ParseTest, ParseToList)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* separator;
        ParseMode mode;
        unsigned long sides;
        unsigned long kinds;
        TokenList tokens;
    } cases[] = {
        {L"x\"a\"y\"b\"z", L"\"", pmFromEnd, 0, 0, {{0, L"a"}, {1, L"b"}}},
        {L"x\"a\"y\"b\"z", L"\"", pmFromStart, 0, 0, {{0, L"x"}, {1, L"a"}, {2, L"y"}, {3, L"b"}, {4, L"z"}}},
        {L"\"a\"\"b\"", L"\"", pmFromEnd, 0, 0, {{0, L"a"}, {1, L"b"}}},
        {L"a,,b,", L",", pmFromStart, 0, 0, {{0, L"a"}, {1, L""}, {2, L"b"}, {3, L""}}},
        {L"8.30.15", L".", pmFromStart, 0, 0, {{0, L"8"}, {1, L"30"}, {2, L"15"}}},
        {L" a ; b ;c ", L";", pmFromStart, wsLeading | wsTrailing, wkSpace, {{0, L"a"}, {1, L"b"}, {2, L"c"}}},
        {L"abc", L",", pmFromStart, 0, 0, {{0, L"abc"}}},
        {L"abc", L",", pmFromEnd, 0, 0, {{0, L"abc"}}},
        {L"a::b::c", L"::", pmFromStart, 0, 0, {{0, L"a"}, {1, L"b"}, {2, L"c"}}},
        {L"xaaay", L"aa", pmFromStart, 0, 0, {{0, L"x"}, {1, L""}, {2, L"y"}}},  // overlapping separators
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text << " mode " << c.mode);
        CKRXWCharStringList list;
        // The stale entry with identifier 7 must be gone after a successful parse, as the count
        // check below shows.
        list.add(L"stale", 7);
        // parseToList answers true exactly when it produced at least one token. With pmFromEnd it
        // keeps only the parts between separator pairs: "x\"a\"y\"b\"z" gives "a" and "b".
        EXPECT_EQ(CKRXWCharString(c.text).parseToList(list, c.separator, c.mode, c.sides, c.kinds),
                  !c.tokens.empty());
        // In "xaaay" the second "aa" begins inside the first one, and the part between them reads
        // as an empty token.
        EXPECT_EQ(numberedTokensOf(list), c.tokens);
        EXPECT_EQ(list.getCount(), c.tokens.size());
        EXPECT_EQ(takeMessages(), none());
    }
}

TEST_F(ParseTest, ParseToListWithoutTokens)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* separator;
        ParseMode mode;
        bool listKept;  // invalid input leaves the list alone
    } cases[] = {
        {nullptr, L",", pmFromStart, true},
        {L"a,b", nullptr, pmFromStart, true},
        {L"a,b", L",", kBadParseMode, false},
        {L"a,b", L",", pmFromEnd, false},  // one separator encloses nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " mode " << c.mode);
        CKRXWCharStringList list;
        list.add(L"stale", 7);
        // An invalid text or separator fails before touching the list. An unknown mode, or a lone
        // separator under pmFromEnd, empties it.
        EXPECT_FALSE(stringOf(c.text).parseToList(list, stringOf(c.separator), c.mode));
        EXPECT_EQ(list.getCount(), c.listKept ? 1UL : 0UL);
    }
    EXPECT_EQ(takeMessages(), none());
}

// The list holds exactly the tokens that parse gives for 1, 2, ... (pmFromEnd:
// 1, 3, 5, ...), for random texts over a small alphabet, with separators that
// can overlap themselves and with whitespace stripping.
TEST_F(ParseTest, ParseToListAgreesWithParse)
{
    // The fixed seed makes every run draw the same 400 texts, so a failure can be reproduced.
    std::mt19937 random(2024);
    // "aa", "aba" and "aaa" can overlap themselves, and " " is also a kind of whitespace that
    // stripping removes.
    const wchar_t* const separators[] = {L",", L"aa", L"ab", L"aba", L"aaa", L" "};
    const wchar_t alphabet[] = L"ab, ";
    for (int round = 0; round < 400; ++round)
    {
        std::wstring text;
        int length = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % 4];
        const CKRXWCharString s(text.c_str());
        const CKRXWCharString separator(separators[random() % 6]);
        ParseMode mode = random() % 2 ? pmFromStart : pmFromEnd;
        // The value is used as raw side bits, 0 to 3.
        unsigned long sides = random() % 4;
        SCOPED_TRACE(testing::Message() << "'" << text.c_str() << "' on '" << textOf(separator).c_str()
                                        << "' mode " << mode << " sides " << sides);

        TokenList expected;
        // With pmFromEnd, the list holds only the odd-numbered parse tokens, so the loop steps by
        // 2.
        for (unsigned long u = 1;; u += mode == pmFromEnd ? 2 : 1)
        {
            CKRXWCharString token;
            if (!s.parse(token, separator, u, mode, sides, wkSpace))
                break;
            // parse number u becomes list identifier u - 1, or (u - 1) / 2 with pmFromEnd. For
            // example, u = 5 gives identifier 2.
            expected.emplace_back(static_cast<int>(mode == pmFromEnd ? (u - 1) / 2 : u - 1), textOf(token));
        }
        // Anything the parse calls logged is dropped, so the log starts empty before parseToList
        // runs.
        clearLog();
        CKRXWCharStringList list;
        EXPECT_EQ(s.parseToList(list, separator, mode, sides, wkSpace), !expected.empty());
        // ASSERT stops at the first text that disagrees, and its trace names the text, separator,
        // mode and sides.
        ASSERT_EQ(numberedTokensOf(list), expected);
    }
}

// --- Replacement --------------------------------------------------------------------------

TEST_F(ParseTest, Replace)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* oldText;
        const wchar_t* newText;  // null: the invalid string (deletion)
        unsigned long occurrence;
        SubStringMode mode;
        bool succeeds;
        const wchar_t* result;  // null: the invalid string
    } cases[] = {
        {L"aXa", L"a", L"b", 1, ssmOccur, true, L"bXa"},
        {L"aXa", L"a", L"b", 2, ssmOccur, true, L"aXb"},
        {L"aXa", L"a", L"b", 0, ssmAll, true, L"bXb"},
        {L"aXa", L"a", L"aa", 0, ssmAll, true, L"aaXaa"},
        {L"aXaXa", L"a", L"b", 2, ssmNum, true, L"bXbXa"},
        {L"abab", L"ab", L"b", 0, ssmAll, true, L"bb"},       // new text inside the old
        {L"abab", L"ab", L"abab", 0, ssmAll, true, L"abababab"},
        {L"abbab", L"ab", L"ca", 0, ssmAll, true, L"cabca"},  // inserted text is not searched again
        {L"aab", L"ab", L"b", 0, ssmAll, true, L"ab"},
        {L"aaa", L"aa", L"b", 0, ssmAll, true, L"ba"},        // overlapping occurrences: from the start
        {L"aaaa", L"aa", L"b", 2, ssmNum, true, L"bb"},
        {L"aaa", L"aa", L"b", 2, ssmOccur, true, L"ab"},
        {L"a.b.c", L".", L"::", 0, ssmAll, true, L"a::b::c"},
        {L"a.b.c", L".", nullptr, 0, ssmAll, true, L"abc"},
        {L"a.b.c", L".", L"", 1, ssmOccur, true, L"ab.c"},
        {L"..", L".", nullptr, 0, ssmAll, true, nullptr},
        {L"abc", L"abc", L"abc", 0, ssmAll, true, L"abc"},
        {L"abc", L"x", L"y", 0, ssmAll, false, L"abc"},
        {L"abc", L"abcd", L"y", 0, ssmAll, false, L"abc"},
        {nullptr, L"a", L"b", 0, ssmAll, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)") << " '" << c.oldText << "' -> '"
                                        << (c.newText ? c.newText : L"(invalid)") << "' " << c.occurrence
                                        << " mode " << c.mode);
        CKRXWCharString s(c.text);
        // ssmOccur replaces only the n-th occurrence, ssmNum the first n, and ssmAll every one.
        // For ssmOccur overlaps count: the 2nd "aa" in "aaa" starts at 1, giving "ab". ssmAll and
        // ssmNum go left to right without overlap: "aaa" becomes "ba". Inserted text is never
        // searched again.
        EXPECT_EQ(s.replace(c.oldText, stringOf(c.newText), c.occurrence, c.mode), c.succeeds);
        EXPECT_EQ(s.isValid(), c.result != nullptr);
        // An invalid new text deletes the old text, and deleting everything, as with "..", leaves
        // the string invalid.
        EXPECT_EQ(textOf(s), c.result ? c.result : L"");
        if (s.isValid())
        {
            // After a replacement the buffer holds exactly the text and its terminator.
            EXPECT_EQ(s.getNumElems(), s.getLength() + 1);
        }
        EXPECT_EQ(takeMessages(), none());
    }
}

TEST_F(ParseTest, ReplaceReportsBadArguments)
{
    const struct
    {
        const wchar_t* oldText;
        unsigned long occurrence;
        SubStringMode mode;
        const wchar_t* argument;
        const wchar_t* reason;
    } cases[] = {
        {nullptr, 1, ssmAll, L"oldString", L"string is invalid"},
        {L"a", 0, ssmOccur, L"ulOccurrance", L"ssmOccur mode requires ulOccurrance to be greater than 0"},
        {L"a", 0, ssmNum, L"ulOccurrance", L"ssmNum mode requires ulOccurrance to be greater than 0"},
        {L"a", 4, ssmOccur, L"ulOccurrance", L"occurrance is out of bounds"},
        {L"a", 4, ssmNum, L"ulOccurrance", L"there aren't enough strings to accommodate ulOccurrance"},
        {L"aa", 2, ssmNum, L"ulOccurrance", L"there aren't enough strings to accommodate ulOccurrance"},
        {L"a", 1, kBadSubStringMode, L"subStringMode", L"invalid mode"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.oldText ? c.oldText : L"(invalid)") << " " << c.occurrence << " mode "
                                        << c.mode);
        // In "aaXa", occurrence 4 of "a" is past the three that exist. That is what makes the two
        // "4" cases out of range.
        CKRXWCharString s(L"aaXa");  // 'a' three times, 'aa' once
        if (std::wstring(c.oldText ? c.oldText : L"") == L"aa")
            s = L"aaa";  // 'aa' twice, but only once without overlap
        std::wstring before = textOf(s);
        EXPECT_FALSE(s.replace(stringOf(c.oldText), L"b", c.occurrence, c.mode));
        // A refused call leaves the text as it was.
        EXPECT_EQ(textOf(s), before);
        ASSERT_NO_FATAL_FAILURE(expectOnlyBadArgumentRecord(c.argument, c.reason, L"replace"));
        // Clearing the log keeps the next case's check for exactly one record from seeing this
        // one.
        clearLog();
    }
}

// Replacing every occurrence agrees with the plain left-to-right algorithm on
// std::wstring, for random texts and patterns over a small alphabet.
TEST_F(ParseTest, ReplaceAllAgreesWithPlainReplacement)
{
    std::mt19937 random(31);
    auto randomText = [&](int minLength, int maxLength) {
        std::wstring text;
        int length = minLength + static_cast<int>(random() % (maxLength - minLength + 1));
        for (int i = 0; i < length; ++i)
            text += L"abc"[random() % 3];
        return text;
    };
    for (int round = 0; round < 500; ++round)
    {
        std::wstring text = randomText(1, 16);
        std::wstring oldText = randomText(1, 3);
        std::wstring newText = randomText(0, 4);
        SCOPED_TRACE(testing::Message() << "'" << text.c_str() << "' '" << oldText.c_str() << "' -> '"
                                        << newText.c_str() << "'");
        std::wstring expected;
        size_t from = 0;
        // Each search resumes after the previous match, so matches never overlap. Because the
        // search runs in the original text, inserted text is never searched.
        for (size_t pos = text.find(oldText); pos != std::wstring::npos; pos = text.find(oldText, from))
        {
            expected += text.substr(from, pos - from) + newText;
            from = pos + oldText.size();
        }
        // oldText is never empty, so any match moves from past 0. This makes found true exactly
        // when replace should answer true.
        bool found = from != 0;
        expected += text.substr(from);

        CKRXWCharString s(text.c_str());
        EXPECT_EQ(s.replace(oldText.c_str(), newText.c_str(), 0, ssmAll), found);
        ASSERT_EQ(textOf(s), expected);
    }
}

// --- Failure values when memory runs out -------------------------------------------------

TEST_F(ParseTest, EveryAllocationFailureGivesTheFailureValue)
{
    // Everything the operations compare with is built before allocations fail.
    const CKRXWCharString dot(L".");
    // These strings are built before the sweep, so only allocations made inside the operations are
    // failed.
    const CKRXWCharString x(L"x");
    const CKRXWCharString thirty(L"30");
    const CKRXWCharString codes(L"38 00");
    const CKRXWCharString number(L" 830 ");
    // Each case starts from " 8.30.1 ". The cases that leave s alone, or work on another string,
    // expect that text unchanged.
    const StringOperationCase cases[] = {
        {"stripWhitespace", [](CKRXWCharString& s) { return s.stripWhitespace(wsLeading | wsTrailing, wkSpace); },
         L"8.30.1"},
        {"trim", [](CKRXWCharString& s) { return s.trim(L'8', wsLeading, wkSpace); }, L".30.1 "},
        {"cropAt", [&](CKRXWCharString& s) { return s.cropAt(dot, 1, pmFromStart, true); }, L"30.1 "},
        {"replace", [&](CKRXWCharString& s) { return s.replace(dot, x, 0, ssmAll); }, L" 8x30x1 "},
        {"parse",
         [&](CKRXWCharString& s) {
             // Success must come with the right token.
             CKRXWCharString token;
             bool parsed = s.parse(token, dot, 2, pmFromStart);
             alloc_fault::disarm();  // the check below allocates too
             if (parsed)
             {
                 EXPECT_EQ(textOf(token), L"30");
             }
             return parsed;
         },
         L" 8.30.1 "},
        {"parse first token",
         [&](CKRXWCharString& s) {
             CKRXWCharString token;
             bool parsed = s.parse(token, dot, 1, pmFromStart, wsLeading, wkSpace);
             alloc_fault::disarm();  // the check below allocates too
             if (parsed)
             {
                 EXPECT_EQ(textOf(token), L"8");
             }
             return parsed;
         },
         L" 8.30.1 "},
        {"parseToList",
         [&](CKRXWCharString& s) {
             CKRXWCharStringList list;
             bool parsed = s.parseToList(list, dot, pmFromStart, wsLeading | wsTrailing, wkSpace);
             alloc_fault::disarm();  // the check below allocates too
             if (parsed)
             {
                 EXPECT_EQ(numberedTokensOf(list), (TokenList{{0, L"8"}, {1, L"30"}, {2, L"1"}}));
             }
             return parsed;
         },
         L" 8.30.1 "},
        {"getAsNumber",
         [&](CKRXWCharString&) {
             unsigned long value = 0;
             // This case works on number, not on s, and succeeds only if it reads 830.
             return number.getAsNumber(value, nsDec) && value == 830;
         },
         L" 8.30.1 "},
        {"getAsciiCodeString", [&](CKRXWCharString& s) { return s.getAsciiCodeString().isValid(); }, L" 8.30.1 "},
        {"getBufferFromAsciiCodeString",
         [&](CKRXWCharString&) { return codes.getBufferFromAsciiCodeString().getNumElems() == 2; }, L" 8.30.1 "},
    };
    for (const auto& c : cases)
    {
        // Every operation here must reach a run with no failed allocation within 40 runs.
        expectEveryAllocationFailureReported(c, L" 8.30.1 ", 40);
    }
}

}  // namespace
