// Token privileges: CKRXWindowsProcess::setPrivilege on the process's own
// token and on a caller's token, CKRXWinReboot's shutdown privilege, and a
// token that does not hold the privilege asked for - which the platform's
// adjustment answers with success - in this process on a duplicate token
// and, for the process's own token, in a probe process whose token lost it.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_registry_key.h"
#include "krx_test_support.h"
#include "krx_win_reboot.h"
#include "krx_windowsprocess.h"
#include "reboot_fixture.h"

namespace {

using reboottest::Held;

// The fixture captures log records, which clearLog and failureRecords use.
class PrivilegeTest : public krxtest::LogCaptureTest {};

// Whether a handle still names an open token.
bool tokenIsOpen(HANDLE token) {
    // The call succeeds only on a handle that still names an open token; the token type it reads
    // is not used.
    TOKEN_TYPE type = TokenPrimary;
    DWORD size = 0;
    return GetTokenInformation(token, TokenType, &type, sizeof type, &size) != FALSE;
}

// Each case is one setPrivilege call on the process's own token, with the result, privilege state
// and failure record expected after it.
struct OwnTokenCase {
    const char* label;
    const wchar_t* privilege;
    bool enable;
    bool expected;
    Held stateAfter;              // of `privilege` in the process token
    const wchar_t* failure;       // the one logged message, or null for none
    unsigned long failureCode;
};

TEST_F(PrivilegeTest, OwnTokenIsOpenedForTheCallAndClosedOnEveryPath) {
    // The cases run in order on the same process token: "enable again" starts from the Enabled
    // state left by the case before it. The unknown names expect Absent because privilegeState
    // itself cannot look them up.
    const OwnTokenCase cases[] = {
        {"disable", SE_BACKUP_NAME, false, true, Held::Disabled, nullptr, 0},
        {"enable", SE_BACKUP_NAME, true, true, Held::Enabled, nullptr, 0},
        {"enable again", SE_BACKUP_NAME, true, true, Held::Enabled, nullptr, 0},
        {"unknown name", L"SeNoSuchThingPrivilege", true, false, Held::Absent,
         L"LookupPrivilegeValue call failed for privilege:SeNoSuchThingPrivilege", ERROR_NO_SUCH_PRIVILEGE},
        {"empty name", L"", true, false, Held::Absent, L"LookupPrivilegeValue call failed for privilege:Unknown",
         ERROR_NO_SUCH_PRIVILEGE},
    };
    for (const OwnTokenCase& c : cases) {
        SCOPED_TRACE(c.label);
        clearLog();
        // handleCount returns 0 when its query fails, and that would make the before-and-after
        // comparison meaningless.
        const DWORD handlesBefore = reboottest::handleCount();
        ASSERT_NE(0u, handlesBefore);
        // Starting from the opposite of the expected value means a call that never assigned result
        // cannot pass.
        bool result = !c.expected;
        DWORD lastError = 0;
        {
            // The object lives in its own scope, so its destructor has run before the handle count
            // is taken again.
            CKRXWindowsProcess process;
            result = process.setPrivilege(CKRXWCharString(c.privilege), c.enable, nullptr);
            // The last error is read right after the call, before any other platform call can
            // overwrite it.
            lastError = GetLastError();
        }
        EXPECT_EQ(c.expected, result);
        EXPECT_EQ(handlesBefore, reboottest::handleCount()) << "the locally opened token must be closed";
        EXPECT_EQ(c.stateAfter, reboottest::ownPrivilegeState(c.privilege));

        const std::vector<krxtest::LoggedRecord> failures = reboottest::failureRecords();
        if (!c.failure) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(1u, failures.size());
        EXPECT_EQ(c.failure, failures[0].message);
        EXPECT_EQ(L"CKRXWindowsProcess", failures[0].className);
        EXPECT_EQ(L"setPrivilege", failures[0].methodName);
        EXPECT_EQ(c.failureCode, failures[0].resultCode);
        EXPECT_EQ(c.failureCode, lastError) << "the caller can still read the platform's code";
    }
}

TEST_F(PrivilegeTest, CallersTokenIsTheOneAdjustedAndStaysOpen) {
    CKRXWindowsProcess process;
    ASSERT_TRUE(process.setPrivilege(CKRXWCharString(SE_RESTORE_NAME), true, nullptr));
    // The duplicate is made after that enable, so it starts with the privilege enabled and the
    // first step, a disable, changes it.
    reboottest::TestToken duplicate(reboottest::TestToken::Duplicate);
    ASSERT_NE(nullptr, duplicate.get());
    // Counted after the duplicate is opened, so only handles that setPrivilege leaves open would
    // change the count.
    const DWORD handlesBefore = reboottest::handleCount();

    const struct {
        bool enable;
        Held expected;
    } steps[] = {{false, Held::Disabled}, {true, Held::Enabled}, {false, Held::Disabled}};
    for (const auto& step : steps) {
        // Passing the caller's token makes setPrivilege adjust that token instead of opening the
        // process token.
        EXPECT_TRUE(process.setPrivilege(CKRXWCharString(SE_RESTORE_NAME), step.enable, duplicate.address()));
        EXPECT_EQ(step.expected, reboottest::privilegeState(duplicate.get(), SE_RESTORE_NAME));
        EXPECT_EQ(Held::Enabled, reboottest::ownPrivilegeState(SE_RESTORE_NAME)) << "the process token is not touched";
        // setPrivilege must not close a token the caller passed in.
        EXPECT_TRUE(tokenIsOpen(duplicate.get()));
    }
    EXPECT_EQ(handlesBefore, reboottest::handleCount());
    EXPECT_TRUE(reboottest::failureRecords().empty());
}

TEST_F(PrivilegeTest, TokenWithoutThePrivilegeIsAFailureWithThePlatformsCode) {
    reboottest::TestToken duplicate(reboottest::TestToken::Duplicate);
    ASSERT_NE(nullptr, duplicate.get());
    // remove is true only if the privilege is verified gone; otherwise the test skips.
    if (!duplicate.remove(SE_BACKUP_NAME))
        GTEST_SKIP() << "this platform cannot take a privilege out of a token";
    const DWORD handlesBefore = reboottest::handleCount();

    CKRXWindowsProcess process;
    for (bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "enable" : "disable");
        clearLog();
        EXPECT_FALSE(process.setPrivilege(CKRXWCharString(SE_BACKUP_NAME), enable, duplicate.address()));
        // The platform's adjustment returns success and sets ERROR_NOT_ALL_ASSIGNED; setPrivilege
        // must turn that into false and leave the code readable. Enabling and disabling both fail
        // this way.
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED), GetLastError());
        const std::vector<krxtest::LoggedRecord> failures = reboottest::failureRecords();
        ASSERT_EQ(1u, failures.size());
        EXPECT_EQ(L"AdjustTokenPrivileges call failed for handle:hToken", failures[0].message);
        EXPECT_EQ(L"setPrivilege", failures[0].methodName);
        EXPECT_EQ(static_cast<unsigned long>(ERROR_NOT_ALL_ASSIGNED), failures[0].resultCode);
        EXPECT_TRUE(tokenIsOpen(duplicate.get()));
    }
    EXPECT_EQ(handlesBefore, reboottest::handleCount());
    // Neither attempt may put the privilege back into the token.
    EXPECT_EQ(Held::Absent, reboottest::privilegeState(duplicate.get(), SE_BACKUP_NAME));
}

