// Times a silent, complete 64-bit patch run of patch8104.exe against the start
// of empty_gui.exe, a GUI program linked like the installer that does nothing,
// in the same prefix and the same run.
//
// The machine is set up once: Vaultrix - Lockwell 8.30.15 registered (with its
// 32-bit folder in the 32-bit registry view), the old hook libraries
// (version 8.30.15.0) in both folders, the installer with the four new
// libraries (8.30.8104.1) and empty_gui.exe in a folder of their own. No
// lockwell.exe runs, so the installer has no process to stop and no wait.
// Before every patch run, outside the timed region, the product is put back:
// the patch record is deleted, the old libraries are copied back, the backups
// and the patch log are removed, and the registry is written to disk. After
// every patch run the record and the four new libraries are checked, so that
// a run that refused or failed cannot pass for a fast one.
//
// The two programs take turns (the order flips every round, after one
// unmeasured warm-up run of each); each time is from CreateProcessW to the
// end of the process. Medians are printed with their ratio (patch / empty).
// Two more timings, not part of the ratio, show where the patch run's time
// goes: empty_gui_imports.exe, which only imports the system libraries that
// the installer imports (their start-up is part of any run of the
// installer), and patch8104.exe /s /u right after a patch, which ends as soon
// as it has found the record (start-up, product detection, the record check).
//
//   scripts/bench-startup [ROUNDS]       (builds, makes a prefix, runs, cleans up)
//   wine build/bin/krx_startup_bench.exe [ROUNDS]    (default 21, at least 10)
//   wine build/bin/krx_startup_bench.exe --reset     (set up, put the product back, end)
//   wine build/bin/krx_startup_bench.exe --check     (exit code 0 when fully patched)
// The last two let scripts/bench-startup time the programs as started from
// outside Wine, "wine program", the other way of starting them.
//
//   wine build/bin/krx_startup_bench.exe --stop [ROUNDS]     (scripts/bench-stop)
// times instead the same silent patch with the product's process running
// (the stand-in, started as lockwell.exe from the install folder before the
// timed region, and checked to have ended after it) against the patch with
// no such process, taking turns: the run stops the process and waits for it
// to end before it replaces anything. Target: at most 2 times the patch
// without the process.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const wchar_t kProductKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kRecordKey[] = L"Software\\Norvik\\Vaultrix\\Patch\\8104";
const wchar_t kPolicyKey[] = L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix";
const wchar_t kInstallDir[] = L"C:\\krx-startup-bench\\Vaultrix\\";
const wchar_t kInstallDir32[] = L"C:\\krx-startup-bench\\Vaultrix (x86)\\";
const wchar_t kInstallerDir[] = L"C:\\krx-startup-bench\\installer\\";
const wchar_t kOldLibrary[] = L"testlib_8_30_15_0.dll";
const wchar_t kNewLibrary[] = L"testlib_8_30_8104_1.dll";
const double kTarget = 1.3;
const double kStopTarget = 2.0;

struct Library
{
    const wchar_t* name;
    const wchar_t* folder;
};

// Where a full 64-bit patch puts each library.
const Library kLibraries[] = {
    {L"krxlkw_windows_hook_x64.dll", kInstallDir},
    {L"krxlkw_keyboard_hook_x64.dll", kInstallDir},
    {L"krxlkw_windows_hook.dll", kInstallDir32},
    {L"krxlkw_keyboard_hook.dll", kInstallDir32},
};

void fail(const char* what)
{
    std::fprintf(stderr, "benchmark failed: %s (error %lu)\n", what, GetLastError());
    std::exit(1);
}

double now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring binDir()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        fail("GetModuleFileNameW");
    std::wstring dir(path, n);
    return dir.substr(0, dir.rfind(L'\\') + 1);
}

void copy(const std::wstring& from, const std::wstring& to)
{
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        fail("CopyFileW");
}

