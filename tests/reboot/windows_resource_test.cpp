// CKRXWindowsResource: strings from this test program's own string table
// (reboot_strings.rc), a number the table lacks, a string longer than the
// buffer, and the traces of the class.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_windows_resource.h"
#include "reboot_fixture.h"
#include "reboot_strings.h"

namespace {

// Gives the cases clearLog() and records(), which hold the library records logged since the last
// clear.
class WindowsResourceTest : public krxtest::LogCaptureTest {};

// Builds count units that cycle through the digits: digits(12) gives "012345678901". The long
// table string has the same pattern, so any prefix of it can be rebuilt here.
std::wstring digits(size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count; ++i) text += static_cast<wchar_t>(L'0' + i % 10);
    return text;
}

TEST_F(WindowsResourceTest, ReadsTheRunningProgramsOwnTable) {
    CKRXWindowsResource resources;
    // The default constructor takes the running executable's module, so the string numbers below
    // resolve against this program's own table.
    EXPECT_EQ(GetModuleHandleW(nullptr), resources.getModule());

    // Each case starts its text at "kept": a load that fails must leave the caller's string
    // exactly as it was.
    const std::wstring kept = L"kept";
    const struct {
        const char* label;
        unsigned long id;
        bool expected;
        std::wstring after;
    } cases[] = {
        {"caption", KRX_TEST_STRING_CAPTION, true, L"Restart required"},
        {"question", KRX_TEST_STRING_QUESTION, true, L"The machine must restart to finish. Restart now?"},
        {"longer than the buffer", KRX_TEST_STRING_LONG, true, digits(KRX_RESOURCE_STRING_CHARS - 1)},
        {"missing, beside present ones", KRX_TEST_STRING_MISSING_NEAR, false, kept},
        {"missing, far from any", KRX_TEST_STRING_MISSING_FAR, false, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the log so that only this case's load is counted in the checks on records()
        // below.
        clearLog();
        CKRXWCharString text(kept.c_str());
        EXPECT_EQ(c.expected, resources.loadString(c.id, text));
        EXPECT_EQ(c.after, std::wstring(text.getWideBuffer()));
        // The length must match the text up to its terminator. That rules out a stale length from
        // "kept" (4) or the full buffer.
        EXPECT_EQ(c.after.size(), text.getLength());
        if (c.expected) {
            EXPECT_TRUE(records().empty());
            continue;
        }
        // A failed load logs exactly one record. Its message carries the requested number in
        // decimal, e.g. "( ID: 9999 )".
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(L"Unable to load string ( ID: " + std::to_wstring(c.id) +
                      L" ) from resource DLL ( Unknown resource DLL )",
                  records()[0].message);
        EXPECT_EQ(L"CKRXWindowsResource", records()[0].className);
        EXPECT_EQ(L"loadString", records()[0].methodName);
    }
}

TEST_F(WindowsResourceTest, LongStringIsCutAtTheBufferNotBefore) {
    // The table holds more than the buffer: what comes back is exactly the
    // buffer's worth less the terminator, and the start of the original.
    static_assert(KRX_TEST_STRING_LONG_UNITS > KRX_RESOURCE_STRING_CHARS, "the string must not fit");
    CKRXWindowsResource resources;
    CKRXWCharString text;
    ASSERT_TRUE(resources.loadString(KRX_TEST_STRING_LONG, text));
    // With a buffer of N units, the text keeps N - 1 digits plus the terminator. The element count
    // must then be exactly N, with nothing allocated past the text.
    EXPECT_EQ(KRX_RESOURCE_STRING_CHARS - 1, text.getLength());
    EXPECT_EQ(text.getLength() + 1, text.getNumElems()) << "no slack behind the text";
    EXPECT_EQ(digits(KRX_TEST_STRING_LONG_UNITS).substr(0, KRX_RESOURCE_STRING_CHARS - 1),
              std::wstring(text.getWideBuffer()));
}

TEST(WindowsResourceTraceTest, EachOperationIsTracedWithItsResult) {
    // Tracing is switched on so that the entry and exit records are kept along with the warnings.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    {
        // The inner block makes the destructor run, and log its trace pair, while the capture is
        // still alive.
        CKRXWindowsResource resources;
        CKRXWCharString text;
        resources.loadString(KRX_TEST_STRING_CAPTION, text);
        resources.loadString(KRX_TEST_STRING_MISSING_FAR, text);
    }
    // The second load asks for a missing number, so only its exit record carries a zero result.
    const struct {
        unsigned long level;
        const wchar_t* method;
        bool passed;
    } expected[] = {
        {KRX_LEVEL_ENTRY, L"Default Constructor", false}, {KRX_LEVEL_EXIT, L"Default Constructor", true},
        {KRX_LEVEL_ENTRY, L"loadString", false},          {KRX_LEVEL_EXIT, L"loadString", true},
        {KRX_LEVEL_ENTRY, L"loadString", false},          {KRX_LEVEL_EXIT, L"loadString", false},
        {KRX_LEVEL_ENTRY, L"Destructor", false},          {KRX_LEVEL_EXIT, L"Destructor", true},
    };
    // Keeps only entry and exit records, dropping the warning the missing string logs.
    std::vector<krxtest::LoggedRecord> traces;
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
        if (record.level == KRX_LEVEL_ENTRY || record.level == KRX_LEVEL_EXIT) traces.push_back(record);
    // The count is checked first, so the indexed comparisons below stay in bounds.
    ASSERT_EQ(sizeof expected / sizeof expected[0], traces.size());
    for (size_t i = 0; i < traces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].level, traces[i].level);
        EXPECT_EQ(L"CKRXWindowsResource", traces[i].className);
        EXPECT_EQ(expected[i].method, traces[i].methodName);
        EXPECT_EQ(L"krx_windows_resource", traces[i].sourceFile);
        // Only exit records carry a result worth checking; the result on entry records is not
        // compared.
        if (expected[i].level == KRX_LEVEL_EXIT) {
            EXPECT_EQ(expected[i].passed, traces[i].resultCode != 0);
        }
    }
}

}  // namespace