// --- Traces --------------------------------------------------------------------

struct TraceLine {
    // One ENTRY or EXIT record, reduced to the fields the trace tests compare.
    unsigned long level;
    std::wstring className;
    std::wstring methodName;
    bool passed;  // EXIT lines only
};

// Keeps only ENTRY and EXIT records, in logged order. passed is true only for an EXIT whose result
// is a boolean with a nonzero code.
std::vector<TraceLine> traceLines() {
    std::vector<TraceLine> lines;
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records()) {
        if (record.level != KRX_LEVEL_ENTRY && record.level != KRX_LEVEL_EXIT) continue;
        lines.push_back({record.level, record.className, record.methodName,
                         record.level == KRX_LEVEL_EXIT && record.resultKind == RESULT_BOOL && record.resultCode != 0});
    }
    return lines;
}

// Compares the trace lines position by position and then requires every ENTRY record to name the
// given source file.
void expectTraces(const std::vector<TraceLine>& expected, const wchar_t* source) {
    const std::vector<TraceLine> actual = traceLines();
    // The sizes are asserted first, so the indexing below never reads past the end of actual.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].level, actual[i].level);
        EXPECT_EQ(expected[i].className, actual[i].className);
        EXPECT_EQ(expected[i].methodName, actual[i].methodName);
        EXPECT_EQ(expected[i].passed, actual[i].passed);
    }
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
        if (record.level == KRX_LEVEL_ENTRY) {
            EXPECT_EQ(source, record.sourceFile);
        }
}

