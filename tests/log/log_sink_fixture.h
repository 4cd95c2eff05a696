#pragma once
// A fixture that stands in for the diagnostic log: it installs a sink that
// accepts (or refuses) every record and keeps a copy of each, so tests can
// see what the log objects hand to the writer and how often.

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "krx_logging.h"

struct SinkWrite
{
    unsigned short outputTypes;
    CKRXLogRecord record;
};

class LogSinkFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writes().clear();
        accept() = true;
        m_pfnPrevious = krxSetLogSinkForTesting(&LogSinkFixture::sink);
    }
    void TearDown() override { krxSetLogSinkForTesting(m_pfnPrevious); }

    static std::vector<SinkWrite>& writes()
    {
        static std::vector<SinkWrite> s_writes;
        return s_writes;
    }
    // Whether the sink reports the record as accepted.
    static bool& accept()
    {
        static bool s_bAccept = true;
        return s_bAccept;
    }

    // The last-error value the sink leaves behind, as a real writer
    // (registry reads, file opens) would.
    static const DWORD kSinkLastError = 0xBADC0DE;

private:
    static bool sink(unsigned short outputTypes, const CKRXLogRecord& record)
    {
        writes().push_back(SinkWrite{outputTypes, record});
        ::SetLastError(kSinkLastError);
        return accept();
    }

    KRXLogSinkForTesting m_pfnPrevious = nullptr;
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
