// A restart request made in a prefix of its own reaches the end-session
// observer there, and leaves the suite's own prefix, with its windows, alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_side_prefix.h"
#include "krx_test_programs.h"
#include "krx_test_support.h"

namespace {

const std::vector<std::string> kEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0", "WM_ENDSESSION 0x1 0x0"};

TEST(RestartInSidePrefix, EndsTheSessionThereAndNowhereElse) {
    const std::wstring folder = L"C:\\testbed\\restart";
    krxtest::makeEmptyFolder(folder);
    const std::wstring suiteLog = folder + L"\\suite.log", sideLog = folder + L"\\side.log";
    const std::wstring observer = krxtest::binDir() + L"\\endsession_observer.exe";

    // A window in the suite's own prefix, which must hear nothing.
    krxtest::ChildProcess suiteObserver = krxtest::startProgram(observer, L"\"" + suiteLog + L"\" 60");
    ASSERT_TRUE(suiteObserver.started());
    ASSERT_TRUE(krxtest::waitForLine(suiteLog, "ready", 10000));

    krxtest::SidePrefix side(L"restart");
    ASSERT_TRUE(side.ready());
    krxtest::SideRun sideObserver = side.start({side.reach(observer), side.reach(sideLog), L"60"});
    ASSERT_TRUE(krxtest::waitForLine(sideLog, "ready", 30000));

    DWORD code = 99;
    ASSERT_TRUE(side.run({side.reach(krxtest::binDir() + L"\\restart_request.exe")}, 30000, code));
    EXPECT_EQ(0u, code) << "ExitWindowsEx refused the restart";

    // The session's end ends the observer there, long before its own 60 s.
    code = 99;
    EXPECT_TRUE(sideObserver.wait(30000, code));
    EXPECT_EQ(kEndedSession, krxtest::readLines(sideLog));

    EXPECT_TRUE(suiteObserver.running());
    EXPECT_EQ(std::vector<std::string>{"ready"}, krxtest::readLines(suiteLog));
}

}  // namespace