// Short aliases that keep the expected trace tables readable.
const unsigned long kIn = KRX_LEVEL_ENTRY;
const unsigned long kOut = KRX_LEVEL_EXIT;

TEST(PrivilegeTraceTest, WindowsProcessTracesEachOperationWithItsResult) {
    // Tracing is on only while the capture object lives, so records from earlier tests cannot
    // appear.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    {
        CKRXWindowsProcess process;
        process.setPrivilege(CKRXWCharString(SE_BACKUP_NAME), true, nullptr);
        process.setPrivilege(CKRXWCharString(L"SeNoSuchThingPrivilege"), true, nullptr);
    }
    const std::wstring cls = L"CKRXWindowsProcess";
    // The known privilege exits with true and the unknown name exits with false; constructor and
    // destructor each add one ENTRY and one EXIT.
    expectTraces({{kIn, cls, L"Constructor", false},
                  {kOut, cls, L"Constructor", true},
                  {kIn, cls, L"setPrivilege", false},
                  {kOut, cls, L"setPrivilege", true},
                  {kIn, cls, L"setPrivilege", false},
                  {kOut, cls, L"setPrivilege", false},
                  {kIn, cls, L"Destructor ~CKRXWindowsProcess", false},
                  {kOut, cls, L"Destructor ~CKRXWindowsProcess", true}},
                 L"krx_windowsprocess");
}

TEST(PrivilegeTraceTest, RebootTracesResetUnderTheNameOfSet) {
    krxtest::LogCapture capture(krxtest::Tracing::On);
    {
        CKRXWinReboot reboot;
        reboot.setShutdownPrivilege();
        reboot.resetShutdownPrivilege();
    }
    const std::wstring cls = L"CKRXWinReboot";
    // Both the set and the reset call appear as setShutdownPrivilege pairs between the constructor
    // and the destructor.
    expectTraces({{kIn, cls, L"Default Constructor", false},
                  {kOut, cls, L"Default Constructor", true},
                  {kIn, cls, L"setShutdownPrivilege", false},
                  {kOut, cls, L"setShutdownPrivilege", true},
                  {kIn, cls, L"setShutdownPrivilege", false},
                  {kOut, cls, L"setShutdownPrivilege", true},
                  {kIn, cls, L"Destructor", false},
                  {kOut, cls, L"Destructor", true}},
                 L"krx_win_reboot");
}

