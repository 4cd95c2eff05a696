/*
 * Starts system_probe.exe in a process of its own with an environment block built from this
 * process's environment plus the requested changes, waits for it, and parses the key=value lines
 * of a fixed result file into a ProbeRun. When Wine-level Unix variables are requested, the
 * command line goes through /usr/bin/env and wine, so the end is detected by the result file
 * appearing rather than by a process handle. The remaining helpers are scoped objects:
 * WineVersionScope owns a per-program AppDefaults key, SavedRegistryValue snapshots one value and
 * writes it back in its destructor, and DriveMapping creates and removes a dosdevices link through
 * runUnix.
 */
#include "system_fixture.h"

#include <algorithm>

namespace systemtest {
namespace {

// One fixed result path is shared by every run, so runs must not overlap; runProbe deletes the
// file before each start.
const wchar_t kResultFolder[] = L"C:\\system\\probe";
const wchar_t kResultFile[] = L"C:\\system\\probe\\result.txt";

std::wstring quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

std::wstring upper(std::wstring s) {
    if (!s.empty()) CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// The search for '=' starts at index 1 so hidden entries such as "=C:=C:\dir" keep their leading
// '=' in the name ("=C:") instead of yielding an empty one.
std::wstring nameOf(const std::wstring& entry) { return upper(entry.substr(0, entry.find(L'=', 1))); }

// This process's environment with the changes applied, as a block for
// CreateProcessW (entries sorted by name, each NUL-terminated, a final NUL).
std::vector<wchar_t> environmentBlock(const std::vector<std::pair<std::wstring, const wchar_t*>>& changes) {
    std::vector<std::wstring> entries;
    wchar_t* current = GetEnvironmentStringsW();
    // Walks the double-NUL-terminated block entry by entry; the empty string after the last entry
    // ends the loop.
    for (const wchar_t* p = current; *p; p += lstrlenW(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(current);
    for (const auto& change : changes) {
        const std::wstring name = upper(change.first);
        // Matching is case-insensitive, and every entry of that name is dropped, so the name
        // appears once at most; a null value stops here and only removes.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::wstring& e) { return nameOf(e) == name; }),
                      entries.end());
        if (change.second) entries.push_back(change.first + L"=" + change.second);
    }
    // Ordering compares the uppercased names, so case does not affect an entry's place.
    std::sort(entries.begin(), entries.end(),
              [](const std::wstring& a, const std::wstring& b) { return nameOf(a) < nameOf(b); });
    std::vector<wchar_t> block;
    for (const std::wstring& e : entries) {
        block.insert(block.end(), e.begin(), e.end());
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

// Keeps everything before the last backslash; a path without one comes back whole, since substr(0,
// npos) takes the entire string.
std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

}  // namespace

// "<missing>" lets a test tell a key the probe never wrote from one it wrote with an empty value.
std::wstring ProbeRun::operator[](const std::string& key) const {
    auto it = answers.find(key);
    return it == answers.end() ? L"<missing>" : it->second;
}

ProbeRun runProbe(const std::vector<std::wstring>& arguments, const ProbeOptions& options) {
    ProbeRun run;
    krxtest::makeFolder(kResultFolder);
    // A stale file from an earlier run would otherwise be parsed, and in the Unix route it would
    // signal the end at once.
    DeleteFileW(kResultFile);
    const std::wstring program = options.program.empty() ? krxtest::binDir() + L"\\system_probe.exe" : options.program;
    // The result file is always the probe's first argument, then the caller's arguments, each in
    // double quotes.
    std::wstring commandLine = quoted(program) + L" " + quoted(kResultFile);
    for (const std::wstring& argument : arguments) commandLine += L" " + quoted(argument);
    if (!options.unixEnvironment.empty()) {
        std::wstring throughEnv = L"Z:\\usr\\bin\\env";
        for (const auto& variable : options.unixEnvironment) throughEnv += L" " + variable.first + L"=" + variable.second;
        commandLine = throughEnv + L" wine " + commandLine;
    }
    std::vector<wchar_t> environment = environmentBlock(options.environment);
    const std::wstring workingDir = options.workingDir.empty() ? folderOf(program) : options.workingDir;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The command line is passed as a writable buffer because CreateProcessW may modify it;
    // CREATE_UNICODE_ENVIRONMENT matches the wchar_t block built above.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), workingDir.c_str(), &startup, &process)) {
        // The failure is nonfatal; the returned run has ended false, so a caller's
        // ASSERT_TRUE(run.ended) stops the test.
        ADD_FAILURE() << "system_probe.exe could not be started: " << GetLastError();
        return run;
    }
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) {
        // On a 30 s timeout the probe is terminated and ended stays false.
        run.ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
        if (!run.ended) TerminateProcess(process.hProcess, 1);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hProcess);
    } else {
        // Started through Unix: no handle; the result file tells the end.
        for (DWORD waited = 0; !run.ended && waited < 30000; waited += 50) {
            run.ended = krxtest::fileExists(kResultFile);
            if (!run.ended) Sleep(50);
        }
    }
    // The file is read even after a timeout; lines without '=' are skipped, a value may itself
    // contain '=', and a repeated key keeps its last value.
    for (const std::string& line : krxtest::readLines(kResultFile)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) run.answers[line.substr(0, equals)] = krxtest::fromUtf8(line.substr(equals + 1));
    }
    return run;
}

WineVersionScope::WineVersionScope(const std::wstring& exeName, const wchar_t* wineVersionName)
    : m_key(L"Software\\Wine\\AppDefaults\\" + exeName) {
    // A leftover Version from an earlier run is removed first; a null wineVersionName leaves the
    // key absent.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, m_key);
    if (wineVersionName) {
        EXPECT_TRUE(krxtest::setRegString(HKEY_CURRENT_USER, m_key, L"Version", wineVersionName));
    }
}

WineVersionScope::~WineVersionScope() { krxtest::deleteRegTree(HKEY_CURRENT_USER, m_key); }

SavedRegistryValue::SavedRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name)
    : m_root(root), m_path(path), m_name(name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD size = 0;
    // First query gets type and size only, the second fills m_data; an unopenable key or absent
    // value leaves m_existed false.
    if (RegQueryValueExW(key, name, nullptr, &m_type, nullptr, &size) == ERROR_SUCCESS) {
        m_data.resize(size);
        m_existed = RegQueryValueExW(key, name, nullptr, &m_type, m_data.data(), &size) == ERROR_SUCCESS;
        // Trims the buffer to the size the second query actually returned.
        m_data.resize(size);
    }
    RegCloseKey(key);
}

