// Two runs of the installer that overlap, as a deployment agent's retry, a
// logon script and a push, or a double click make them: the second waits
// for the first to end, then finds the patch applied.  Neither sees the
// other's half-done work, so the originals survive as the backups.
#include "procedure_fixture.h"

namespace proctest {
namespace {

using OverlappingRuns = ProcedureTest;

TEST_F(OverlappingRuns, TheSecondWaitsForTheFirstAndFindsThePatchApplied) {
    const std::wstring installer = std::wstring(kInstallerDir) + L"\\patch8104.exe";
    expectOverlappingRunsTakeTurns(installer, installer);
}

}  // namespace
}  // namespace proctest
