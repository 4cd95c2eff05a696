#include "patch_fixture.h"

namespace patchtest {

const wchar_t kInstallDir[] = L"C:\\e2e\\Vaultrix\\";
const wchar_t kWorkDir[] = L"C:\\e2e\\work";
const wchar_t kCurrentKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kLegacyKey[] = L"Software\\Corvel Morrow\\Securon";
const wchar_t kLogName[] = L"patchlog8104.txt";

const std::wstring kTitle = L"Vaultrix - Lockwell";
const std::wstring kText1120 = L"This oprating system does not match requirements.";
const std::wstring kText1130 = L"This patch does not apply to this version of Vaultrix - Lockwell.";
const std::wstring kText1170 = L"This patch has already been installed on this computer.";
const std::wstring kText1180 = L"Vaultrix - Lockwell is not installed on this computer.";
const std::wstring kText1200 = L"An unknown exception occurred, the patch installation failed.";

namespace {

const wchar_t kMachinePolicyKey[] = L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix";
const wchar_t kAppDefaultsKey[] = L"Software\\Wine\\AppDefaults\\patch8104.exe";

void forgetProduct() {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Norvik", view);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Corvel Morrow", view);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik", view);
    }
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\Norvik");
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\Policies\\Norvik");
    krxtest::deleteRegTree(HKEY_CURRENT_USER, kAppDefaultsKey);
}

}  // namespace

std::wstring answered(const std::wstring& text, int answer) {
    return text + L" User select: " + std::to_wstring(answer);
}

void PatchInstallerTest::SetUp() {
    forgetProduct();
    krxtest::makeEmptyFolder(std::wstring(kInstallDir).substr(0, wcslen(kInstallDir) - 1));
    krxtest::makeEmptyFolder(kWorkDir);
}

void PatchInstallerTest::TearDown() { forgetProduct(); }

void PatchInstallerTest::installProduct(const std::wstring& version, const wchar_t* key, REGSAM view,
                                        bool policy) {
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, key, L"Version", version, view));
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, key, L"InstallPath", kInstallDir, view));
    if (policy) {
        ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kMachinePolicyKey, L"VTXInstall", 1));
    }
}

void PatchInstallerTest::recordPatch(const wchar_t* key) {
    ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, std::wstring(key) + L"\\Patch\\8104"));
}

void PatchInstallerTest::setWindowsVersion(const wchar_t* wineVersionName) {
    ASSERT_TRUE(krxtest::setRegString(HKEY_CURRENT_USER, kAppDefaultsKey, L"Version", wineVersionName));
}

krxtest::BoxRun PatchInstallerTest::run(const std::wstring& arguments, krxtest::RunOptions options) {
    if (options.workingDir.empty()) options.workingDir = kWorkDir;
    std::wstring commandLine = L"\"" + krxtest::binDir() + L"\\patch8104.exe\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    krxtest::BoxRun result = krxtest::runWithBoxClicker(commandLine, options);
    EXPECT_TRUE(result.started) << "patch8104.exe " << arguments.c_str();
    EXPECT_FALSE(result.timedOut) << "patch8104.exe " << arguments.c_str();
    EXPECT_EQ(0u, result.exitCode) << "patch8104.exe " << arguments.c_str();
    return result;
}

std::vector<unsigned char> PatchInstallerTest::installLog() const {
    return krxtest::readFileBytes(std::wstring(kInstallDir) + kLogName);
}

std::vector<unsigned char> PatchInstallerTest::workLog() const {
    return krxtest::readFileBytes(std::wstring(kWorkDir) + L"\\" + kLogName);
}

}  // namespace patchtest
