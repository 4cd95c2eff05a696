#include "patch_helper.h"

#include <windows.h>

#include <cwchar>
#include <utility>

#include "krx_catch.h"
#include "krx_dbllist.h"
#include "krx_plain_file.h"
#include "krx_product_vtx.h"
#include "krx_registry_multi_string.h"
#include "krx_registry_string.h"
#include "krx_registry_view.h"
#include "krx_scoped_handle.h"
#include "krx_windows_os_info.h"
#include "patch_ids.h"
#include "patch_seams.h"
#include "patch_text.h"

CPatchHelper g_patchHelper;

namespace {

// The patch log opened for appending.  It may lie in the current directory
// (the product is not installed), which others may be able to write to: a
// link planted there under its name is not followed, and a file that is a
// link or has another name too is refused (krxOpenPlainFile).  Another run
// may be writing its last entry just then (a run gives the machine's run
// lock up before its restart question), or someone may be reading the log:
// an open that another handle keeps from sharing is tried again for up to a
// second, so that neither entry is lost.
CKRXScopedFile openLogFile(const CKRXWCharString& path, bool& bExisted) {
    const int kAttempts = 50;
    const DWORD kPauseMs = 20;
    for (int attempt = 1;; ++attempt) {
        CKRXScopedFile file(krxOpenPlainFile(wideText(path), FILE_SHARE_READ, OPEN_ALWAYS, bExisted));
        if (file.isValid() || GetLastError() != ERROR_SHARING_VIOLATION || attempt == kAttempts) return file;
        Sleep(kPauseMs);
    }
}

bool writeAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

// The patch record's key path: the product's registry location, "\Patch\"
// and the patch number.  False when the location cannot be read or the path
// cannot be built whole: a path that lost a part could name another key,
// even the root itself, which always exists.  Throws when a number or text
// cannot be converted.
bool patchRecordPath(int patchNumber, CKRXWCharString& path) {
    CKRXProduct_VTX product;
    CKRXWCharString location;
    return product.getRegistryLocation(location) &&
           joinText(path, location, L"\\Patch\\", CKRXWCharString(patchNumber));
}

// The record on disk before the run reports success (RegFlushKey), as the
// libraries are: after a power loss a machine with the new libraries has
// its record too.  A flush that fails leaves the record written, to be
// saved by the platform in its own time.
void flushRecord(const CKRXWCharString& path, REGSAM view) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wideText(path), 0, KEY_READ | view, &hKey) != ERROR_SUCCESS) return;
    const CKRXScopedRegKey key(hKey);
    if (RegFlushKey(key.get()) == ERROR_SUCCESS) onPatchStep(psRecordFlushed);
}

// The message box, titled with the product's title when title is empty.
// 0 when it could not be shown (a title that cannot be loaded included).
int showBox(const CKRXWCharString& title, const CKRXWCharString& text, unsigned int style) {
    try {
        CKRXWCharString productTitle;
        if (title.getLength() == 0) productTitle = loadPatchString(IDS_TITLE);
        const CKRXWCharString& shownTitle = title.getLength() == 0 ? productTitle : title;
        return MessageBoxW(nullptr, wideText(text), wideText(shownTitle), style);
    } catch (...) {
        return 0;
    }
}

}  // namespace

CKRXWCharString loadPatchString(unsigned int id) {
    wchar_t buf[kMessageTextChars] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, buf, kMessageTextChars);
    return buf;
}

CPatchHelper::CPatchHelper()
    : m_bSilent(0), m_strLogFileName(), m_bInstallFolderPinned(false), m_strPinnedInstallFolder() {
    // A name that cannot be built stays invalid: writeLog then drops entries
    // rather than write them to a file of another name.
    try {
        joinText(m_strLogFileName, L"patchlog", CKRXWCharString(kPatchNumber), L".txt");
    } catch (...) {
    }
}

bool CPatchHelper::getOSInfo(int* pFamily, int* pArchitecture) {
    if (!pFamily || !pArchitecture) return false;
    try {
        CKRXWindowsOSInfo osInfo;  // throws when the version cannot be read
        int family = 0;
        if (osInfo.isVista()) family = 1;
        else if (osInfo.isXP()) family = 2;
        else if (osInfo.isWindows7()) family = 3;
        int architecture = 0;
        switch (osInfo.getPlatform()) {
            case KRX_PLATFORM_32BIT: architecture = 2; break;
            case KRX_PLATFORM_64BIT: architecture = 1; break;
            default: break;
        }
        *pFamily = family;
        *pArchitecture = architecture;
        return true;
    }
    KRX_CATCH_ALL(GetLastError())
    return false;
}

