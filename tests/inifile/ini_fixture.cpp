/*
 * Gives each test an empty folder of its own, named after its suite and test, plus helpers that
 * write UTF-16LE files, read them back as text, and copy texts into or out of a
 * CKRXWCharStringList. SetUp clears the captured log last, so each test sees only its own records.
 */
#include "ini_fixture.h"

#include "krx_test_support.h"

void IniFileTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Slashes in parameterised test names would add folder levels.
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_folder = L"C:\\krx-inifile\\" + krxtest::fromUtf8(name);
    krxtest::makeEmptyFolder(m_folder);
    clearLog();
}

void IniFileTest::writeLines(const std::wstring& path, const std::vector<std::wstring>& lines)
{
    ASSERT_TRUE(krxtest::writeFileBytes(path, krxtest::utf16File(lines)));
}

std::wstring IniFileTest::readText(const std::wstring& path)
{
    std::vector<unsigned char> bytes = krxtest::readFileBytes(path);
    std::wstring text;
    // A leading FF FE mark is skipped, and the loop bound drops an odd last byte.
    size_t start = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

std::vector<std::wstring> IniFileTest::textsOf(CKRXWCharStringList& list)
{
    std::vector<std::wstring> texts;
    CKRXWCharString text;
    for (bool more = list.moveFirst(); more; more = list.moveNext())
    {
        list.getCurrent(text);
        texts.push_back(text.isValid() ? text.getWideBuffer() : L"");
    }
    return texts;
}

void IniFileTest::fill(CKRXWCharStringList& list, const std::vector<std::wstring>& texts)
{
    list.clear();
    int tag = 0;
    for (const std::wstring& text : texts)
        ASSERT_TRUE(list.add(CKRXWCharString(text.c_str()), tag++));
}
