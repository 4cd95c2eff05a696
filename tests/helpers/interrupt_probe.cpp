// interrupt_probe: the installer's patch procedure cut short, as a power
// loss or a deployment tool's time limit cuts a run: the process ends itself
// at once (TerminateProcess, exit code 99) at one of the procedure's step
// points (patch_seams.h), whose definitions here take the place of the
// installer's.  Silent; carries the installer's string table; placed beside
// the libraries it is to install, like the installer.
//
//   interrupt_probe.exe REPORT CODE count    runs applyPatch(CODE) to its end, and appends to REPORT
//                                            (probe_report.h) "steps<TAB>N" and "copies<TAB>M": how
//                                            many file and registry steps the run made, and how many
//                                            libraries it wrote
//   interrupt_probe.exe REPORT CODE step K   ends right after the K-th step (from 1)
//   interrupt_probe.exe REPORT CODE copy K   ends halfway through writing the K-th library (from 1):
//                                            after the first piece that reaches half of it
//
// Exit code 0 when the run was not cut short, 99 when it was, 2 for bad usage.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "patch_helper.h"
#include "patch_seams.h"
#include "probe_report.h"

namespace {

enum Mode { mCount, mStep, mCopy };

Mode g_mode = mCount;
unsigned long g_ulTarget = 0;
unsigned long g_ulSteps = 0;
unsigned long g_ulCopies = 0;   // libraries whose writing has begun
bool g_bCopying = false;

void endAbruptly() { TerminateProcess(GetCurrentProcess(), 99); }

}  // namespace

void onPatchStep(PatchStep step) {
    ++g_ulSteps;
    if (step == psCopyWritten) g_bCopying = false;
    if (g_mode == mStep && g_ulSteps == g_ulTarget) endAbruptly();
}

void onPatchCopyProgress(unsigned long long ullWritten, unsigned long long ullTotal) {
    if (!g_bCopying) {
        g_bCopying = true;
        ++g_ulCopies;
    }
    if (g_mode == mCopy && g_ulCopies == g_ulTarget && ullWritten * 2 >= ullTotal && ullWritten < ullTotal)
        endAbruptly();
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4) return 2;
    probe::reportPath() = argv[1];
    const int architecture = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const std::wstring mode = argv[3];
    if (mode == L"count" && argc == 4) {
        g_mode = mCount;
    } else if ((mode == L"step" || mode == L"copy") && argc == 5) {
        g_mode = mode == L"step" ? mStep : mCopy;
        g_ulTarget = std::wcstoul(argv[4], nullptr, 10);
    } else {
        return 2;
    }
    LocalFree(argv);
    g_patchHelper.m_bSilent = 1;

    g_patchHelper.applyPatch(architecture);
    probe::report("steps", static_cast<long>(g_ulSteps));
    probe::report("copies", static_cast<long>(g_ulCopies));
    return 0;
}
