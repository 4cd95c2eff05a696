/*
 * Shared steps of the end-to-end procedure tests. They install the product with hook libraries and
 * take snapshots of its two folders. They run the installer or a probe and read back what a run
 * leaves: library versions, the patch record under HKLM and the expected patch log. SetUp empties
 * the 32-bit folder and waits for Wine's startup processes to settle, so that process lists taken
 * later match what the installer's scan sees. The overlap check chains all of these: install,
 * snapshot, two timed runs, then compare files, record and log.
 */
#include "procedure_fixture.h"

#include <algorithm>
#include <cstdio>

#include "krx_test_libraries.h"

namespace proctest {

const wchar_t kProductDir[] = L"C:\\e2e\\Vaultrix Lockwell\\";
const wchar_t k32BitDir[] = L"C:\\e2e\\Vaultrix x86\\";
const wchar_t kOldVersion[] = L"8.30.15.0";
const std::wstring kDescription =
    L"Resolve the problem that Lockwell cause that text can not be highlighted by cursor in Office 2007.";

namespace {

// Only plain files directly in `folder` are read, keyed by full path, so both product folders fit
// in one map without clashes. The patch log is left out. A folder that cannot be searched adds
// nothing.
void addFilesOf(const std::wstring& folder, Files& files) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (std::wstring(found.cFileName) == kLogName) continue;
        files[folder + found.cFileName] = krxtest::readFileBytes(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// GetTempFileNameW creates the file to reserve a unique name. Deleting it leaves just the name, so
// a probe that never writes a report leaves no stale lines to read.
std::wstring freshTempFile(const wchar_t* prefix) {
    wchar_t dir[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    GetTempFileNameW(dir, prefix, 0, file);
    DeleteFileW(file);
    return file;
}

// The first query only learns type and size. The buffer gets one more zeroed character than the
// data needs, so a string stored without its terminator still ends. A REG_MULTI_SZ always ends in
// an empty string, which the loop in readRecord relies on.
bool queryValue(HKEY key, const wchar_t* name, DWORD expectedType, std::vector<wchar_t>& data) {
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != expectedType)
        return false;
    data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) ==
           ERROR_SUCCESS;
}

// Wine runs winemenubuilder.exe for a while after a prefix has started: a
// scan must not see a process that ends before the installer looks.
void waitForWineMenuBuilder() {
    // Polls every 100 ms for up to 300 rounds, about 30 s, then gives up without failing.
    const std::wstring suffix = L"\\winemenubuilder.exe";
    for (int attempt = 0; attempt < 300; ++attempt) {
        bool running = false;
        for (const krxtest::ProcessEntry& process : krxtest::openableProcesses())
            running = running || (process.image.size() >= suffix.size() &&
                                  process.image.compare(process.image.size() - suffix.size(), suffix.size(), suffix) == 0);
        if (!running) return;
        Sleep(100);
    }
}

}  // namespace

std::wstring versionOf(const std::wstring& path) {
    if (!krxtest::fileExists(path)) return L"";
    DWORD ms = 0, ls = 0;
    if (!krxtest::readFileVersion(path, ms, ls)) return L"none";
    return std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms)) + L"." + std::to_wstring(HIWORD(ls)) +
           L"." + std::to_wstring(LOWORD(ls));
}

bool readRecord(const std::wstring& productKey, PatchRecord& record) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (productKey + L"\\Patch\\8104").c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    std::vector<wchar_t> data;
    // Reset first, so a value that is missing or has the wrong type stays empty. The result is
    // still true once the key opens.
    record = PatchRecord();
    if (queryValue(key, L"description", REG_SZ, data)) record.description = data.data();
    if (queryValue(key, L"updated", REG_MULTI_SZ, data)) {
        // Walks the strings packed one after another. For data "a\0b\0\0" it pushes "a" and "b"
        // and stops at the empty string.
        for (const wchar_t* name = data.data(); *name; name += wcslen(name) + 1) record.updated.push_back(name);
    }
    RegCloseKey(key);
    return true;
}

