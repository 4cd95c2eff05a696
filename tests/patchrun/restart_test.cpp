// The restart offered at the end of a successful run, as Wine carries it out.
// The installer runs in a Wine prefix of its own (krx_side_prefix.h), where
// an end-session observer - a hidden top-level window - is told
// WM_QUERYENDSESSION and WM_ENDSESSION when the restart is requested: after
// the answer Yes, and never after No or in a silent run.
#include "restart_bench.h"

namespace proctest {
namespace {

// A request that went out reaches the observer within about a second; this
// long without one shows that none went out.
const DWORD kQuietMs = 6000;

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

class Restart : public RestartBench, public ::testing::WithParamInterface<RestartCase> {
protected:
    // The product with its 64-bit libraries, the installer of this build.
    void SetUp() override {
        RestartBench::SetUp();
        installInSidePrefix(krxtest::binDir() + L"\\patch8104.exe", {kWindowsHook64, kKeyboardHook64});
    }
};

TEST_P(Restart, IsRequestedOnlyAfterTheAnswerYes) {
    const RestartCase& c = GetParam();
    startObserver();

    const krxtest::BoxRun r = runInstaller(c.click, c.arguments);

    EXPECT_TRUE(r.started) << "start error " << r.startError;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0u, r.exitCode);
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    if (!*c.arguments) boxes.emplace_back(kTitle, kText1160);
    EXPECT_EQ(boxes, r.boxes);
    const std::vector<std::wstring> entries = sideLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, c.answer), entries.back());
    EXPECT_EQ(kNewVersion, versionOf(sideProduct(kWindowsHook64)));

    DWORD code = 99;
    if (c.restarted) {
        EXPECT_TRUE(m_observer.wait(30000, code)) << "the end of the session ends the observer";
        EXPECT_EQ(kObserverEndedSession, krxtest::readLines(m_observerLog));
    } else {
        Sleep(kQuietMs);
        EXPECT_EQ(kObserverReady, krxtest::readLines(m_observerLog));
        EXPECT_FALSE(m_observer.wait(0, code)) << "the observer ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Procedure, Restart, ::testing::ValuesIn(kRestartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
