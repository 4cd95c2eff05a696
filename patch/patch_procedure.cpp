// The patch procedure: once every check has passed, replace the product's
// hook libraries (stopping its process first), record the patch and offer a
// restart.  A run that cannot finish puts back what it replaced, so the
// product is left as it was found and the patch can be run again.
#include <windows.h>

#include <cstddef>

#include "krx_catch.h"
#include "krx_registry_string.h"
#include "krx_win_reboot.h"
#include "patch_helper.h"
#include "patch_ids.h"
#include "patch_standing.h"
#include "patch_text.h"

namespace {

const wchar_t kWindowsHook[] = L"krxlkw_windows_hook.dll";
const wchar_t kKeyboardHook[] = L"krxlkw_keyboard_hook.dll";
const wchar_t kWindowsHook64[] = L"krxlkw_windows_hook_x64.dll";
const wchar_t kKeyboardHook64[] = L"krxlkw_keyboard_hook_x64.dll";
const wchar_t kProductProcess[] = L"lockwell.exe";
const wchar_t kPatchDescription[] =
    L"Resolve the problem that Lockwell cause that text can not be highlighted by cursor in Office 2007.";
const wchar_t kProductKey[] = L"Software\\Norvik\\Vaultrix";
const wchar_t kInstallPathValue[] = L"InstallPath";

const int kArchitecture64Bit = 1;
const int kArchitecture32Bit = 2;

// One library of a branch: its name beside the installer (with the leading
// backslash that resolveInstallerPath expects) and its file name in the
// product, in the install folder or in the product's 32-bit folder.
struct Library {
    const wchar_t* source;
    const wchar_t* fileName;
    bool in32BitFolder;
};

const Library k32BitSet[] = {
    {L"\\krxlkw_windows_hook.dll", kWindowsHook, false},
    {L"\\krxlkw_keyboard_hook.dll", kKeyboardHook, false},
};

const Library k64BitSet[] = {
    {L"\\krxlkw_windows_hook_x64.dll", kWindowsHook64, false},
    {L"\\krxlkw_keyboard_hook_x64.dll", kKeyboardHook64, false},
    {L"\\krxlkw_windows_hook.dll", kWindowsHook, true},
    {L"\\krxlkw_keyboard_hook.dll", kKeyboardHook, true},
};

// The most libraries a branch has.
const std::size_t kMostLibraries = sizeof k64BitSet / sizeof k64BitSet[0];
static_assert(sizeof k32BitSet / sizeof k32BitSet[0] <= kMostLibraries, "a branch with more libraries");

// The libraries of a branch, in the order they are replaced.
struct Branch {
    const Library* libraries;
    std::size_t count;
};

// Null for an architecture code that has no branch.
const Branch* branchFor(int architecture) {
    static const Branch k32Bit = {k32BitSet, sizeof k32BitSet / sizeof k32BitSet[0]};
    static const Branch k64Bit = {k64BitSet, sizeof k64BitSet / sizeof k64BitSet[0]};
    if (architecture == kArchitecture32Bit) return &k32Bit;
    if (architecture == kArchitecture64Bit) return &k64Bit;
    return nullptr;
}

bool isPlainFile(const CKRXWCharString& path) {
    const DWORD dwAttributes = GetFileAttributesW(wideText(path));
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One run of the procedure for one branch.  Each step answers whether the run
// goes on; a step that ends it has reported why.
class PatchRun {
public:
    PatchRun(CPatchHelper& helper, const Branch& branch, int architecture)
        : m_helper(helper), m_branch(branch), m_architecture(architecture) {}

    void run();

private:
    bool assessLibraries();
    bool versionAllowsPatch();
    bool sourcesPresent();
    bool somethingToReplace() const;
    void stopProduct();
    bool replaceLibraries();
    bool destinationOf(const Library& library, CKRXWCharString& destination);
    bool recordPatch();
    void offerRestart();
    // Message 1200, then the line (when there is one), then every recorded
    // replacement undone: this run's, and those of an earlier run that it
    // took over (adoptReplacement).
    void fail(const CKRXWCharString& line);
    void restore() { m_helper.restoreReplacedFiles(); }

    CPatchHelper& m_helper;
    const Branch& m_branch;
    int m_architecture;
    bool m_b32BitFolderRead = false;
    CKRXWCharString m_32BitFolder;
    // Per library of the branch, in its order: where it is installed (as
    // replaceFile takes it) and how it stands against the new one.
    CKRXWCharString m_destinations[kMostLibraries];
    LibraryStanding m_standings[kMostLibraries] = {};
};

void PatchRun::run() {
    bool bRecorded = false;
    try {
        if (!assessLibraries() || !versionAllowsPatch() || !sourcesPresent()) return;
        if (somethingToReplace()) stopProduct();
        if (!replaceLibraries() || !recordPatch()) return;
        bRecorded = true;
        // Settled: a run waiting for this one finds the record, whatever the
        // answer to the restart question and however long it takes.
        m_helper.endExclusiveRun();
        offerRestart();
        return;
    }
    KRX_CATCH_ALL(GetLastError())
    // Whatever failed, a patch that is not recorded must not stay half done.
    if (!bRecorded) fail(CKRXWCharString());
}

// Where each library of the branch is installed and how it stands against the
// new one, before anything is stopped.  What an interrupted run left of a
// library is taken up first (recoverLibrary): its temporary file goes, and a
// library cut off from its name is moved back from its backup, so that the
// standings are those of whole libraries under their names.
bool PatchRun::assessLibraries() {
    for (std::size_t i = 0; i < m_branch.count; ++i) {
        const Library& library = m_branch.libraries[i];
        CKRXWCharString failure;
        if (!destinationOf(library, m_destinations[i])) {
            formatPatchString(IDS_UPDATE_FILE_FAILED, CKRXWCharString(library.fileName), failure);
            fail(failure);
            return false;
        }
        if (!m_helper.recoverLibrary(m_destinations[i], failure)) {
            fail(failure);
            return false;
        }
        CKRXWCharString source;
        // A path that cannot be built reads as no version, which lets the
        // patch go ahead; the check of the sources then stops it.
        m_helper.resolveInstallerPath(library.source, source);
        m_standings[i] = libraryStanding(m_helper, source, m_destinations[i]);
    }
    return true;
}

bool PatchRun::versionAllowsPatch() {
    switch (patchVerdict(m_standings, m_branch.count)) {
        case pvAlreadyApplied: m_helper.refuseRun(IDS_ALREADY_INSTALLED); return false;
        case pvNotApplicable: m_helper.refuseRun(IDS_VERSION_NOT_SUPPORTED); return false;
        default: return true;
    }
}

// Stopping the product's process costs its user whatever was not saved:
// never for a run that is bound to fail for want of a library.
bool PatchRun::sourcesPresent() {
    for (std::size_t i = 0; i < m_branch.count; ++i) {
        CKRXWCharString source;
        if (m_helper.resolveInstallerPath(m_branch.libraries[i].source, source) && isPlainFile(source)) continue;
        CKRXWCharString line;
        if (source.getLength() != 0) joinText(line, L"Failed to find file ", source);
        else joinText(line, L"Failed to find file ", m_branch.libraries[i].source);
        fail(line);
        return false;
    }
    return true;
}

// A product whose every library is the new one already (an earlier run was
// cut short before its record) gets its record without losing its process.
bool PatchRun::somethingToReplace() const {
    for (std::size_t i = 0; i < m_branch.count; ++i)
        if (!isNewAlready(m_standings[i])) return true;
    return false;
}

// killProcess waits for the terminated process to end: from then on it holds
// no file.
void PatchRun::stopProduct() { m_helper.killProcess(kProductProcess); }

// A library that is new already stays as it is: its backup holds the library
// it replaced, which a second replacement would overwrite with the new one.
// One that an earlier run replaced is recorded first as if this run had, so
// that a run that fails puts its original back as well: a failed run leaves
// every original library under its own name.
bool PatchRun::replaceLibraries() {
    for (std::size_t i = 0; i < m_branch.count; ++i) {
        if (m_standings[i] == lsReplacedEarlier && !m_helper.adoptReplacement(m_destinations[i])) {
            fail(CKRXWCharString());
            return false;
        }
    }
    for (std::size_t i = 0; i < m_branch.count; ++i) {
        if (isNewAlready(m_standings[i])) continue;
        if (!m_helper.replaceFile(m_branch.libraries[i].source, m_destinations[i])) {
            // replaceFile has reported it and put this library back.
            restore();
            return false;
        }
    }
    return true;
}

bool PatchRun::destinationOf(const Library& library, CKRXWCharString& destination) {
    if (!library.in32BitFolder) return destination.copyFrom(library.fileName);
    if (!m_b32BitFolderRead) {
        m_32BitFolder = read32BitFolder();
        m_b32BitFolderRead = true;
    }
    return joinPath(destination, m_32BitFolder, library.fileName);
}

// A patch without its record would be taken for one not applied, by the
// next run as by a deployment script: such a run fails as a whole.
bool PatchRun::recordPatch() {
    if (m_helper.recordAppliedPatch(m_architecture)) {
        m_helper.keepReplacedFiles();
        return true;
    }
    fail(CKRXWCharString(L"Failed to write the patch record"));
    return false;
}

void PatchRun::offerRestart() {
    if (m_helper.showMessage(IDS_TITLE, IDS_PATCH_COMPLETED, MB_YESNO, IDNO) != IDYES) return;
    CKRXWinReboot reboot;
    reboot.rebootSystem(false, CKRXWCharString(L""), CKRXWCharString(L""), nullptr);
}

void PatchRun::fail(const CKRXWCharString& line) {
    try {
        m_helper.showMessage(IDS_TITLE, IDS_UNKNOWN_EXCEPTION, MB_OK, IDOK);
        if (line.getLength() != 0) m_helper.writeLog(line);
    } catch (...) {
    }
    restore();
}

}  // namespace

CKRXWCharString read32BitFolder() {
    try {
        CKRXRegistryString installPath(HKEY_LOCAL_MACHINE, kProductKey, kInstallPathValue, KEY_READ, false, 0);
        installPath.setAccess(KEY_READ | KEY_WOW64_32KEY);
        CKRXWCharString folder;
        if (installPath.getValue(folder, false)) return folder;
    }
    KRX_CATCH_ALL(GetLastError())
    return CKRXWCharString();
}

bool CPatchHelper::recordAppliedPatch(int architecture) {
    bool bWasRecorded = true;
    try {
        bWasRecorded = isPatchRecorded(kPatchNumber);
        CKRXWCharStringList names;
        bool bListed = names.add(kWindowsHook, 0) && names.add(kKeyboardHook, 0);
        if (architecture == kArchitecture64Bit)
            bListed = bListed && names.add(kWindowsHook64, 0) && names.add(kKeyboardHook64, 0);
        if (bListed && writePatchRecord(kPatchNumber, kPatchDescription, names)) return true;
    }
    KRX_CATCH_ALL(GetLastError())
    if (!bWasRecorded) removePatchRecord(kPatchNumber);
    return false;
}

void CPatchHelper::applyPatch(int architecture) {
    const Branch* pBranch = branchFor(architecture);
    if (pBranch == nullptr) {
        refuseRun(IDS_OS_NOT_SUPPORTED);
        return;
    }
    PatchRun(*this, *pBranch, architecture).run();
}
