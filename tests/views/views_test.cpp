// The library's questions about the machine, asked by a program of either
// build: run as a 64-bit program on a 64-bit Windows, as a 32-bit program on
// a 32-bit Windows, and as a 32-bit program on a 64-bit Windows (WOW64),
// where the program's own registry view and system folder are not the
// machine's.  Every case states what the machine holds in which view, and
// expects the same answer from every build.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "krx_common_policy.h"
#include "krx_product_vtx.h"
#include "krx_registry_view.h"
#include "krx_system_library.h"
#include "krx_test_support.h"
#include "krx_windows_os_info.h"

namespace {

const wchar_t kProductKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kPolicyKey[] = L"Software\\Norvik\\KRX Common\\Vaultrix";  // the common policy's machine location
const wchar_t kMachineFolder[] = L"C:\\Program Files\\Norvik\\Vaultrix\\";
const wchar_t k32BitFolder[] = L"C:\\Program Files (x86)\\Norvik\\Vaultrix\\";

using krxtest::is64BitMachine;
using krxtest::machineView;

bool isWow64Process() {
    BOOL bWow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &bWow64) && bWow64;
}

std::wstring text(const CKRXWCharString& s) { return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring(); }

class MachineViews : public ::testing::Test {
protected:
    void SetUp() override { forget(); }
    void TearDown() override { forget(); }
    static void forget() {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Norvik", view);
            krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Corvel Morrow", view);
        }
    }
};

TEST_F(MachineViews, TheNativeViewFlagNamesTheMachinesViewOnlyWhereItIsNotTheDefault) {
    EXPECT_EQ(isWow64Process() ? static_cast<REGSAM>(KEY_WOW64_64KEY) : 0, krxNativeRegistryView());
    EXPECT_EQ(is64BitMachine() ? KRX_PLATFORM_64BIT : KRX_PLATFORM_32BIT, CKRXWindowsOSInfo::getNativePlatform());
}

// Both views hold the product on a 64-bit machine: the machine's own wins
// for every build; held in the 32-bit view only, it is found there.
TEST_F(MachineViews, ProductDetectionAsksTheMachinesViewFirst) {
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Version", L"8.30.15", machineView()));
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kProductKey, L"InstallPath", kMachineFolder, machineView()));
    if (is64BitMachine()) {
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kProductKey, L"Version", L"7.1", KEY_WOW64_32KEY));
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kProductKey, L"InstallPath", k32BitFolder,
                                          KEY_WOW64_32KEY));
    }
    CKRXProduct_VTX product;
    CKRXWCharString folder, version;
    ASSERT_TRUE(product.getInstallDirectory(folder));
    EXPECT_EQ(kMachineFolder, text(folder));
    ASSERT_TRUE(product.getProductVersion(version));
    EXPECT_EQ(L"8.30.15", text(version));

    if (!is64BitMachine()) return;
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kProductKey, KEY_WOW64_64KEY);
    CKRXProduct_VTX onlyThere;
    ASSERT_TRUE(onlyThere.getInstallDirectory(folder));
    EXPECT_EQ(k32BitFolder, text(folder)) << "the other view is asked second";
}

// A setting held in both views of a 64-bit machine answers from the
// machine's own view; a mirrored setting is written into the machine's view
// and into the 32-bit view.
TEST_F(MachineViews, PolicySettingsAreReadAndWrittenInTheMachinesView) {
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"VTXInstall", 1, machineView()));
    if (is64BitMachine()) {
        ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"VTXInstall", 2, KEY_WOW64_32KEY));
    }
    CKRXCommonPolicy policy;
    unsigned long ulInstall = 0;
    ASSERT_TRUE(policy.getPolicy(1, ulInstall, true, L""));
    EXPECT_EQ(1u, ulInstall);

    CKRXPolicyDwordSetting recovery;
    ASSERT_TRUE(policy.getPolicySetting(10, recovery));
    ASSERT_TRUE(recovery.setPolicy(CKRXPolicySearchPolicy::plMachine, 7, true, L"", false));
    const std::wstring salvor = L"Software\\Norvik\\KRX Common\\Salvor";
    HKEY key = nullptr;
    for (REGSAM view : {machineView(), static_cast<REGSAM>(KEY_WOW64_32KEY)}) {
        SCOPED_TRACE(view);
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, salvor.c_str(), 0, KEY_READ | view, &key));
        DWORD value = 0, size = sizeof value;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"PasswordRecoveryEnabled", nullptr, nullptr,
                                                  reinterpret_cast<BYTE*>(&value), &size));
        EXPECT_EQ(7u, value);
        RegCloseKey(key);
    }
}

// A 32-bit process on 64-bit Windows loads the system folder's libraries
// from the WOW64 system folder, whose name its modules carry: they are the
// system's, not planted ones.
TEST(SystemFolder, ModulesOfTheWow64SystemFolderAreSystemModulesOfA32BitProcess) {
    CKRXScopedModule version(krxLoadSystemLibrary(L"version.dll"));
    EXPECT_TRUE(version.isValid());
    if (!isWow64Process()) GTEST_SKIP() << "only a 32-bit process on 64-bit Windows has a WOW64 system folder";
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemWow64DirectoryW(folder, MAX_PATH));
    const std::wstring path = std::wstring(folder) + L"\\shlwapi.dll";
    CKRXScopedModule redirected(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    ASSERT_TRUE(redirected.isValid());
    CKRXWCharString loadedFrom;
    ASSERT_TRUE(krxGetModulePath(redirected.get(), loadedFrom));
    EXPECT_EQ(0, _wcsicmp(path.c_str(), text(loadedFrom).c_str())) << "the module carries the WOW64 folder's name";
    EXPECT_TRUE(krxIsSystemFolderModule(redirected.get()));
}

}  // namespace
