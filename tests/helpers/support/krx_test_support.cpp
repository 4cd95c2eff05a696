/*
 * Test helpers that set up registry keys and files through the real Win32 calls, and run a program
 * under boxclick.exe and read back the record it writes. runWithBoxClicker builds the boxclick
 * command line around a fresh temp record path, wrapping it in /usr/bin/env when extra variables
 * are given. It then starts the process and either waits on its handle or polls the record until
 * an exit or startfailed line appears. Finally it parses the record into a BoxRun and deletes it.
 * The record is tab-separated lines whose first field names the kind: box, exit, timeout or
 * startfailed.
 */
#include "krx_test_support.h"

#include <cstdio>
#include <sstream>

namespace krxtest {
namespace {

// Owns a process or thread handle and closes it at scope end; copying is deleted so the handle is
// closed once, and both null and INVALID_HANDLE_VALUE count as no handle.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h) : m_h(h) {}
    ~ScopedHandle() { if (m_h && m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
private:
    HANDLE m_h;
};

// Opens the key, creating it if missing, with write access in the given view, then sets one value;
// false if either step fails.
bool setRegValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                 DWORD size, REGSAM view) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// With a unique number of 0, GetTempFileNameW also creates the empty file, so the name stays
// reserved until the caller deletes it.
std::wstring tempFileName() {
    wchar_t dir[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, L"box", 0, file);
    return file;
}

// A box line carries title and text split at a second tab, and unknown kinds are ignored. started
// begins true and only a startfailed line clears it, so an empty record parses as started with
// exitCode left at 0xFFFFFFFF; "exit\t3" sets exitCode 3.
BoxRun parseRecord(const std::string& text) {
    BoxRun run;
    run.started = true;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        std::string kind = line.substr(0, tab);
        std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
        if (kind == "box") {
            size_t t2 = rest.find('\t');
            run.boxes.emplace_back(fromUtf8(rest.substr(0, t2)),
                                   t2 == std::string::npos ? L"" : fromUtf8(rest.substr(t2 + 1)));
        } else if (kind == "exit") {
            run.exitCode = static_cast<DWORD>(std::stoul(rest));
        } else if (kind == "timeout") {
            run.timedOut = true;
        } else if (kind == "startfailed") {
            run.started = false;
            run.startError = static_cast<DWORD>(std::stoul(rest));
        }
    }
    return run;
}

}  // namespace

std::wstring binDir() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p = path;
    // Cuts at the last backslash: "C:\b\bin\t.exe" gives "C:\b\bin".
    return p.substr(0, p.find_last_of(L'\\'));
}

bool is64BitMachine() {
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    // GetNativeSystemInfo reports the machine's architecture even to a 32-bit process under WOW64,
    // so an x86 build on an x64 machine still gets true.
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

REGSAM machineView() { return is64BitMachine() ? KEY_WOW64_64KEY : 0; }

const wchar_t* ownBuild() { return sizeof(void*) == 8 ? L"x64" : L"x86"; }

// Relies on the other build's folder differing only by a "-x86" suffix: x86 is reached by
// appending it, and x64 by stripping a trailing one. For example, an own folder "...\bin-x86"
// asked for "x64" gives "...\bin".
std::wstring buildBinDir(const std::wstring& build) {
    const std::wstring own = binDir();
    const std::wstring suffix = L"-x86";
    if (build == ownBuild()) return own;
    if (build == L"x86") return own + suffix;
    return own.size() > suffix.size() && own.compare(own.size() - suffix.size(), suffix.size(), suffix) == 0
               ? own.substr(0, own.size() - suffix.size())
               : own;
}

bool setRegString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value,
                  REGSAM view) {
    // The size counts the terminating NUL, as REG_SZ stores it: L"ab" gives (2+1)*2 = 6 bytes.
    return setRegValue(root, path, name, REG_SZ, value.c_str(),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)), view);
}

bool setRegDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value, REGSAM view) {
    return setRegValue(root, path, name, REG_DWORD, &value, sizeof value, view);
}

