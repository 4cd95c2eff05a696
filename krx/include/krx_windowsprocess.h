#pragma once
// CKRXWindowsProcess: token privileges of the current process.
//
//   CKRXWindowsProcess process;
//   if (!process.setPrivilege(CKRXWCharString(SE_BACKUP_NAME), true, nullptr))
//       return false;   // logged
//
// The object has no state; constructing and destroying it only trace
// ("Constructor", "Destructor ~CKRXWindowsProcess"). With dynamic logging
// on, each operation writes an ENTRY and an EXIT trace line, class
// "CKRXWindowsProcess", source "krx_windowsprocess". Nothing is thrown.

#include <windows.h>

#include "krx_wchar_string.h"

class CKRXWindowsProcess
{
public:
    CKRXWindowsProcess();
    ~CKRXWindowsProcess();

    CKRXWindowsProcess(const CKRXWindowsProcess&) = delete;
    CKRXWindowsProcess& operator=(const CKRXWindowsProcess&) = delete;

    // Enables (bEnable) or disables the privilege named szPrivilege in a
    // token. phToken: the caller's token (opened with at least
    // TOKEN_ADJUST_PRIVILEGES), used as it is and left open; when phToken
    // or the handle it points to is null, the current process's own token
    // is opened for the call and closed again on every path.
    //
    // True when the privilege was adjusted. False, with the failure logged
    // under "setPrivilege" with the platform's code, when the own token
    // cannot be opened ("OpenProcessToken call failed for
    // handle:GetCurrentProcess()"), when szPrivilege names no privilege of
    // the local system ("LookupPrivilegeValue call failed for
    // privilege:<name>", "Unknown" for the empty string), or when the
    // adjustment fails ("AdjustTokenPrivileges call failed for
    // handle:hToken"). A token that does not hold the privilege is such a
    // failure (code ERROR_NOT_ALL_ASSIGNED, 1300), although the platform's
    // call answers success for it. The last-error value afterwards is the
    // failing call's. The privilege stays as set after the call.
    // (krx_token_privilege.h holds the full contract.)
    bool setPrivilege(const CKRXWCharString& szPrivilege, bool bEnable, HANDLE* phToken);
};
