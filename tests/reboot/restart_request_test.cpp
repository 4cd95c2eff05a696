// CKRXWinReboot's request to end the session, as Wine carries it out: in a
// Wine prefix of its own (krx_side_prefix.h), an end-session observer - a
// hidden top-level window - is told WM_QUERYENDSESSION and WM_ENDSESSION
// when the request goes out, and hears nothing when the user answers No,
// when the question cannot be asked, or when the process token lacks the
// shutdown privilege. The suite's own prefix never hears of it.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "krx_side_prefix.h"
#include "krx_test_programs.h"
#include "krx_test_support.h"
#include "reboot_fixture.h"

namespace {

const std::vector<std::string> kReady = {"ready"};
const std::vector<std::string> kEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0", "WM_ENDSESSION 0x1 0x0"};
// How long a request that went out takes to reach the observer is well
// below this (about a second under Wine); waiting so long for a request that
// must not come is enough to see one that came.
const DWORD kQuietMs = 6000;

std::wstring bin(const wchar_t* name) { return krxtest::binDir() + L"\\" + name; }

class RestartRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_side = std::make_unique<krxtest::SidePrefix>(L"reboot");
        ASSERT_TRUE(m_side->ready());
        m_observerLog = reboottest::freshReportFile(L"observer");
        m_report = reboottest::freshReportFile(L"report");
    }
    void TearDown() override { m_side.reset(); }

    std::wstring there(const std::wstring& suitePath) const { return m_side->reach(suitePath); }

    // Starts the end-session observer in the side prefix and waits until its
    // window exists.
    void startObserver() {
        m_observer = m_side->start({there(bin(L"endsession_observer.exe")), there(m_observerLog), L"90"});
        ASSERT_TRUE(krxtest::waitForLine(m_observerLog, "ready", 30000));
    }

    // Runs privilege_probe in the side prefix with the library's records
    // captured, and waits for its end.
    DWORD runProbe(const std::vector<std::wstring>& arguments) {
        std::vector<std::wstring> commandLine = {there(bin(L"privilege_probe.exe")), there(m_report), L"--capture"};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        DWORD code = 99;
        EXPECT_TRUE(m_side->run(commandLine, 60000, code));
        return code;
    }

    // Runs privilege_probe under the box clicker in the side prefix, the
    // library's records captured; the boxes and the probe's exit code.
    krxtest::BoxRun runProbeAnswering(const wchar_t* click, const std::vector<std::wstring>& arguments) {
        const std::wstring clicks = reboottest::freshReportFile(L"clicks");
        std::vector<std::wstring> commandLine = {there(bin(L"boxclick.exe")), L"--out", there(clicks), L"--click",
                                                 click, L"--", there(bin(L"privilege_probe.exe")), there(m_report),
                                                 L"--capture"};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        DWORD code = 99;
        EXPECT_TRUE(m_side->run(commandLine, 60000, code));
        return krxtest::readBoxRecord(clicks);
    }

    // Expects the session of the side prefix to end: the observer is told
    // and ended.
    void expectSessionEnded() {
        DWORD code = 99;
        EXPECT_TRUE(m_observer.wait(30000, code)) << "the end of the session ends the observer";
        EXPECT_EQ(kEndedSession, krxtest::readLines(m_observerLog));
    }

    // Expects the observer to hear nothing for a while and to be running still.
    void expectNoRequest() {
        Sleep(kQuietMs);
        EXPECT_EQ(kReady, krxtest::readLines(m_observerLog));
        DWORD code = 0;
        EXPECT_FALSE(m_observer.wait(0, code)) << "the observer ended";
    }

    std::vector<reboottest::ProbeRecord> failures() const {
        std::vector<reboottest::ProbeRecord> found;
        for (const reboottest::ProbeRecord& record : reboottest::readProbeReport(m_report).records)
            if (record.level == KRX_LEVEL_EXCEPTION_BAD || record.level == KRX_LEVEL_WARNING) found.push_back(record);
        return found;
    }

    std::unique_ptr<krxtest::SidePrefix> m_side;
    krxtest::SideRun m_observer;
    std::wstring m_observerLog;
    std::wstring m_report;
};

