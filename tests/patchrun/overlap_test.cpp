// Two runs of the installer that overlap, as a deployment agent's retry, a
// logon script and a push, or a double click make them: the second waits
// for the first to end, then finds the patch applied.  Neither sees the
// other's half-done work, so the originals survive as the backups.
#include <algorithm>

#include "procedure_fixture.h"

namespace proctest {
namespace {

// While the first run waits after stopping the product.
const DWORD kSecondRunAfterMs = 1500;
// The first run takes the 5 s wait and a few seconds more at most.
const DWORD kRunEndsWithinMs = 60000;

using OverlappingRuns = ProcedureTest;

TEST_F(OverlappingRuns, TheSecondWaitsForTheFirstAndFindsThePatchApplied) {
    installWithLibraries();
    krxtest::ChildProcess product = krxtest::startStandIn(withoutBackslash(kProductDir));
    ASSERT_TRUE(product.started());
    const Files original = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();
    const std::wstring installer = std::wstring(kInstallerDir) + L"\\patch8104.exe";

    const ULONGLONG start = GetTickCount64();
    krxtest::ChildProcess first = krxtest::startProgram(installer, L"/s", kWorkDir);
    ASSERT_TRUE(first.started());
    const ULONGLONG started = GetTickCount64() - start;
    if (started < kSecondRunAfterMs) Sleep(static_cast<DWORD>(kSecondRunAfterMs - started));
    krxtest::ChildProcess second = krxtest::startProgram(installer, L"/s", kWorkDir);
    ASSERT_TRUE(second.started());

    DWORD code = 99;
    ASSERT_TRUE(first.wait(kRunEndsWithinMs, code));
    EXPECT_EQ(0u, code);
    code = 99;
    ASSERT_TRUE(second.wait(kRunEndsWithinMs, code));
    EXPECT_EQ(0u, code);

    Files expected = original;
    for (const std::wstring& path : {inProduct(kWindowsHook64), inProduct(kKeyboardHook64),
                                     in32BitFolder(kWindowsHook), in32BitFolder(kKeyboardHook)}) {
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
        expected[path] = krxtest::readFileBytes(std::wstring(kInstallerDir) + path.substr(path.rfind(L'\\')));
        expected[path + L".bak"] = original.at(path);
    }
    EXPECT_EQ(expected, productFiles()) << "every original kept as the backup of its library";
    EXPECT_FALSE(product.running());
    EXPECT_TRUE(recordExists());

    // The first run's whole log; the second's refusal is written after the
    // first gave the lock up, beside the first's restart question, so the
    // two may come in either order.
    std::vector<std::wstring> entries = productLog();
    ASSERT_GE(entries.size(), 2u);
    std::vector<std::wstring> last(entries.end() - 2, entries.end());
    entries.resize(entries.size() - 2);
    EXPECT_EQ(joined(scanEntries(processes, positionOf(processes, product.id())),
                     {terminatedEntry(inProduct(L"lockwell.exe"))}),
              entries);
    std::vector<std::wstring> outcomes = {answered(kText1160, IDNO), answered(kText1170, IDOK)};
    std::sort(outcomes.begin(), outcomes.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(outcomes, last);
}

}  // namespace
}  // namespace proctest
