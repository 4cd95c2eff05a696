// Stopping the product's process in a run of the procedure: only a process
// whose image is exactly the product's lockwell.exe is terminated, the run
// waits for it to end - no longer - and the patch log tells everything the
// scan looked at, in order.
#include "procedure_fixture.h"

namespace proctest {
namespace {

const std::wstring kProductImage = inProduct(L"lockwell.exe");
// A lockwell.exe that is not the product's: another file of that name.
const std::wstring kElsewhereImage = L"C:\\e2e\\Vaultrix Lockwell\\old\\lockwell.exe";

// The longest the run waits for the terminated process to end; a process
// that ends at once takes a run a fraction of it.
const long kFarBelowTheLongestWaitMs = 2500;

using ProcessStop = ProcedureTest;

TEST_F(ProcessStop, WithoutTheProductsProcessNothingIsStoppedAndThereIsNoWait) {
    installWithLibraries();
    const std::vector<krxtest::ProcessEntry> before = krxtest::openableProcesses();

    const ProbeRun probe = runProbe(1, true);

    EXPECT_GE(probe.elapsedMs, 0);
    EXPECT_LT(probe.elapsedMs, kFarBelowTheLongestWaitMs) << "no wait without a terminated process";
    EXPECT_EQ(joined(fullScan(before, L"apply_probe.exe"), {answered(kText1160, IDNO)}), productLog());
    EXPECT_TRUE(recordExists());
}

// Another letter case of the install folder is never matched either
// (tests/patch: the scan on its own); two processes of one file under two
// spellings cannot show it here, since Wine reports both in the first one's.
TEST_F(ProcessStop, TheProductsProcessIsTerminatedAndWaitedForALockwellElsewhereSurvives) {
    installWithLibraries();
    krxtest::makeFolder(withoutBackslash(kProductDir) + L"\\old");
    ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", kProductImage));
    ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", kElsewhereImage));
    // Started first, so the scan examines it before it reaches the product's.
    krxtest::ChildProcess elsewhere = krxtest::startProgram(kElsewhereImage, L"120");
    ASSERT_TRUE(elsewhere.started());
    krxtest::ChildProcess product = krxtest::startProgram(kProductImage, L"120");
    ASSERT_TRUE(product.started());
    const std::vector<krxtest::ProcessEntry> before = krxtest::openableProcesses();
    const int position = positionOf(before, product.id());
    ASSERT_GT(position, positionOf(before, elsewhere.id()));

    const ProbeRun probe = runProbe(1, true);

    EXPECT_LT(probe.elapsedMs, kFarBelowTheLongestWaitMs) << "waited for the end of the process, not a fixed time";
    DWORD code = 99;
    ASSERT_TRUE(product.wait(0, code)) << "the product's process was stopped and had ended";
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(elsewhere.running());
    EXPECT_EQ(joined(scanEntries(before, position), {terminatedEntry(kProductImage), answered(kText1160, IDNO)}),
              productLog());
    EXPECT_TRUE(recordExists());
}

// The whole patch log of a silent, successful run of the installer, byte
// for byte.
struct WholeLogCase {
    const char* name;
    bool productRunning;
};

const WholeLogCase kWholeLogCases[] = {
    {"ProductRunning", true},
    {"ProductNotRunning", false},
};

class WholeLog : public ProcedureTest, public ::testing::WithParamInterface<WholeLogCase> {};

TEST_P(WholeLog, OfASilentSuccessfulRun) {
    installWithLibraries();
    krxtest::ChildProcess product;
    if (GetParam().productRunning) {
        product = krxtest::startStandIn(withoutBackslash(kProductDir));
        ASSERT_TRUE(product.started());
    }
    const std::vector<krxtest::ProcessEntry> before = krxtest::openableProcesses();

    EXPECT_TRUE(run(L"/s").boxes.empty());

    std::vector<std::wstring> expected;
    if (GetParam().productRunning) {
        expected = joined(scanEntries(before, positionOf(before, product.id())), {terminatedEntry(kProductImage)});
        DWORD code = 99;
        EXPECT_TRUE(product.wait(0, code));
        EXPECT_EQ(0u, code);
    } else {
        expected = fullScan(before);
    }
    expected.push_back(answered(kText1160, IDNO));
    EXPECT_EQ(expected, productLog());
    EXPECT_EQ(krxtest::utf16File(expected), installLog());
}

INSTANTIATE_TEST_SUITE_P(Procedure, WholeLog, ::testing::ValuesIn(kWholeLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