// One value is written under the key so that there is something to export.
TEST(PrivilegeTraceTest, HiveSaveTracesTheSharedPrivilegeStep) {
    const std::wstring key = L"Software\\KrxRebootTests\\TracedHive";
    ASSERT_TRUE(krxtest::setRegDword(HKEY_CURRENT_USER, key, L"v", 1));
    const std::wstring file = reboottest::freshReportFile(L"hiv");
    // Capture starts after setup, so the registry writes above add no trace lines.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    CKRXRegistryKey registryKey(HKEY_CURRENT_USER, CKRXWCharString(key.c_str()), KEY_READ, false, 0);
    EXPECT_TRUE(registryKey.exportKey(CKRXWCharString(file.c_str()), 0, true));
    // Among the ENTRY and EXIT records, only the shared privilege step of CKRXWindowsProcess
    // appears.
    expectTraces({{kIn, L"CKRXWindowsProcess", L"setPrivilege", false},
                  {kOut, L"CKRXWindowsProcess", L"setPrivilege", true}},
                 L"krx_windowsprocess");
    // Removes the hive file and the whole test registry tree.
    DeleteFileW(file.c_str());
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\KrxRebootTests");
}

// --- The shutdown privilege ----------------------------------------------------

TEST_F(PrivilegeTest, ShutdownPrivilegeOpensOneTokenHowOftenItIsSetAndClosesIt) {
    // Taken before the object exists, so the token the object opens and keeps shows up as one
    // extra handle.
    const DWORD handlesBefore = reboottest::handleCount();
    {
        CKRXWinReboot reboot;
        ASSERT_TRUE(reboot.setShutdownPrivilege());
        const DWORD handlesHeld = reboottest::handleCount();
        // After the first set, the object keeps exactly one token open between calls.
        EXPECT_EQ(handlesBefore + 1, handlesHeld) << "the object keeps its token";
        EXPECT_EQ(Held::Enabled, reboottest::ownPrivilegeState(SE_SHUTDOWN_NAME));

        // Set and reset alternate twice after the first set; each must reach the expected state
        // through the token already held.
        const struct {
            bool (CKRXWinReboot::*operation)();
            Held expected;
        } steps[] = {{&CKRXWinReboot::setShutdownPrivilege, Held::Enabled},
                     {&CKRXWinReboot::resetShutdownPrivilege, Held::Disabled},
                     {&CKRXWinReboot::setShutdownPrivilege, Held::Enabled},
                     {&CKRXWinReboot::resetShutdownPrivilege, Held::Disabled}};
        for (const auto& step : steps) {
            EXPECT_TRUE((reboot.*step.operation)());
            EXPECT_EQ(step.expected, reboottest::ownPrivilegeState(SE_SHUTDOWN_NAME));
            EXPECT_EQ(handlesHeld, reboottest::handleCount()) << "no further token";
        }
    }
    // Leaving the scope runs the destructor, which must bring the count back down.
    EXPECT_EQ(handlesBefore, reboottest::handleCount()) << "the destructor closes the token";
    EXPECT_TRUE(reboottest::failureRecords().empty());
}

TEST_F(PrivilegeTest, ResetWithoutASetChangesNothingAndIsTrue) {
    // The privilege is enabled directly through the platform first, so a reset on a fresh object
    // would have something to disable.
    reboottest::TestToken own(reboottest::TestToken::Process);
    TOKEN_PRIVILEGES enable = {};
    enable.PrivilegeCount = 1;
    enable.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &enable.Privileges[0].Luid));
    // No previous-state buffer is asked for; the assertion only requires the call to return
    // success.
    ASSERT_TRUE(AdjustTokenPrivileges(own.get(), FALSE, &enable, 0, nullptr, nullptr));
    const DWORD handlesBefore = reboottest::handleCount();
    {
        CKRXWinReboot reboot;
        // A reset on an object that never set the privilege must return true.
        EXPECT_TRUE(reboot.resetShutdownPrivilege());
    }
    // The privilege stays as it was enabled above, and the object leaves no handle behind.
    EXPECT_EQ(Held::Enabled, reboottest::ownPrivilegeState(SE_SHUTDOWN_NAME));
    EXPECT_EQ(handlesBefore, reboottest::handleCount());
}

