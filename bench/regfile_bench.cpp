// Times the registry text format against Wine's own "reg export" and
// "reg import" on the same key, in the same prefix and the same run.
//
// For each N (500, 2,000, 8,000 by default, or those on the command line) a
// key HKCU\Software\KrxRegFileBench\Source gets N values, two of each of the
// five types in each of N/10 subkeys. Each round exports it (exportKey,
// format 8, delete-first) and imports it into the key again after deleting
// it (importKey, flags 16), then does the same with reg.exe (a .reg file,
// /y). Medians of the rounds are printed with their ratio (ours / reg); a
// ratio of 1 or less means no slower than reg. The time per 1,000 values
// shows how the time grows with N.
//
//   scripts/bench-regfile            (builds, makes a prefix, runs, cleans up)
//   wine build/bin/krx_regfile_bench.exe [N ...]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "krx_registry_key.h"

namespace
{

const wchar_t kKey[] = L"Software\\KrxRegFileBench\\Source";
const wchar_t kFolder[] = L"C:\\krx-regfile-bench";

double now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void fail(const char* what)
{
    std::fprintf(stderr, "benchmark failed: %s\n", what);
    std::exit(1);
}

void setValue(HKEY hKey, const std::wstring& name, DWORD type, const void* data, size_t bytes)
{
    if (RegSetValueExW(hKey, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)) !=
        ERROR_SUCCESS)
        fail("RegSetValueExW");
}

// N values over N / 10 subkeys: in each, two of every type.
void fillSource(int n)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    for (int k = 0; k < n / 10; ++k)
    {
        HKEY hKey = nullptr;
        const std::wstring path = std::wstring(kKey) + L"\\Subkey " + std::to_wstring(k);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS)
            fail("RegCreateKeyExW");
        for (int i = 0; i < 2; ++i)
        {
            const std::wstring suffix = std::to_wstring(k) + L"_" + std::to_wstring(i);
            const DWORD number = static_cast<DWORD>(k * 7919 + i);
            setValue(hKey, L"Count" + suffix, REG_DWORD, &number, sizeof(number));
            const std::wstring text = L"C:\\Program Files\\Norvik\\Vaultrix\\" + suffix;
            setValue(hKey, L"Path" + suffix, REG_SZ, text.c_str(), (text.size() + 1) * 2);
            const std::wstring expand = L"%ProgramFiles%\\Norvik\\" + suffix;
            setValue(hKey, L"Home" + suffix, REG_EXPAND_SZ, expand.c_str(), (expand.size() + 1) * 2);
            std::wstring multi = L"first " + suffix + L'\0' + L"second" + L'\0' + L'\0';
            setValue(hKey, L"List" + suffix, REG_MULTI_SZ, multi.data(), multi.size() * 2);
            unsigned char bytes[24];
            for (int b = 0; b < 24; ++b)
                bytes[b] = static_cast<unsigned char>(k + b * 13 + i);
            setValue(hKey, L"Blob" + suffix, REG_BINARY, bytes, sizeof(bytes));
        }
        RegCloseKey(hKey);
    }
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs reg.exe with these arguments and waits for it; its time in seconds.
double runReg(const std::wstring& arguments)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(system) + L"\\reg.exe\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const double start = now();
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        fail("reg.exe could not be started");
    WaitForSingleObject(process.hProcess, INFINITE);
    const double elapsed = now() - start;
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (exitCode != 0)
        fail("reg.exe failed");
    return elapsed;
}

struct Medians
{
    double ourExport, ourImport, regExport, regImport;
};

// The wine server writes a changed registry to disk now and then, holding
// every registry call meanwhile; that is done before each timed step, so that
// no step pays for the one before.
void settle()
{
    RegFlushKey(HKEY_CURRENT_USER);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

Medians measure(int n, int rounds)
{
    fillSource(n);
    const std::wstring textFile = std::wstring(kFolder) + L"\\export.ini";
    const std::wstring regFile = std::wstring(kFolder) + L"\\export.reg";
    const std::wstring fullKey = std::wstring(L"HKEY_CURRENT_USER\\") + kKey;
    std::vector<double> ourExport, ourImport, regExport, regImport;
    for (int round = 0; round < rounds; ++round)
    {
        CKRXRegistryKey key(HKEY_CURRENT_USER, kKey, KEY_READ, false, 0);
        settle();
        double start = now();
        if (!key.exportKey(textFile.c_str(), KRX_REG_EXPORT_TEXT_FORMAT, true))
            fail("exportKey");
        ourExport.push_back(now() - start);
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        settle();
        start = now();
        if (!key.importKey(textFile.c_str(), KRX_REG_IMPORT_TEXT_FORMAT))
            fail("importKey");
        ourImport.push_back(now() - start);

        settle();
        regExport.push_back(runReg(L"export \"" + fullKey + L"\" \"" + regFile + L"\" /y"));
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        settle();
        regImport.push_back(runReg(L"import \"" + regFile + L"\""));
    }
    return {median(ourExport), median(ourImport), median(regExport), median(regImport)};
}

void printRow(const char* what, int n, double ours, double reg)
{
    std::printf("%-8s %6d  %9.1f ms  %9.1f ms  %6.2f   %7.2f ms\n", what, n, ours * 1000, reg * 1000, ours / reg,
                ours * 1000 * 1000 / n);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {500, 2000, 8000};
    CreateDirectoryW(kFolder, nullptr);
    std::printf("%-8s %6s  %12s  %12s  %6s   %10s\n", "", "N", "ours", "reg", "ratio", "ours/1000");
    for (int n : sizes)
    {
        const int rounds = 5;
        const Medians m = measure(n, rounds);
        printRow("export", n, m.ourExport, m.regExport);
        printRow("import", n, m.ourImport, m.regImport);
        printRow("both", n, m.ourExport + m.ourImport, m.regExport + m.regImport);
        std::fflush(stdout);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KrxRegFileBench");
    return 0;
}