TEST_F(RestartRequestTest, RequestWithoutAQuestionEndsTheSession) {
    // A window of the suite's own prefix, which must hear nothing.
    const std::wstring suiteLog = reboottest::freshReportFile(L"suite-observer");
    krxtest::ChildProcess suiteObserver =
        krxtest::startProgram(bin(L"endsession_observer.exe"), L"\"" + suiteLog + L"\" 90");
    ASSERT_TRUE(suiteObserver.started());
    ASSERT_TRUE(krxtest::waitForLine(suiteLog, "ready", 30000));
    startObserver();
    // Traces on in the side prefix, to see the privilege disabled again.
    DWORD regCode = 99;
    ASSERT_TRUE(m_side->run({L"reg", L"add", L"HKLM\\SOFTWARE\\Norvik\\Logs", L"/v", L"DynamicLogging", L"/t",
                             L"REG_DWORD", L"/d", L"1", L"/reg:64", L"/f"},
                            30000, regCode));
    ASSERT_EQ(0u, regCode);

    EXPECT_EQ(0u, runProbe({L"rebootSystem", L"0", L"-", L"-"})) << "the request was accepted";

    expectSessionEnded();
    EXPECT_TRUE(failures().empty());

    // rebootSystem: the request between enabling and disabling the privilege.
    std::vector<std::wstring> traced;
    for (const reboottest::ProbeRecord& record : reboottest::readProbeReport(m_report).records)
        if (record.level == KRX_LEVEL_ENTRY || record.level == KRX_LEVEL_EXIT)
            traced.push_back((record.level == KRX_LEVEL_ENTRY ? L"> " : L"< ") + record.methodName);
    const std::vector<std::wstring> expected = {
        L"> Default Constructor",  L"< Default Constructor", L"> rebootSystem",
        L"> doReboot",             L"> setShutdownPrivilege", L"< setShutdownPrivilege",
        L"< doReboot",             L"> setShutdownPrivilege", L"< setShutdownPrivilege",
        L"< rebootSystem",         L"> Destructor",           L"< Destructor"};
    EXPECT_EQ(expected, traced);

    EXPECT_TRUE(suiteObserver.running());
    EXPECT_EQ(kReady, krxtest::readLines(suiteLog));
}

const std::vector<std::pair<std::wstring, std::wstring>> kQuestion = {{L"Restart", L"Restart now?"}};

TEST_F(RestartRequestTest, AnswerYesEndsTheSession) {
    startObserver();
    const krxtest::BoxRun run = runProbeAnswering(L"yes", {L"doReboot", L"0", L"1", L"Restart", L"Restart now?"});
    EXPECT_EQ(kQuestion, run.boxes);
    EXPECT_EQ(0u, run.exitCode) << "doReboot answered true";
    expectSessionEnded();
    EXPECT_TRUE(failures().empty());
}

TEST_F(RestartRequestTest, AnswerNoRequestsNothingAndIsNoFailure) {
    startObserver();
    const krxtest::BoxRun run = runProbeAnswering(L"no", {L"doReboot", L"0", L"1", L"Restart", L"Restart now?"});
    EXPECT_EQ(kQuestion, run.boxes);
    EXPECT_EQ(0u, run.exitCode) << "doReboot answered true";
    expectNoRequest();
    EXPECT_TRUE(failures().empty());
}

TEST_F(RestartRequestTest, QuestionThatCannotBeAskedRequestsNothingAndIsAFailure) {
    startObserver();
    // An owner that is no window: the platform shows no box.
    const krxtest::BoxRun run =
        runProbeAnswering(L"yes", {L"--owner", L"0x7FFF0", L"doReboot", L"0", L"1", L"Restart", L"Restart now?"});
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(1u, run.exitCode) << "doReboot answered false";
    expectNoRequest();
    const std::vector<reboottest::ProbeRecord> found = failures();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(L"Unable to display message box", found[0].message);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_INVALID_WINDOW_HANDLE), found[0].code);
}

TEST_F(RestartRequestTest, TokenWithoutTheShutdownPrivilegeRequestsNothing) {
    startObserver();
    const DWORD code = runProbe({L"--drop", L"SeShutdownPrivilege", L"rebootSystem", L"0", L"-", L"-"});
    if (code == 3) GTEST_SKIP() << "this platform cannot take a privilege out of the process token";
    EXPECT_EQ(1u, code) << "rebootSystem answered false";
    expectNoRequest();
    const std::vector<reboottest::ProbeRecord> found = failures();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(L"AdjustTokenPrivileges call failed for handle:m_hToken", found[0].message);
    EXPECT_EQ(L"setShutdownPrivilege", found[0].methodName);
    EXPECT_EQ(static_cast<unsigned long>(ERROR_NOT_ALL_ASSIGNED), found[0].code);
}

}  // namespace
