#pragma once
// Fixture that routes every log record of the library into a list, so tests
// can assert which failures were reported and with which texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krx_logging.h"

struct CapturedRecord
{
    std::wstring message;
    std::wstring className;
    std::wstring methodName;
    unsigned long level;
    unsigned long resultKind;
    unsigned long resultCode;
};

class CapturedLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        records().clear();
        m_pfnPrevious = krxSetLogSinkForTesting(&CapturedLogTest::sink);
    }
    void TearDown() override { krxSetLogSinkForTesting(m_pfnPrevious); }

    static std::vector<CapturedRecord>& records()
    {
        static std::vector<CapturedRecord> s_records;
        return s_records;
    }

    // Messages logged since SetUp (or the last clearLog), in order.
    static std::vector<std::wstring> messages()
    {
        std::vector<std::wstring> texts;
        for (const CapturedRecord& record : records())
            texts.push_back(record.message);
        return texts;
    }
    static void clearLog() { records().clear(); }

    static std::wstring badArg(const std::wstring& argument, const std::wstring& reason)
    {
        return L"A bad argument was provided ( " + argument + L" ). " + reason;
    }

private:
    static std::wstring text(const CKRXLogString& s) { return s.isNull() ? std::wstring() : s.get(); }
    static bool sink(unsigned short, const CKRXLogRecord& record)
    {
        records().push_back({text(record.message), text(record.className), text(record.methodName), record.level,
                             record.resultKind, record.resultCode});
        return true;
    }

    KRXLogSinkForTesting m_pfnPrevious = nullptr;
};
