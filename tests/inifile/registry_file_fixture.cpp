/*
 * Builds each registry-file test on the INI fixture: a key path under Software\KrxIniTests named
 * after the test, wiped in both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE before and after each
 * test, plus helpers for paths, section names, values and file lines.
 */
#include "registry_file_fixture.h"

#include "krx_test_support.h"

void RegistryFileTest::SetUp()
{
    IniFileTest::SetUp();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_path = L"Software\\KrxIniTests\\" + krxtest::fromUtf8(name);
    // Cleared first so that values left by an aborted earlier run cannot leak into this test.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, m_path);
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, m_path);
}

void RegistryFileTest::TearDown()
{
    krxtest::deleteRegTree(HKEY_CURRENT_USER, m_path);
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, m_path);
    IniFileTest::TearDown();
}

std::wstring RegistryFileTest::keyPath(const std::wstring& sub) const
{
    // An empty sub gives the key itself, with no trailing backslash; keyPath(L"a") is m_path +
    // L"\\a".
    return sub.empty() ? m_path : m_path + L"\\" + sub;
}

std::wstring RegistryFileTest::sectionOf(const std::wstring& sub, const wchar_t* rootName) const
{
    return std::wstring(rootName) + L"\\" + keyPath(sub);
}

void RegistryFileTest::set(const std::wstring& sub, const std::wstring& name, DWORD type,
                           const std::vector<unsigned char>& bytes, HKEY root) const
{
    ASSERT_TRUE(krxtest::setRegValue(root, keyPath(sub), name, type, bytes)) << keyPath(sub) << L" " << name;
}

std::vector<std::wstring> RegistryFileTest::fileLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    const std::wstring text = readText(path);
    size_t start = 0;
    while (start < text.size())
    {
        // Splits only on CR LF: "a\r\nb\r\n" gives "a" and "b", with no empty last line, and a
        // bare LF stays inside its line.
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
