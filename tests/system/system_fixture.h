#pragma once
// Bench pieces of the system-service tests: runs of system_probe.exe in a
// process of its own (with the Windows version Wine reports to it, its
// environment and its folder chosen per run), registry values saved and put
// back, and a drive letter mapped onto a folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "krx_test_support.h"
#include "krx_trace.h"

namespace systemtest {

// What one run of system_probe.exe answered.
struct ProbeRun {
    bool ended = false;
    DWORD exitCode = 0xFFFFFFFF;
    std::map<std::string, std::wstring> answers;  // key=value lines of its result file

    // The answer for key; "<missing>" when the probe wrote none.
    std::wstring operator[](const std::string& key) const;
};

struct ProbeOptions {
    std::wstring program;     // full path; empty: system_probe.exe of the test programs' folder
    std::wstring workingDir;  // empty: the program's folder
    // Variables set (second non-null) or removed (second null) in the
    // environment the probe starts with; the rest is this process's.
    std::vector<std::pair<std::wstring, const wchar_t*>> environment;
    // Variables Wine itself reads from the Unix environment when a program
    // starts (WINEDLLOVERRIDES, ...): with any, the probe is started through
    // /usr/bin/env and wine, and its exit code is not known (ProbeRun's
    // exitCode stays 0xFFFFFFFF; ended says that its result file came).
    std::vector<std::pair<std::wstring, std::wstring>> unixEnvironment;
};

// Turns function tracing on for the life of the object (records reach a
// LogCapture's sink), then puts back the state it found.
class TracingOn {
public:
    TracingOn() : m_previous(g_ulKrxTracingState) { krxSetTracingState(KRX_TRACING_ON); }
    ~TracingOn() { krxSetTracingState(m_previous); }
    TracingOn(const TracingOn&) = delete;
    TracingOn& operator=(const TracingOn&) = delete;

private:
    unsigned long m_previous;
};

// Runs the probe with `arguments` (after the result file) and waits up to 30 s.
ProbeRun runProbe(const std::vector<std::wstring>& arguments, const ProbeOptions& options = {});

// Makes Wine report another Windows version ("winxp", "vista", "win8", ...)
// to programs of the file name `exeName`, for the life of the object.
class WineVersionScope {
public:
    WineVersionScope(const std::wstring& exeName, const wchar_t* wineVersionName);
    ~WineVersionScope();
    WineVersionScope(const WineVersionScope&) = delete;
    WineVersionScope& operator=(const WineVersionScope&) = delete;

private:
    std::wstring m_key;
};

// Keeps one registry value as it was (or absent) and puts it back when the
// object goes.
class SavedRegistryValue {
public:
    SavedRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name);
    ~SavedRegistryValue();
    SavedRegistryValue(const SavedRegistryValue&) = delete;
    SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

    // Sets the value (REG_SZ / REG_DWORD) or removes it.
    bool setString(const std::wstring& value) const;
    bool setDword(DWORD value) const;
    void remove() const;

private:
    HKEY m_root;
    std::wstring m_path;
    std::wstring m_name;
    bool m_existed = false;
    DWORD m_type = REG_NONE;
    std::vector<unsigned char> m_data;
};

// Maps drive `letter` (for example L'Q') onto `folder` for this Wine prefix,
// the way winecfg does (a link in the prefix's dosdevices folder, made by the
// Unix ln), and removes the mapping again. ready() tells whether it worked.
class DriveMapping {
public:
    DriveMapping(wchar_t letter, const std::wstring& folder);
    ~DriveMapping();
    DriveMapping(const DriveMapping&) = delete;
    DriveMapping& operator=(const DriveMapping&) = delete;

    bool ready() const { return m_ready; }

private:
    std::wstring m_link;  // Unix path of the link
    std::wstring m_root;  // the drive's root, "Q:\"
    bool m_ready = false;
};

// The Unix path of a Windows path (empty when Wine cannot tell).
std::wstring unixPath(const std::wstring& windowsPath);

// Starts a Unix program (full Unix path) with its arguments through Wine;
// true when it could be started. Wine gives no handle for such a process:
// callers wait for its effect.
bool runUnix(const std::vector<std::wstring>& commandLine);

// The system folder (GetSystemDirectoryW).
std::wstring systemFolder();

// Case-insensitive comparison of two paths, as the file system compares them.
bool samePath(const std::wstring& a, const std::wstring& b);

}  // namespace systemtest
