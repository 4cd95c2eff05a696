// What the privilege, reboot and message-box tests share: the process's
// handle count, the state of a privilege in a token as the platform reports
// it, the probe programs' reports, and the records the library logged.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"

namespace reboottest {

// The number of handles this process holds (0 when it cannot be read).
DWORD handleCount();

// How a token holds one privilege.
enum class Held { Absent, Disabled, Enabled };
Held privilegeState(HANDLE token, const wchar_t* name);
// The same for this process's own token.
Held ownPrivilegeState(const wchar_t* name);

// A token of this process's own, with every access: either the process
// token itself or a primary duplicate of it, which the test may change
// without touching the process. Closed by the destructor.
class TestToken {
public:
    enum Kind { Process, Duplicate };
    explicit TestToken(Kind kind);
    ~TestToken();
    TestToken(const TestToken&) = delete;
    TestToken& operator=(const TestToken&) = delete;
    HANDLE get() const { return m_token; }
    HANDLE* address() { return &m_token; }
    // Removes the privilege from this token for good; true when it is gone.
    bool remove(const wchar_t* name);

private:
    HANDLE m_token = nullptr;
};

// One line of a probe's report (see tests/helpers/probe_report.h).
struct ProbeRecord {
    unsigned long level = 0;
    unsigned long code = 0;
    std::wstring className;
    std::wstring methodName;
    std::wstring message;
};
struct ProbeReport {
    bool hasResult = false;
    long result = -1;
    long answer = -1;
    std::vector<ProbeRecord> records;
};
ProbeReport readProbeReport(const std::wstring& path);

// Runs a command line in this prefix and waits up to timeoutMs for its end;
// true, with its exit code, when it ended in time (it is ended otherwise).
bool runProgram(const std::wstring& commandLine, DWORD timeoutMs, DWORD& exitCode);

// A probe program's full path, in the test executables' folder.
std::wstring probe(const wchar_t* name);
// A report file for the running test, emptied: C:\reboot\<test>.<suffix>.
std::wstring freshReportFile(const wchar_t* suffix);

// The records a capture holds whose level is one of the exception or
// warning levels (traces and notices left out).
std::vector<krxtest::LoggedRecord> failureRecords();

}  // namespace reboottest
