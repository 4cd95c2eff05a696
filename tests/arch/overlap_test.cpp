// Runs of the two builds exclude each other as runs of one build do: the
// 64-bit and the 32-bit installer take turns on the same machine-wide lock,
// so a 32-bit agent's run and a 64-bit one's never patch at the same time.
#include "arch_fixture.h"

namespace archtest {
namespace {

using OverlappingBuilds = ArchTest;

TEST_F(OverlappingBuilds, TheOtherBuildWaitsForThisOneAndFindsThePatchApplied) {
    if (!is64BitMachine()) GTEST_SKIP() << "a 32-bit Windows runs the 32-bit build only";
    const std::wstring otherBuild = installerBuild() == L"x86" ? L"x64" : L"x86";
    const std::wstring other = std::wstring(kInstallerDir) + L"\\patch8104_" + otherBuild + L".exe";
    ASSERT_TRUE(CopyFileW((krxtest::buildBinDir(otherBuild) + L"\\patch8104.exe").c_str(), other.c_str(), FALSE));

    expectOverlappingRunsTakeTurns(std::wstring(kInstallerDir) + L"\\patch8104.exe", other);
}

}  // namespace
}  // namespace archtest
