// The installer's outermost frame: whatever its body throws, the run ends
// with exit code 0, and the diagnostic log says what happened.

#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "krx_exceptions.h"
#include "krx_log_capture.h"
#include "patch_entry.h"

namespace
{
// The foreign-exception bodies set this value before throwing. The guard is expected to report it
// as the record's result code.
const DWORD kBodyError = ERROR_FILE_CORRUPT;

void returnsNormally(const wchar_t*) {}

void throwsAnInteger(const wchar_t*)
{
    ::SetLastError(kBodyError);
    throw 42;
}

void throwsAStandardException(const wchar_t*)
{
    ::SetLastError(kBodyError);
    throw std::runtime_error("unexpected");
}

// With logNow false, this failure reaches the guard unlogged, and the guard's record carries its
// message.
void throwsAnUnloggedLibraryFailure(const wchar_t*)
{
    throw CKRXBadArgException(L"pszCommandLine", L"unreadable", L"CPatchTest", L"run", KRX_HERE,
                              KRX_OUTPUT_TEXT, false);
}

// The default options log at construction. Only one record is expected, so the guard must not
// write this failure a second time.
void throwsALoggedLibraryFailure(const wchar_t*)
{
    throw CKRXBadArgException(L"pszCommandLine", L"logged already", L"CPatchTest", L"run", KRX_HERE);
}

// The message is held as a static std::wstring so that the c_str() pointers stored in the case
// table stay valid.
const std::wstring kUnhandled = L"An unhandled exception occurred";

struct EntryCase
{
    const char* name;
    PatchRunBody body;
    const wchar_t* message;  // the one record the run leaves, null for none
};

const EntryCase kCases[] = {
    {"NormalRun", returnsNormally, nullptr},
    {"Integer", throwsAnInteger, kUnhandled.c_str()},
    {"StandardException", throwsAStandardException, kUnhandled.c_str()},
    {"UnloggedLibraryFailure", throwsAnUnloggedLibraryFailure,
     L"A bad argument was provided ( pszCommandLine ). unreadable"},
    {"LoggedLibraryFailure", throwsALoggedLibraryFailure,
     L"A bad argument was provided ( pszCommandLine ). logged already"},
};

// Every body, whether it returns or throws, must end with exit code 0. A normal run leaves no
// record; each escaped exception leaves exactly one, at level EXCEPTION_BAD.
TEST(EntryGuard, ExitsWithZeroAndLeavesOneTraceOfWhatEscapedTheBody)
{
    krxtest::LogCapture capture;
    for (const EntryCase& c : kCases)
    {
        // Records are cleared between cases so that each count covers only the current run.
        krxtest::LogCapture::forget();
        EXPECT_EQ(runEntryBody(c.body, L"/s"), 0) << c.name;
        const auto& records = krxtest::LogCapture::records();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(records.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].message, c.message) << c.name;
        EXPECT_EQ(records[0].level, static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD)) << c.name;
    }
}

// A foreign exception is reported as RESULT_ERROR_CODE with the body's last error. Its source file
// and a non-zero line come from the catch site in patch_entry.cpp, and it uses text output.
TEST(EntryGuard, ForeignExceptionIsReportedWithTheCatchSiteAndTheLastError)
{
    krxtest::LogCapture capture;
    EXPECT_EQ(runEntryBody(throwsAStandardException, L""), 0);
    const auto& records = krxtest::LogCapture::records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].resultKind, static_cast<unsigned long>(RESULT_ERROR_CODE));
    EXPECT_EQ(records[0].resultCode, static_cast<unsigned long>(kBodyError));
    EXPECT_EQ(records[0].sourceFile, L"patch_entry.cpp");
    EXPECT_NE(records[0].record.line, 0);
    EXPECT_EQ(records[0].outputTypes, KRX_OUTPUT_TEXT);
}
}  // namespace
