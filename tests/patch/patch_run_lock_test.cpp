// One run of the patch at a time: a run waits for the machine's run lock
// (a named mutex in the global namespace) before its first check and gives
// up when another run keeps it for the whole wait.  Here the other run is a
// thread of this process holding the mutex by its name: in this process
// with a short wait, and around the installer itself, which waits as long
// as it ships with.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "krx_test_programs.h"
#include "patch_fixture.h"
#include "patch_helper.h"
#include "patch_run_lock.h"

using krxtest::utf16File;

namespace patchtest {
namespace {

const std::wstring kBusyLine = L"Another run of the patch is still going; this run changed nothing";
const std::wstring kFailedLine = L"Failed to wait for other runs of the patch; this run changed nothing";

// Another run's hold on the lock: a thread that takes the mutex by its name,
// then, after `ulHoldMs` or when told, releases it or ends without
// releasing it (abandons it, as a run that was killed leaves it).  This
// object keeps a handle of its own, so an abandoned mutex lives on.
class OtherRun {
public:
    enum End { eRelease, eAbandon };

    explicit OtherRun(End end, DWORD ulHoldMs = INFINITE) : m_end(end), m_ulHoldMs(ulHoldMs) {
        m_mutex = CreateMutexW(nullptr, FALSE, kPatchRunMutexName);
        m_holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, &OtherRun::hold, this, 0, nullptr);
        m_bHolding = m_thread && WaitForSingleObject(m_holding, 10000) == WAIT_OBJECT_0;
    }
    ~OtherRun() {
        end();
        for (HANDLE h : {m_thread, m_letGo, m_holding, m_mutex})
            if (h) CloseHandle(h);
    }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    bool holding() const { return m_bHolding; }
    // Lets go (as chosen) now, and waits until the thread has ended.
    bool end() {
        SetEvent(m_letGo);
        return m_thread && WaitForSingleObject(m_thread, 10000) == WAIT_OBJECT_0;
    }
    HANDLE mutex() const { return m_mutex; }

private:
    static DWORD WINAPI hold(void* pThis) {
        OtherRun& self = *static_cast<OtherRun*>(pThis);
        const HANDLE hMutex = CreateMutexW(nullptr, FALSE, kPatchRunMutexName);
        if (!hMutex || WaitForSingleObject(hMutex, 10000) != WAIT_OBJECT_0) return 1;
        SetEvent(self.m_holding);
        WaitForSingleObject(self.m_letGo, self.m_ulHoldMs);
        if (self.m_end == eRelease) ReleaseMutex(hMutex);
        CloseHandle(hMutex);
        return 0;
    }

    End m_end;
    DWORD m_ulHoldMs;
    HANDLE m_mutex = nullptr;
    HANDLE m_holding = nullptr;
    HANDLE m_letGo = nullptr;
    HANDLE m_thread = nullptr;
    bool m_bHolding = false;
};

// Whether a run in another thread would get the lock now.
bool anotherRunWouldGetIt() {
    struct Attempt {
        static DWORD WINAPI run(void*) {
            CPatchRunLock lock;
            return lock.acquire(0) == CPatchRunLock::rlAcquired ? 0 : 1;
        }
    };
    const HANDLE hThread = CreateThread(nullptr, 0, &Attempt::run, nullptr, 0, nullptr);
    DWORD code = 2;
    if (hThread && WaitForSingleObject(hThread, 10000) == WAIT_OBJECT_0) GetExitCodeThread(hThread, &code);
    if (hThread) CloseHandle(hThread);
    return code == 0;
}

class RunLock : public PatchInstallerTest {
protected:
    void SetUp() override {
        PatchInstallerTest::SetUp();
        installProduct();
        m_helper.m_bSilent = 1;
    }
    CPatchHelper m_helper;
};

// --- In this process, with a short wait ----------------------------------------

struct WaitCase {
    const char* name;
    bool otherRun;           // another run holds the lock when this one asks
    OtherRun::End end;       // how it lets go
    DWORD otherHoldsMs;      // after how long (INFINITE: not during the wait)
    bool acquired;
};

const WaitCase kWaitCases[] = {
    {"NoOtherRun", false, OtherRun::eRelease, 0, true},
    {"OtherRunEndsDuringTheWait", true, OtherRun::eRelease, 300, true},
    {"OtherRunWasKilledDuringTheWait", true, OtherRun::eAbandon, 300, true},
    {"OtherRunWasKilledBefore", true, OtherRun::eAbandon, 0, true},
    {"OtherRunGoesOnPastTheWait", true, OtherRun::eRelease, INFINITE, false},
};

TEST_F(RunLock, ARunWaitsForTheOtherAndGivesUpOnlyWhenTheWaitRunsOut) {
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.name);
        RunLock::SetUp();
        std::unique_ptr<OtherRun> other;
        if (c.otherRun) {
            other = std::make_unique<OtherRun>(c.end, c.otherHoldsMs);
            ASSERT_TRUE(other->holding());
        }
        if (c.otherHoldsMs == 0 && other) {
            ASSERT_TRUE(other->end());
        }

