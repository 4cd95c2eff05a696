#include "patch_helper.h"

#include <windows.h>

#include "krx_catch.h"
#include "krx_registry_key.h"
#include "krx_scoped_handle.h"
#include "krx_windows_os_info.h"
#include "patch_ids.h"
#include "patch_probe.h"

CPatchHelper g_patchHelper;

namespace {

bool writeAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

}  // namespace

CKRXWCharString loadPatchString(unsigned int id) {
    wchar_t buf[kMessageTextChars] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, buf, kMessageTextChars);
    return buf;
}

CPatchHelper::CPatchHelper()
    : m_bSilent(0), m_strLogFileName(CKRXWCharString(L"patchlog") + CKRXWCharString(kPatchNumber) + L".txt") {}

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
        CKRXWCharString text;
        if (!patch_probe::getProductItem(patch_probe::riVersion, text)) return false;
        pVersion->text = text;
        // Fields 1 and 2 joined as text: 8.30.15 gives "830".  The number keeps 0
        // when there are fewer than two fields or the joined text is no decimal.
        CKRXWCharString major, minor;
        unsigned long ulNumber = 0;
        if (text.parse(major, L".", 1, pmFromStart) && text.parse(minor, L".", 2, pmFromStart) &&
            (major + minor).getAsNumber(ulNumber, nsDec))
            pVersion->number = static_cast<int>(ulNumber);
        return true;
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::isPatchRecorded(int patchNumber) {
    CKRXWCharString location;
    if (!patch_probe::getProductItem(patch_probe::riRegistryLocation, location)) return false;
    try {
        CKRXRegistryKey record(HKEY_LOCAL_MACHINE, location + L"\\Patch\\" + CKRXWCharString(patchNumber),
                               KEY_READ);
        return record.exists();
    } catch (...) {
        return false;
    }
}

int CPatchHelper::showMessage(unsigned int titleId, unsigned int textId, unsigned int style, int defaultAnswer) {
    return showMessageText(loadPatchString(titleId), loadPatchString(textId), style, defaultAnswer);
}

int CPatchHelper::showMessageText(const CKRXWCharString& title, const CKRXWCharString& text, unsigned int style,
                                  int defaultAnswer) {
    const CKRXWCharString shownTitle = title.getLength() == 0 ? loadPatchString(IDS_TITLE) : title;
    int answer = defaultAnswer;
    if (m_bSilent == 0) answer = MessageBoxW(nullptr, wideText(text), wideText(shownTitle), style);
    writeLog(text + L" User select: " + CKRXWCharString(answer));
    return answer;
}

void CPatchHelper::writeLog(const CKRXWCharString& text) {
    CKRXWCharString path;
    resolveProductPath(m_strLogFileName, path);
    const CKRXScopedFile file(CreateFileW(wideText(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isValid()) return;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        SetFilePointer(file.get(), 0, nullptr, FILE_END);
    } else {
        static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
        if (!writeAll(file.get(), kByteOrderMark, sizeof kByteOrderMark)) return;
    }
    const CKRXWCharString entry = text + L"\r\n";
    writeAll(file.get(), wideText(entry), static_cast<DWORD>(entry.getLength() * sizeof(wchar_t)));
}

bool CPatchHelper::resolveProductPath(const CKRXWCharString& name, CKRXWCharString& path) {
    if (name.contains(L":\\")) {
        path = name;
        return true;
    }
    patch_probe::getProductItem(patch_probe::riInstallDirectory, path);
    path += name;
    return true;
}
