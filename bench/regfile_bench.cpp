// Times the registry text format against Wine's own "reg export" and
// "reg import" on the same key, in the same prefix and the same run.
//
// For each N (500, 2,000, 8,000 by default, or those on the command line) a
// key HKCU\Software\KrxRegFileBench\Source gets N values, two of each of the
// five types in each of N/10 subkeys. Each round exports it (exportKey,
// format 8, delete-first) and imports it into the key again after deleting
// it (importKey, flags 16), and does the same with reg.exe (a .reg file,
// /y). The rounds alternate which of the two goes first, and one untimed
// round comes before them, so that a machine getting busier or quieter
// during a run, or a cold cache, weighs on both alike.
//
// Printed per N and step: the medians of the rounds, their ratio (ours /
// reg; 1 or less means no slower than reg), the median of the rounds' own
// ratios (each round compares two runs made close together, which is the
// steadier figure on a busy machine), the spread of those ratios (lowest
// and highest), and our time per 1,000 values, which shows how the time
// grows with N. reg's times include starting reg.exe, detached from any
// console (a hidden console of its own would cost it a conhost.exe each
// time); the start alone is printed once (reg query of an empty key). The
// machine's load average (/proc/loadavg, as Wine shows it on drive Z:) is
// printed with each N. scripts/bench-regfile runs everything on one CPU
// (see there why).
//
//   scripts/bench-regfile [-r ROUNDS] [N ...]   (builds, makes a prefix, runs, cleans up)
//   wine build/bin/krx_regfile_bench.exe [-r ROUNDS] [N ...]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "krx_registry_key.h"

namespace
{

const wchar_t kBase[] = L"Software\\KrxRegFileBench";
const wchar_t kKey[] = L"Software\\KrxRegFileBench\\Source";
const wchar_t kEmptyKey[] = L"Software\\KrxRegFileBench\\Empty";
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

HKEY createKey(const std::wstring& path)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        fail("RegCreateKeyExW");
    return hKey;
}

// N values over N / 10 subkeys: in each, two of every type.
void fillSource(int n)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    for (int k = 0; k < n / 10; ++k)
    {
        HKEY hKey = createKey(std::wstring(kKey) + L"\\Subkey " + std::to_wstring(k));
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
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

// The host's load average ("0.52 0.61 0.70"), or "?" when it cannot be read.
std::string loadAverage()
{
    HANDLE file = CreateFileW(L"Z:\\proc\\loadavg", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "?";
    char text[128] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof(text) - 1, &read, nullptr);
    CloseHandle(file);
    std::string load(text, read);
    // The first three fields.
    size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = load.find(' ', end + (field == 0 ? 0 : 1));
    return load.substr(0, end);
}

// The times of one step, ours and reg's, round by round.
struct Step
{
    std::vector<double> ours, reg;
};

struct Steps
{
    Step exportStep, importStep, both;
};

class Round
{
public:
    explicit Round(int n)
        : m_textFile(std::wstring(kFolder) + L"\\export.ini"), m_regFile(std::wstring(kFolder) + L"\\export.reg"),
          m_fullKey(std::wstring(L"HKEY_CURRENT_USER\\") + kKey), m_n(n)
    {
    }

    // Export, then import into the deleted key; the times in seconds.
    void ours(double& exportTime, double& importTime)
    {
        CKRXRegistryKey key(HKEY_CURRENT_USER, kKey, KEY_READ, false, 0);
        double start = now();
        if (!key.exportKey(m_textFile.c_str(), KRX_REG_EXPORT_TEXT_FORMAT, true))
            fail("exportKey");
        exportTime = now() - start;
        deleteSource();
        start = now();
        if (!key.importKey(m_textFile.c_str(), KRX_REG_IMPORT_TEXT_FORMAT))
            fail("importKey");
        importTime = now() - start;
        checkSource();
    }

    void reg(double& exportTime, double& importTime)
    {
        exportTime = runReg(L"export \"" + m_fullKey + L"\" \"" + m_regFile + L"\" /y");
        deleteSource();
        importTime = runReg(L"import \"" + m_regFile + L"\"");
        checkSource();
    }

private:
    void deleteSource()
    {
        if (RegDeleteTreeW(HKEY_CURRENT_USER, kKey) != ERROR_SUCCESS)
            fail("RegDeleteTreeW");
    }

    // The import brought every subkey back.
    void checkSource()
    {
        HKEY hKey = nullptr;
        DWORD subKeys = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            fail("the imported key is missing");
        RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(hKey);
        if (static_cast<int>(subKeys) != m_n / 10)
            fail("the import lost subkeys");
    }

    std::wstring m_textFile, m_regFile, m_fullKey;
    int m_n;
};

void record(Step& step, double ours, double reg)
{
    step.ours.push_back(ours);
    step.reg.push_back(reg);
}

Steps measure(int n, int rounds)
{
    fillSource(n);
    Round round(n);
    Steps steps;
    double ourExport = 0, ourImport = 0, regExport = 0, regImport = 0;
    round.ours(ourExport, ourImport);  // untimed
    round.reg(regExport, regImport);
    for (int i = 0; i < rounds; ++i)
    {
        if (i % 2 == 0)
        {
            round.ours(ourExport, ourImport);
            round.reg(regExport, regImport);
        }
        else
        {
            round.reg(regExport, regImport);
            round.ours(ourExport, ourImport);
        }
        record(steps.exportStep, ourExport, regExport);
        record(steps.importStep, ourImport, regImport);
        record(steps.both, ourExport + ourImport, regExport + regImport);
    }
    return steps;
}

void printRow(const char* what, int n, const Step& step)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < step.ours.size(); ++i)
        ratios.push_back(step.ours[i] / step.reg[i]);
    const double ours = median(step.ours), reg = median(step.reg);
    std::printf("%-7s %6d  %9.1f ms  %9.1f ms  %6.2f  %6.2f  %5.2f-%-5.2f  %7.2f ms\n", what, n, ours * 1000,
                reg * 1000, ours / reg, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), ours * 1000 * 1000 / n);
}

double regStart()
{
    HKEY hKey = createKey(kEmptyKey);
    RegCloseKey(hKey);
    std::vector<double> times;
    for (int i = 0; i < 7; ++i)
        times.push_back(runReg(L"query \"HKEY_CURRENT_USER\\" + std::wstring(kEmptyKey) + L"\""));
    return median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 11;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {500, 2000, 8000};
    CreateDirectoryW(kFolder, nullptr);
    std::printf("%d rounds per N, medians; reg.exe start alone: %.1f ms (load %s)\n", rounds, regStart() * 1000,
                loadAverage().c_str());
    std::printf("%-7s %6s  %12s  %12s  %6s  %6s  %11s  %10s\n", "", "N", "ours", "reg", "ratio", "paired",
                "range", "ours/1000");
    for (int n : sizes)
    {
        const Steps steps = measure(n, rounds);
        printRow("export", n, steps.exportStep);
        printRow("import", n, steps.importStep);
        printRow("both", n, steps.both);
        std::printf("        (load %s)\n", loadAverage().c_str());
        std::fflush(stdout);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    return 0;
}
