// Entry point of patch8104.exe: reads the two switches, runs the applicability
// checks in their fixed order and reports the first one that refuses, or
// applies the patch when every check passes.  The exit code is always 0; the
// outcome is in the messages, the patch log and the patch record.
#include <windows.h>

#include "krx_product_vtx.h"
#include "patch_entry.h"
#include "patch_helper.h"
#include "patch_ids.h"

namespace {

// A switch is any of its spellings found anywhere in the command line, so
// "/silent" or "D:/setup" count as "/s" and "-Update" as "-U".
bool hasSwitch(const CKRXWCharString& commandLine, const wchar_t* const (&spellings)[4]) {
    for (const wchar_t* s : spellings)
        if (commandLine.contains(s)) return true;
    return false;
}

const wchar_t* const kSilentSwitch[4] = {L"/s", L"/S", L"-s", L"-S"};
const wchar_t* const kUpdateSwitch[4] = {L"/u", L"/U", L"-u", L"-U"};

// Installed in any version, as the product's detection defines it.
bool productInstalled() {
    CKRXProduct_VTX product;
    return product.isInstalled(KRX_DONT_CARE, KRX_DONT_CARE, KRX_DONT_CARE, KRX_DONT_CARE);
}

// The install folder stays the one read when the checks passed for the
// rest of the run: the patch procedure resolves it for every library and
// every log line, each time through a whole product detection otherwise.
class PinnedInstallFolder {
public:
    PinnedInstallFolder() { g_patchHelper.pinInstallFolder(); }
    ~PinnedInstallFolder() { g_patchHelper.unpinInstallFolder(); }
    PinnedInstallFolder(const PinnedInstallFolder&) = delete;
    PinnedInstallFolder& operator=(const PinnedInstallFolder&) = delete;
};

// This run's turn among the runs on the machine, from before its first check
// to the end of the run, unless the run gave it up earlier.
class ExclusiveRun {
public:
    ExclusiveRun() : m_bHeld(g_patchHelper.beginExclusiveRun(kPatchRunWaitMs)) {}
    ~ExclusiveRun() { g_patchHelper.endExclusiveRun(); }
    ExclusiveRun(const ExclusiveRun&) = delete;
    ExclusiveRun& operator=(const ExclusiveRun&) = delete;
    bool held() const { return m_bHeld; }

private:
    bool m_bHeld;
};

void runChecks(const wchar_t* lpCmdLine) {
    const CKRXWCharString commandLine(lpCmdLine);
    g_patchHelper.m_bSilent = hasSwitch(commandLine, kSilentSwitch) ? 1 : 0;
    const bool updateSwitch = hasSwitch(commandLine, kUpdateSwitch);

    const ExclusiveRun exclusive;
    if (!exclusive.held()) return;
    if (!productInstalled()) {
        g_patchHelper.refuseRun(IDS_PRODUCT_NOT_INSTALLED);
        return;
    }
    if (g_patchHelper.isPatchRecorded(kPatchNumber)) {
        if (!updateSwitch) g_patchHelper.refuseRun(IDS_ALREADY_INSTALLED);
        return;
    }
    int family = 0, architecture = 0;
    if (!g_patchHelper.getOSInfo(&family, &architecture)) {
        g_patchHelper.refuseRun(IDS_UNKNOWN_EXCEPTION);
        return;
    }
    if (family != 3) {
        g_patchHelper.refuseRun(IDS_OS_NOT_SUPPORTED);
        return;
    }
    InstalledVersion version;
    if (!g_patchHelper.getInstalledVersion(&version)) {
        g_patchHelper.refuseRun(IDS_UNKNOWN_EXCEPTION);
        return;
    }
    if (version.number != kRequiredProductVersion) {
        g_patchHelper.refuseRun(IDS_VERSION_NOT_SUPPORTED);
        return;
    }
    const PinnedInstallFolder pinned;
    g_patchHelper.applyPatch(architecture);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR lpCmdLine, int) {
    // Before anything can load a library: the installer runs elevated from
    // whatever folder it was saved to.
    restrictLibrarySearch();
    return runEntryBody(runChecks, lpCmdLine);
}
