#pragma once
// Checks shared by the tests of CKRXWCharString: its text as a plain string,
// and the sweep that fails each allocation of a string operation in turn.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alloc_fault.h"
#include "krx_log_capture.h"
#include "krx_wchar_string.h"

// The text of s, embedded NULs included; the invalid string reads as empty.
inline std::wstring textOf(const CKRXWCharString& s)
{
    return s.isValid() ? std::wstring(s.getWideBuffer(), s.getLength()) : std::wstring();
}

// One string operation: its answer, and the text the string holds once it
// has succeeded.
struct StringOperationCase
{
    const char* name;
    std::function<bool(CKRXWCharString&)> operation;
    const wchar_t* expected;  // text after success
};

// Runs c.operation on a fresh string holding `initial` with allocation 0,
// 1, 2, ... failing in turn: every run whose allocation failed must answer
// false and log something; the first run without a failure must succeed
// with the expected text, within ulMaxRuns runs. Needs a LogCapture.
inline void expectEveryAllocationFailureReported(const StringOperationCase& c, const wchar_t* initial,
                                                 unsigned long ulMaxRuns)
{
    SCOPED_TRACE(c.name);
    std::optional<CKRXWCharString> s;
    bool completed = alloc_fault::sweepAllocationFailures(
        ulMaxRuns,
        [&] {
            s.emplace(initial);
            krxtest::LogCapture::forget();
        },
        [&] { return c.operation(*s); },
        [&](const alloc_fault::SweepRun& run) {
            if (run.bFailedAllocation)
            {
                SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding << " failed");
                EXPECT_FALSE(run.bSucceeded);
                EXPECT_FALSE(krxtest::LogCapture::messages().empty());
                return;
            }
            EXPECT_TRUE(run.bSucceeded);
            EXPECT_EQ(textOf(*s), c.expected);
        });
    EXPECT_TRUE(completed);
}

// The capture holds exactly one record: CKRXWCharString::szMethod reporting
// a bad argument. Wrap in ASSERT_NO_FATAL_FAILURE to stop where it is missing.
inline void expectOnlyBadArgumentRecord(const std::wstring& argument, const std::wstring& reason,
                                        const wchar_t* szMethod)
{
    const std::vector<krxtest::LoggedRecord>& records = krxtest::LogCapture::records();
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].message, krxtest::badArgumentMessage(argument, reason));
    EXPECT_EQ(records[0].className, L"CKRXWCharString");
    EXPECT_EQ(records[0].methodName, szMethod);
}
