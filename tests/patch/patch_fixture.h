#pragma once
// End-to-end fixture: prepares the product's registry state, install folder
// and working folder in this test's Wine prefix, then runs the real
// patch8104.exe under the box clicker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "krx_test_support.h"

namespace patchtest {

extern const wchar_t kInstallDir[];  // with the trailing backslash, as the product stores it
extern const wchar_t kWorkDir[];
extern const wchar_t kCurrentKey[];
extern const wchar_t kLegacyKey[];
extern const wchar_t kLogName[];

// The English (United States) texts of the string table.
extern const std::wstring kTitle;
extern const std::wstring kText1120, kText1130, kText1170, kText1180, kText1200;

std::wstring answered(const std::wstring& text, int answer);

class PatchInstallerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the product as installed: "Version" and "InstallPath" under `key`
    // in the given registry view, plus VTXInstall = 1 in the machine policy when `policy`.
    void installProduct(const std::wstring& version = L"8.30.15", const wchar_t* key = kCurrentKey,
                        REGSAM view = 0, bool policy = true);
    void recordPatch(const wchar_t* key = kCurrentKey);
    // Makes Wine report another Windows version to patch8104.exe only ("vista", "win8", ...).
    void setWindowsVersion(const wchar_t* wineVersionName);

    // Runs the installer with these arguments from kWorkDir; asserts it ended with exit code 0.
    krxtest::BoxRun run(const std::wstring& arguments, krxtest::RunOptions options = {});

    std::vector<unsigned char> installLog() const;
    std::vector<unsigned char> workLog() const;
};

}  // namespace patchtest
