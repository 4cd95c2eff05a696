// CKRXWCharString number conversion: digit and notation tests, markers, text
// to number in the four systems with their overflow reports, number to text
// with width and prefix, round trips, byte codes and the installer's reading
// of a product version.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "wchar_string_checks.h"
#include "krx_trace.h"
#include "krx_wchar_string.h"

namespace
{
using krxtest::badArgumentMessage;


// Copies the buffer's elements into a vector so results compare with EXPECT_EQ. A null buffer
// becomes an empty vector rather than a read through a null pointer.
std::vector<unsigned char> bytesOf(const CKRXBuffer<unsigned char>& b)
{
    const unsigned char* p = b.getBuffer();
    return p == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(p, p + b.getNumElems());
}

// A NumberSystem value the tests treat as unsupported: getAsNumber returns false for it, and the
// number constructor throws.
const NumberSystem kBadSystem = static_cast<NumberSystem>(3);

// The base fixture supplies the log helpers used below (messages, records, takeMessages,
// clearLog), so each test can check exactly what was logged.
class NumberConversionTest : public krxtest::LogCaptureTest
{
};

// --- Character classes and notations ------------------------------------------------

TEST_F(NumberConversionTest, DigitClasses)
{
    // The first isNumeric flag admits a leading '-' and the second a decimal point, as the rows
    // show. "-1" passes only with the first flag, and "-1.5" only with both.
    const struct
    {
        const wchar_t* text;  // null: the invalid string
        bool binary, octal, hex;
        bool numeric;            // isNumeric(false, false)
        bool numericNegative;    // isNumeric(true, false)
        bool numericWithPoint;   // isNumeric(true, true)
    } cases[] = {
        {nullptr, false, false, false, false, false, false},
        {L"0101", true, true, true, true, true, true},
        {L"017", false, true, true, true, true, true},
        {L"89", false, false, true, true, true, true},
        {L"aF09", false, false, true, false, false, false},
        {L"fg", false, false, false, false, false, false},
        {L"-1", false, false, false, false, true, true},
        {L"-", false, false, false, false, true, true},  // a lone "-" passes the class test
        {L"1-", false, false, false, false, false, false},
        {L"-1.5", false, false, false, false, false, true},
        {L"1.", false, false, false, false, false, false},
        {L".5", false, false, false, false, false, false},
        {L"1.2.3", false, false, false, false, false, false},
        {L" 1", false, false, false, false, false, false},
        {L"\x0661", false, false, false, false, false, false},  // only ASCII digits count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)"));
        CKRXWCharString s(c.text);
        EXPECT_EQ(s.isBinaryDigits(), c.binary);
        EXPECT_EQ(s.isOctalDigits(), c.octal);
        EXPECT_EQ(s.isHexDigits(), c.hex);
        EXPECT_EQ(s.isNumeric(false, false), c.numeric);
        EXPECT_EQ(s.isNumeric(true, false), c.numericNegative);
        EXPECT_EQ(s.isNumeric(true, true), c.numericWithPoint);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(NumberConversionTest, ValidEmptyTextIsAllDigitsButNotNumeric)
{
    // Trimming the one blank leaves a valid empty string. The digit-class checks hold for it
    // because it has no non-digit, while isNumeric rejects it.
    CKRXWCharString blank(L" ");
    ASSERT_TRUE(blank.trim(L' ', wsTrailing, 0));
    ASSERT_TRUE(blank.isValid());
    EXPECT_TRUE(blank.isBinaryDigits());
    EXPECT_TRUE(blank.isOctalDigits());
    EXPECT_TRUE(blank.isHexDigits());
    EXPECT_FALSE(blank.isNumeric(true, true));
}

TEST_F(NumberConversionTest, NotationsAndMarkerRemoval)
{
    const struct
    {
        const wchar_t* text;
        bool binary, octal, hex;
        const wchar_t* withoutMarker;  // null: removeNumberSystemMarker fails
    } cases[] = {
        {L"0b101", true, false, false, L"101"},
        {L"101b", true, false, false, L"101"},
        {L"0B1", true, false, false, L"1"},
        {L"1b", true, false, false, L"1"},
        {L"0b", true, false, false, L""},
        {L"b", false, false, false, nullptr},
        {L"0b1b", false, false, false, nullptr},
        {L"1b01", false, false, false, nullptr},  // a marker after "1" is no prefix
        {L"0b2", false, false, false, nullptr},
        {L"0o17", false, true, false, L"17"},
        {L"17O", false, true, false, L"17"},
        {L"0o8", false, false, false, nullptr},
        {L"0xFF", false, false, true, L"FF"},
        {L"0Xff", false, false, true, L"ff"},
        {L"FFh", false, false, true, L"FF"},
        {L"ffH", false, false, true, L"ff"},
        {L"0x", false, false, true, L""},
        {L"x", false, false, false, nullptr},
        {L"h", false, false, false, nullptr},
        {L"0x1h", false, false, false, nullptr},
        {L"0xx1", false, false, false, nullptr},
        {L"1x5", false, false, false, nullptr},
        {L"10x5", false, false, false, nullptr},
        {L"F0h0", false, false, false, nullptr},
        {L"0xG", false, false, false, nullptr},
        {L"FF", false, false, false, nullptr},
        {nullptr, false, false, false, nullptr},
    };
    // A prefix needs its leading "0" and a suffix needs a digit before it. The rest must be digits
    // of that system, and prefix and suffix together fail. "0b" and "0x" still count, leaving
    // empty text, while "b", "0b2", "0x1h" and the unmarked "FF" do not.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : L"(invalid)"));
        CKRXWCharString s(c.text);
        EXPECT_EQ(s.isBinaryNotation(), c.binary);
        EXPECT_EQ(s.isOctalNotation(), c.octal);
        EXPECT_EQ(s.isHexNotation(), c.hex);
        EXPECT_EQ(s.removeNumberSystemMarker(), c.withoutMarker != nullptr);
        // After a failed removal, textOf must give the original text, or empty text for the
        // invalid string.
        EXPECT_EQ(textOf(s), c.withoutMarker ? c.withoutMarker : (c.text ? c.text : L""));
    }
    EXPECT_TRUE(messages().empty());
}

// --- Text to number ----------------------------------------------------------------------

struct TextToNumberCase
{
    // One getAsNumber row. value matters only when converts is true; otherwise the output must
    // keep its sentinel.
    const wchar_t* text;
    NumberSystem system;
    bool converts;
    unsigned long value;
};

TEST_F(NumberConversionTest, TextToNumber)
{
    // Hex reads "1B" and "0b101" as plain hex digits, because b is a hex digit. Blanks and control
    // characters around the text are trimmed, but one inside, as in "f f", fails. Decimal reads
    // '-' as two's complement, so "-1" gives 0xFFFFFFFF. Values past the signed 32-bit range clamp
    // to 2147483647 or 0x80000000.
    const TextToNumberCase cases[] = {
        // Hex: plain digits in either case, "0x" prefix, "h" suffix, blanks around.
        {L"ff", nsHex, true, 255},
        {L"0xFF", nsHex, true, 255},
        {L"FFh", nsHex, true, 255},
        {L" 0xff ", nsHex, true, 255},
        {L"\t\r\n0xff\x000B\x000C\x0007\x0008", nsHex, true, 255},
        {L"FFFFFFFF", nsHex, true, 0xFFFFFFFFUL},
        {L"0x00000001", nsHex, true, 1},
        {L"0x", nsHex, true, 0},
        {L"1B", nsHex, true, 0x1B},  // hex digits, not the binary notation '1b'
        {L"0B", nsHex, true, 0x0B},
        {L"10b", nsHex, true, 0x10B},
        {L"0x1h", nsHex, false, 0},
        {L"0b101", nsHex, true, 0x0B101},  // hex digits too
        {L"f f", nsHex, false, 0},
        {L"g", nsHex, false, 0},
        {L"   ", nsHex, false, 0},
        {L"-1", nsHex, false, 0},
        // Binary.
        {L"0b101", nsBin, true, 5},
        {L"101b", nsBin, true, 5},
        {L"101", nsBin, true, 5},
        {L"0b", nsBin, true, 0},
        {L"11111111111111111111111111111111", nsBin, true, 0xFFFFFFFFUL},
        {L"1b01", nsBin, false, 0},
        {L"102", nsBin, false, 0},
        {L"0x1", nsBin, false, 0},
        // Octal.
        {L"0o17", nsOct, true, 15},
        {L"17o", nsOct, true, 15},
        {L"17", nsOct, true, 15},
        {L"37777777777", nsOct, true, 0xFFFFFFFFUL},
        {L"000000000017", nsOct, true, 15},  // 12 digits
        {L"8", nsOct, false, 0},
        // Decimal.
        {L"42", nsDec, true, 42},
        {L" 42 ", nsDec, true, 42},
        {L"-1", nsDec, true, 0xFFFFFFFFUL},
        {L"-0", nsDec, true, 0},
        {L"0830", nsDec, true, 830},
        {L"2147483647", nsDec, true, 2147483647UL},
        {L"2147483648", nsDec, true, 2147483647UL},  // saturates
        {L"99999999999999999999", nsDec, true, 2147483647UL},
        {L"-2147483648", nsDec, true, 0x80000000UL},
        {L"-2147483649", nsDec, true, 0x80000000UL},
        {L"4.2", nsDec, false, 0},
        {L"8 30", nsDec, false, 0},
        {L"-", nsDec, false, 0},  // a sign without digits is no number
        {L"--1", nsDec, false, 0},
        {L"+1", nsDec, false, 0},
        {L"0x10", nsDec, false, 0},
        {L"", nsDec, false, 0},
        // Other systems convert nothing.
        {L"1", kBadSystem, false, 0},
        {L"1", static_cast<NumberSystem>(0), false, 0},
    };
    for (const TextToNumberCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' in system " << c.system);
        unsigned long value = 0xDEADBEEFUL;
        EXPECT_EQ(CKRXWCharString(c.text).getAsNumber(value, c.system), c.converts);
        EXPECT_EQ(value, c.converts ? c.value : 0xDEADBEEFUL);
        EXPECT_EQ(takeMessages(), std::vector<std::wstring>());
    }
}

TEST_F(NumberConversionTest, TextThatCannotFit32BitsIsReported)
{
    // Each case expects this exact reason text. The binary cases name the argument "this", the
    // others "this string".
    const wchar_t* const hexReason = L"too many hex digits in string - will overflow unsigned long value";
    const wchar_t* const binReason = L"too many binary digits in string - will overflow unsigned long value";
    const wchar_t* const octReason = L"too many octal digits in string - will overflow unsigned long value";
    const struct
    {
        std::wstring text;
        NumberSystem system;
        const wchar_t* argument;
        const wchar_t* reason;
    } cases[] = {
        {L"123456789", nsHex, L"this string", hexReason},
        {L"0x000000001", nsHex, L"this string", hexReason},
        {L"FFFFFFFFFh", nsHex, L"this string", hexReason},
        {std::wstring(33, L'1'), nsBin, L"this", binReason},
        {L"0b" + std::wstring(32, L'0') + L"1", nsBin, L"this", binReason},
        {std::wstring(12, L'0') + L"1", nsOct, L"this string", octReason},  // 13 digits
        {L"40000000000", nsOct, L"this string", octReason},    // 2^32, 11 digits
        {L"777777777777", nsOct, L"this string", octReason},   // 12 digits above 32 bits
        {L"0o40000000000", nsOct, L"this string", octReason},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text.c_str());
        unsigned long value = 7;
        EXPECT_FALSE(CKRXWCharString(c.text.c_str()).getAsNumber(value, c.system));
        // Even a reported overflow leaves the output untouched.
        EXPECT_EQ(value, 7UL);
        // Exactly one bad-argument record, from getAsNumber, is expected. clearLog empties the log
        // for the next case.
        ASSERT_NO_FATAL_FAILURE(expectOnlyBadArgumentRecord(c.argument, c.reason, L"getAsNumber"));
        clearLog();
    }
}

// --- Number to text ----------------------------------------------------------------------

TEST_F(NumberConversionTest, NumberToText)
{
    // Hex, binary and octal pad with zeros to the width, and keep only the lowest width digits
    // when the value is longer: 0xABCDEF01 at width 2 gives "01". The prefix 0x, 0b or 0o goes
    // ahead of the padded digits. Decimal writes the value as a signed 32-bit number.
    const struct
    {
        unsigned long value;
        NumberSystem system;
        unsigned short width;
        bool prefix;
        const wchar_t* text;
    } cases[] = {
        {255, nsHex, 4, true, L"0x00FF"},
        {255, nsHex, 0, false, L"FF"},
        {0xABCDEF01UL, nsHex, 0, false, L"ABCDEF01"},
        {0xABCDEF01UL, nsHex, 2, true, L"0x01"},
        {5, nsBin, 0, true, L"0b101"},
        {255, nsBin, 4, false, L"1111"},
        {0xFFFFFFFFUL, nsBin, 0, false, L"11111111111111111111111111111111"},
        {8, nsOct, 0, true, L"0o10"},
        {0xFFFFFFFFUL, nsOct, 0, false, L"37777777777"},
        {1, nsOct, 5, false, L"00001"},
        {0, nsHex, 0, false, L"0"},
        {0, nsBin, 0, false, L"0"},
        {0, nsOct, 0, false, L"0"},
        {0, nsDec, 0, false, L"0"},
        {0, nsHex, 3, false, L"000"},
        {8104, nsDec, 9, true, L"8104"},  // decimal ignores width and prefix
        {0x80000000UL, nsDec, 0, false, L"-2147483648"},
        {0xFFFFFFFFUL, nsDec, 0, false, L"-1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " system " << c.system << " width " << c.width);
        CKRXWCharString s(c.value, c.system, c.width, c.prefix);
        EXPECT_EQ(textOf(s), c.text);
        // The buffer holds exactly the text plus its terminating NUL, with no slack.
        EXPECT_EQ(s.getNumElems(), s.getLength() + 1);
    }
    // A long width pads without limit.
    EXPECT_EQ(textOf(CKRXWCharString(1UL, nsBin, 1000, false)), std::wstring(999, L'0') + L"1");
    EXPECT_TRUE(messages().empty());
}

TEST_F(NumberConversionTest, ConstructorRefusesAnUnknownSystem)
{
    // The first record is the bad-argument report for the system. The last is the buffer's own
    // initialization failure logged before the throw.
    EXPECT_THROW(CKRXWCharString(1UL, kBadSystem, 0, false), CKRXBufferInitException);
    ASSERT_GE(records().size(), 1U);
    EXPECT_EQ(records()[0].message,
              badArgumentMessage(L"asNumberSystem", L"mode isn't supported, must be hex,bin,or oct"));
    EXPECT_EQ(records()[0].className, L"CKRXWCharString");
    EXPECT_EQ(records().back().message, L"Unable to initialize CKRXBuffer");
}

// Every value of a sample, written in every system with several widths and
// with and without prefix, reads back as the same value (the width never
// cuts a digit here).
TEST_F(NumberConversionTest, NumberTextNumberRoundTrips)
{
    // The sample holds the values around each 32-bit boundary plus 200 random values. Each random
    // value is shifted right by 0 to 31 bits so both short and long digit strings appear. The
    // fixed seed repeats the same sample on every run.
    std::vector<unsigned long> values = {0, 1, 7, 8, 15, 16, 255, 256, 830, 8104, 0x7FFFFFFFUL, 0x80000000UL,
                                         0xFFFFFFFEUL, 0xFFFFFFFFUL};
    std::mt19937 random(8104);
    for (int i = 0; i < 200; ++i)
        values.push_back(static_cast<unsigned long>(random()) >> (random() % 32));
    const struct
    {
        NumberSystem system;
        unsigned short fullWidth;  // digits of the largest value
    } systems[] = {{nsHex, 8}, {nsBin, 32}, {nsOct, 11}, {nsDec, 0}};
    for (const auto& sys : systems)
    {
        for (unsigned long value : values)
        {
            // The widths tried are no padding, the digit count of the largest value, and one digit
            // more.
            const unsigned short widths[] = {0, sys.fullWidth, static_cast<unsigned short>(sys.fullWidth + 1)};
            for (unsigned short width : widths)
            {
                // Only decimal is tried past fullWidth. Decimal ignores the width, so its text is
                // the same as at width 0.
                if (width > sys.fullWidth && sys.system != nsDec)
                    continue;  // more digits than getAsNumber accepts for hex and bin
                for (bool prefix : {false, true})
                {
                    CKRXWCharString text(value, sys.system, width, prefix);
                    // back starts out different from value, so a conversion that writes nothing
                    // cannot pass.
                    unsigned long back = ~value;
                    ASSERT_TRUE(text.getAsNumber(back, sys.system))
                        << textOf(text).c_str() << " system " << sys.system;
                    ASSERT_EQ(back, value) << " system " << sys.system << " width " << width;
                }
            }
        }
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(NumberConversionTest, SignedDecimalRoundTrips)
{
    // INT_MIN and INT_MAX are the two ends of the signed range. The decimal reader must return
    // them unclamped through the int constructor.
    const int values[] = {0, 1, -1, 42, -42, 830, INT_MAX, INT_MIN, INT_MIN + 1};
    for (int value : values)
    {
        unsigned long back = 0;
        ASSERT_TRUE(CKRXWCharString(value).getAsNumber(back, nsDec));
        EXPECT_EQ(static_cast<int>(back), value);
    }
}

// --- Byte codes -----------------------------------------------------------------------------

TEST_F(NumberConversionTest, ByteCodesCoverTheWholeBlock)
{
    // Each 16-bit unit becomes two hex byte codes, low byte first, separated by blanks, and the
    // terminating NUL is included. So "AB" gives six codes and 0x20AC gives "AC 20".
    EXPECT_EQ(textOf(CKRXWCharString(L"AB").getAsciiCodeString()), L"41 00 42 00 00 00");
    EXPECT_EQ(textOf(CKRXWCharString(L"\x20AC").getAsciiCodeString()), L"AC 20 00 00");

    CKRXWCharString slack(L"A");
    // After resize(3), the unit behind the NUL is encoded too. The codes therefore cover every
    // element of the buffer, not just the text.
    ASSERT_TRUE(slack.resize(3));
    slack[2] = 0x1BFF;  // behind the NUL
    EXPECT_EQ(textOf(slack.getAsciiCodeString()), L"41 00 00 00 FF 1B");

    // An invalid string gives an invalid code string and decodes to an empty buffer, logging
    // nothing.
    CKRXWCharString codes = CKRXWCharString().getAsciiCodeString();
    EXPECT_FALSE(codes.isValid());
    EXPECT_EQ(CKRXWCharString().getBufferFromAsciiCodeString().getNumElems(), 0UL);
    EXPECT_TRUE(messages().empty());
}

TEST_F(NumberConversionTest, DecodingByteCodes)
{
    // Two characters at a time are read as hex, the way getAsNumber reads them, and the next
    // character is skipped whatever it is. So "0x 5h" decodes "0x" as 0 and "5h" as 5.
    const struct
    {
        const wchar_t* text;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {L"41 00 42 00 00 00", {0x41, 0x00, 0x42, 0x00, 0x00, 0x00}},
        {L"1B 0b ff", {0x1B, 0x0B, 0xFF}},   // "b" is a digit here, never a marker
        {L"01-02\t03", {0x01, 0x02, 0x03}},  // any separator
        {L"0A ", {0x0A}},
        {L"7F", {0x7F}},
        {L"0x 5h", {0x00, 0x05}},  // read as getAsNumber reads hex
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.text);
        EXPECT_EQ(bytesOf(CKRXWCharString(c.text).getBufferFromAsciiCodeString()), c.bytes);
        EXPECT_EQ(takeMessages(), std::vector<std::wstring>());
    }
}

TEST_F(NumberConversionTest, DecodingFailures)
{
    // A pair that is not hexadecimal fails the whole decoding.
    const wchar_t* const notHex[] = {L"41 G0 42", L"41 0g", L"  41", L"41 -1"};
    // Leading blanks fail because the first pair, "  ", is not hex, and "-1" is not hex either.
    // Any bad pair empties the result and logs one record.
    for (const wchar_t* text : notHex)
    {
        SCOPED_TRACE(testing::Message() << text);
        EXPECT_EQ(CKRXWCharString(text).getBufferFromAsciiCodeString().getNumElems(), 0UL);
        ASSERT_EQ(records().size(), 1U);
        EXPECT_EQ(records()[0].message, badArgumentMessage(L"this string", L"byte code is not hexadecimal"));
        EXPECT_EQ(records()[0].methodName, L"getBufferFromAsciiCodeString");
        clearLog();
    }
    // A single unit left over ends the decoding as a range error; the bytes
    // before it stay.
    const struct
    {
        const wchar_t* text;
        std::vector<unsigned char> bytes;
    } leftOvers[] = {{L"41 4", {0x41}}, {L"4", {}}, {L"41 42 F", {0x41, 0x42}}};
    for (const auto& c : leftOvers)
    {
        SCOPED_TRACE(testing::Message() << c.text);
        // The leftover single character is reported against ulStartPos as reading past the end,
        // while pairs decoded before it are kept.
        EXPECT_EQ(bytesOf(CKRXWCharString(c.text).getBufferFromAsciiCodeString()), c.bytes);
        EXPECT_EQ(takeMessages(),
                  std::vector<std::wstring>{badArgumentMessage(L"ulStartPos", L"start position is past the end of the string")});
    }
}

// Random blocks, NULs and slack included, survive the trip through byte codes.
TEST_F(NumberConversionTest, ByteCodeRoundTripsOfRandomBlocks)
{
    std::mt19937 random(1729);
    // Sizes range from a single unit to several thousand, odd and even, each filled from a fixed
    // seed.
    for (unsigned long count : {1UL, 2UL, 3UL, 17UL, 256UL, 4097UL})
    {
        SCOPED_TRACE(count);
        CKRXWCharString s(L"x");
        // After the resize, every element, the NUL slot included, is overwritten with a random
        // unit.
        ASSERT_TRUE(s.resize(count));
        for (unsigned long i = 0; i < count; ++i)
            s[i] = static_cast<unsigned short>(random());
        CKRXWCharString codes = s.getAsciiCodeString();
        // Each unit takes six characters ("XX XX ") minus the final separator. For example, 3
        // units give 17 characters.
        ASSERT_EQ(codes.getLength(), count * 6 - 1);
        // Decoding the codes must give the same bytes as toByteBuffer gives for the source.
        EXPECT_EQ(bytesOf(codes.getBufferFromAsciiCodeString()), bytesOf(s.toByteBuffer()));
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(NumberConversionTest, ByteCodeOperationsAreTraced)
{
    // The tracing state is saved and restored around the three calls so that later tests see the
    // previous state.
    unsigned long previous = g_ulKrxTracingState;
    krxSetTracingState(KRX_TRACING_ON);
    CKRXWCharString codes = CKRXWCharString(L"A").getAsciiCodeString();
    CKRXBuffer<unsigned char> bytes = codes.getBufferFromAsciiCodeString();
    // "zz" is not hexadecimal, so this decoding is the one expected to exit with result 0.
    CKRXBuffer<unsigned char> none = CKRXWCharString(L"zz").getBufferFromAsciiCodeString();
    krxSetTracingState(previous);
    EXPECT_EQ(textOf(codes), L"41 00 00 00");
    // Four bytes are expected: 'A' and its NUL, two bytes each.
    EXPECT_EQ(bytes.getNumElems(), 4UL);

    std::vector<krxtest::LoggedRecord> traces;
    for (const krxtest::LoggedRecord& record : records())
    {
        if (record.methodName == L"getAsciiCodeString" || record.methodName == L"getBufferFromAsciiCodeString")
        {
            if (record.level == KRX_LEVEL_ENTRY || record.level == KRX_LEVEL_EXIT)
                traces.push_back(record);
        }
    }
    const struct
    {
        const wchar_t* method;
        unsigned long level;
        unsigned long resultCode;
    } expected[] = {{L"getAsciiCodeString", KRX_LEVEL_ENTRY, 0},
                    {L"getAsciiCodeString", KRX_LEVEL_EXIT, 1},
                    {L"getBufferFromAsciiCodeString", KRX_LEVEL_ENTRY, 0},
                    {L"getBufferFromAsciiCodeString", KRX_LEVEL_EXIT, 1},
                    {L"getBufferFromAsciiCodeString", KRX_LEVEL_ENTRY, 0},
                    {L"getBufferFromAsciiCodeString", KRX_LEVEL_EXIT, 0}};
    ASSERT_EQ(traces.size(), 6U);
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(traces[i].className, L"CKRXWCharString");
        EXPECT_EQ(traces[i].methodName, expected[i].method);
        EXPECT_EQ(traces[i].level, expected[i].level);
        // Entry records' result fields are not checked.
        if (expected[i].level == KRX_LEVEL_EXIT)
        {
            EXPECT_EQ(traces[i].resultKind, static_cast<unsigned long>(RESULT_BOOL));
            EXPECT_EQ(traces[i].resultCode, expected[i].resultCode);
        }
    }
}

// --- The installer's reading of a product version ------------------------------------------

// Fields 1 and 2 of the version at ".", joined and read as a decimal number;
// 0 when that fails. This is how the installer reads the installed version.
unsigned long versionNumber(const wchar_t* version)
{
    // The first and second fields between dots are taken and joined. For example, "8.30.15" gives
    // "8" and "30", read as 830.
    CKRXWCharString text(version);
    CKRXWCharString major;
    CKRXWCharString minor;
    unsigned long ulNumber = 0;
    if (text.parse(major, L".", 1, pmFromStart) && text.parse(minor, L".", 2, pmFromStart) &&
        (major + minor).getAsNumber(ulNumber, nsDec))
        return ulNumber;
    return 0;
}

TEST_F(NumberConversionTest, ProductVersionsReadAsTheInstallerReadsThem)
{
    const struct
    {
        // A blank beside the dot makes the joined text ("8 30") fail, while a trailing blank is
        // trimmed. An empty field adds nothing, so "8." and "8..30" give 8, and a missing second
        // field, as in "8", gives 0.
        const wchar_t* version;
        unsigned long number;
    } cases[] = {
        {L"8.30", 830},     {L"8.30.15", 830},  {L"8.30 ", 830},    {L"08.30", 830},
        {L"8.30.15.2", 830}, {L"8.3", 83},      {L"8.030", 8030},   {L"8", 0},
        {L"830", 0},        {L"8 .30", 0},      {L"8. 30", 0},      {L"8.", 8},
        {L".30", 30},       {L"a.30", 0},       {L"8..30", 8},      {L"", 0},
        {L"-8.30", 0xFFFFFCC2UL},  // '-830', read as a signed number
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.version << "'");
        EXPECT_EQ(versionNumber(c.version), c.number);
    }
    EXPECT_TRUE(messages().empty());
}

}  // namespace
