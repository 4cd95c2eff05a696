#pragma once
// Fixture for the INI file and registry text format tests: a fresh folder per
// test (C:\krx-inifile\<suite>_<test>), file set-up and inspection with plain
// platform calls, and every record the library logs meanwhile.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_dbllist.h"
#include "krx_log_capture.h"
#include "krx_wchar_string.h"

class IniFileTest : public krxtest::LogCaptureTest
{
protected:
    void SetUp() override;

    // This test's own folder, or a file in it.
    const std::wstring& folder() const { return m_folder; }
    std::wstring file(const std::wstring& name) const { return m_folder + L"\\" + name; }

    // Writes a UTF-16LE file (with byte-order mark) of these lines, each
    // ended by CR LF.
    static void writeLines(const std::wstring& path, const std::vector<std::wstring>& lines);
    // The file's text without its byte-order mark (UTF-16LE files only).
    static std::wstring readText(const std::wstring& path);

    static std::vector<std::wstring> textsOf(CKRXWCharStringList& list);
    // A list holding these texts, tags 0, 1, 2 ...
    static void fill(CKRXWCharStringList& list, const std::vector<std::wstring>& texts);

private:
    std::wstring m_folder;
};
