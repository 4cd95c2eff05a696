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
// Where the tests put the installer (and apply_probe.exe) with the libraries
// it installs; no trailing backslash.
extern const wchar_t kInstallerDir[];
extern const wchar_t kCurrentKey[];
extern const wchar_t kLegacyKey[];
extern const wchar_t kLogName[];

// The English (United States) texts of the string table.
extern const std::wstring kTitle;
extern const std::wstring kText1120, kText1130, kText1160, kText1170, kText1180, kText1200;

// The product's hook libraries, as the installer names them.
extern const wchar_t kWindowsHook[];
extern const wchar_t kKeyboardHook[];
extern const wchar_t kWindowsHook64[];
extern const wchar_t kKeyboardHook64[];
// The version of the libraries the installer brings (a test library's).
extern const wchar_t kNewVersion[];

std::wstring answered(const std::wstring& text, int answer);

// The entries of a patch log (UTF-16LE, byte-order mark optional, CR LF
// after each entry), in order.
std::vector<std::wstring> logEntries(const std::vector<unsigned char>& bytes);

class PatchInstallerTest : public ::testing::Test {
protected:
    // Forgets the product, empties the install, working and installer
    // folders, and puts the installer, apply_probe.exe and the four
    // libraries in kNewVersion into the installer folder.
    void SetUp() override;
    void TearDown() override;

    // The product's install folder, with its trailing backslash: kInstallDir
    // unless a derived fixture's constructor chose another.
    const std::wstring& installDir() const { return m_installDir; }

    // Puts the test library of this version into the installer folder under
    // `name` ("none": the one without a version resource; empty: no file),
    // in place of the file or empty folder of that name.
    void provideLibrary(const wchar_t* name, const std::wstring& version);

    // Registers the product as installed: "Version" and "InstallPath" under `key`
    // in the given registry view, plus VTXInstall = 1 in the machine policy when `policy`.
    void installProduct(const std::wstring& version = L"8.30.15", const wchar_t* key = kCurrentKey,
                        REGSAM view = 0, bool policy = true);
    void recordPatch(const wchar_t* key = kCurrentKey);
    // Makes Wine report another Windows version to patch8104.exe only ("vista", "win8", ...).
    void setWindowsVersion(const wchar_t* wineVersionName);

    // Runs the installer (from kInstallerDir) with these arguments from
    // kWorkDir; asserts it ended with exit code 0.  A restart question must
    // be answered "no" in the clicks: "yes" would end this prefix's session.
    krxtest::BoxRun run(const std::wstring& arguments, krxtest::RunOptions options = {});

    std::vector<unsigned char> installLog() const;
    std::vector<unsigned char> workLog() const;

    std::wstring m_installDir = kInstallDir;
};

}  // namespace patchtest
