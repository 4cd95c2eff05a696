#pragma once
// Fixture for the registry text format: the INI fixture's folder plus a key of
// the test's own, HKEY_CURRENT_USER\Software\KrxIniTests\<suite>_<test>
// (removed before and after, in both HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE).

#include <string>
#include <vector>

#include "ini_fixture.h"
#include "registry_snapshot.h"

class RegistryFileTest : public IniFileTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // This test's key below the root, or a path below it.
    std::wstring keyPath(const std::wstring& sub = std::wstring()) const;
    // Its section name in a file ("HKEY_CURRENT_USER\...").
    std::wstring sectionOf(const std::wstring& sub = std::wstring(),
                           const wchar_t* rootName = L"HKEY_CURRENT_USER") const;

    void set(const std::wstring& sub, const std::wstring& name, DWORD type,
             const std::vector<unsigned char>& bytes, HKEY root = HKEY_CURRENT_USER) const;

    // The file's lines (UTF-16LE with byte-order mark), without their CR LF.
    static std::vector<std::wstring> fileLines(const std::wstring& path);

private:
    std::wstring m_path;
};
