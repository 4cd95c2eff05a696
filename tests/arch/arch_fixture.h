#pragma once
// The installer where the architectures differ: one suite, run in three
// settings - the 64-bit build on a 64-bit Windows, the 32-bit build on a
// 32-bit Windows, and the 32-bit build on a 64-bit Windows (WOW64), which
// must patch exactly as the 64-bit build does.  The suite learns the machine
// from the platform and the build under test from KRX_INSTALLER_BUILD ("x86"
// runs the 32-bit build's installer from this program; without it, this
// program's own build).
#include <ostream>
#include <string>
#include <vector>

#include "../patchrun/procedure_fixture.h"

namespace archtest {

using namespace proctest;

using krxtest::is64BitMachine;
using krxtest::machineView;

// The build whose installer the suite runs (L"x64" or L"x86"), and its folder.
std::wstring installerBuild();
std::wstring installerBuildDir();

// A build of the stand-in for the product's process that this machine can run.
struct StandInBuild {
    const char* name;
    std::wstring binDir;
};
// Both builds on a 64-bit machine, the 32-bit one on a 32-bit machine.
std::vector<StandInBuild> standInBuilds();
inline void PrintTo(const StandInBuild& build, std::ostream* os) { *os << build.name; }

class ArchTest : public ProcedureTest {
protected:
    // As the procedure's fixture, with the installer of the build under test.
    void SetUp() override;

    // The product 8.30.15 with the hook libraries of this machine in
    // `version`: on a 64-bit machine the four of the procedure's fixture,
    // with the 32-bit folder stored in the 32-bit registry view; on a 32-bit
    // machine, which has one view only, the two 32-bit libraries in the
    // install folder.
    void installForMachine(const std::wstring& version = kOldVersion);

    // The libraries this machine's branch replaces, as full paths, in order.
    std::vector<std::wstring> branchLibraries() const;
    // The names the patch record of this machine's branch lists.
    std::vector<std::wstring> recordedNames() const;
    // Whether the patch record lies in the machine's own view and, on a
    // 64-bit machine, not in the 32-bit view.
    bool recordInMachineViewOnly(const std::wstring& productKey = kCurrentKey) const;
};

}  // namespace archtest
