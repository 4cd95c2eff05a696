// The installer's file and process operations: where its files are, which
// version a library has, stopping the product's process, and replacing a
// library while keeping (and, when needed, restoring) its backup.
#include <windows.h>
// Only the declaration: K32EnumProcesses is kernel32's own, so the installer
// imports no psapi.dll.
#include <psapi.h>

#include <cwchar>

#include "krx_system_library.h"
#include "patch_helper.h"
#include "patch_ids.h"
#include "patch_text.h"

namespace {

// Longest path the platform hands out, in UTF-16 units with the terminator.
const unsigned long kLongestPath = 32768;

const wchar_t kBackupSuffix[] = L".bak";

// A move or copy failed because the file is not there (as opposed to being
// held, protected, ...).
bool isMissingFileError(DWORD dwError) { return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND; }

// The part of path before its last backslash; false when there is none or
// the text cannot be copied.
bool folderOf(const CKRXWCharString& path, CKRXWCharString& folder) {
    unsigned long ulPos = 0;
    if (!path.find(L"\\", 1, pmFromEnd, ulPos)) return false;
    CKRXWCharString kept;
    if (!kept.copyFrom(path) || !kept.removeLast(kept.getLength() - ulPos)) return false;
    folder = std::move(kept);
    return true;
}

// The part of path after its last backslash; the whole path when it has
// none.  False when the text cannot be copied.
bool fileNameOf(const CKRXWCharString& path, CKRXWCharString& name) {
    unsigned long ulPos = 0;
    CKRXWCharString kept;
    if (!kept.copyFrom(path)) return false;
    if (path.find(L"\\", 1, pmFromEnd, ulPos) && !kept.removeFirst(ulPos + 1)) return false;
    name = std::move(kept);
    return true;
}

bool readCurrentDirectory(CKRXWCharString& folder) {
    CKRXBuffer<unsigned short> units(kLongestPath);
    const DWORD cch = GetCurrentDirectoryW(kLongestPath, reinterpret_cast<wchar_t*>(units.getBuffer()));
    if (cch == 0 || cch >= kLongestPath) return false;
    CKRXWCharString text(units);
    if (text.getLength() != cch) return false;
    folder = std::move(text);
    return true;
}

// The full path of an opened process's image; the invalid (empty) string
// when it cannot be read whole.  QueryFullProcessImageNameW answers for a
// process of either architecture, where reading the process's module list
// (GetModuleFileNameExW) fails for a 64-bit process asked by a 32-bit one.
// A path cut at the end of the buffer is no path: it could equal a shorter
// target that it is not.
CKRXWCharString processImagePath(HANDLE hProcess, CKRXBuffer<unsigned short>& units) {
    wchar_t* pszUnits = reinterpret_cast<wchar_t*>(units.getBuffer());
    DWORD cch = units.getNumElems();
    if (!QueryFullProcessImageNameW(hProcess, 0, pszUnits, &cch) || cch == 0 || cch >= units.getNumElems() - 1)
        return CKRXWCharString();
    pszUnits[cch] = L'\0';
    return CKRXWCharString(units);
}

// The IDs of the running processes, in the platform's order: a buffer of
// ulFirstEntries IDs, grown by ulGrowEntries while the platform fills it to
// the last byte (the list may then be longer).  False when the list cannot be
// read or the buffer cannot be had.
bool listProcessIds(CKRXBuffer<unsigned char>& ids, unsigned long& ulCount, unsigned long ulFirstEntries,
                    unsigned long ulGrowEntries) {
    const unsigned long kMaxEntries = 0xFFFFFFFFul / sizeof(DWORD);
    if (ulFirstEntries == 0 || ulGrowEntries == 0) return false;
    for (unsigned long ulEntries = ulFirstEntries; ulEntries <= kMaxEntries; ulEntries += ulGrowEntries) {
        const DWORD cb = static_cast<DWORD>(ulEntries * sizeof(DWORD));
        DWORD cbReturned = 0;
        if (!ids.allocate(cb) || !K32EnumProcesses(reinterpret_cast<DWORD*>(ids.getBuffer()), cb, &cbReturned))
            return false;
        if (cbReturned < cb) {
            ulCount = cbReturned / sizeof(DWORD);
            return true;
        }
        if (ulGrowEntries > kMaxEntries - ulEntries) break;
    }
    return false;
}

DWORD processIdAt(const CKRXBuffer<unsigned char>& ids, unsigned long ulIndex) {
    return reinterpret_cast<const DWORD*>(ids.getBuffer())[ulIndex];
}

// An exported function as an untyped pointer, for the cast to its own type.
void* procedure(HMODULE hModule, const char* szName) {
    return reinterpret_cast<void*>(GetProcAddress(hModule, szName));
}

// version.dll's three functions, resolved in a module the caller holds.
struct VersionFunctions {
    decltype(&GetFileVersionInfoSizeW) pfnSize = nullptr;
    decltype(&GetFileVersionInfoW) pfnInfo = nullptr;
    decltype(&VerQueryValueW) pfnQuery = nullptr;