bool recordExists(const std::wstring& productKey) {
    return krxtest::regKeyExists(HKEY_LOCAL_MACHINE, productKey + L"\\Patch\\8104");
}

int positionOf(const std::vector<krxtest::ProcessEntry>& processes, DWORD id) {
    for (size_t i = 0; i < processes.size(); ++i)
        if (processes[i].id == id) return static_cast<int>(i);
    return -1;
}

std::vector<std::wstring> restoredEntries(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> entries;
    for (const std::wstring& path : paths) entries.push_back(L"Restored file " + path + L" from " + path + L".bak");
    return entries;
}

void ProcedureTest::SetUp() {
    PatchInstallerTest::SetUp();
    // withoutBackslash drops the trailing backslash that kProductDir-style constants carry.
    krxtest::makeEmptyFolder(withoutBackslash(k32BitDir));
    GetDesktopWindow();
    waitForWineMenuBuilder();
}

void ProcedureTest::installWithLibraries(const std::wstring& version, const wchar_t* folderKey, const wchar_t* key) {
    // The product version is fixed. `version` only chooses which build of the libraries is copied.
    installProduct(L"8.30.15", key);
    for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook})
        ASSERT_TRUE(krxtest::copyTestLibrary(version, inProduct(name)));
    for (const wchar_t* name : {kWindowsHook, kKeyboardHook})
        ASSERT_TRUE(krxtest::copyTestLibrary(version, in32BitFolder(name)));
    if (folderKey) {
        // Written to the 32-bit registry view, where the installer is expected to look up the
        // 32-bit folder.
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, folderKey, L"InstallPath", k32BitDir, KEY_WOW64_32KEY));
    }
}

Files ProcedureTest::productFiles() const {
    Files files;
    addFilesOf(kProductDir, files);
    addFilesOf(k32BitDir, files);
    return files;
}

ProcedureTest::ProbeReport ProcedureTest::runReportingProbe(const wchar_t* program, const std::wstring& arguments,
                                                            const std::wstring& clicks) const {
    // The report name goes first on the command line, then `arguments`. For program
    // "apply_probe.exe" and arguments "1 /s", the line is "<installer dir>\apply_probe.exe"
    // "<report>" 1 /s.
    const std::wstring report = freshTempFile(L"prb");
    const std::wstring commandLine =
        L"\"" + std::wstring(kInstallerDir) + L"\\" + program + L"\" \"" + report + L"\" " + arguments;
    krxtest::RunOptions options;
    options.workingDir = kWorkDir;
    options.clicks = clicks;
    ProbeReport result;
    result.run = krxtest::runWithBoxClicker(commandLine, options);
    EXPECT_TRUE(result.run.started) << "start error " << result.run.startError;
    // Lines without a tab are skipped, and a repeated name keeps its last value. "elapsed\t812"
    // gives values["elapsed"] = 812. Text after the tab that std::stol cannot read throws.
    for (const std::string& line : krxtest::readLines(report)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) result.values[line.substr(0, tab)] = std::stol(line.substr(tab + 1));
    }
    DeleteFileW(report.c_str());
    return result;
}

ProcedureTest::ProbeRun ProcedureTest::runProbe(int architecture, bool silent, const std::wstring& clicks) {
    const ProbeReport probe =
        runReportingProbe(L"apply_probe.exe", std::to_wstring(architecture) + (silent ? L" /s" : L""), clicks);
    EXPECT_FALSE(probe.run.timedOut);
    EXPECT_EQ(0u, probe.run.exitCode);
    ProbeRun result;
    result.run = probe.run;
    const auto elapsed = probe.values.find("elapsed");
    // elapsedMs stays -1 when the probe reported no "elapsed" line, which callers detect with
    // EXPECT_GE(elapsedMs, 0).
    if (elapsed != probe.values.end()) result.elapsedMs = elapsed->second;
    return result;
}

std::vector<std::wstring> ProcedureTest::scanEntries(const std::vector<krxtest::ProcessEntry>& processes,
                                                     size_t end) const {
    std::vector<std::wstring> entries = {inProduct(L"lockwell.exe need be killed.")};
    // Bounded by both `end` and the list's size. An `end` past the list, including the size_t
    // value of a -1 from positionOf, yields every process.
    for (size_t i = 0; i < end && i < processes.size(); ++i) entries.push_back(processes[i].image);
    return entries;
}

