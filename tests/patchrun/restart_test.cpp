// The restart offered at the end of a successful run, as Wine carries it out.
// The installer runs in a Wine prefix of its own (krx_side_prefix.h), where
// an end-session observer - a hidden top-level window - is told
// WM_QUERYENDSESSION and WM_ENDSESSION when the restart is requested: after
// the answer Yes, and never after No or in a silent run.
#include <memory>

#include "krx_side_prefix.h"
#include "procedure_fixture.h"

namespace proctest {
namespace {

// In the side prefix: names without blanks, which pass through its command
// lines unquoted.
const std::wstring kSideProductDir = L"C:\\e2e\\Vaultrix\\";
const std::wstring kSideInstallerDir = L"C:\\e2e\\installer\\";

const std::vector<std::string> kReady = {"ready"};
const std::vector<std::string> kEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0", "WM_ENDSESSION 0x1 0x0"};
// A request that went out reaches the observer within about a second; this
// long without one shows that none went out.
const DWORD kQuietMs = 6000;

std::wstring bin(const wchar_t* name) { return krxtest::binDir() + L"\\" + name; }

std::wstring freshFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"patchrun-restart-" + name + L".txt";
    DeleteFileW(path.c_str());
    return path;
}

struct RestartCase {
    const char* name;
    const wchar_t* arguments;  // the installer's command line
    const wchar_t* click;      // the answer to the restart question
    int answer;                // logged with the question
    bool restarted;
};

const RestartCase kRestartCases[] = {
    {"AnswerYes", L"", L"yes", IDYES, true},
    {"AnswerNo", L"", L"no", IDNO, false},
    {"Silent", L"/s", L"yes", IDNO, false},
};

class Restart : public ::testing::TestWithParam<RestartCase> {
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

    void sideRegistry(const std::vector<std::wstring>& arguments) {
        std::vector<std::wstring> commandLine = {L"reg", L"add"};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        // reg.exe of a prefix with 32-bit Wine is the 32-bit one: name the view.
        commandLine.push_back(L"/reg:64");
        commandLine.push_back(L"/f");
        DWORD code = 99;
        ASSERT_TRUE(m_side->run(commandLine, 60000, code));
        ASSERT_EQ(0u, code);
    }

    // The product 8.30.15 with its 64-bit libraries in 8.30.15.0, the
    // installer beside the new libraries.
    void installInSidePrefix() {
        const std::wstring productDir = m_side->local(kSideProductDir);
        const std::wstring installerDir = m_side->local(kSideInstallerDir);
        krxtest::makeFolder(withoutBackslash(productDir));
        krxtest::makeFolder(withoutBackslash(installerDir));
        for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64}) {
            ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, productDir + name));
        }
        for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook}) {
            ASSERT_TRUE(krxtest::copyTestLibrary(kNewVersion, installerDir + name));
        }
        ASSERT_TRUE(krxtest::copyFromBin(L"patch8104.exe", installerDir + L"patch8104.exe"));
        sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"Version", L"/d", L"8.30.15"});
        sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"InstallPath", L"/d", kSideProductDir});
        sideRegistry({L"HKLM\\Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"/v", L"VTXInstall", L"/t",
                      L"REG_DWORD", L"/d", L"1"});
    }

    void startObserver() {
        m_observer = m_side->start({there(bin(L"endsession_observer.exe")), there(m_observerLog), L"90"});
        ASSERT_TRUE(krxtest::waitForLine(m_observerLog, "ready", 30000));
    }

    krxtest::BoxRun runInstaller(const RestartCase& c) {
        std::vector<std::wstring> commandLine = {there(bin(L"boxclick.exe")), L"--out", there(m_clicks), L"--click",
                                                 c.click, L"--", kSideInstallerDir + L"patch8104.exe"};
        if (*c.arguments) commandLine.push_back(c.arguments);
        DWORD code = 99;
        EXPECT_TRUE(m_side->run(commandLine, 60000, code));
        return krxtest::readBoxRecord(m_clicks);
    }

    std::unique_ptr<krxtest::SidePrefix> m_side;
    krxtest::SideRun m_observer;
    std::wstring m_observerLog;
    std::wstring m_clicks;
};

TEST_P(Restart, IsRequestedOnlyAfterTheAnswerYes) {
    const RestartCase& c = GetParam();
    startObserver();

    const krxtest::BoxRun r = runInstaller(c);

    EXPECT_TRUE(r.started) << "start error " << r.startError;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0u, r.exitCode);
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    if (!*c.arguments) boxes.emplace_back(kTitle, kText1160);
    EXPECT_EQ(boxes, r.boxes);
    const std::vector<std::wstring> entries =
        logEntries(krxtest::readFileBytes(m_side->local(kSideProductDir) + kLogName));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, c.answer), entries.back());
    EXPECT_EQ(kNewVersion, versionOf(m_side->local(kSideProductDir) + kWindowsHook64));

    DWORD code = 99;
    if (c.restarted) {
        EXPECT_TRUE(m_observer.wait(30000, code)) << "the end of the session ends the observer";
        EXPECT_EQ(kEndedSession, krxtest::readLines(m_observerLog));
    } else {
        Sleep(kQuietMs);
        EXPECT_EQ(kReady, krxtest::readLines(m_observerLog));
        EXPECT_FALSE(m_observer.wait(0, code)) << "the observer ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Procedure, Restart, ::testing::ValuesIn(kRestartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
