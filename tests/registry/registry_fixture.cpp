/*
 * Gives each test a private key below HKEY_CURRENT_USER, named after its suite and test, and wipes
 * it both before and after the test body. Every helper builds its path through keyPath, so it
 * touches only that key or a sub-key of it. Writes go through setRaw and reads through readRaw,
 * both using the plain registry calls rather than the library under test. bytesOf builds the
 * UTF-16 little-endian bytes the registry stores for a string. textsOf and textsByTag flatten a
 * string list into a vector that tests can compare.
 */
#include "registry_fixture.h"

#include "krx_test_support.h"

namespace
{
const wchar_t kTestRoot[] = L"Software\\KrxRegistryTests";
}  // namespace

void RegistryTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Joins suite and test name, e.g. "RegistryKeyTest_OpenOfAnOpenKeyWarnsOnceThenReopens", so
    // every test gets a distinct key name.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // gtest puts '/' into the names of parameterized instances (e.g.
    // "PlatformRefusals/RegistryKeyOpenFailureTest"), so each '/' becomes '_' to give one flat key
    // name.
    for (char& c : name)
        if (c == '/')
            c = '_';
    m_path = std::wstring(kTestRoot) + L"\\" + krxtest::fromUtf8(name);
    // Deleting here as well as in TearDown removes anything an aborted earlier run left under the
    // same name.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, m_path);
}

void RegistryTest::TearDown()
{
    krxtest::deleteRegTree(HKEY_CURRENT_USER, m_path);
}

std::wstring RegistryTest::keyPath(const std::wstring& sub) const
{
    // An empty sub gives the test key itself; "a\\b" gives the test key followed by "\\a\\b".
    return sub.empty() ? m_path : m_path + L"\\" + sub;
}

void RegistryTest::createKey(const std::wstring& sub) const
{
    // A fatal assertion inside a helper only returns from the helper, so the calling test keeps
    // running after a failure here.
    ASSERT_TRUE(krxtest::createRegKey(HKEY_CURRENT_USER, keyPath(sub)));
}

void RegistryTest::setRaw(const wchar_t* name, DWORD type, const std::vector<unsigned char>& bytes,
                          const std::wstring& sub) const
{
    HKEY hKey = nullptr;
    // RegCreateKeyExW also creates the key and any missing parents, so values can be set on a key
    // that does not exist yet.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, keyPath(sub).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &hKey, nullptr));
    // An empty vector is passed as a null pointer with size 0, which stores a zero-length value.
    LONG lResult = RegSetValueExW(hKey, name, 0, type, bytes.empty() ? nullptr : bytes.data(),
                                  static_cast<DWORD>(bytes.size()));
    // The handle is closed before the assertion, because a failing ASSERT returns at once and
    // would otherwise leave it open.
    RegCloseKey(hKey);
    ASSERT_EQ(ERROR_SUCCESS, lResult);
}

void RegistryTest::setString(const wchar_t* name, const std::wstring& value, DWORD type) const
{
    // bytesOf adds the terminating NUL by default, so "12345678" is stored as 18 bytes.
    setRaw(name, type, bytesOf(value));
}

void RegistryTest::setDword(const wchar_t* name, DWORD value) const
{
    std::vector<unsigned char> bytes(sizeof(value));
    // The DWORD is copied in memory order, which matches the layout REG_DWORD expects.
    memcpy(bytes.data(), &value, sizeof(value));
    setRaw(name, REG_DWORD, bytes);
}

void RegistryTest::deleteValue(const wchar_t* name) const
{
    HKEY hKey = nullptr;
    // Works only on the test key itself. It does nothing when that key is missing.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath().c_str(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(hKey, name);
    RegCloseKey(hKey);
}

RawValue RegistryTest::readRaw(const wchar_t* name, const std::wstring& sub) const
{
    RawValue raw;
    HKEY hKey = nullptr;
    // An open failure is reported through result, with type REG_NONE and no bytes.
    raw.result = RegOpenKeyExW(HKEY_CURRENT_USER, keyPath(sub).c_str(), 0, KEY_QUERY_VALUE, &hKey);
    if (raw.result != ERROR_SUCCESS)
        return raw;
    DWORD cbData = 0;
    // The first query passes no buffer and only asks for the size and type of the data.
    raw.result = RegQueryValueExW(hKey, name, nullptr, &raw.type, nullptr, &cbData);
    if (raw.result == ERROR_SUCCESS)
    {
        raw.bytes.resize(cbData);
        // A zero-length value is read with a null buffer, because data() of an empty vector may
        // not be usable.
        raw.result = RegQueryValueExW(hKey, name, nullptr, &raw.type, raw.bytes.empty() ? nullptr : raw.bytes.data(),
                                      &cbData);
        // Shrinks the vector to the byte count the second query actually returned.
        raw.bytes.resize(cbData);
    }
    RegCloseKey(hKey);
    return raw;
}

bool RegistryTest::keyExists(const std::wstring& sub) const
{
    return krxtest::regKeyExists(HKEY_CURRENT_USER, keyPath(sub));
}

std::vector<unsigned char> RegistryTest::bytesOf(const std::wstring& value, bool withNul)
{
    std::vector<unsigned char> bytes;
    for (wchar_t unit : value)
    {
        // Low byte first, then high byte: L"ab" gives {'a',0,'b',0}, and with the NUL appended
        // {'a',0,'b',0,0,0}.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    if (withNul)
    {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<std::wstring> RegistryTest::textsOf(CKRXRegistryStringList& list)
{
    std::vector<std::wstring> texts;
    CKRXWCharString item;
    // Walks the list in node order. An item that is not valid becomes an empty string, so the
    // result has one entry per node.
    for (bool bMore = list.moveFirst(); bMore; bMore = list.moveNext())
    {
        list.getCurrent(item);
        texts.push_back(item.isValid() ? std::wstring(item.getWideBuffer()) : std::wstring());
    }
    return texts;
}

std::vector<std::wstring> RegistryTest::textsByTag(CKRXRegistryStringList& list, int nFirstTag)
{
    std::vector<std::wstring> texts;
    CKRXWCharString item;
    for (unsigned long ulIndex = 0; ulIndex < list.getCount(); ++ulIndex)
    {
        // findId makes the node with that tag current. A missing tag leaves a visible marker text,
        // so the result differs from textsOf instead of being shorter.
        if (!list.findId(nFirstTag + static_cast<int>(ulIndex)) || !list.getCurrent(item))
            texts.push_back(L"<no node with this tag>");
        else
            texts.push_back(item.isValid() ? std::wstring(item.getWideBuffer()) : std::wstring());
    }
    return texts;
}
