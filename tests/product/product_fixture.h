#pragma once
// Fixture of the product detection tests: the product's two registry
// locations and the common policy's keys are removed, in both registry
// views, before and after every test (the test program has a Wine prefix of
// its own, so machine keys may be written). Every record the library logs
// meanwhile is collected; tracing is off unless a test turns it on.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_wchar_string.h"

namespace producttest
{

extern const wchar_t kCurrentKey[];  // Software\Norvik\Vaultrix
extern const wchar_t kLegacyKey[];   // Software\Corvel Morrow\Securon
extern const wchar_t kMachinePolicyKey[];
extern const wchar_t kUserSettingsKey[];

// One string value to plant: key under HKEY_LOCAL_MACHINE, registry view (0
// native, KEY_WOW64_32KEY), value name and text.
struct Planted
{
    const wchar_t* key;
    REGSAM view;
    const wchar_t* name;
    const wchar_t* text;
};

// The text of a library string ("" for the invalid one).
std::wstring text(const CKRXWCharString& s);

class ProductTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void plant(const std::vector<Planted>& values);
    // "Version" (and "InstallPath" when installPath is given) under key.
    static void installVersion(const wchar_t* version, const wchar_t* key = kCurrentKey, REGSAM view = 0,
                               const wchar_t* installPath = nullptr);
    // VTXInstall at the machine policy location (or another key under HKEY_LOCAL_MACHINE / HKEY_CURRENT_USER).
    static void setVTXInstall(DWORD value, HKEY root = HKEY_LOCAL_MACHINE, const wchar_t* key = kMachinePolicyKey);

    static std::vector<krxtest::LoggedRecord>& records() { return krxtest::LogCapture::records(); }
    static std::vector<std::wstring> takeMessages() { return krxtest::LogCapture::takeMessages(); }

private:
    krxtest::LogCapture m_capture{krxtest::Tracing::Off};
};

}  // namespace producttest
