#pragma once
// Fixture for the registry tests: every test works on its own key below
// HKEY_CURRENT_USER\Software\KrxRegistryTests (removed before and after),
// sets up and inspects values with the plain platform calls, and collects
// every record the library logs meanwhile (records(), messages(), clearLog()).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_registry_key.h"

// Raw data of one value as the registry holds it.
struct RawValue
{
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;
};

class RegistryTest : public krxtest::LogCaptureTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // This test's own key (relative to HKEY_CURRENT_USER), or a path below it.
    std::wstring keyPath(const std::wstring& sub = std::wstring()) const;

    // Plain platform set-up and inspection of this test's key (or sub).
    void createKey(const std::wstring& sub = std::wstring()) const;
    void setRaw(const wchar_t* name, DWORD type, const std::vector<unsigned char>& bytes,
                const std::wstring& sub = std::wstring()) const;
    void setString(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) const;
    void setDword(const wchar_t* name, DWORD value) const;
    void deleteValue(const wchar_t* name) const;
    RawValue readRaw(const wchar_t* name, const std::wstring& sub = std::wstring()) const;
    bool keyExists(const std::wstring& sub = std::wstring()) const;

    static std::vector<unsigned char> bytesOf(const std::wstring& text, bool withNul = true);
    static std::vector<std::wstring> textsOf(CKRXRegistryStringList& list);
    // The texts found by tag nFirstTag, nFirstTag + 1, ... (one per node):
    // equal to textsOf exactly when the nodes carry those tags in order.
    static std::vector<std::wstring> textsByTag(CKRXRegistryStringList& list, int nFirstTag);

private:
    std::wstring m_path;
};
