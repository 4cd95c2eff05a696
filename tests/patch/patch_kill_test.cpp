// Stopping the product's process, run in this process against real
// processes: only a process whose image path is exactly the product's
// lockwell.exe is stopped, and the patch log tells what was looked at.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "krx_test_programs.h"
#include "patch_fixture.h"
#include "patch_helper.h"

using krxtest::utf16File;

namespace patchtest {
namespace {

// A folder name longer than 8.3 form: Wine reports such a name in the letter
// case it was started with (an 8.3-shaped one in its spelling on disk).
const std::wstring kProductDir = L"C:\\e2e\\Vaultrix Lockwell";
const std::wstring kImage = kProductDir + L"\\lockwell.exe";
const std::wstring kProductLog = kProductDir + L"\\patchlog8104.txt";

using Process = krxtest::ProcessEntry;

// The processes that the installer can open, in the platform's order, with
// their image paths read as the installer reads them.
std::vector<Process> openableProcesses() { return krxtest::openableProcesses(); }

// Where the process with this ID stands among them; -1 when it is not there.
int positionOf(const std::vector<Process>& processes, DWORD id) {
    for (size_t i = 0; i < processes.size(); ++i)
        if (processes[i].id == id) return static_cast<int>(i);
    return -1;
}

// The log of a scan that examined `processes` up to (not including) `end`.
std::vector<std::wstring> scanLines(const std::vector<Process>& processes, size_t end) {
    std::vector<std::wstring> lines = {kImage + L" need be killed."};
    for (size_t i = 0; i < end; ++i) lines.push_back(processes[i].image);
    return lines;
}

const std::wstring kTerminated = kImage + L" will be terminated. Do you save your change?";

class KillProcess : public PatchInstallerTest {
protected:
    void SetUp() override {
        PatchInstallerTest::SetUp();
        krxtest::makeEmptyFolder(kProductDir);
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kCurrentKey, L"Version", L"8.30.15"));
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kCurrentKey, L"InstallPath", kProductDir + L"\\"));
        m_helper.m_bSilent = 1;
    }

    std::vector<unsigned char> productLog() const { return krxtest::readFileBytes(kProductLog); }

    CPatchHelper m_helper;
};

// The process-ID buffer starts at its size and grows by its step until the
// whole list fits; small sizes make this Wine prefix's few processes need
// many steps.
struct BufferCase {
    const char* name;
    unsigned long first;
    unsigned long grow;
};

const BufferCase kBufferCases[] = {
    {"AsShipped", kProcessIdFirstEntries, kProcessIdGrowEntries},
    {"OneEntryGrownByTheShippedStep", 1, kProcessIdGrowEntries},
    {"OneEntryGrownByOne", 1, 1},
    {"TwoEntriesGrownByThree", 2, 3},
};

TEST_F(KillProcess, TheProductsProcessIsTerminatedAfterEveryProcessBeforeItIsLogged) {
    for (const BufferCase& c : kBufferCases) {
        SCOPED_TRACE(c.name);
        KillProcess::SetUp();
        krxtest::ChildProcess standIn = krxtest::startStandIn(kProductDir);
        ASSERT_TRUE(standIn.started());
        const std::vector<Process> before = openableProcesses();
        const int position = positionOf(before, standIn.id());
        ASSERT_GE(position, 0);
        if (c.first != kProcessIdFirstEntries) {
            ASSERT_GE(static_cast<unsigned long>(position), c.first) << "the stand-in lies beyond the first buffer";
        }

        EXPECT_NE(0, m_helper.killProcess(L"lockwell.exe", c.first, c.grow));

        // Waited for: once killProcess returns, the process has ended.
        DWORD code = 99;
        ASSERT_TRUE(standIn.wait(0, code));
        EXPECT_EQ(0u, code) << "terminated with exit code 0";
        std::vector<std::wstring> lines = scanLines(before, position);
        lines.push_back(kTerminated);
        EXPECT_EQ(utf16File(lines), productLog());
    }
}

TEST_F(KillProcess, ProcessesAfterTheMatchAreNeitherReadNorLoggedNorStopped) {
    krxtest::ChildProcess standIn = krxtest::startStandIn(kProductDir);
    ASSERT_TRUE(standIn.started());
    krxtest::ChildProcess later = krxtest::startStandIn(L"C:\\e2e\\other copy");
    ASSERT_TRUE(later.started());
    const std::vector<Process> before = openableProcesses();
    ASSERT_LT(positionOf(before, standIn.id()), positionOf(before, later.id()));

    EXPECT_NE(0, m_helper.killProcess(L"lockwell.exe"));

    std::vector<std::wstring> lines = scanLines(before, positionOf(before, standIn.id()));
    lines.push_back(kTerminated);
    EXPECT_EQ(utf16File(lines), productLog());
    EXPECT_TRUE(later.running());
}

// Processes that are not the product's own keep running, and each one
// examined is logged.
struct SurvivorCase {
    const char* name;
    const wchar_t* startedAs;  // null: no process from the install folder at all
};

const SurvivorCase kSurvivorCases[] = {
    {"NoProductProcess", nullptr},
    {"InstallFolderInAnotherCase", L"C:\\e2e\\VAULTRIX LOCKWELL\\lockwell.exe"},
    {"SameNameInAnotherFolder", L"C:\\e2e\\Vaultrix Lockwell\\old\\lockwell.exe"},
};

TEST_F(KillProcess, OnlyTheExactImagePathIsStopped) {
    for (const SurvivorCase& c : kSurvivorCases) {
        SCOPED_TRACE(c.name);
        KillProcess::SetUp();
        krxtest::ChildProcess other;
        if (c.startedAs) {
            krxtest::makeFolder(L"C:\\e2e\\Vaultrix Lockwell\\old");
            ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", kImage));
            ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", L"C:\\e2e\\Vaultrix Lockwell\\old\\lockwell.exe"));
            other = krxtest::startProgram(c.startedAs, L"120");
            ASSERT_TRUE(other.started());
            ASSERT_EQ(c.startedAs, krxtest::processImagePath(other.handle())) << "as Wine reports it";
        }
        const std::vector<Process> before = openableProcesses();

        EXPECT_EQ(0, m_helper.killProcess(L"lockwell.exe"));

        if (c.startedAs) {

            EXPECT_TRUE(other.running());

        }
        EXPECT_EQ(utf16File(scanLines(before, before.size())), productLog());
    }
}

TEST_F(KillProcess, AProcessListThatCannotBeReadStopsNothingAndLogsNothing) {
    krxtest::ChildProcess standIn = krxtest::startStandIn(kProductDir);
    ASSERT_TRUE(standIn.started());
    EXPECT_EQ(0, m_helper.killProcess(L"lockwell.exe", 1, 0));  // a buffer that can never grow
    EXPECT_EQ(0, m_helper.killProcess(L"lockwell.exe", 0, kProcessIdGrowEntries));  // no buffer at all
    EXPECT_TRUE(standIn.running());
    EXPECT_FALSE(krxtest::fileExists(kProductLog));
}

}  // namespace
}  // namespace patchtest