// --- A process token without the privilege (probe processes) ------------------

struct ProbeCase {
    const char* label;
    std::wstring arguments;      // after the report file
    DWORD exitCode;              // 0: the operation answered true
    const wchar_t* failure;      // the one failure record expected, or null
    const wchar_t* failureClass;
    const wchar_t* failureMethod;
};

TEST(PrivilegeProbeTest, ProcessTokenWithoutThePrivilegeFailsWithThePlatformsCode) {
    const std::wstring hiveKey = L"Software\\KrxRebootTests\\ProbeHive";
    ASSERT_TRUE(krxtest::setRegDword(HKEY_CURRENT_USER, hiveKey, L"v", 1));
    // The folder exists because freshReportFile, called at the start of each pass, creates it.
    const std::wstring hive = L"C:\\reboot\\probe.hiv";
    // The probe command, the quoted key and the hive file to write.
    const std::wstring exportArgs = L"exportKey \"" + hiveKey + L"\" " + hive;
    const ProbeCase cases[] = {
        {"shutdown privilege held", L"setShutdownPrivilege", 0, nullptr, nullptr, nullptr},
        {"shutdown privilege removed", L"--drop SeShutdownPrivilege setShutdownPrivilege", 1,
         L"AdjustTokenPrivileges call failed for handle:m_hToken", L"CKRXWinReboot", L"setShutdownPrivilege"},
        {"hive save with the backup privilege", exportArgs, 0, nullptr, nullptr, nullptr},
        {"hive save without the backup privilege", L"--drop SeBackupPrivilege " + exportArgs, 1,
         L"AdjustTokenPrivileges call failed for handle:hToken", L"CKRXWindowsProcess", L"setPrivilege"},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::wstring report = reboottest::freshReportFile(L"report");
        // The hive is deleted before every case, so the check after the loop sees only what the
        // last case wrote.
        DeleteFileW(hive.c_str());
        // runProgram writes this only when the program ends in time; the assertion on its result
        // guards that.
        DWORD exitCode = 99;
        // The probe writes its records into the report file (--capture) and gets 30 seconds before
        // it is stopped.
        ASSERT_TRUE(reboottest::runProgram(L"\"" + reboottest::probe(L"privilege_probe.exe") + L"\" \"" + report +
                                               L"\" --capture " + c.arguments,
                                           30000, exitCode));
        // The probe ends with 3 when it cannot take the privilege out of its own token, as the
        // skip message says.
        if (exitCode == 3) {
            GTEST_SKIP() << "this platform cannot take a privilege out of the process token";
        }
        EXPECT_EQ(c.exitCode, exitCode);
        const reboottest::ProbeReport result = reboottest::readProbeReport(report);
        EXPECT_TRUE(result.hasResult);
        std::vector<reboottest::ProbeRecord> failures;
        for (const reboottest::ProbeRecord& record : result.records)
            if (record.level == KRX_LEVEL_EXCEPTION_BAD || record.level == KRX_LEVEL_WARNING) failures.push_back(record);
        if (!c.failure) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        // Only the privilege step may fail: the failure must stop the operation before the
        // registry call.
        ASSERT_EQ(1u, failures.size()) << "the registry call is not reached";
        EXPECT_EQ(c.failure, failures[0].message);
        EXPECT_EQ(c.failureClass, failures[0].className);
        EXPECT_EQ(c.failureMethod, failures[0].methodName);
        EXPECT_EQ(static_cast<unsigned long>(ERROR_NOT_ALL_ASSIGNED), failures[0].code);
    }
    // The privilege failure must leave no hive on disk.
    EXPECT_FALSE(krxtest::fileExists(hive)) << "the last case writes no hive";
    DeleteFileW(hive.c_str());
    krxtest::deleteRegTree(HKEY_CURRENT_USER, L"Software\\KrxRebootTests");
}

}  // namespace
