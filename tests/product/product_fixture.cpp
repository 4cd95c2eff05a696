/*
 * Sets up the product tests' registry state. Before and after each test it deletes the vendor
 * trees under HKEY_LOCAL_MACHINE in both the 64-bit and 32-bit views, and under HKEY_CURRENT_USER.
 * Tests then plant string values under HKEY_LOCAL_MACHINE and write VTXInstall DWORDs. Loop-driven
 * tests call SetUp again for each case to start clean.
 */
#include "product_fixture.h"

#include "krx_test_support.h"

namespace producttest
{

const wchar_t kCurrentKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kLegacyKey[] = L"Software\\Corvel Morrow\\Securon";
const wchar_t kMachinePolicyKey[] = L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix";
const wchar_t kUserSettingsKey[] = L"Software\\Norvik\\KRX Common\\Vaultrix";

namespace
{
void forgetProduct()
{
    // Both views are named explicitly because a value planted with KEY_WOW64_32KEY sits in a tree
    // separate from the native one.
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
    {
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Norvik", view);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Corvel Morrow", view);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik", view);
    }
    // The user keys are deleted with the helper's default view.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\Norvik");
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\Policies\\Norvik");
}
}  // namespace

std::wstring text(const CKRXWCharString& s)
{
    // An invalid string maps to "", which differs from every expected text, including "untouched".
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

void ProductTest::SetUp()
{
    forgetProduct();
}

void ProductTest::TearDown()
{
    forgetProduct();
}

void ProductTest::plant(const std::vector<Planted>& values)
{
    // A failed ASSERT here returns only from plant; the calling test keeps running with a partial
    // set of values.
    for (const Planted& v : values)
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, v.key, v.name, v.text, v.view));
}

void ProductTest::installVersion(const wchar_t* version, const wchar_t* key, REGSAM view, const wchar_t* installPath)
{
    plant({{key, view, L"Version", version}});
    // "Version" is written first, and "InstallPath" only when a path is given.
    if (installPath != nullptr)
        plant({{key, view, L"InstallPath", installPath}});
}

void ProductTest::setVTXInstall(DWORD value, HKEY root, const wchar_t* key)
{
    ASSERT_TRUE(krxtest::setRegDword(root, key, L"VTXInstall", value));
}

}  // namespace producttest
