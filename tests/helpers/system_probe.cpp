// system_probe: asks the library's operating-system classes in a process of
// its own, so that a test can choose what the process is started with: the
// Windows version Wine reports to it (AppDefaults of its own file name), its
// environment, its folder and what lies beside it.
//
//   system_probe.exe RESULTFILE osinfo [--preload DLLPATH]
//   system_probe.exe RESULTFILE naive
//   system_probe.exe RESULTFILE env NAME
//
// osinfo     constructs CKRXWindowsOSInfo and writes what it answers
//            (constructed, version, isXP, isVista, isWindows7, platform,
//            xpOrGreater, query37, servicePack, isPE), then loads shlwapi.dll
//            as the library does and writes where it lies (shlwapi). With
//            --preload the library DLLPATH is loaded by its full path first
//            and kept (preloaded: where it lies).
// naive      loads shlwapi.dll by its bare name (LoadLibraryW), the way a
//            program must not, and writes where it lies (shlwapi).
// env        reads the variable NAME with CKRXEnvironmentVariable: result,
//            length and value.
//
// RESULTFILE gets one "key=value" line per answer, UTF-8, LF, all at once
// (written beside and renamed). Exit code 0, or
// 2 for bad usage, 3 when the result file cannot be written.
//
// It imports neither shell32 nor shlwapi: a planted shlwapi.dll must not come
// in before the code under test runs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "krx_environment_variable.h"
#include "krx_system_library.h"
#include "krx_windows_os_info.h"

namespace {

class ResultFile {
public:
    void text(const char* key, const std::wstring& value) {
        m_text += key;
        m_text += '=';
        m_text += utf8(value);
        m_text += '\n';
    }
    void number(const char* key, long value) { text(key, std::to_wstring(value)); }
    void flag(const char* key, bool value) { text(key, value ? L"1" : L"0"); }

    // Written beside as "<path>.part" and then renamed, so that a reader who
    // waits for the file never sees half of it.
    bool write(const wchar_t* path) const {
        const std::wstring part = std::wstring(path) + L".part";
        HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = WriteFile(file, m_text.data(), static_cast<DWORD>(m_text.size()), &written, nullptr) &&
                        written == m_text.size();
        CloseHandle(file);
        return ok && MoveFileExW(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    }

private:
    static std::string utf8(const std::wstring& text) {
        if (text.empty()) return std::string();
        const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
        std::string out(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
        return out;
    }

    std::string m_text;
};

std::wstring modulePath(HMODULE module) {
    CKRXWCharString path;
    return krxGetModulePath(module, path) ? std::wstring(path.getWideBuffer()) : std::wstring();
}

std::wstring textOf(const CKRXWCharString& s) { return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring(); }

void osInfo(ResultFile& result, const wchar_t* preload) {
    HMODULE preloaded = nullptr;  // kept loaded for the whole run
    if (preload) {
        preloaded = LoadLibraryW(preload);
        result.text("preloaded", modulePath(preloaded));
    }
    try {
        CKRXWindowsOSInfo os;
        result.flag("constructed", true);
        wchar_t version[16];
        swprintf(version, 16, L"%.1f", os.getVersion());
        result.text("version", version);
        result.flag("isXP", os.isXP());
        result.flag("isVista", os.isVista());
        result.flag("isWindows7", os.isWindows7());
        result.number("platform", os.getPlatform());
        result.flag("xpOrGreater", os.isXPOrGreater());
        result.flag("query37", os.getOSQuery37());
        result.number("servicePack", os.getServicePack());
        result.flag("isPE", os.isPE());
    } catch (...) {
        result.flag("constructed", false);
    }
    const CKRXScopedModule shlwapi(krxLoadSystemLibrary(L"shlwapi.dll"));
    result.text("shlwapi", modulePath(shlwapi.get()));
}

void naive(ResultFile& result) {
    const CKRXScopedModule shlwapi(LoadLibraryW(L"shlwapi.dll"));
    result.text("shlwapi", modulePath(shlwapi.get()));
}

void environment(ResultFile& result, const wchar_t* name) {
    CKRXEnvironmentVariable variable(name);
    CKRXWCharString value;
    const bool read = variable.getValue(value);
    result.flag("result", read);
    result.number("length", static_cast<long>(value.getLength()));
    result.text("value", textOf(value));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const int argc = __argc;
    wchar_t** const argv = __wargv;
    if (argc < 3) return 2;
    const std::wstring command = argv[2];
    ResultFile result;
    if (command == L"osinfo" && argc == 3) {
        osInfo(result, nullptr);
    } else if (command == L"osinfo" && argc == 5 && std::wstring(argv[3]) == L"--preload") {
        osInfo(result, argv[4]);
    } else if (command == L"naive" && argc == 3) {
        naive(result);
    } else if (command == L"env" && argc == 4) {
        environment(result, argv[3]);
    } else {
        return 2;
    }
    return result.write(argv[1]) ? 0 : 3;
}
