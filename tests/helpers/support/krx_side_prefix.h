#pragma once
// A Wine prefix of a test's own, beside the prefix its suite runs in, for
// what must not happen in the suite's prefix.  A restart request (ExitWindowsEx
// with EWX_REBOOT) starts "wineboot --end-session" there and returns at once:
// every other process with a top-level window then gets WM_QUERYENDSESSION and
// WM_ENDSESSION and is ended, and the boot tasks (RunOnce entries among them)
// run again.  Processes without windows, the system processes and the
// wineserver go on running.
//
// The side prefix is a fresh copy of the booted template (about 2 s) with a
// wineserver of its own, at build/wine/<suite>-side-<name>; its programs share
// the suite's X display.  Programs in it reach the suite's files through drive
// Z:.  Under Wine only: the steps are carried out by side_prefix.sh (beside the
// test executables) through the Unix shell.
#include <windows.h>

#include <string>
#include <vector>

namespace krxtest {

// One program started in a side prefix.  A Windows program gets no handle for
// a process started through Unix, so its end is learnt from a status file.
class SideRun {
public:
    SideRun() = default;
    explicit SideRun(const std::wstring& statusFile) : m_status(statusFile) {}
    // True when the run was started at all.
    bool started() const { return !m_status.empty(); }
    // Waits up to `timeoutMs` for the program to end; true, with its exit code
    // as wine reports it (0-255), when it has ended.  `exitCode` is untouched
    // otherwise.  The status file is removed once read.
    bool wait(DWORD timeoutMs, DWORD& exitCode);

private:
    std::wstring m_status;
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

class SidePrefix {
public:
    // Makes the prefix afresh (a leftover one of the same name is ended and
    // replaced) and starts its wineserver; ready() tells whether that worked.
    explicit SidePrefix(const std::wstring& name);
    // Ends the wineserver and every process still running in the prefix, and
    // removes the prefix.
    ~SidePrefix();
    SidePrefix(const SidePrefix&) = delete;
    SidePrefix& operator=(const SidePrefix&) = delete;

    bool ready() const { return m_ready; }

    // The path under which programs in the side prefix reach `suitePath`, a
    // full path in the suite's own prefix (a Z: path); empty if it has none.
    std::wstring reach(const std::wstring& suitePath) const;
    // The path under which the suite reaches `sidePath`, a full path on the
    // side prefix's drive C:, for preparing or checking its files.
    std::wstring local(const std::wstring& sidePath) const;

    // Starts `wine PROGRAM ARGS...` in the side prefix and returns at once.
    // The first element is the program as the side prefix sees it (see
    // reach()); each element is passed as one argument.
    SideRun start(const std::vector<std::wstring>& commandLine) const;
    // Starts and waits up to `timeoutMs`; true, with the exit code, when the
    // program ended in time.
    bool run(const std::vector<std::wstring>& commandLine, DWORD timeoutMs, DWORD& exitCode) const;

private:
    SideRun step(const std::wstring& name, const std::vector<std::wstring>& arguments) const;

    std::wstring m_name;       // folder name below build/wine
    std::wstring m_unixRoot;   // the prefix as a Unix path
    bool m_ready = false;
};

}  // namespace krxtest
