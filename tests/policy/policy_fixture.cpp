/*
 * Registry helpers for the policy tests. Two tables list the six policy locations in precedence
 * order, one under the common vendor path and one under the test vendor and product. Read and
 * write helpers call the Windows registry directly. A sweep deletes every key the tests may write,
 * in both roots and both views. PolicyTest runs that sweep and clears the captured log before each
 * test, and sweeps again after it, so no value from one test answers in the next. StoredValue
 * keeps a raw query's status, type and bytes, and its checks compare them exactly.
 */
#include "policy_fixture.h"

#include <cstring>

#include "krx_test_support.h"

namespace policytest
{

// Index order is precedence order: EachLocationBeatsEveryLaterOne expects entry 0 to beat every
// later one, entry 1 every one after it, and so on.
const Place kCommonPlaces[6] = {
    {CKRXPolicySearchPolicy::plMachinePolicy, HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common",
     "machine policy"},
    {CKRXPolicySearchPolicy::plUserPolicy, HKEY_CURRENT_USER, L"Software\\Policies\\Norvik\\KRX Common",
     "user policy"},
    {CKRXPolicySearchPolicy::plUserDefaultsPolicy, HKEY_LOCAL_MACHINE,
     L"Software\\Policies\\Norvik\\KRX Common\\User Defaults", "policy user defaults"},
    {CKRXPolicySearchPolicy::plMachine, HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common", "machine"},
    {CKRXPolicySearchPolicy::plUser, HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common", "user"},
    {CKRXPolicySearchPolicy::plUserDefaults, HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\User Defaults",
     "user defaults"},
};

const wchar_t kVendor[] = L"KrxPolicyVendor";
const wchar_t kProduct[] = L"KrxPolicyProduct";

// The paths spell out kVendor and kProduct literally, so a change to either constant must be made
// here too.
const Place kOwnPlaces[6] = {
    {CKRXPolicySearchPolicy::plMachinePolicy, HKEY_LOCAL_MACHINE,
     L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct", "machine policy"},
    {CKRXPolicySearchPolicy::plUserPolicy, HKEY_CURRENT_USER,
     L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct", "user policy"},
    {CKRXPolicySearchPolicy::plUserDefaultsPolicy, HKEY_LOCAL_MACHINE,
     L"Software\\Policies\\KrxPolicyVendor\\KrxPolicyProduct\\User Defaults", "policy user defaults"},
    {CKRXPolicySearchPolicy::plMachine, HKEY_LOCAL_MACHINE, L"Software\\KrxPolicyVendor\\KrxPolicyProduct",
     "machine"},
    {CKRXPolicySearchPolicy::plUser, HKEY_CURRENT_USER, L"Software\\KrxPolicyVendor\\KrxPolicyProduct", "user"},
    {CKRXPolicySearchPolicy::plUserDefaults, HKEY_LOCAL_MACHINE,
     L"Software\\KrxPolicyVendor\\KrxPolicyProduct\\User Defaults", "user defaults"},
};

// A failed read, a type other than REG_DWORD, or a size other than four bytes all count as a
// mismatch.
bool StoredValue::isDword(DWORD value) const
{
    DWORD stored = 0;
    if (result != ERROR_SUCCESS || type != REG_DWORD || bytes.size() != sizeof(stored))
        return false;
    std::memcpy(&stored, bytes.data(), sizeof(stored));
    return stored == value;
}

bool StoredValue::isText(DWORD expectedType, const std::wstring& text) const
{
    // The expected bytes include the terminating null, as writeText stores it, so a stored string
    // missing its terminator does not match.
    std::vector<unsigned char> expected((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(expected.data(), text.c_str(), expected.size());
    return result == ERROR_SUCCESS && type == expectedType && bytes == expected;
}

StoredValue readStored(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view)
{
    StoredValue stored;
    HKEY hKey = nullptr;
    stored.result = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &hKey);
    if (stored.result != ERROR_SUCCESS)
        return stored;
    // The first query only learns the size. The second fills the buffer, and the resize trims it
    // to the byte count actually returned.
    DWORD cbData = 0;
    stored.result = RegQueryValueExW(hKey, name, nullptr, &stored.type, nullptr, &cbData);
    if (stored.result == ERROR_SUCCESS)
    {
        stored.bytes.resize(cbData);
        stored.result = RegQueryValueExW(hKey, name, nullptr, &stored.type, stored.bytes.data(), &cbData);
        stored.bytes.resize(cbData);
    }
    RegCloseKey(hKey);
    return stored;
}

// An ASSERT inside a void helper ends only the helper; the calling test goes on after a failed
// write.
void writeDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value, REGSAM view)
{
    ASSERT_TRUE(krxtest::setRegDword(root, path, name, value, view));
}

void writeText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text, DWORD type,
               REGSAM view)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &hKey, nullptr));
    // The size is in bytes and counts the terminating null.
    LONG lResult = RegSetValueExW(hKey, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    // The key is closed before the check, so a failed write does not leave the handle open.
    RegCloseKey(hKey);
    ASSERT_EQ(ERROR_SUCCESS, lResult);
}

void removePolicyKeys()
{
    const wchar_t* const kKeys[] = {
        L"Software\\Policies\\Norvik",        L"Software\\Norvik\\KRX Common",
        L"Software\\Policies\\KrxPolicyVendor", L"Software\\KrxPolicyVendor",
    };
    // The 32-bit view is swept as well, so values written there, as OnlyTheSettingsOwnValueAnswers
    // does, do not survive the test.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (REGSAM view : {static_cast<REGSAM>(KEY_WOW64_64KEY), static_cast<REGSAM>(KEY_WOW64_32KEY)})
            for (const wchar_t* key : kKeys)
                krxtest::deleteRegTree(root, key, view);
}

// Only whole-message equality counts; a record that merely contains the text is not counted.
size_t countMessages(const std::wstring& message)
{
    size_t count = 0;
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
        count += record.message == message ? 1 : 0;
    return count;
}

// The log starts empty, so the records() checks in a test see only its own entries.
void PolicyTest::SetUp()
{
    removePolicyKeys();
    clearLog();
}

void PolicyTest::TearDown()
{
    removePolicyKeys();
}

}  // namespace policytest
