/*
 * Starts and tracks helper processes for tests. launch creates a process, closes its thread handle
 * and hands the process handle to a ChildProcess, which terminates and waits for a process still
 * running when it is destroyed or replaced. startProgram and startStandIn return only once the
 * process's image path is readable; processesWithImage and openableProcesses enumerate processes
 * and read image paths. FileHolder pairs two named manual-reset events with a fileholder.exe
 * process: it waits for the ready event and signals the release event to make the holder close the
 * file.
 */
#include "krx_test_programs.h"

#include <psapi.h>

#include <utility>

#include "krx_test_support.h"

namespace krxtest {
namespace {

// A path without a backslash gives an empty folder, and launch then passes no working directory.
std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Starts the program without waiting for anything; the thread handle is
// closed at once, the process handle goes to the holder.  A start that fails
// leaves the platform's error code in `startError`, when given.
ChildProcess launch(const std::wstring& program, const std::wstring& arguments, const std::wstring& workingDir,
                    DWORD* startError = nullptr) {
    // The program is quoted so that a path with spaces stays one argument in the command line.
    std::wstring cmd = L"\"" + program + L"\"";
    if (!arguments.empty()) cmd += L" " + arguments;
    const std::wstring dir = workingDir.empty() ? folderOf(program) : workingDir;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(program.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
        if (startError) *startError = GetLastError();
        return ChildProcess();
    }
    CloseHandle(pi.hThread);
    return ChildProcess(pi.hProcess, pi.dwProcessId);
}

// K32EnumProcesses reports only the bytes it wrote, so a full buffer may mean there are more
// processes. The buffer is doubled (1024, 2048, ...) until the answer is shorter than the buffer;
// any failure gives an empty list.
std::vector<DWORD> allProcessIds() {
    std::vector<DWORD> ids(1024);
    for (;;) {
        DWORD bytes = 0;
        if (!K32EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
        if (bytes < ids.size() * sizeof(DWORD)) {
            ids.resize(bytes / sizeof(DWORD));
            return ids;
        }
        ids.resize(ids.size() * 2);
    }
}

std::wstring uniqueEventName(const wchar_t* role) {
    // The process ID and a counter keep event names distinct across holders and across test
    // processes.
    static LONG counter = 0;
    return L"krxtest.fileholder." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(InterlockedIncrement(&counter)) + L"." + role;
}

}  // namespace

ChildProcess::~ChildProcess() {
    terminate();
    if (m_process) CloseHandle(m_process);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_process(std::exchange(other.m_process, nullptr)), m_id(std::exchange(other.m_id, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // old takes over the current process, so when it leaves scope it terminates that process
        // and closes its handle; a self-move changes nothing.
        ChildProcess old(std::move(*this));
        m_process = std::exchange(other.m_process, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

bool ChildProcess::running() const {
    // A zero-timeout wait that times out means the process has not ended yet.
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::wait(DWORD timeoutMs, DWORD& exitCode) const {
    if (!m_process || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    if (!GetExitCodeProcess(m_process, &code)) return false;
    exitCode = code;
    return true;
}

bool ChildProcess::terminate(UINT code) {
    if (!m_process) return false;
    // The 10 s wait also covers a process that had already ended, which returns at once; without a
    // handle the result is false.
    if (running()) TerminateProcess(m_process, code);
    return WaitForSingleObject(m_process, 10000) == WAIT_OBJECT_0;
}

ChildProcess startProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& workingDir,
                          DWORD timeoutMs) {
    // Polls every 10 ms until the image path is readable. On timeout, or when the process ends
    // first, child is dropped and its destructor terminates it.
    ChildProcess child = launch(program, arguments, workingDir);
    for (DWORD waited = 0; child.started(); waited += 10) {
        if (!processImagePath(child.handle()).empty()) return child;
        if (waited >= timeoutMs || !child.running()) break;
        Sleep(10);
    }
    return ChildProcess();
}

ChildProcess startStandIn(const std::wstring& folder, DWORD seconds) {
    makeFolder(folder);
    const std::wstring image = folder + L"\\lockwell.exe";
    if (!copyFromBin(L"standin_lockwell.exe", image)) return ChildProcess();
    return startProgram(image, std::to_wstring(seconds));
}

std::vector<DWORD> processesWithImage(const std::wstring& imagePath) {
    std::vector<DWORD> matches;
    for (DWORD id : allProcessIds()) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        // Processes that cannot be opened are skipped without a trace.
        if (!process) continue;
        if (processImagePath(process) == imagePath) matches.push_back(id);
        CloseHandle(process);
    }
    return matches;
}

std::wstring processImagePath(HANDLE process) {
    wchar_t path[MAX_PATH] = {};
    DWORD n = MAX_PATH;
    // Paths that fill the whole buffer or fail to read give an empty string.
    return QueryFullProcessImageNameW(process, 0, path, &n) && n > 0 && n < MAX_PATH ? std::wstring(path, n)
                                                                                      : std::wstring();
}

std::vector<ProcessEntry> openableProcesses() {
    std::vector<ProcessEntry> processes;
    for (DWORD id : allProcessIds()) {
        HANDLE process =
            OpenProcess(PROCESS_TERMINATE | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id);
        if (!process) continue;
        processes.push_back({id, processImagePath(process)});
        CloseHandle(process);
    }
    return processes;
}

bool copyFromBin(const std::wstring& name, const std::wstring& destination) {
    return CopyFileW((binDir() + L"\\" + name).c_str(), destination.c_str(), FALSE) != FALSE;
}

// Both events start unsignalled and stay signalled once set. The wait ends on ready (index 0,
// holding), on the holder's exit (index 1, not holding) or after 10 s (not holding).
FileHolder::FileHolder(const std::wstring& path, DWORD seconds) {
    const std::wstring readyName = uniqueEventName(L"ready"), releaseName = uniqueEventName(L"release");
    m_ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    m_release = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    if (!m_ready || !m_release) return;
    m_process = launch(binDir() + L"\\fileholder.exe",
                       L"\"" + path + L"\" " + readyName + L" " + releaseName + L" " + std::to_wstring(seconds),
                       L"", &m_startError);
    if (!m_process.started()) return;
    const HANDLE either[] = {m_ready, m_process.handle()};
    m_holding = WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
}

std::string FileHolder::whyNotHolding() const {
    DWORD code = 0;
    // Checked in order: not started, already exited with a code, then holding or late.
    if (!m_process.started()) return "fileholder.exe not started, error " + std::to_string(m_startError);
    if (exitCode(code)) return "fileholder.exe ended with exit code " + std::to_string(code);
    return m_holding ? "holding" : "fileholder.exe not ready in time";
}

FileHolder::~FileHolder() {
    // Releasing first lets the holder close the file and end before the events are closed; a
    // holder still running is then terminated by m_process's destructor.
    release();
    if (m_ready) CloseHandle(m_ready);
    if (m_release) CloseHandle(m_release);
}

bool FileHolder::release() {
    // holding() turns false even when the release cannot be sent. The result is true only for exit
    // code 0 within 10 s.
    m_holding = false;
    if (!m_release || !m_process.started()) return false;
    SetEvent(m_release);
    DWORD code = 1;
    return m_process.wait(10000, code) && code == 0;
}

}  // namespace krxtest