std::vector<std::wstring> ProcedureTest::fullScan(const std::vector<krxtest::ProcessEntry>& before,
                                                  const wchar_t* program) const {
    // boxclick.exe and the program start after `before` was taken, so they come last, in that
    // order.
    return joined(scanEntries(before, before.size()),
                  {krxtest::binDir() + L"\\boxclick.exe", std::wstring(kInstallerDir) + L"\\" + program});
}

std::wstring ProcedureTest::terminatedEntry(const std::wstring& image) const {
    return image + L" will be terminated. Do you save your change?";
}

void ProcedureTest::expectOverlappingRunsTakeTurns(const std::wstring& first, const std::wstring& second) {
    // While the first run waits after stopping the product.
    const DWORD kSecondRunAfterMs = 1500;
    // The first run takes the 5 s wait and a few seconds more at most.
    const DWORD kRunEndsWithinMs = 60000;
    installWithLibraries();
    krxtest::ChildProcess product = krxtest::startStandIn(withoutBackslash(kProductDir));
    ASSERT_TRUE(product.started());
    // Taken while the old libraries are in place. These bytes are what the backups must equal
    // after both runs.
    const Files original = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    const ULONGLONG start = GetTickCount64();
    krxtest::ChildProcess firstRun = krxtest::startProgram(first, L"/s", kWorkDir);
    ASSERT_TRUE(firstRun.started());
    // Only the time left after launching the first run is slept. If startProgram took 200 ms, the
    // sleep is 1300 ms, so the second run starts about 1.5 s after the first was asked to start.
    const ULONGLONG started = GetTickCount64() - start;
    if (started < kSecondRunAfterMs) Sleep(static_cast<DWORD>(kSecondRunAfterMs - started));
    krxtest::ChildProcess secondRun = krxtest::startProgram(second, L"/s", kWorkDir);
    ASSERT_TRUE(secondRun.started());

    // Waited for in order, each with its own 60 s limit. The second run's limit counts from the
    // end of the first wait.
    for (const krxtest::ChildProcess* run : {&firstRun, &secondRun}) {
        DWORD code = 99;
        ASSERT_TRUE(run->wait(kRunEndsWithinMs, code));
        EXPECT_EQ(0u, code);
    }

    Files expected = original;
    for (const std::wstring& path : {inProduct(kWindowsHook64), inProduct(kKeyboardHook64),
                                     in32BitFolder(kWindowsHook), in32BitFolder(kKeyboardHook)}) {
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
        // rfind finds the backslash before the file name, so this reads the installer folder's
        // file of the same name, the new library. original.at throws if the library was not in the
        // snapshot.
        expected[path] = krxtest::readFileBytes(std::wstring(kInstallerDir) + path.substr(path.rfind(L'\\')));
        expected[path + L".bak"] = original.at(path);
    }
    EXPECT_EQ(expected, productFiles()) << "every original kept as the backup of its library";
    EXPECT_FALSE(product.running());
    EXPECT_TRUE(recordExists());

    // The first run's whole log; the second's refusal is written after the
    // first gave its turn up, beside the first's restart question, so the
    // two may come in either order.
    std::vector<std::wstring> entries = productLog();
    ASSERT_GE(entries.size(), 2u);
    std::vector<std::wstring> last(entries.end() - 2, entries.end());
    // Only the first run's scan and its termination are left here, compared in order. The scan
    // stops at the product's process because the run kills it there.
    entries.resize(entries.size() - 2);
    EXPECT_EQ(joined(scanEntries(processes, positionOf(processes, product.id())),
                     {terminatedEntry(inProduct(L"lockwell.exe"))}),
              entries);
    std::vector<std::wstring> outcomes = {answered(kText1160, IDNO), answered(kText1170, IDOK)};
    // Both lists are sorted, so the refusal and the restart answer match in either order.
    std::sort(outcomes.begin(), outcomes.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(outcomes, last);
}

}  // namespace proctest
