// A side prefix keeps its registry and files apart from the suite's, and a
// restart request made there reaches the end-session observer there while
// the suite's own prefix, with its windows, is left alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "krx_side_prefix.h"
#include "krx_test_programs.h"
#include "krx_test_support.h"

namespace {

const wchar_t kFolder[] = L"C:\\testbed\\side";

class SidePrefixTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_side = std::make_unique<krxtest::SidePrefix>(L"bench"); }
    static void TearDownTestSuite() { s_side.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_side->ready());
        krxtest::makeEmptyFolder(kFolder);
    }

    // Runs a program in the side prefix and expects it to end with 0.
    static void runThere(const std::vector<std::wstring>& commandLine) {
        DWORD code = 99;
        ASSERT_TRUE(s_side->run(commandLine, 30000, code)) << commandLine[0].c_str();
        EXPECT_EQ(0u, code) << commandLine[0].c_str();
    }

    static std::unique_ptr<krxtest::SidePrefix> s_side;
};

std::unique_ptr<krxtest::SidePrefix> SidePrefixTest::s_side;

bool containsUtf16(const std::vector<unsigned char>& bytes, const std::wstring& text) {
    const std::wstring all(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return all.find(text) != std::wstring::npos;
}

TEST_F(SidePrefixTest, KeepsItsRegistryAndFilesApart) {
    const std::wstring key = L"Software\\Krx Testbed";
    ASSERT_TRUE(krxtest::setRegString(HKEY_CURRENT_USER, key, L"Where", L"suite"));
    runThere({L"reg", L"add", L"HKCU\\" + key, L"/v", L"Where", L"/d", L"side prefix", L"/reg:64", L"/f"});
    const std::wstring exported = std::wstring(kFolder) + L"\\side.reg";
    runThere({L"reg", L"export", L"HKCU\\" + key, s_side->reach(exported), L"/reg:64", L"/y"});
    EXPECT_TRUE(containsUtf16(krxtest::readFileBytes(exported), L"\"Where\"=\"side prefix\""));

    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened));
    wchar_t value[32] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(opened, L"Where", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size));
    RegCloseKey(opened);
    EXPECT_STREQ(L"suite", value);

    // A file put on the side prefix's drive C: is found there under its C: path.
    krxtest::makeFolder(s_side->local(L"C:\\prepared"));
    ASSERT_TRUE(krxtest::writeFileBytes(s_side->local(L"C:\\prepared\\file.txt"), {'s', 'i', 'd', 'e'}));
    EXPECT_FALSE(krxtest::fileExists(L"C:\\prepared\\file.txt"));
    const std::wstring copied = std::wstring(kFolder) + L"\\copied.txt";
    runThere({L"cmd", L"/c", L"copy", L"C:\\prepared\\file.txt", s_side->reach(copied)});
    EXPECT_EQ((std::vector<unsigned char>{'s', 'i', 'd', 'e'}), krxtest::readFileBytes(copied));
    krxtest::deleteRegTree(HKEY_CURRENT_USER, key);
}

const std::vector<std::string> kEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0", "WM_ENDSESSION 0x1 0x0"};

TEST_F(SidePrefixTest, RestartEndsTheSessionThereAndNowhereElse) {
    const std::wstring suiteLog = std::wstring(kFolder) + L"\\suite.log";
    const std::wstring sideLog = std::wstring(kFolder) + L"\\side.log";
    const std::wstring observer = krxtest::binDir() + L"\\endsession_observer.exe";

    // A window in the suite's own prefix, which must hear nothing.
    krxtest::ChildProcess suiteObserver = krxtest::startProgram(observer, L"\"" + suiteLog + L"\" 60");
    ASSERT_TRUE(suiteObserver.started());
    ASSERT_TRUE(krxtest::waitForLine(suiteLog, "ready", 10000));

    krxtest::SideRun sideObserver = s_side->start({s_side->reach(observer), s_side->reach(sideLog), L"60"});
    ASSERT_TRUE(krxtest::waitForLine(sideLog, "ready", 30000));

    runThere({s_side->reach(krxtest::binDir() + L"\\restart_request.exe")});

    // The session's end ends the observer there, long before its own 60 s.
    DWORD code = 99;
    EXPECT_TRUE(sideObserver.wait(30000, code));
    EXPECT_EQ(kEndedSession, krxtest::readLines(sideLog));

    EXPECT_TRUE(suiteObserver.running());
    EXPECT_EQ(std::vector<std::string>{"ready"}, krxtest::readLines(suiteLog));
}

}  // namespace