bool CPatchHelper::getInstalledVersion(InstalledVersion* pVersion) {
    if (!pVersion) return false;
    try {
        CKRXProduct_VTX product;
        CKRXWCharString text;
        if (!product.getProductVersion(text)) return false;
        // Fields 1 and 2 joined as text: 8.30.15 gives "830".  The number keeps 0
        // when there are fewer than two fields or the joined text is no decimal.
        // parse answers false for a missing field and for a lack of memory
        // alike, so whether there is a second field is seen in the units.
        const wchar_t* units = wideText(text);
        const bool twoFields = std::wcschr(units, L'.') != nullptr;
        CKRXWCharString major, minor, joined;
        unsigned long ulNumber = 0;
        int number = 0;
        if (twoFields) {
            if (!text.parse(major, L".", 1, pmFromStart) || !text.parse(minor, L".", 2, pmFromStart) ||
                !joinText(joined, major, minor))
                return false;
            if (joined.getAsNumber(ulNumber, nsDec)) number = static_cast<int>(ulNumber);
        }
        if (!pVersion->text.copyFrom(text)) return false;
        pVersion->number = number;
        return true;
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::isPatchRecorded(int patchNumber) {
    try {
        CKRXWCharString path;
        if (!patchRecordPath(patchNumber, path)) return false;
        CKRXRegistryKey record(HKEY_LOCAL_MACHINE, path, KEY_READ | krxNativeRegistryView());
        return record.exists();
    }
    KRX_CATCH_ALL(GetLastError())
    return false;
}

bool CPatchHelper::writePatchRecord(int patchNumber, const CKRXWCharString& description,
                                    const CKRXWCharStringList& files) {
    try {
        CKRXWCharString path;
        if (!patchRecordPath(patchNumber, path)) return false;
        const REGSAM view = krxNativeRegistryView();
        CKRXRegistryKey record(HKEY_LOCAL_MACHINE, path, KEY_READ | view);
        if (!record.create()) return false;
        onPatchStep(psRecordWritten);
        CKRXRegistryString descriptionValue(HKEY_LOCAL_MACHINE, path, L"description", KEY_WRITE | view, true);
        if (!descriptionValue.setValue(description, false)) return false;
        onPatchStep(psRecordWritten);
        CKRXRegistryMultiString updatedValue(HKEY_LOCAL_MACHINE, path, L"updated", KEY_WRITE | view, true);
        if (!updatedValue.setValue(files, false)) return false;
        onPatchStep(psRecordWritten);
        flushRecord(path, view);
        return true;
    }
    KRX_CATCH_ALL(GetLastError())
    return false;
}

bool CPatchHelper::removePatchRecord(int patchNumber) {
    try {
        CKRXWCharString path;
        if (!patchRecordPath(patchNumber, path)) return false;
        const LONG lResult = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wideText(path), krxNativeRegistryView(), 0);
        return lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
    }
    KRX_CATCH_ALL(GetLastError())
    return false;
}

int CPatchHelper::showMessage(unsigned int titleId, unsigned int textId, unsigned int style, int defaultAnswer) {
    return showMessageText(loadPatchString(titleId), loadPatchString(textId), style, defaultAnswer);
}

int CPatchHelper::showMessageText(const CKRXWCharString& title, const CKRXWCharString& text, unsigned int style,
                                  int defaultAnswer) {
    const int answer = m_bSilent == 0 ? showBox(title, text, style) : defaultAnswer;
    try {
        CKRXWCharString entry;
        if (joinText(entry, text, L" User select: ", CKRXWCharString(answer))) writeLog(entry);
    } catch (...) {
        // An entry that cannot be built is dropped, never logged in part.
    }
    return answer;
}

void CPatchHelper::writeLog(const CKRXWCharString& text) {
    try {
        CKRXWCharString path, entry;
        if (!resolveProductPath(m_strLogFileName, path) || !joinText(entry, text, L"\r\n")) return;
        bool bExisted = false;
        const CKRXScopedFile file(openLogFile(path, bExisted));
        if (!file.isValid()) return;
        if (bExisted) {
            SetFilePointer(file.get(), 0, nullptr, FILE_END);
        } else {
            static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
            if (!writeAll(file.get(), kByteOrderMark, sizeof kByteOrderMark)) return;
        }
        writeAll(file.get(), wideText(entry), static_cast<DWORD>(entry.getLength() * sizeof(wchar_t)));
    } catch (...) {
        // An entry that cannot be built is dropped.
    }
}

bool CPatchHelper::resolveProductPath(const CKRXWCharString& name, CKRXWCharString& path) {
    try {
        // No name (one that could not be built): no path either.
        if (name.getLength() == 0) return false;
        if (name.contains(L":\\")) return path.copyFrom(name);
        if (m_bInstallFolderPinned) return joinPath(path, m_strPinnedInstallFolder, name);
        CKRXProduct_VTX product;
        CKRXWCharString folder;
        product.getInstallDirectory(folder);
        return joinPath(path, folder, name);
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::pinInstallFolder() {
    unpinInstallFolder();
    try {
        CKRXProduct_VTX product;
        CKRXWCharString folder;
        if (!product.getInstallDirectory(folder)) return false;
        m_strPinnedInstallFolder = std::move(folder);
        m_bInstallFolderPinned = true;
        return true;
    } catch (...) {
        return false;
    }
}

void CPatchHelper::unpinInstallFolder() {
    m_bInstallFolderPinned = false;
    m_strPinnedInstallFolder = CKRXWCharString();
}
