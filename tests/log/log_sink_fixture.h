#pragma once
// A fixture that stands in for the diagnostic log: every record is captured
// (records(): a copy of each with its output mask) and accepted or refused
// at the test's choice, so tests can see what the log objects hand to the
// writer and how often.

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "krx_log_capture.h"
#include "krx_logging.h"

class LogSinkFixture : public krxtest::LogCaptureTest
{
protected:
    void SetUp() override { krxtest::LogCapture::leaveLastError(kSinkLastError); }

    // Whether the sink reports each record as accepted (true at the start).
    static bool& accepting() { return krxtest::LogCapture::accepting(); }

    // The last-error value the sink leaves behind, as a real writer
    // (registry reads, file opens) would.
    static const DWORD kSinkLastError = 0xBADC0DE;
};

// Null-safe comparison of a record string with an expected text (null = absent).
inline ::testing::AssertionResult RecordTextIs(const CKRXLogString& actual, const wchar_t* pszExpected)
{
    const wchar_t* pszActual = actual.get();
    if (pszActual == nullptr && pszExpected == nullptr)
        return ::testing::AssertionSuccess();
    if (pszActual != nullptr && pszExpected != nullptr && wcscmp(pszActual, pszExpected) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "record text is " << (pszActual ? ::testing::PrintToString(std::wstring(pszActual)) : "null")
           << ", expected " << (pszExpected ? ::testing::PrintToString(std::wstring(pszExpected)) : "null");
}

// Takes a log object through its whole life - made by make(bLogNow,
// bLogOnDestroy) logging at once and on destruction, logged again, copied,
// assigned and destroyed - with the caller's last-error value set before:
// none of the steps may change it, although the sink (see kSinkLastError)
// clobbers it on every write. The object writes three records meanwhile.
template <class Make>
void expectLastErrorKeptThroughLogObjectLife(Make make)
{
    const DWORD kCallersError = ERROR_SHARING_VIOLATION;
    ::SetLastError(kCallersError);
    {
        auto object = make(true, true);
        EXPECT_EQ(::GetLastError(), kCallersError) << "construction";
        object.log();
        EXPECT_EQ(::GetLastError(), kCallersError) << "log()";
        auto copy(object);
        EXPECT_EQ(::GetLastError(), kCallersError) << "copy";
        copy = make(false, false);
        EXPECT_EQ(::GetLastError(), kCallersError) << "assignment";
    }
    EXPECT_EQ(::GetLastError(), kCallersError) << "destruction";
}
