#include "patch_helper.h"

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "patch_ids.h"
#include "patch_probe.h"

CPatchHelper g_patchHelper;

namespace {

class ScopedFile {
public:
    explicit ScopedFile(HANDLE h) : m_h(h) {}
    ~ScopedFile() { if (valid()) CloseHandle(m_h); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_h; }
private:
    HANDLE m_h;
};

bool writeAll(HANDLE file, const void* data, DWORD bytes) {
    DWORD written = 0;
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

// Joins the first two "."-separated fields as text; false when there are fewer than two.
bool joinFirstTwoFields(const std::wstring& text, std::wstring& joined) {
    size_t first = text.find(L'.');
    if (first == std::wstring::npos) return false;
    size_t second = text.find(L'.', first + 1);
    joined = text.substr(0, first) +
             text.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
    return true;
}

// A decimal integer after trimming blanks: an optional "-" and digits only, in 32 bits.
bool readDecimal(const std::wstring& raw, int& value) {
    const wchar_t* blanks = L" \t\r\n\v\f";
    size_t begin = raw.find_first_not_of(blanks);
    if (begin == std::wstring::npos) return false;
    std::wstring text = raw.substr(begin, raw.find_last_not_of(blanks) - begin + 1);
    size_t digits = text[0] == L'-' ? 1 : 0;
    if (text.size() == digits || text.find_first_not_of(L"0123456789", digits) != std::wstring::npos)
        return false;
    long long v = 0;
    for (size_t i = digits; i < text.size(); ++i) {
        v = v * 10 + (text[i] - L'0');
        if (v > 2147483648LL) return false;
    }
    if (digits) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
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
    double version = 0;
    if (!patch_probe::readOSVersion(version)) return false;
    int family = 0;
    if (version == 6.0) family = 1;
    else if (version >= 5.1 && version < 6.0) family = 2;
    else if (version == 6.1) family = 3;
    switch (patch_probe::getPlatform()) {
        case 1: *pArchitecture = 2; break;
        case 2: *pArchitecture = 1; break;
        default: *pArchitecture = 0; break;
    }
    *pFamily = family;
    return true;
}

bool CPatchHelper::getInstalledVersion(InstalledVersion* pVersion) {
    if (!pVersion) return false;
    CKRXWCharString text;
    if (!patch_probe::getProductItem(patch_probe::riVersion, text)) return false;
    pVersion->text = text;
    std::wstring joined;
    int number = 0;
    if (joinFirstTwoFields(wideText(text), joined) && readDecimal(joined, number)) pVersion->number = number;
    return true;
}

bool CPatchHelper::isPatchRecorded(int patchNumber) {
    CKRXWCharString location;
    if (!patch_probe::getProductItem(patch_probe::riRegistryLocation, location)) return false;
    CKRXWCharString path = location + L"\\Patch\\" + CKRXWCharString(patchNumber);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wideText(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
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
    ScopedFile file(CreateFileW(wideText(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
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