bool createRegKey(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool regKeyExists(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Deletes depth-first, always enumerating index 0, because each recursive call removes that child
// and the next one moves to index 0. The loop ends when enumeration fails, that is when no subkey
// is left. The handle is closed before the key itself is deleted in the same view.
void deleteRegTree(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) != ERROR_SUCCESS) return;
    for (;;) {
        wchar_t sub[256];
        DWORD len = 256;
        if (RegEnumKeyExW(key, 0, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        deleteRegTree(root, path + L"\\" + sub, view);
    }
    RegCloseKey(key);
    RegDeleteKeyExW(root, path.c_str(), view, 0);
}

std::vector<unsigned char> readFileBytes(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

bool writeFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    // An empty vector writes nothing and counts as written; the fclose result is still checked
    // because buffered data is flushed there.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

bool fileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void makeFolder(const std::wstring& path) {
    // The search starts at index 3 to pass the drive root "C:\"; each prefix ending before a
    // backslash is created in turn, ignoring failures for existing folders, so "C:\a\b" creates
    // "C:\a" then "C:\a\b".
    for (size_t pos = path.find(L'\\', 3); pos != std::wstring::npos; pos = path.find(L'\\', pos + 1))
        CreateDirectoryW(path.substr(0, pos).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

void makeEmptyFolder(const std::wstring& path) {
    makeFolder(path);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    // Only files are deleted; subfolders and their contents stay. Attributes are reset first so
    // read-only files can be removed too.
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::wstring file = path + L"\\" + fd.cFileName;
            SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(file.c_str());
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

std::vector<std::string> readLines(const std::wstring& path) {
    const std::vector<unsigned char> bytes = readFileBytes(path);
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at LF only, so the CR of a CR LF end is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool waitForLine(const std::wstring& path, const std::string& line, DWORD timeoutMs) {
    // Re-reads the whole file every 20 ms; a timeout of 0 still makes one check before returning
    // false.
    for (DWORD waited = 0;; waited += 20) {
        for (const std::string& l : readLines(path))
            if (l == line) return true;
        if (waited >= timeoutMs) return false;
        Sleep(20);
    }
}

std::vector<unsigned char> utf16Text(const std::wstring& text, bool withBom) {
    std::vector<unsigned char> bytes;
    if (withBom) bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
        // Low byte first, as UTF-16LE: L'A' (0x0041) gives 41 00.
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

std::vector<unsigned char> utf16File(const std::vector<std::wstring>& lines, bool withBom) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    return utf16Text(text, withBom);
}

std::wstring fromUtf8(const std::string& s) {
    if (s.empty()) return {};
    // The first call measures the needed length, the second fills the buffer; empty input returns
    // early because a zero-length conversion reports failure.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

namespace {

// Used only when there is no process handle to wait on: the record is complete once boxclick has
// written its exit or startfailed line.
bool recordIsComplete(const std::wstring& record) {
    std::vector<unsigned char> bytes = readFileBytes(record);
    std::string text(bytes.begin(), bytes.end());
    return text.find("exit\t") != std::string::npos || text.find("startfailed") != std::string::npos;
}

// Wine takes a program's locale from its Unix environment, which a Windows
// parent cannot change; so a run with its own environment starts the clicker
// through /usr/bin/env and wine.  Such a run gives no process handle, and its
// end is seen in the record file instead.
std::wstring throughUnixEnv(const std::wstring& clickerCommand,
                            const std::vector<std::pair<std::wstring, std::wstring>>& environment) {
    // Under Wine's usual drive mapping Z: is the Unix root, so this names /usr/bin/env; each
    // variable becomes a NAME=value argument before wine.
    std::wstring cmd = L"Z:\\usr\\bin\\env";
    for (const auto& v : environment) cmd += L" " + v.first + L"=" + v.second;
    return cmd + L" wine " + clickerCommand;
}

}  // namespace

BoxRun runWithBoxClicker(const std::wstring& commandLine, const RunOptions& options) {
    const std::wstring record = tempFileName();
    // The record path and working folder are quoted; "--" ends boxclick's own options, so
    // commandLine follows unchanged.
    std::wstring cmd = L"\"" + binDir() + L"\\boxclick.exe\" --out \"" + record + L"\" --click " +
                       options.clicks + L" --timeout " + std::to_wstring(options.timeoutMs);
    if (!options.workingDir.empty()) cmd += L" --cwd \"" + options.workingDir + L"\"";
    cmd += L" -- " + commandLine;
    if (!options.environment.empty()) cmd = throughUnixEnv(cmd, options.environment);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command buffer, so it gets the string's own storage. A
    // failure here means boxclick or env itself did not start, leaving started false with
    // startError set.
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        BoxRun failed;
        failed.startError = GetLastError();
        return failed;
    }
    ScopedHandle process(pi.hProcess), thread(pi.hThread);
    // Gives boxclick 10 s beyond its own timeout to write its record and exit; without a handle
    // the record is polled in 50 ms steps up to the same limit.
    const DWORD limit = options.timeoutMs + 10000;
    if (process.valid()) {
        WaitForSingleObject(process.get(), limit);
    } else {
        for (DWORD waited = 0; waited < limit && !recordIsComplete(record); waited += 50) Sleep(50);
    }

    // The record is read even if the wait ran out; an unfinished record keeps the exit code
    // 0xFFFFFFFF. The temp file is then removed.
    BoxRun run = readBoxRecord(record);
    DeleteFileW(record.c_str());
    return run;
}

BoxRun readBoxRecord(const std::wstring& path) {
    const std::vector<unsigned char> bytes = readFileBytes(path);
    return parseRecord(std::string(bytes.begin(), bytes.end()));
}

}  // namespace krxtest
