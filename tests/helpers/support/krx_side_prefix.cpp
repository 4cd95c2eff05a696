/*
 * Runs test steps in a separate Wine prefix by starting side_prefix.sh through the Unix bash with
 * a status file, a step name, the prefix name and the step's arguments. A process started through
 * Unix gives the test no handle, so each step returns a SideRun that polls the status file and
 * reads its first line as the exit code. The constructor derives the prefix's Unix root from the
 * build folder and runs "create"; the destructor runs "end" only when a root was set. reach and
 * local translate paths between the two prefixes through drive Z:.
 */
#include "krx_side_prefix.h"

#include <cstdlib>

#include "krx_test_support.h"

namespace krxtest {
namespace {

using UnixFileNameFn = char*(CDECL*)(LPCWSTR);

// The Unix path of a path in the running prefix, through Wine's own
// kernel32 export; empty when not running under Wine or the path has none.
std::wstring unixPath(const std::wstring& windowsPath) {
    // Outside Wine this export is absent and GetProcAddress gives null, which turns into an empty
    // path.
    auto toUnix = reinterpret_cast<UnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* name = toUnix(windowsPath.c_str());
    if (!name) return {};
    std::wstring result = fromUtf8(name);
    // The Unix name is converted from UTF-8 before its buffer is released on the process heap.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// For example, "/tmp/a/b" becomes "Z:\tmp\a\b".
std::wstring driveZ(const std::wstring& unix) {
    std::wstring path = L"Z:" + unix;
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

// "C:\x\bin" gives "C:\x"; a path without a backslash is returned whole, because substr takes npos
// as "to the end".
std::wstring parentOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// The suite's name as scripts/wine-test gave it (one executable may run in
// several settings), else the executable's own name.
std::wstring suiteName() {
    wchar_t given[MAX_PATH] = {};
    const DWORD cch = GetEnvironmentVariableW(L"KRX_SUITE_NAME", given, MAX_PATH);
    // A result of 0 means the variable is unset, and one of MAX_PATH or more means it did not fit;
    // both fall back to the executable's name without folder and extension.
    if (cch > 0 && cch < MAX_PATH) return given;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L'\\') + 1);
    return name.substr(0, name.rfind(L'.'));
}

// One argument as CommandLineToArgvW reads it back: quoted when it has blanks
// or quotes, with backslashes doubled only where they come before a quote.
std::wstring quoted(const std::wstring& argument) {
    // Backslashes are counted and written only when the next character is known. Before a quote, n
    // of them become 2n+1 and the quote follows; at the end they are doubled before the closing
    // quote. For example, a\"b becomes "a\\\"b", which CommandLineToArgvW reads back as a\"b. An
    // empty argument becomes "".
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The process ID and a per-process counter keep status files apart across concurrent steps and
// suites. The delete removes a leftover, so a SideRun never reads an old exit code.
std::wstring newStatusFile() {
    static LONG counter = 0;
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"krxside-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(InterlockedIncrement(&counter)) + L".status";
    DeleteFileW(path.c_str());
    return path;
}

}  // namespace

// Polls every 20 ms, and the timeout is checked only after a read, so a timeout of 0 still looks
// once. After the first success, the stored code is returned without any further reads. A SideRun
// without a status file returns false at once.
bool SideRun::wait(DWORD timeoutMs, DWORD& exitCode) {
    for (DWORD waited = 0; !m_ended && !m_status.empty(); waited += 20) {
        const std::vector<std::string> lines = readLines(m_status);
        if (!lines.empty()) {
            // A first line that is not a number gives 0.
            m_exitCode = static_cast<DWORD>(std::strtoul(lines.front().c_str(), nullptr, 10));
            m_ended = true;
            DeleteFileW(m_status.c_str());
            break;
        }
        if (waited >= timeoutMs) return false;
        Sleep(20);
    }
    if (m_ended) exitCode = m_exitCode;
    return m_ended;
}

// For example, suite "setup_tests" and name "reboot" give "setup_tests-side-reboot". Outside Wine,
// buildDir is empty: m_unixRoot stays empty, ready() stays false, and the destructor skips "end".
// Ready needs "create" to end within 120 s with code 0.
SidePrefix::SidePrefix(const std::wstring& name) : m_name(suiteName() + L"-side-" + name) {
    const std::wstring buildDir = unixPath(parentOf(binDir()));
    if (buildDir.empty()) return;
    m_unixRoot = buildDir + L"/wine/" + m_name;
    DWORD code = 1;
    m_ready = step(L"create", {}).wait(120000, code) && code == 0;
}

SidePrefix::~SidePrefix() {
    if (m_unixRoot.empty()) return;
    DWORD code = 0;
    // The result of "end" is not checked; the destructor only waits up to 60 s for it.
    step(L"end", {}).wait(60000, code);
}

std::wstring SidePrefix::reach(const std::wstring& suitePath) const {
    const std::wstring unix = unixPath(suitePath);
    return unix.empty() ? std::wstring() : driveZ(unix);
}

std::wstring SidePrefix::local(const std::wstring& sidePath) const {
    // "C:\dir\file" lies at <prefix>/drive_c/dir/file.
    return driveZ(m_unixRoot + L"/drive_c") + sidePath.substr(2);
}

SideRun SidePrefix::start(const std::vector<std::wstring>& commandLine) const {
    return step(L"run", commandLine);
}

bool SidePrefix::run(const std::vector<std::wstring>& commandLine, DWORD timeoutMs, DWORD& exitCode) const {
    return start(commandLine).wait(timeoutMs, exitCode);
}

// The script and the status file are passed as Unix paths, while the step name goes unquoted. Both
// handles are closed at once because the end is learnt from the status file. A failed start gives
// an empty SideRun, whose started() is false.
SideRun SidePrefix::step(const std::wstring& name, const std::vector<std::wstring>& arguments) const {
    const std::wstring status = newStatusFile();
    std::wstring cmd = L"Z:\\bin\\bash " + quoted(unixPath(binDir() + L"\\side_prefix.sh")) + L" " +
                       quoted(unixPath(status)) + L" " + name + L" " + quoted(m_name);
    for (const std::wstring& argument : arguments) cmd += L" " + quoted(argument);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return SideRun();
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    return SideRun(status);
}

}  // namespace krxtest