    bool resolve(HMODULE hVersion) {
        pfnSize = reinterpret_cast<decltype(pfnSize)>(procedure(hVersion, "GetFileVersionInfoSizeW"));
        pfnInfo = reinterpret_cast<decltype(pfnInfo)>(procedure(hVersion, "GetFileVersionInfoW"));
        pfnQuery = reinterpret_cast<decltype(pfnQuery)>(procedure(hVersion, "VerQueryValueW"));
        return pfnSize && pfnInfo && pfnQuery;
    }
};

// Log lines of a restore.
void logRestore(CPatchHelper& helper, const CKRXWCharString& destination, const CKRXWCharString& backup,
                bool bRestored) {
    helper.writeLogLine(bRestored ? L"Restored file " : L"Failed to restore file ", destination, L" from ", backup);
}

void logRemoval(CPatchHelper& helper, const CKRXWCharString& destination, bool bRemoved) {
    if (bRemoved)
        helper.writeLogLine(L"Removed file ", destination, L", which did not exist before the patch");
    else
        helper.writeLogLine(L"Failed to remove file ", destination);
}

// A replacement that failed: message 1200, then the 1121 text with the
// destination path.
void reportFailedUpdate(CPatchHelper& helper, const CKRXWCharString& destination) {
    try {
        helper.showMessage(IDS_TITLE, IDS_UNKNOWN_EXCEPTION, MB_OK, IDOK);
    } catch (...) {
    }
    CKRXWCharString line;
    if (formatPatchString(IDS_UPDATE_FILE_FAILED, destination, line)) helper.writeLog(line);
}

// Clears the read-only attribute of a file and keeps its others.  True when
// the file is there and not read-only (any more).  A copy takes the
// attribute from its source, and a package on a CD, a mounted image or an
// archive that keeps attributes has it on every file: an installed library
// must stay writable, for the next patch and for this run's own undo, since
// Windows neither deletes a read-only file nor moves another one over it.
bool clearReadOnly(const CKRXWCharString& path) {
    const DWORD dwAttributes = GetFileAttributesW(wideText(path));
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((dwAttributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    const DWORD dwOthers = dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(wideText(path), dwOthers != 0 ? dwOthers : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// The backup goes back with the attributes the library had; the file it
// takes the place of may have been made read-only meanwhile.
bool moveBack(const CKRXWCharString& backup, const CKRXWCharString& destination) {
    clearReadOnly(destination);
    return MoveFileExW(wideText(backup), wideText(destination), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

bool removeFile(const CKRXWCharString& path) {
    clearReadOnly(path);
    return DeleteFileW(wideText(path)) != FALSE;
}

}  // namespace

bool formatPatchString(unsigned int id, const CKRXWCharString& path, CKRXWCharString& text) {
    try {
        CKRXWCharString loaded = loadPatchString(id);
        wchar_t* const pszLoaded = loaded.isValid() ? loaded.getWideBuffer() : nullptr;
        wchar_t* const pszMark = pszLoaded ? std::wcsstr(pszLoaded, L"%s") : nullptr;
        if (pszMark == nullptr) {
            text = std::move(loaded);
            return true;
        }
        *pszMark = L'\0';  // the loaded text now ends before the mark
        return joinText(text, pszLoaded, path, pszMark + 2);
    } catch (...) {
        return false;
    }
}

CKRXScopedModule loadVersionLibrary() { return krxLoadSystemLibrary(L"version.dll"); }

bool CPatchHelper::resolveInstallerPath(const CKRXWCharString& name, CKRXWCharString& path) {
    try {
        if (name.getLength() == 0) return false;
        if (name.contains(L":\\")) return path.copyFrom(name);
        CKRXWCharString program, folder;
        if (!krxGetModulePath(GetModuleHandleW(nullptr), program)) return false;
        if (!program.contains(L"\\")) {
            if (!readCurrentDirectory(folder)) return false;
        } else if (!folderOf(program, folder)) {
            return false;
        }
        return joinText(path, folder, name);
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::getFileVersion(const CKRXWCharString& path, unsigned long& ulFirst, unsigned long& ulSecond) {
    try {
        if (path.getLength() == 0) return false;
        const CKRXScopedModule version(loadVersionLibrary());
        VersionFunctions api;
        if (!version.isValid() || !api.resolve(version.get())) return false;
        DWORD dwIgnored = 0;
        const DWORD cbInfo = api.pfnSize(wideText(path), &dwIgnored);
        if (cbInfo == 0) return false;
        CKRXBuffer<unsigned char> info(cbInfo);
        if (!api.pfnInfo(wideText(path), 0, cbInfo, info.getBuffer())) return false;
        void* pFixed = nullptr;
        UINT cbFixed = 0;
        if (!api.pfnQuery(info.getBuffer(), L"\\", &pFixed, &cbFixed) || pFixed == nullptr ||
            cbFixed < sizeof(VS_FIXEDFILEINFO))
            return false;
        const VS_FIXEDFILEINFO* pInfo = static_cast<const VS_FIXEDFILEINFO*>(pFixed);
        ulFirst = pInfo->dwFileVersionMS;
        ulSecond = pInfo->dwFileVersionLS;
        return true;
    } catch (...) {
        return false;
    }
}

int CPatchHelper::compareFileVersions(const CKRXWCharString& newPath, const CKRXWCharString& installedName) {
    const int kNotComparable = 2;
    try {
        CKRXWCharString installed;
        unsigned long a = 0, b = 0, c = 0, d = 0;
        if (!resolveProductPath(installedName, installed) || !getFileVersion(newPath, a, b) ||
            !getFileVersion(installed, c, d))
            return kNotComparable;
        if ((a == 0 && b == 0) || (c == 0 && d == 0)) return kNotComparable;
        if (a != c) return a < c ? -1 : 1;
        if (b != d) return b < d ? -1 : 1;
        return 0;
    } catch (...) {
        return kNotComparable;
    }
}

int CPatchHelper::killProcess(const CKRXWCharString& imageName, unsigned long ulFirstEntries,
                              unsigned long ulGrowEntries) {
    try {
        CKRXBuffer<unsigned char> ids;
        unsigned long ulCount = 0;
        CKRXWCharString target, announcement;
        if (!listProcessIds(ids, ulCount, ulFirstEntries, ulGrowEntries) || !resolveProductPath(imageName, target) ||
            !joinText(announcement, target, L" need be killed."))
            return 0;
        CKRXBuffer<unsigned short> units(kLongestPath);
        writeLog(announcement);
        for (unsigned long i = 0; i < ulCount; ++i) {
            const CKRXScopedKernelHandle process(
                OpenProcess(PROCESS_TERMINATE | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, processIdAt(ids, i)));
            if (!process.isValid()) continue;
            const CKRXWCharString image = processImagePath(process.get(), units);
            if (image != target) {
                writeLog(image);
                continue;
            }
            CKRXWCharString notice;
            if (formatPatchString(IDS_PROCESS_TERMINATED, image, notice)) writeLog(notice);
            return TerminateProcess(process.get(), 0) ? 1 : 0;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

bool CPatchHelper::replaceFile(const CKRXWCharString& source, const CKRXWCharString& destination) {
    CKRXWCharString src, dst, backup;
    bool bBackedUp = false, bRestored = false;
    try {
        CKRXWCharString name;
        const bool bNamed = destination.getLength() != 0 ? name.copyFrom(destination) : fileNameOf(source, name);
        if (bNamed && resolveInstallerPath(source, src) && resolveProductPath(name, dst) &&
            joinText(backup, dst, kBackupSuffix)) {
            bBackedUp = MoveFileExW(wideText(dst), wideText(backup), MOVEFILE_REPLACE_EXISTING) != FALSE;
            // Only a library that is not there may go without its backup.
            if (bBackedUp || isMissingFileError(GetLastError())) {
                const bool bCopied = CopyFileW(wideText(src), wideText(dst), FALSE) != FALSE;
                if (bCopied && clearReadOnly(dst)) {
                    const int nId = static_cast<int>(m_replaced.getCount() + 1);
                    if (m_replaced.add(dst, bBackedUp ? nId : -nId)) return true;
                }
                // Unrecorded, it could not be undone later: undo it now.
                if (bCopied && !bBackedUp) removeFile(dst);
                if (bBackedUp) bRestored = moveBack(backup, dst);
            }
        }
    } catch (...) {
        // Nothing that throws comes after the backup was made.
    }
    reportFailedUpdate(*this, dst.getLength() != 0 ? dst : destination);
    if (bBackedUp) logRestore(*this, dst, backup, bRestored);
    return false;
}

bool CPatchHelper::restoreReplacedFiles() {
    bool bAll = true;
    for (int k = static_cast<int>(m_replaced.getCount()); k >= 1; --k) {
        const bool bHasBackup = m_replaced.findId(k);
        CKRXWCharString dst, backup;
        try {
            if ((!bHasBackup && !m_replaced.findId(-k)) || !m_replaced.getCurrent(dst) ||
                (bHasBackup && !joinText(backup, dst, kBackupSuffix))) {
                bAll = false;
                continue;
            }
        } catch (...) {
            bAll = false;
            continue;
        }
        const bool bDone = bHasBackup ? moveBack(backup, dst) : removeFile(dst);
        if (bHasBackup) logRestore(*this, dst, backup, bDone);
        else logRemoval(*this, dst, bDone);
        bAll = bAll && bDone;
    }
    m_replaced.clear();
    return bAll;
}
