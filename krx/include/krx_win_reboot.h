#pragma once
// CKRXWinReboot: restarts or powers off the machine, optionally after asking.
//
//   CKRXWinReboot reboot;
//   reboot.rebootSystem(false, CKRXWCharString(), CKRXWCharString(), nullptr);
//
// The request goes to ExitWindowsEx, which returns at once; the platform ends
// the session afterwards, on its own. The shutdown privilege is enabled in
// the process token for the request (setShutdownPrivilege) and disabled again
// (resetShutdownPrivilege); the token opened for that is kept by the object
// and closed by its destructor.
//
// With dynamic logging on, every operation writes an ENTRY and an EXIT trace
// line, class "CKRXWinReboot", source "krx_win_reboot", boolean result:
// "Default Constructor", "Destructor", "setShutdownPrivilege" (also for
// resetShutdownPrivilege), "doReboot", "rebootSystem". Nothing is thrown:
// every failure is logged (class "CKRXWinReboot") and gives false.

#include <windows.h>

#include "krx_scoped_handle.h"
#include "krx_wchar_string.h"

// doReboot's modes.
const unsigned long KRX_REBOOT_MODE_RESTART = 0;   // any value but 1 restarts
const unsigned long KRX_REBOOT_MODE_POWER_OFF = 1;

class CKRXWinReboot
{
public:
    // No token yet; the privilege entry is empty.
    CKRXWinReboot();
    // Closes the token if one was opened. The privilege is left as it is.
    ~CKRXWinReboot();

    CKRXWinReboot(const CKRXWinReboot&) = delete;
    CKRXWinReboot& operator=(const CKRXWinReboot&) = delete;

    // Enables SeShutdownPrivilege in the current process's token. The token
    // is opened (TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY) on the first call and
    // reused by later calls, so calling again opens no further handle.
    // True when the privilege is enabled. False, logged with the platform's
    // code, when the token cannot be opened ("OpenProcessToken call failed
    // for handle:hProcess"), the privilege cannot be looked up
    // ("LookupPrivilegeValue call failed for privilege:SeShutdownPrivilege")
    // or the adjustment fails ("AdjustTokenPrivileges call failed for
    // handle:m_hToken"); a token that does not hold the privilege is such a
    // failure (ERROR_NOT_ALL_ASSIGNED, 1300), although the platform's call
    // answers success for it.
    bool setShutdownPrivilege();

    // Disables the privilege again in the token that setShutdownPrivilege
    // opened (nothing to do without one). The platform's answer is not
    // looked at: always true.
    bool resetShutdownPrivilege();

    // Asks the platform to power off (ulMode 1, EWX_POWEROFF |
    // EWX_FORCEIFHUNG) or restart (any other mode, EWX_REBOOT |
    // EWX_FORCEIFHUNG), reason 0, after enabling the shutdown privilege
    // (false at once when that fails). With bAsk, a message box owned by
    // hOwner first asks szText under szCaption with Yes and No buttons
    // (CKRXMessageBox): any answer but Yes ends the call with true and no
    // request; a question that could not be asked (the box could not be set
    // up or shown, logged there) ends it with false and no request.
    // Otherwise true when the platform accepted the request; a refusal is
    // logged ("Unable to request the end of the session", the platform's
    // code) and gives false. The privilege stays enabled afterwards.
    bool doReboot(unsigned long ulMode, bool bAsk, const CKRXWCharString& szCaption,
                  const CKRXWCharString& szText, HWND hOwner);

    // doReboot(KRX_REBOOT_MODE_RESTART, ...), then resetShutdownPrivilege
    // whatever the outcome; the result is doReboot's.
    bool rebootSystem(bool bAsk, const CKRXWCharString& szCaption, const CKRXWCharString& szText, HWND hOwner);

private:
    // Opens the token unless it is open already; throws
    // CKRXOpenProcessTokenException when it cannot.
    HANDLE token();

    CKRXScopedKernelHandle m_hToken;
    TOKEN_PRIVILEGES m_tp;
};
