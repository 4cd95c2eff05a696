// The restart offered at the end of a successful run, answered Yes: the
// installer of the build under test, run in a Wine prefix of the same
// machine kind (krx_side_prefix.h), requests it, and an end-session observer
// there - a hidden top-level window - is told WM_QUERYENDSESSION and
// WM_ENDSESSION.  A 32-bit installer on a 64-bit machine must be able to
// enable the shutdown privilege and request the restart as well.
#include <memory>

#include "arch_fixture.h"
#include "krx_side_prefix.h"

namespace archtest {
namespace {

// In the side prefix: names without blanks, which pass through its command
// lines unquoted.
const std::wstring kSideProductDir = L"C:\\e2e\\Vaultrix\\";
const std::wstring kSideInstallerDir = L"C:\\e2e\\installer\\";

const std::vector<std::string> kEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0", "WM_ENDSESSION 0x1 0x0"};

std::wstring bin(const wchar_t* name) { return krxtest::binDir() + L"\\" + name; }

std::wstring freshFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"arch-restart-" + name + L".txt";
    DeleteFileW(path.c_str());
    return path;
}

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        m_side = std::make_unique<krxtest::SidePrefix>(L"restart");
        ASSERT_TRUE(m_side->ready());
        m_observerLog = freshFile(L"observer");
        m_clicks = freshFile(L"clicks");
        installInSidePrefix();
    }
    void TearDown() override { m_side.reset(); }

    std::wstring there(const std::wstring& suitePath) const { return m_side->reach(suitePath); }

    // reg.exe there is the 32-bit one wherever 32-bit Wine is installed: on
    // a 64-bit machine the view is named.
    void sideRegistry(const std::vector<std::wstring>& arguments) {
        std::vector<std::wstring> commandLine = {L"reg", L"add"};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        if (is64BitMachine()) commandLine.push_back(L"/reg:64");
        commandLine.push_back(L"/f");
        DWORD code = 99;
        ASSERT_TRUE(m_side->run(commandLine, 60000, code));
        ASSERT_EQ(0u, code);
    }

    // The product 8.30.15 with the libraries of the machine's branch in the
    // old version (the 32-bit ones of a 64-bit machine go to the install
    // folder: there is no 32-bit folder), the installer under test beside
    // the new libraries.
    void installInSidePrefix() {
        const std::wstring productDir = m_side->local(kSideProductDir);
        const std::wstring installerDir = m_side->local(kSideInstallerDir);
        krxtest::makeFolder(withoutBackslash(productDir));
        krxtest::makeFolder(withoutBackslash(installerDir));
        const std::vector<const wchar_t*> names =
            is64BitMachine() ? std::vector<const wchar_t*>{kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook}
                             : std::vector<const wchar_t*>{kWindowsHook, kKeyboardHook};
        for (const wchar_t* name : names) {
            ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, productDir + name));
            ASSERT_TRUE(krxtest::copyTestLibrary(kNewVersion, installerDir + name));
        }
        ASSERT_TRUE(CopyFileW((installerBuildDir() + L"\\patch8104.exe").c_str(),
                              (installerDir + L"patch8104.exe").c_str(), FALSE));
        sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"Version", L"/d", L"8.30.15"});
        sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"InstallPath", L"/d", kSideProductDir});
        sideRegistry({L"HKLM\\Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"/v", L"VTXInstall", L"/t",
                      L"REG_DWORD", L"/d", L"1"});
    }

    std::unique_ptr<krxtest::SidePrefix> m_side;
    std::wstring m_observerLog;
    std::wstring m_clicks;
};

TEST_F(Restart, IsRequestedAfterTheAnswerYes) {
    krxtest::SideRun observer = m_side->start({there(bin(L"endsession_observer.exe")), there(m_observerLog), L"90"});
    ASSERT_TRUE(krxtest::waitForLine(m_observerLog, "ready", 30000));

    DWORD code = 99;
    ASSERT_TRUE(m_side->run({there(bin(L"boxclick.exe")), L"--out", there(m_clicks), L"--click", L"yes", L"--",
                             kSideInstallerDir + L"patch8104.exe"},
                            60000, code));
    const krxtest::BoxRun r = krxtest::readBoxRecord(m_clicks);

    EXPECT_TRUE(r.started) << "start error " << r.startError;
    EXPECT_EQ(0u, r.exitCode);
    const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, kText1160}};
    EXPECT_EQ(boxes, r.boxes);
    const std::vector<std::wstring> entries =
        logEntries(krxtest::readFileBytes(m_side->local(kSideProductDir) + kLogName));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDYES), entries.back());
    EXPECT_TRUE(observer.wait(30000, code)) << "the end of the session ends the observer";
    EXPECT_EQ(kEndedSession, krxtest::readLines(m_observerLog));
}

}  // namespace
}  // namespace archtest