std::vector<char> contents(const std::wstring& path)
{
    std::vector<char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    DWORD read = 0;
    if (GetFileSizeEx(file, &size))
    {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

void setString(const wchar_t* key, REGSAM view, const wchar_t* name, const std::wstring& value)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        fail("RegCreateKeyExW");
    const LONG result = RegSetValueExW(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        fail("RegSetValueExW");
}

void setDword(const wchar_t* key, const wchar_t* name, DWORD value)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        fail("RegCreateKeyExW");
    const LONG result = RegSetValueExW(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(hKey);
    if (result != ERROR_SUCCESS)
        fail("RegSetValueExW");
}

bool recordExists()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

void makeFolders()
{
    CreateDirectoryW(L"C:\\krx-startup-bench", nullptr);
    for (const wchar_t* folder : {kInstallDir, kInstallDir32, kInstallerDir})
        if (!CreateDirectoryW(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            fail("CreateDirectoryW");
}

// The product 8.30.15 as the installer looks for it, and the installer with
// the new libraries beside it.
void setUpMachine(const std::wstring& bin)
{
    makeFolders();
    setString(kProductKey, KEY_WOW64_64KEY, L"Version", L"8.30.15");
    setString(kProductKey, KEY_WOW64_64KEY, L"InstallPath", kInstallDir);
    setString(kProductKey, KEY_WOW64_32KEY, L"InstallPath", kInstallDir32);
    setDword(kPolicyKey, L"VTXInstall", 1);
    copy(bin + L"patch8104.exe", std::wstring(kInstallerDir) + L"patch8104.exe");
    copy(bin + L"standin_lockwell.exe", std::wstring(kInstallDir) + L"lockwell.exe");
    for (const wchar_t* program : {L"empty_gui.exe", L"empty_gui_imports.exe"})
        copy(bin + program, std::wstring(kInstallerDir) + program);
    for (const Library& library : kLibraries)
        copy(bin + kNewLibrary, std::wstring(kInstallerDir) + library.name);
}

// The product as it was before the patch; the registry is then written to
// disk so that the timed run does not pay for it.
void resetProduct(const std::wstring& bin)
{
    const LONG deleted = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRecordKey, KEY_WOW64_64KEY, 0);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        fail("RegDeleteKeyExW");
    for (const Library& library : kLibraries)
    {
        const std::wstring installed = std::wstring(library.folder) + library.name;
        copy(bin + kOldLibrary, installed);
        DeleteFileW((installed + L".bak").c_str());
    }
    DeleteFileW((std::wstring(kInstallDir) + L"patchlog8104.txt").c_str());
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

// A patch run counts only when it did the whole work.
void checkPatched(const std::wstring& bin)
{
    if (!recordExists())
        fail("the patch run wrote no patch record");
    const std::vector<char> expected = contents(bin + kNewLibrary);
    for (const Library& library : kLibraries)
        if (contents(std::wstring(library.folder) + library.name) != expected)
            fail("the patch run left an old library in place");
}

// Starts the program with these switches from the installer's folder and
// waits for its end; its time in seconds, from creation to end.
double timedRun(const wchar_t* program, const wchar_t* switches = L"/s")
{
    std::wstring commandLine = L"\"" + std::wstring(kInstallerDir) + program + L"\" " + switches;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const double start = now();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, kInstallerDir, &startup,
                        &process))
        fail("CreateProcessW");
    WaitForSingleObject(process.hProcess, INFINITE);
    const double elapsed = now() - start;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

double patchRun(const std::wstring& bin)
{
    resetProduct(bin);
    const double elapsed = timedRun(L"patch8104.exe");
    checkPatched(bin);
    return elapsed;
}

// The product's process, started from the install folder; back once the
// process can be read as the installer reads it.
HANDLE startProduct()
{
    std::wstring commandLine = L"\"" + std::wstring(kInstallDir) + L"lockwell.exe\" 120";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, kInstallDir, &startup,
                        &process))
        fail("CreateProcessW (lockwell.exe)");
    CloseHandle(process.hThread);
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        wchar_t image[MAX_PATH];
        DWORD cch = MAX_PATH;
        if (QueryFullProcessImageNameW(process.hProcess, 0, image, &cch))
            return process.hProcess;
        Sleep(5);
    }
    fail("lockwell.exe did not start");
    return nullptr;
}

