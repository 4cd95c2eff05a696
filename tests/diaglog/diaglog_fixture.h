#pragma once
// A fixture that gives each test a configuration key of its own under
// HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs" (created at the start, deleted at
// the end), an empty folder for the text log, and fresh process-wide
// tracing state and counters. Everything goes through the real registry
// and real files.

#include <gtest/gtest.h>
#include <windows.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "krx_log_config.h"
#include "krx_test_support.h"
#include "krx_trace.h"

class DiagLogTest : public ::testing::Test
{
protected:
    static const wchar_t* configKey() { return L"SOFTWARE\\Norvik\\Logs"; }

    void SetUp() override
    {
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, configKey());
        ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, configKey()));
        const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = L"C:\\diaglog\\" + krxtest::fromUtf8(pInfo->name());
        for (wchar_t& ch : m_folder)
            if (ch == L'/')
                ch = L'_';  // parameterised names
        krxtest::makeEmptyFolder(m_folder);
        m_path = m_folder + L"\\diag.log";
        resetProcessState();
        setDword(L"Logging", 1);
        setString(L"TextOutput", m_path);
    }

    void TearDown() override
    {
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, configKey());
        resetProcessState();
    }

    static void resetProcessState()
    {
        krxSetTracingState(KRX_TRACING_OFF);
        g_ulKrxMaxLogFileNum = KRX_DEFAULT_MAX_LOG_FILE_NUM;
        g_ulKrxMaxLogFileSize = KRX_DEFAULT_MAX_LOG_FILE_SIZE;
        g_ulKrxLogBytesWritten = 0;
        g_ulKrxLogRotationCount = 0;
    }

    static void setDword(const wchar_t* szName, DWORD dwValue)
    {
        ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, configKey(), szName, dwValue));
    }
    static void setString(const wchar_t* szName, const std::wstring& value)
    {
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, configKey(), szName, value));
    }
    static void deleteValue(const wchar_t* szName)
    {
        HKEY hKey = nullptr;
        ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, configKey(), 0, KEY_SET_VALUE, &hKey), ERROR_SUCCESS);
        ::RegDeleteValueW(hKey, szName);
        ::RegCloseKey(hKey);
    }

    const std::wstring& logPath() const { return m_path; }
    const std::wstring& folder() const { return m_folder; }

    // The lines of a UTF-16LE log file (CR LF removed); the file must start
    // with exactly one byte-order mark. Empty when the file does not exist.
    static std::vector<std::wstring> readLines(const std::wstring& path)
    {
        std::vector<std::wstring> lines;
        if (!krxtest::fileExists(path))
            return lines;
        const std::vector<unsigned char> bytes = krxtest::readFileBytes(path);
        EXPECT_GE(bytes.size(), 2u);
        if (bytes.size() < 2)
            return lines;
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        EXPECT_EQ(bytes.size() % 2, 0u);
        std::wstring text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        EXPECT_EQ(text.find(L'\xFEFF'), std::wstring::npos) << "a second byte-order mark";
        std::size_t start = 0;
        while (start < text.size())
        {
            const std::size_t end = text.find(L"\r\n", start);
            EXPECT_NE(end, std::wstring::npos) << "the last line lacks CR LF";
            if (end == std::wstring::npos)
                break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    std::vector<std::wstring> lines() const { return readLines(m_path); }

    // Length of the time piece "<Sat Dec 12 15:20:25 2026>: ".
    static constexpr std::size_t kcchTimePiece = 28;

    // The line without its time piece, once the time piece has been checked
    // against the pattern _wctime prints.
    static std::wstring afterTime(const std::wstring& line)
    {
        static const std::wregex kTime(
            L"<(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
            L"( [1-9]|[12][0-9]|3[01]) ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] [0-9]{4}>: ");
        EXPECT_GE(line.size(), kcchTimePiece) << std::string(line.begin(), line.end());
        if (line.size() < kcchTimePiece)
            return line;
        EXPECT_TRUE(std::regex_match(line.substr(0, kcchTimePiece), kTime))
            << "time piece: " << std::string(line.begin(), line.begin() + kcchTimePiece);
        return line.substr(kcchTimePiece);
    }

    // "<" + _wctime(now) without its newline + ">: ".
    static std::wstring timePieceNow()
    {
        const std::time_t now = std::time(nullptr);
        std::wstring text = _wctime(&now);
        if (!text.empty() && text.back() == L'\n')
            text.pop_back();
        return L"<" + text + L">: ";
    }

private:
    std::wstring m_folder;
    std::wstring m_path;
};

// The name this test program's records carry as module name.
inline const wchar_t* moduleName()
{
    return L"test_diaglog";
}

inline std::string narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}
