/*
 * Helpers for the reboot tests. One counts this process's open handles from the system-wide handle
 * table, so a test can compare the count before and after an operation; a count of 0 means the
 * query failed. Others read a privilege's state from a token and open or duplicate the process
 * token, which TestToken can strip of a privilege. The rest parse the tab-separated report a probe
 * writes, start a probe and wait for its exit code, name a fresh report file per test and keep
 * only the failure records from the captured log.
 */
#include "reboot_fixture.h"

#include <algorithm>

#include "krx_test_support.h"

namespace reboottest {

namespace {
// The system's handle table as NtQuerySystemInformation(SystemHandleInformation)
// returns it.
struct SystemHandleEntry {
    // Only ownerPid is read; the other fields keep each entry the right size so the array can be
    // indexed.
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandleTable {
    ULONG count;
    // Declared with one element, but count entries follow one another in the returned buffer.
    SystemHandleEntry handles[1];
};
// The function is resolved at run time from ntdll.dll, so an absent export gives a null pointer
// and a count of 0.
typedef LONG(WINAPI* QuerySystemInformation)(ULONG, PVOID, ULONG, PULONG);
const ULONG kSystemHandleInformation = 16;
const LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
}  // namespace

DWORD handleCount() {
    // GetProcessHandleCount answers 0 under Wine 8; the system's handle table
    // lists every handle with its owner, here as on Windows.
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    // Starts at 64 KiB. On a length mismatch the buffer grows to the larger of twice its size and
    // needed plus 4096, then the query is retried: for example 65536 with needed 70000 becomes
    // 131072.
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        // Any other failure status gives 0, the same value as a missing function.
        if (status != 0) return 0;
        break;
    }
    const SystemHandleTable* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    const ULONG self = GetCurrentProcessId();
    DWORD count = 0;
    // Counts only the entries whose owner is this process.
    for (ULONG i = 0; i < table->count; ++i)
        if (table->handles[i].ownerPid == self) ++count;
    return count;
}

Held privilegeState(HANDLE token, const wchar_t* name) {
    LUID luid = {};
    // An unknown name gives Absent, so callers cannot tell it apart from a privilege the token
    // lacks.
    if (!LookupPrivilegeValueW(nullptr, name, &luid)) return Held::Absent;
    DWORD size = 0;
    // The first call, with no buffer, only learns the size needed.
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    // The buffer holds at least one byte, so data() is valid even when size stays 0; in that case
    // this call fails and the answer is Absent.
    if (!GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) return Held::Absent;
    const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = privileges->Privileges[i];
        // Compared part by part, with the enabled bit of the match deciding between Enabled and
        // Disabled.
        if (entry.Luid.LowPart == luid.LowPart && entry.Luid.HighPart == luid.HighPart)
            return (entry.Attributes & SE_PRIVILEGE_ENABLED) ? Held::Enabled : Held::Disabled;
    }
    return Held::Absent;
}

Held ownPrivilegeState(const wchar_t* name) {
    // Opens the process token for the one query; the TestToken closes it on return.
    TestToken token(TestToken::Process);
    return privilegeState(token.get(), name);
}

TestToken::TestToken(Kind kind) {
    HANDLE process = nullptr;
    // If the token cannot be opened, the constructor returns without assigning m_token.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &process)) return;
    if (kind == Process) {
        m_token = process;
        return;
    }
    // The process handle is closed after duplication, so a Duplicate object holds one handle, the
    // same as a Process object.
    DuplicateTokenEx(process, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &m_token);
    CloseHandle(process);
}

TestToken::~TestToken() {
    // Closes whichever token the constructor kept.
    if (m_token) CloseHandle(m_token);
}

bool TestToken::remove(const wchar_t* name) {
    TOKEN_PRIVILEGES removal = {};
    removal.PrivilegeCount = 1;
    removal.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    // The final check is needed because the adjustment can report success without removing the
    // privilege.
    return LookupPrivilegeValueW(nullptr, name, &removal.Privileges[0].Luid) &&
           AdjustTokenPrivileges(m_token, FALSE, &removal, 0, nullptr, nullptr) &&
           privilegeState(m_token, name) == Held::Absent;
}

namespace {
std::vector<std::wstring> splitTabs(const std::wstring& line) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find(L'\t', start);
        // Splitting "a\tb" gives {"a","b"}, "" gives {""} and a trailing tab gives a trailing
        // empty field. There is always at least one field, so fields[0] below always exists.
        fields.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos) return fields;
        start = tab + 1;
    }
}
}  // namespace

ProbeReport readProbeReport(const std::wstring& path) {
    ProbeReport report;
    // Lines with an unknown tag or the wrong number of fields are skipped, and the defaults of
    // ProbeReport stay in place.
    for (const std::string& raw : krxtest::readLines(path)) {
        const std::vector<std::wstring> fields = splitTabs(krxtest::fromUtf8(raw));
        if (fields[0] == L"result" && fields.size() == 2) {
            report.hasResult = true;
            report.result = _wtol(fields[1].c_str());
        } else if (fields[0] == L"answer" && fields.size() == 2) {
            report.answer = _wtol(fields[1].c_str());
        } else if (fields[0] == L"record" && fields.size() == 6) {
            report.records.push_back(ProbeRecord{wcstoul(fields[1].c_str(), nullptr, 10),
                                                 wcstoul(fields[2].c_str(), nullptr, 10), fields[3], fields[4],
                                                 fields[5]});
        }
    }
    return report;
}

bool runProgram(const std::wstring& commandLine, DWORD timeoutMs, DWORD& exitCode) {
    // The command line is copied into a local buffer because CreateProcessW may write into the
    // buffer it gets.
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // The thread handle is never used, so it is closed right away.
    CloseHandle(process.hThread);
    bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (ended) {
        ended = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
    } else {
        // On timeout the program is killed with code 1 and waited for up to 10 seconds; the
        // function returns false and leaves exitCode unwritten.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hProcess);
    return ended;
}

// Probe programs live in the test binaries' folder.
std::wstring probe(const wchar_t* name) { return krxtest::binDir() + L"\\" + name; }

std::wstring freshReportFile(const wchar_t* suffix) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after suite and test, with '/' turned into '_' because parameterized test names
    // contain slashes.
    std::wstring name = krxtest::fromUtf8(std::string(info->test_suite_name()) + "." + info->name());
    for (wchar_t& ch : name)
        if (ch == L'/') ch = L'_';
    // Ensures C:\reboot exists before a path inside it is handed out.
    krxtest::makeFolder(L"C:\\reboot");
    const std::wstring path = L"C:\\reboot\\" + name + L"." + suffix;
    // A file left from an earlier run is deleted, so a reader never takes a stale report for a new
    // one.
    DeleteFileW(path.c_str());
    return path;
}

std::vector<krxtest::LoggedRecord> failureRecords() {
    std::vector<krxtest::LoggedRecord> failures;
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
        if (record.level == KRX_LEVEL_EXCEPTION_BAD || record.level == KRX_LEVEL_WARNING)
            failures.push_back(record);
    return failures;
}

}  // namespace reboottest