// The same patch with the product's process running: the run stops it.
double patchRunWithProduct(const std::wstring& bin)
{
    resetProduct(bin);
    const HANDLE product = startProduct();
    const double elapsed = timedRun(L"patch8104.exe");
    const bool ended = WaitForSingleObject(product, 0) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(product, 1);
    CloseHandle(product);
    if (!ended)
        fail("the patch run left the product's process running");
    checkPatched(bin);
    return elapsed;
}

// Right after a patch run: the record is there, so "/s /u" ends at its check.
double recordedRun(const std::wstring& bin)
{
    resetProduct(bin);
    timedRun(L"patch8104.exe");
    checkPatched(bin);
    RegFlushKey(HKEY_LOCAL_MACHINE);
    return timedRun(L"patch8104.exe", L"/s /u");
}

double emptyRun(const wchar_t* program)
{
    RegFlushKey(HKEY_LOCAL_MACHINE);
    return timedRun(program);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

struct Timing
{
    const char* what;
    double (*run)(const std::wstring& bin);
    std::vector<double> times;
};

void printRow(const Timing& timing)
{
    const std::vector<double>& times = timing.times;
    std::printf("%-34s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", timing.what, median(times) * 1000,
                *std::min_element(times.begin(), times.end()) * 1000,
                *std::max_element(times.begin(), times.end()) * 1000);
}

// The first two timings and the ratio of their medians against the target.
void printComparison(const Timing* timings, int rounds, double target)
{
    std::printf("started with CreateProcessW, %d rounds, taking turns, after one warm-up run of each\n", rounds);
    printRow(timings[0]);
    printRow(timings[1]);
    const double ratio = median(timings[0].times) / median(timings[1].times);
    std::printf("ratio of medians %.2f (target at most %.1f): %s\n", ratio, target,
                ratio <= target ? "within the target" : "ABOVE the target");
}

// Each timing once unmeasured, then every round each in turn, the order
// flipped every round; the product put back at the end.
void takeTurns(Timing* timings, int count, int rounds, const std::wstring& bin)
{
    for (int i = 0; i < count; ++i)
        timings[i].run(bin);
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < count; ++i)
        {
            Timing& timing = timings[round % 2 == 0 ? i : count - 1 - i];
            timing.times.push_back(timing.run(bin));
        }
    resetProduct(bin);
}

int timeTheStop(const std::wstring& bin, int rounds)
{
    Timing timings[] = {
        {"patch8104.exe /s, product running", patchRunWithProduct, {}},
        {"patch8104.exe /s, no product", patchRun, {}},
    };
    takeTurns(timings, 2, rounds, bin);
    printComparison(timings, rounds, kStopTarget);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::wstring bin = binDir();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--reset")
    {
        setUpMachine(bin);
        resetProduct(bin);
        return 0;
    }
    if (mode == "--check")
    {
        checkPatched(bin);
        return 0;
    }
    const bool stop = mode == "--stop";
    const int rounds = argc > (stop ? 2 : 1) ? std::atoi(argv[stop ? 2 : 1]) : 21;
    if (rounds < 10)
        fail("at least 10 rounds are needed");
    setUpMachine(bin);
    if (stop)
        return timeTheStop(bin, rounds);

    // The first two make the ratio; the others show where the time goes.
    Timing timings[] = {
        {"patch8104.exe /s, full 64-bit", patchRun, {}},
        {"empty_gui.exe", [](const std::wstring&) { return emptyRun(L"empty_gui.exe"); }, {}},
        {"  empty_gui_imports.exe", [](const std::wstring&) { return emptyRun(L"empty_gui_imports.exe"); }, {}},
        {"  patch8104.exe /s /u, recorded", recordedRun, {}},
    };
    const int count = sizeof(timings) / sizeof(timings[0]);
    takeTurns(timings, count, rounds, bin);

    printComparison(timings, rounds, kTarget);
    std::printf("where the time goes:\n");
    for (int i = 2; i < count; ++i)
        printRow(timings[i]);
    return 0;
}
