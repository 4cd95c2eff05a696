#include "arch_fixture.h"

namespace archtest {

std::wstring installerBuild() {
    wchar_t build[8] = {};
    // With 8 units, a result from 1 to 7 means the whole value was read; 0 (unset) or 8 and more
    // (too long) fall back to this program's own build.
    const DWORD cch = GetEnvironmentVariableW(L"KRX_INSTALLER_BUILD", build, 8);
    return cch > 0 && cch < 8 ? build : krxtest::ownBuild();
}

std::wstring installerBuildDir() { return krxtest::buildBinDir(installerBuild()); }

std::vector<StandInBuild> standInBuilds() {
    std::vector<StandInBuild> builds = {{"ThirtyTwoBit", krxtest::buildBinDir(L"x86")}};
    if (is64BitMachine()) builds.insert(builds.begin(), {"SixtyFourBit", krxtest::buildBinDir(L"x64")});
    return builds;
}

void ArchTest::SetUp() {
    ProcedureTest::SetUp();
    const std::wstring installer = installerBuildDir() + L"\\patch8104.exe";
    ASSERT_TRUE(CopyFileW(installer.c_str(), (std::wstring(kInstallerDir) + L"\\patch8104.exe").c_str(), FALSE))
        << "the installer under test: " << std::string(installer.begin(), installer.end());
}

void ArchTest::installForMachine(const std::wstring& version) {
    if (is64BitMachine()) {
        installWithLibraries(version);
        return;
    }
    // A 32-bit machine gets the product alone, then only its two 32-bit hooks in the install
    // folder.
    installProduct(L"8.30.15");
    for (const wchar_t* name : {kWindowsHook, kKeyboardHook})
        ASSERT_TRUE(krxtest::copyTestLibrary(version, inProduct(name)));
}

std::vector<std::wstring> ArchTest::branchLibraries() const {
    if (is64BitMachine())
        return {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
                in32BitFolder(kKeyboardHook)};
    return {inProduct(kWindowsHook), inProduct(kKeyboardHook)};
}

std::vector<std::wstring> ArchTest::recordedNames() const {
    if (is64BitMachine()) return {kWindowsHook, kKeyboardHook, kWindowsHook64, kKeyboardHook64};
    return {kWindowsHook, kKeyboardHook};
}

bool ArchTest::recordInMachineViewOnly(const std::wstring& productKey) const {
    const std::wstring record = productKey + L"\\Patch\\8104";
    // A 32-bit machine has one view, so only the machine's view is checked there.
    return krxtest::regKeyExists(HKEY_LOCAL_MACHINE, record, machineView()) &&
           (!is64BitMachine() || !krxtest::regKeyExists(HKEY_LOCAL_MACHINE, record, KEY_WOW64_32KEY));
}

}  // namespace archtest
