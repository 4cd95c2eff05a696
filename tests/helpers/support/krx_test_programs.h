#pragma once
// Helper processes of the test bench: programs started from a folder, the
// stand-in for the product's process, the process scan by image path, and a
// file held open without sharing by another process.
#include <windows.h>

#include <string>
#include <vector>

namespace krxtest {

// A process started by a test; the holder owns its handle.  A process still
// running when its holder goes is terminated and waited for, so that no test
// leaves one behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(HANDLE process, DWORD id) : m_process(process), m_id(id) {}
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_process != nullptr; }
    HANDLE handle() const { return m_process; }
    DWORD id() const { return m_id; }
    bool running() const;
    // Waits up to `timeoutMs` for the process to end; true, with its exit
    // code, when it has ended.  `exitCode` is untouched otherwise.
    bool wait(DWORD timeoutMs, DWORD& exitCode) const;
    // Terminates the process with `code` if it still runs and waits for its
    // end; true when it has ended.
    bool terminate(UINT code = 1);

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// Starts `program` (full path) with `arguments` (as written on a command line
// after the program), in `workingDir`, or in the program's own folder when that
// is empty.  Returns once the process's image path can be read, so that
// a process scan already sees it; a holder that is not started() when the
// program could not be started or did not become visible within `timeoutMs`
// (such a process is terminated).
ChildProcess startProgram(const std::wstring& program, const std::wstring& arguments = L"",
                          const std::wstring& workingDir = L"", DWORD timeoutMs = 10000);

// The product's process: copies the stand-in program into `folder` (created
// if missing) as "lockwell.exe", overwriting, and starts it from there as
// startProgram does.  It ends by itself with exit code 3 after `seconds`.
ChildProcess startStandIn(const std::wstring& folder, DWORD seconds = 120);

// IDs of the running processes whose image path equals `imagePath` exactly
// (same length, same code units), found as the installer looks for the
// product: K32EnumProcesses, then QueryFullProcessImageNameW on each process
// that can be opened.  Empty when none matches or the scan fails.
std::vector<DWORD> processesWithImage(const std::wstring& imagePath);

// The image path of a running process as the installer reads it
// (QueryFullProcessImageNameW, which answers for either architecture);
// empty when it cannot be read.
std::wstring processImagePath(HANDLE process);

// A running process as the installer's scan sees it.
struct ProcessEntry {
    DWORD id;
    std::wstring image;  // empty when it cannot be read
};

// The processes that can be opened as the installer opens them
// (PROCESS_TERMINATE | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION |
// SYNCHRONIZE), in the
// platform's order, with their image paths.  The platform lists
// processes in the order they were started.
std::vector<ProcessEntry> openableProcesses();

// Copies the helper program or library `name` from the folder of the test
// executables to `destination` (a full path), overwriting; true on success.
bool copyFromBin(const std::wstring& name, const std::wstring& destination);

// Keeps a file open with share mode 0 in another process (fileholder.exe),
// from construction until release() or destruction.  While it is held,
// CopyFileW onto it, MoveFileExW of it and DeleteFileW of it fail with
// ERROR_SHARING_VIOLATION (32).
class FileHolder {
public:
    // Starts the holder and waits (up to 10 s) until it has the file open; the
    // holder lets go by itself after `seconds`.  The file must exist.
    explicit FileHolder(const std::wstring& path, DWORD seconds = 120);
    ~FileHolder();
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // True while the holder has the file open (after construction succeeded
    // and before release()).
    bool holding() const { return m_holding; }
    // The platform's error code when the holder program could not be
    // started; 0 otherwise.
    DWORD startError() const { return m_startError; }
    // Why the holder is not holding, for a test's failure message.
    std::string whyNotHolding() const;
    // Tells the holder to close the file and waits for it to end; true when it
    // ended after closing the file as told (exit code 0).
    bool release();
    // The holder's exit code once it has ended: 0 released, 1 timed out,
    // 2 bad usage, 3 the file could not be opened.
    bool exitCode(DWORD& code) const { return m_process.wait(0, code); }

private:
    HANDLE m_ready = nullptr;
    HANDLE m_release = nullptr;
    ChildProcess m_process;
    DWORD m_startError = 0;
    bool m_holding = false;
};

}  // namespace krxtest