SavedRegistryValue::~SavedRegistryValue() {
    // The current value is removed first, so a value absent at construction ends absent; otherwise
    // the saved type and bytes are written back, recreating the key if it was deleted.
    remove();
    if (!m_existed) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, m_name.c_str(), 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
    RegCloseKey(key);
}

bool SavedRegistryValue::setString(const std::wstring& value) const {
    return krxtest::setRegString(m_root, m_path, m_name.c_str(), value);
}

bool SavedRegistryValue::setDword(DWORD value) const { return krxtest::setRegDword(m_root, m_path, m_name.c_str(), value); }

void SavedRegistryValue::remove() const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, m_name.c_str());
    RegCloseKey(key);
}

std::wstring unixPath(const std::wstring& windowsPath) {
    typedef char*(CDECL * UnixFileNameFn)(const wchar_t*);
    // Looked up at run time because the export only exists under Wine; without it the result is an
    // empty string.
    auto toUnix = reinterpret_cast<UnixFileNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::wstring();
    char* unix = toUnix(windowsPath.c_str());
    if (!unix) return std::wstring();
    const std::wstring result = krxtest::fromUtf8(unix);
    // The returned buffer comes from the process heap and is freed there after conversion from
    // UTF-8.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool runUnix(const std::vector<std::wstring>& commandLine) {
    // A Unix program is reached through drive Z:, Wine's view of the Unix root.
    std::wstring windowsLine = quoted(L"Z:" + commandLine[0]);
    for (std::size_t i = 1; i < commandLine.size(); ++i) windowsLine += L" " + quoted(commandLine[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &windowsLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hThread) CloseHandle(process.hThread);
    // The program is not waited for; both handles are closed at once.
    if (process.hProcess) CloseHandle(process.hProcess);
    return true;
}

namespace {

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Waits up to 10 s until `root` is (or is no longer) a folder.
bool waitForFolder(const std::wstring& root, bool present) {
    // Checks every 50 ms, 200 times at most.
    for (DWORD waited = 0; waited < 10000; waited += 50) {
        if (isFolder(root) == present) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

DriveMapping::DriveMapping(wchar_t letter, const std::wstring& folder) {
    const std::wstring target = unixPath(folder);
    // C:\ is <prefix>/dosdevices/c:/ (or <prefix>/drive_c/) to Wine.
    const std::wstring drive = unixPath(L"C:\\");
    std::size_t end = drive.find(L"/dosdevices/");
    if (end == std::wstring::npos) end = drive.find(L"/drive_c");
    // If either path cannot be translated, m_link stays empty, ready() is false and the destructor
    // does nothing.
    if (target.empty() || end == std::wstring::npos) return;
    const std::wstring prefix = drive.substr(0, end);
    // For a C: drive at "/p/.wine/dosdevices/c:/" and letter L'Q', prefix is "/p/.wine" and the
    // link "/p/.wine/dosdevices/q:".
    m_link = prefix + L"/dosdevices/" + static_cast<wchar_t>(towlower(letter)) + L":";
    m_root = std::wstring(1, letter) + L":\\";
    // -sfn replaces an existing link of that name; ready means ln could be started and the drive's
    // root became a folder within 10 s.
    m_ready = runUnix({L"/bin/ln", L"-sfn", target, m_link}) && waitForFolder(m_root, true);
}

DriveMapping::~DriveMapping() {
    // Waiting until the root is gone keeps a later test from still seeing the drive.
    if (!m_link.empty() && runUnix({L"/bin/rm", L"-f", m_link})) waitForFolder(m_root, false);
}

std::wstring systemFolder() {
    wchar_t folder[MAX_PATH] = {};
    // The zeroed buffer makes a failed call yield an empty string.
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// Only case is ignored; separators, short names and trailing backslashes are compared as they
// stand.
bool samePath(const std::wstring& a, const std::wstring& b) { return upper(a) == upper(b); }

}  // namespace systemtest
