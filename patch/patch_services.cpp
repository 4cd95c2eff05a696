// The installer's file and process operations: where its files are, which
// version a library has, and stopping the product's process.  Replacing a
// library is in patch_replace.cpp.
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
                              unsigned long ulGrowEntries, unsigned long ulEndWaitMs) {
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
            // SYNCHRONIZE: the end of a terminated process is waited for.
            const CKRXScopedKernelHandle process(OpenProcess(
                PROCESS_TERMINATE | PROCESS_VM_READ | PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processIdAt(ids, i)));
            if (!process.isValid()) continue;
            const CKRXWCharString image = processImagePath(process.get(), units);
            if (image != target) {
                writeLog(image);
                continue;
            }
            CKRXWCharString notice;
            if (formatPatchString(IDS_PROCESS_TERMINATED, image, notice)) writeLog(notice);
            if (!TerminateProcess(process.get(), 0)) return 0;
            WaitForSingleObject(process.get(), ulEndWaitMs);
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}
