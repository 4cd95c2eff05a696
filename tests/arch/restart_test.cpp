// The restart offered at the end of a successful run, answered Yes: the
// installer of the build under test, run in a Wine prefix of the same
// machine kind (restart_bench.h), requests it, and the end-session observer
// there is told WM_QUERYENDSESSION and WM_ENDSESSION.  A 32-bit installer on
// a 64-bit machine must be able to enable the shutdown privilege and request
// the restart as well.
#include "../patchrun/restart_bench.h"
#include "arch_fixture.h"

namespace archtest {
namespace {

class Restart : public RestartBench {
protected:
    // The product with the libraries of the machine's branch (the 32-bit
    // ones of a 64-bit machine go to the install folder: there is no 32-bit
    // folder), the installer under test.
    void SetUp() override {
        RestartBench::SetUp();
        installInSidePrefix(installerBuildDir() + L"\\patch8104.exe",
                            is64BitMachine() ? std::vector<const wchar_t*>{kWindowsHook64, kKeyboardHook64,
                                                                           kWindowsHook, kKeyboardHook}
                                             : std::vector<const wchar_t*>{kWindowsHook, kKeyboardHook});
    }
};

TEST_F(Restart, IsRequestedAfterTheAnswerYes) {
    startObserver();

    const krxtest::BoxRun r = runInstaller(L"yes");

    EXPECT_TRUE(r.started) << "start error " << r.startError;
    EXPECT_EQ(0u, r.exitCode);
    const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, kText1160}};
    EXPECT_EQ(boxes, r.boxes);
    const std::vector<std::wstring> entries = sideLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDYES), entries.back());
    DWORD code = 99;
    EXPECT_TRUE(m_observer.wait(30000, code)) << "the end of the session ends the observer";
    EXPECT_EQ(kObserverEndedSession, krxtest::readLines(m_observerLog));
}

}  // namespace
}  // namespace archtest
