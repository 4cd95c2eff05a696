/*
 * Sets up the shared paths, registry keys and expected message texts for the patch tests, and
 * implements the PatchInstallerTest fixture. SetUp clears the product's registry trees and
 * folders, then copies patch8104.exe, apply_probe.exe and the four hook libraries into the
 * installer folder. A test registers a product with installProduct and recordPatch, starts the
 * installer through run, and reads the patch log from the install or working folder, which
 * logEntries splits into entries. TearDown clears the registry again so that no state passes from
 * one test to the next.
 */
#include "patch_fixture.h"

#include "krx_test_libraries.h"
#include "krx_test_programs.h"

namespace patchtest {

const wchar_t kInstallDir[] = L"C:\\e2e\\Vaultrix\\";
const wchar_t kWorkDir[] = L"C:\\e2e\\work";
const wchar_t kCurrentKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kLegacyKey[] = L"Software\\Corvel Morrow\\Securon";
const wchar_t kLogName[] = L"patchlog8104.txt";
const wchar_t kInstallerDir[] = L"C:\\e2e\\installer";

const wchar_t kWindowsHook[] = L"krxlkw_windows_hook.dll";
const wchar_t kKeyboardHook[] = L"krxlkw_keyboard_hook.dll";
const wchar_t kWindowsHook64[] = L"krxlkw_windows_hook_x64.dll";
const wchar_t kKeyboardHook64[] = L"krxlkw_keyboard_hook_x64.dll";
const wchar_t kNewVersion[] = L"8.30.8104.1";

const std::wstring kTitle = L"Vaultrix - Lockwell";
const std::wstring kText1120 = L"This oprating system does not match requirements.";
const std::wstring kText1130 = L"This patch does not apply to this version of Vaultrix - Lockwell.";
const std::wstring kText1160 =
    L"The installation of the patch has completed. Please restart system to enable changes.";
const std::wstring kText1170 = L"This patch has already been installed on this computer.";
const std::wstring kText1180 = L"Vaultrix - Lockwell is not installed on this computer.";
const std::wstring kText1200 = L"An unknown exception occurred, the patch installation failed.";

namespace {

const wchar_t kMachinePolicyKey[] = L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix";
const wchar_t kAppDefaultsKey[] = L"Software\\Wine\\AppDefaults\\patch8104.exe";

// Both registry views are cleared because installProduct can write to either one, so a key left in
// the other view would look like an installed product. The AppDefaults key is removed too, so a
// Windows version set by setWindowsVersion does not carry over.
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

// Builds the log entry for an answered message box; answered(kText1170, 1) gives the text followed
// by " User select: 1".
std::wstring answered(const std::wstring& text, int answer) {
    return text + L" User select: " + std::to_wstring(answer);
}

std::vector<std::wstring> logEntries(const std::vector<unsigned char>& bytes) {
    std::wstring text;
    // Reads each byte pair as a little-endian UTF-16 unit, so 0x41 0x00 gives L'A'; an odd
    // trailing byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    std::vector<std::wstring> entries;
    // Only text that ends in CR LF counts as an entry: "a\r\nb" yields just "a".
    for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        entries.push_back(text.substr(start, end - start));
    return entries;
}

void PatchInstallerTest::SetUp() {
    forgetProduct();
    // makeEmptyFolder is given the folder without its trailing backslash, so "C:\e2e\Vaultrix\"
    // becomes "C:\e2e\Vaultrix".
    krxtest::makeEmptyFolder(m_installDir.substr(0, m_installDir.size() - 1));
    krxtest::makeEmptyFolder(kWorkDir);
    krxtest::makeEmptyFolder(kInstallerDir);
    // The first copy that fails ends SetUp at once, and no libraries are provided after it.
    for (const wchar_t* program : {L"patch8104.exe", L"apply_probe.exe"})
        ASSERT_TRUE(krxtest::copyFromBin(program, std::wstring(kInstallerDir) + L"\\" + program)) << program;
    for (const wchar_t* name : {kWindowsHook, kKeyboardHook, kWindowsHook64, kKeyboardHook64})
        provideLibrary(name, kNewVersion);
}

void PatchInstallerTest::provideLibrary(const wchar_t* name, const std::wstring& version) {
    const std::wstring path = std::wstring(kInstallerDir) + L"\\" + name;
    // Whatever has this name is removed first; an empty version leaves the name with no file at
    // all.
    DeleteFileW(path.c_str());
    RemoveDirectoryW(path.c_str());  // a test may have put an empty folder in its place
    if (!version.empty()) {
        // A failing ASSERT only returns from this helper, not from the test that called it.
        ASSERT_TRUE(krxtest::copyTestLibrary(version, path)) << version.c_str();
    }
}

void PatchInstallerTest::TearDown() { forgetProduct(); }

void PatchInstallerTest::installProduct(const std::wstring& version, const wchar_t* key, REGSAM view,
                                        bool policy) {
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, key, L"Version", version, view));
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, key, L"InstallPath", m_installDir, view));
    if (policy) {
        // The policy value goes to the default view, whatever view the product keys used.
        ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kMachinePolicyKey, L"VTXInstall", 1));
    }
}

void PatchInstallerTest::recordPatch(const wchar_t* key) {
    ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, std::wstring(key) + L"\\Patch\\8104"));
}

void PatchInstallerTest::setWindowsVersion(const wchar_t* wineVersionName) {
    // The per-program AppDefaults key changes the reported version for patch8104.exe alone.
    ASSERT_TRUE(krxtest::setRegString(HKEY_CURRENT_USER, kAppDefaultsKey, L"Version", wineVersionName));
}

krxtest::BoxRun PatchInstallerTest::run(const std::wstring& arguments, krxtest::RunOptions options) {
    // Running from kWorkDir means a log written to the current directory is the one workLog reads.
    if (options.workingDir.empty()) options.workingDir = kWorkDir;
    std::wstring commandLine = L"\"" + std::wstring(kInstallerDir) + L"\\patch8104.exe\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    krxtest::BoxRun result = krxtest::runWithBoxClicker(commandLine, options);
    // These checks use EXPECT, so the result is still returned for the caller to inspect.
    EXPECT_TRUE(result.started) << "patch8104.exe " << arguments.c_str() << ", start error " << result.startError;
    EXPECT_FALSE(result.timedOut) << "patch8104.exe " << arguments.c_str();
    EXPECT_EQ(0u, result.exitCode) << "patch8104.exe " << arguments.c_str();
    return result;
}

std::vector<unsigned char> PatchInstallerTest::installLog() const {
    // m_installDir already ends in a backslash, so the name is appended directly; workLog must add
    // one.
    return krxtest::readFileBytes(m_installDir + kLogName);
}

std::vector<unsigned char> PatchInstallerTest::workLog() const {
    return krxtest::readFileBytes(std::wstring(kWorkDir) + L"\\" + kLogName);
}

}  // namespace patchtest