        EXPECT_EQ(c.acquired, m_helper.beginExclusiveRun(c.acquired ? 30000 : 500));

        if (c.acquired) {
            EXPECT_FALSE(anotherRunWouldGetIt()) << "this run holds the lock";
            EXPECT_FALSE(krxtest::fileExists(std::wstring(kInstallDir) + kLogName)) << "nothing to tell";
            m_helper.endExclusiveRun();
            EXPECT_TRUE(anotherRunWouldGetIt()) << "given up";
        } else {
            EXPECT_EQ(utf16File({answered(kText1200, IDOK), kBusyLine}), installLog());
            ASSERT_TRUE(other->end());
            EXPECT_TRUE(anotherRunWouldGetIt()) << "a run that gave up holds nothing";
        }
    }
}

// The bench: a mutex whose owner ended without releasing it is reported as
// abandoned, as Windows does, so the case above takes that path.
TEST_F(RunLock, TheBenchReportsAMutexLeftByAnEndedOwnerAsAbandoned) {
    OtherRun other(OtherRun::eAbandon);
    ASSERT_TRUE(other.holding());
    ASSERT_TRUE(other.end());
    EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(other.mutex(), 0));
    ReleaseMutex(other.mutex());
}

// Another kind of object under the lock's name: the lock cannot be had, and
// the run ends as when the wait runs out, without waiting.
TEST_F(RunLock, ALockThatCannotBeHadEndsTheRun) {
    const HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, kPatchRunMutexName);
    ASSERT_NE(nullptr, hEvent);

    EXPECT_FALSE(m_helper.beginExclusiveRun(30000));

    CloseHandle(hEvent);
    EXPECT_EQ(utf16File({answered(kText1200, IDOK), kFailedLine}), installLog());
}

// --- The installer ----------------------------------------------------------------

// The installer waits before its first check, touching nothing, and applies
// the patch once the other run has ended.
TEST_F(RunLock, TheInstallerWaitsForTheOtherRunThenApplies) {
    OtherRun other(OtherRun::eRelease);
    ASSERT_TRUE(other.holding());
    krxtest::ChildProcess installer =
        krxtest::startProgram(std::wstring(kInstallerDir) + L"\\patch8104.exe", L"/s", kWorkDir);
    ASSERT_TRUE(installer.started());
    Sleep(1500);

    EXPECT_TRUE(installer.running());
    EXPECT_FALSE(krxtest::fileExists(std::wstring(kInstallDir) + kLogName));
    EXPECT_FALSE(krxtest::fileExists(std::wstring(kInstallDir) + kWindowsHook64));
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"));
    ASSERT_TRUE(other.end());

    DWORD code = 99;
    ASSERT_TRUE(installer.wait(30000, code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"));
    const std::vector<std::wstring> entries = logEntries(installLog());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDNO), entries.back());
}

TEST_F(RunLock, TheInstallerTakesALockLeftByAKilledRun) {
    OtherRun other(OtherRun::eAbandon);
    ASSERT_TRUE(other.holding());
    ASSERT_TRUE(other.end());

    EXPECT_TRUE(run(L"/s").boxes.empty());

    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"));
}

}  // namespace
}  // namespace patchtest
