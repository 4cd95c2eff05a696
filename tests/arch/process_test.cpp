// The product's lockwell.exe is found and stopped whatever the architecture
// of the installer and of the product's process: on a 64-bit machine the
// product runs as a 64-bit process, which a 32-bit installer cannot read
// through the process's module list.
#include "arch_fixture.h"

namespace archtest {
namespace {

const std::wstring kProductImage = inProduct(L"lockwell.exe");

class ProductProcess : public ArchTest, public ::testing::WithParamInterface<StandInBuild> {};

TEST_P(ProductProcess, IsStoppedAndLoggedAsByEveryBuild) {
    installForMachine();
    ASSERT_TRUE(CopyFileW((GetParam().binDir + L"\\standin_lockwell.exe").c_str(), kProductImage.c_str(), FALSE));
    krxtest::ChildProcess product = krxtest::startProgram(kProductImage, L"120");
    ASSERT_TRUE(product.started());
    const std::vector<krxtest::ProcessEntry> before = krxtest::openableProcesses();
    const int position = positionOf(before, product.id());
    ASSERT_GE(position, 0);

    EXPECT_TRUE(run(L"/s").boxes.empty());

    DWORD code = 99;
    ASSERT_TRUE(product.wait(0, code)) << "the product's process was stopped";
    EXPECT_EQ(0u, code);
    EXPECT_EQ(joined(scanEntries(before, position), {terminatedEntry(kProductImage), answered(kText1160, IDNO)}),
              productLog());
    for (const std::wstring& path : branchLibraries()) EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
}

INSTANTIATE_TEST_SUITE_P(Arch, ProductProcess, ::testing::ValuesIn(standInBuilds()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace archtest
