// Message formatting: the wsprintfW subset the messages use, null arguments,
// and cutting at the end of the buffer without writing past it.

#include <algorithm>
#include <climits>
#include <cwchar>
#include <iterator>
#include <string>

#include "krx_exceptions.h"
#include "log_sink_fixture.h"

namespace
{
// One table row. args is a list of CKRXFormatArg built from the wide strings and ints in the rows;
// a null is cast to const wchar_t* so that it is passed as a string argument.
struct FormatCase
{
    const char* name;
    const wchar_t* format;
    std::initializer_list<CKRXFormatArg> args;
    const wchar_t* expected;
};

TEST(MessageFormat, FillsStringAndIntegerArguments)
{
    const FormatCase kCases[] = {
        {"two strings", L"A bad argument was provided ( %s ). %s", {L"ulOffset", L"Out of range"},
         L"A bad argument was provided ( ulOffset ). Out of range"},
        {"null string", L"( %s )", {static_cast<const wchar_t*>(nullptr)}, L"( Unknown )"},
        {"both null", L"%s\\%s", {static_cast<const wchar_t*>(nullptr), static_cast<const wchar_t*>(nullptr)},
         L"Unknown\\Unknown"},
        {"missing argument", L"%s and %s", {L"one"}, L"one and Unknown"},
        {"integer then string", L"ID: %d from %s", {1120, L"res.dll"}, L"ID: 1120 from res.dll"},
        {"negative and extreme integers", L"%d %d %d", {-7, INT_MIN, INT_MAX},
         L"-7 -2147483648 2147483647"},
        {"percent escape", L"100%% %s", {L"x"}, L"100% x"},
        {"other conversions kept as text", L"%x %5s %", {L"unused"}, L"%x %5s %"},
        {"argument text is not a format", L"[%s]", {L"%s%d%%"}, L"[%s%d%%]"},
    };
    for (const FormatCase& c : kCases)
    {
        wchar_t szBuffer[KRX_MESSAGE_BUFFER_CHARS];
        // The returned count excludes the terminator, so it must equal wcslen of the expected
        // text.
        const std::size_t cch = krxFormatMessage(szBuffer, KRX_MESSAGE_BUFFER_CHARS, c.format, c.args);
        EXPECT_EQ(std::wstring(szBuffer), std::wstring(c.expected)) << c.name;
        EXPECT_EQ(cch, wcslen(c.expected)) << c.name;
    }
}

// Every format here needs more room than cchBuffer, so the result is always cchBuffer - 1
// characters and a terminator in the last slot. Example: with cchBuffer 1, only szBuffer[0]
// becomes the terminator and the count is 0.
TEST(MessageFormat, CutsAtBufferEndWithoutWritingPastIt)
{
    const std::wstring longArg(3000, L'x');
    const struct
    {
        std::size_t cchBuffer;
        const wchar_t* format;
        std::initializer_list<CKRXFormatArg> args;
    } kCases[] = {
        {1, L"%s", {longArg.c_str()}},  // room for the terminator only
        {2, L"ab%s", {longArg.c_str()}},
        {16, L"( %s )", {longArg.c_str()}},
        {8, L"%d", {-1234567890}},      // cut inside a number
        {16, L"0123456789abcdefghij", {}},
    };
    for (const auto& c : kCases)
    {
        wchar_t szBuffer[64];
        // The '#' fill makes any write at or past cchBuffer visible in the loop below.
        wmemset(szBuffer, L'#', 64);
        const std::size_t cch = krxFormatMessage(szBuffer, c.cchBuffer, c.format, c.args);
        EXPECT_EQ(cch, c.cchBuffer - 1) << c.format;
        EXPECT_EQ(szBuffer[c.cchBuffer - 1], L'\0') << c.format;
        for (std::size_t i = c.cchBuffer; i < 64; ++i)
            ASSERT_EQ(szBuffer[i], L'#') << "written past the buffer at " << i << " for " << c.format;
    }
    // Eight slots hold seven characters of "-1234567890" plus the terminator, giving "-123456".
    wchar_t szNumber[8];
    krxFormatMessage(szNumber, 8, L"%d", {-1234567890});
    EXPECT_STREQ(szNumber, L"-123456");
}

// A null format still writes an empty string, a zero-sized buffer is left untouched, and a null
// buffer returns 0.
TEST(MessageFormat, NullFormatOrEmptyBufferIsHarmless)
{
    wchar_t szBuffer[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(krxFormatMessage(szBuffer, 4, nullptr, {L"x"}), 0u);
    EXPECT_EQ(szBuffer[0], L'\0');
    szBuffer[0] = L'#';
    EXPECT_EQ(krxFormatMessage(szBuffer, 0, L"%s", {L"x"}), 0u);
    EXPECT_EQ(szBuffer[0], L'#');
    EXPECT_EQ(krxFormatMessage(nullptr, 4, L"%s", {L"x"}), 0u);
}

// A message longer than the format buffer is cut to what the buffer holds.
TEST(MessageFormat, LongMessageArgumentsAreCutInTheRecord)
{
    // At 5000 characters the argument is longer than the message buffer. The message is therefore
    // exactly KRX_MESSAGE_BUFFER_CHARS - 1 long, its prefix is intact, and the cut falls inside
    // the argument, before the closing quote.
    const std::wstring longArg(5000, L'k');
    CKRXRegValueSetException e(longArg.c_str(), L"value", ERROR_ACCESS_DENIED, L"CKRXRegistryString",
                               L"setValue", KRX_HERE, KRX_OUTPUT_TEXT, false);
    const std::wstring message(e.getRecord().message.get());
    const std::wstring prefix = L"Unable to Set registry value ( \"";
    ASSERT_EQ(message.size(), KRX_MESSAGE_BUFFER_CHARS - 1);
    EXPECT_EQ(message.substr(0, prefix.size()), prefix);
    EXPECT_EQ(message.find_first_not_of(L'k', prefix.size()), std::wstring::npos);
}
// The one decimal writer behind "%d", the log lines' numbers and the
// string's number constructor.
TEST(DecimalText, EveryValueWithItsLengthAndTerminator)
{
    // LONG_MIN is included because its magnitude has no positive long (long is 32 bits on
    // Windows), and LONG_MIN + 1 is the neighbour that does.
    const struct
    {
        long value;
        const wchar_t* text;
    } kCases[] = {
        {0, L"0"},         {7, L"7"},          {-7, L"-7"},
        {10, L"10"},       {-10, L"-10"},      {8104, L"8104"},
        {LONG_MAX, L"2147483647"},             {LONG_MIN, L"-2147483648"},
        {LONG_MIN + 1, L"-2147483647"},
    };
    for (const auto& c : kCases)
    {
        wchar_t szText[KRX_DECIMAL_BUFFER_CHARS];
        // The '#' fill shows any character written past the terminator in the check below.
        std::fill(std::begin(szText), std::end(szText), L'#');
        const std::size_t cch = krxFormatDecimal(c.value, szText);
        EXPECT_EQ(cch, std::wcslen(c.text)) << c.value;
        EXPECT_EQ(std::wstring(szText), std::wstring(c.text)) << c.value;
        // Nothing written beyond the terminator.
        for (std::size_t i = cch + 1; i < KRX_DECIMAL_BUFFER_CHARS; ++i)
            EXPECT_EQ(szText[i], L'#') << c.value << " at " << i;
    }
}
}  // namespace
