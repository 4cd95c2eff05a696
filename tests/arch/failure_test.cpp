// A library that cannot be replaced fails the run, which puts back every
// library it had replaced, latest first, and writes no record; a later run
// completes.  The last library of the machine's branch is the one held, so
// that every other one has been replaced and must be restored.
#include "arch_fixture.h"

namespace archtest {
namespace {

using FailedCopy = ArchTest;

TEST_F(FailedCopy, IsUndoneAndARerunCompletes) {
    installForMachine();
    const Files before = productFiles();
    const std::vector<std::wstring> libraries = branchLibraries();
    krxtest::FileHolder holder(libraries.back());
    ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    const krxtest::BoxRun failed = run(L"");

    const std::vector<std::pair<std::wstring, std::wstring>> failureBox = {{kTitle, kText1200}};
    EXPECT_EQ(failureBox, failed.boxes) << "no restart question";
    const std::vector<std::wstring> replacedBefore(libraries.rbegin() + 1, libraries.rend());
    EXPECT_EQ(krxtest::utf16File(joined(joined(fullScan(processes), {answered(kText1200, IDOK),
                                                                     L"Failed to update file " + libraries.back()}),
                                        restoredEntries(replacedBefore))),
              installLog());
    ASSERT_TRUE(holder.release());
    EXPECT_EQ(before, productFiles()) << "every library as it was, no backup left";
    EXPECT_FALSE(recordExists());

    EXPECT_TRUE(run(L"/s").boxes.empty());
    for (const std::wstring& path : libraries) EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
    EXPECT_TRUE(recordInMachineViewOnly());
}

}  // namespace
}  // namespace archtest
