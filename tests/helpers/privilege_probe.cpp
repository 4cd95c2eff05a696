// privilege_probe: runs one of the library's privilege or reboot operations
// in a process of its own, so that a test may take privileges out of this
// process's token first, or let a restart request go out in a prefix of its
// own.
//
//   privilege_probe.exe REPORT [--capture] [--drop PRIVILEGE]... [--owner N] OPERATION [ARGS...]
//
// OPERATION:
//   setShutdownPrivilege                       CKRXWinReboot::setShutdownPrivilege
//   rebootSystem ASK CAPTION TEXT              CKRXWinReboot::rebootSystem
//   doReboot MODE ASK CAPTION TEXT             CKRXWinReboot::doReboot
//   exportKey KEY FILE                         CKRXRegistryKey(HKEY_CURRENT_USER, KEY).exportKey(FILE, 0, true)
// ASK is 0 or 1, MODE a number.  --drop removes the named privilege from the
// process token for good (SE_PRIVILEGE_REMOVED) before the operation runs.
// --owner gives the question's owner window as a number (default none).
// REPORT receives, as probe_report.h describes, the operation's result and,
// with --capture, every record the library logs.  Exit code: 0 when the
// operation answered true, 1 when it answered false, 2 for bad usage, 3 when
// a privilege could not be removed (the report then holds "dropped<TAB>0").
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "krx_registry_key.h"
#include "krx_win_reboot.h"
#include "probe_report.h"

namespace {

// Whether the process token still lists the privilege at all.
bool tokenHolds(HANDLE token, const LUID& luid) {
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    if (!GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) return true;
    const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID& held = privileges->Privileges[i].Luid;
        if (held.LowPart == luid.LowPart && held.HighPart == luid.HighPart) return true;
    }
    return false;
}

// Removes the privilege from this process's token; true when the token no
// longer holds it.
bool dropPrivilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES removal = {};
    removal.PrivilegeCount = 1;
    removal.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    bool dropped = LookupPrivilegeValueW(nullptr, name, &removal.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &removal, 0, nullptr, nullptr) &&
                   !tokenHolds(token, removal.Privileges[0].Luid);
    CloseHandle(token);
    return dropped;
}

int run(const std::vector<std::wstring>& args, HWND owner) {
    if (args.empty()) return -1;
    const std::wstring& operation = args[0];
    CKRXWinReboot reboot;
    if (operation == L"setShutdownPrivilege" && args.size() == 1) return reboot.setShutdownPrivilege();
    if (operation == L"rebootSystem" && args.size() == 4)
        return reboot.rebootSystem(args[1] == L"1", CKRXWCharString(args[2].c_str()),
                                   CKRXWCharString(args[3].c_str()), owner);
    if (operation == L"doReboot" && args.size() == 5)
        return reboot.doReboot(wcstoul(args[1].c_str(), nullptr, 0), args[2] == L"1",
                               CKRXWCharString(args[3].c_str()), CKRXWCharString(args[4].c_str()), owner);
    if (operation == L"exportKey" && args.size() == 3) {
        CKRXRegistryKey key(HKEY_CURRENT_USER, CKRXWCharString(args[1].c_str()), KEY_READ, false, 0);
        return key.exportKey(CKRXWCharString(args[2].c_str()), 0, true);
    }
    return -1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 2;
    probe::reportPath() = argv[1];
    HWND owner = nullptr;
    int next = 2;
    for (; next < argc; ++next) {
        const std::wstring option = argv[next];
        if (option == L"--capture") {
            probe::startCapture();
        } else if (option == L"--owner" && next + 1 < argc) {
            owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(wcstoull(argv[++next], nullptr, 0)));
        } else if (option == L"--drop" && next + 1 < argc) {
            if (!dropPrivilege(argv[++next])) {
                probe::report("dropped", 0);
                return 3;
            }
        } else {
            break;
        }
    }
    const std::vector<std::wstring> args(argv + next, argv + argc);
    LocalFree(argv);
    const int result = run(args, owner);
    if (result < 0) return 2;
    probe::report("result", result);
    return result ? 0 : 1;
}
