#pragma once
// Token privileges: enabling or disabling one named privilege in a token.
//
// This is the work behind CKRXWindowsProcess::setPrivilege
// (krx_windowsprocess.h). It sits below the registry layer because the
// registry key needs it too (SeBackupPrivilege before saving a hive,
// SeRestorePrivilege before restoring one), and the registry may not reach
// up into the system services. Both callers therefore run the same code and
// leave the same trace and the same log records, all under the name
// CKRXWindowsProcess::setPrivilege.
//
// The platform's AdjustTokenPrivileges answers "success" also when the token
// does not hold the privilege at all; it tells that case only through the
// last-error value ERROR_NOT_ALL_ASSIGNED. Nothing here passes that off as
// success: it is a failure like any other.

#include <windows.h>

// Adjusts hToken with privileges (AdjustTokenPrivileges, no previous state
// requested). Returns ERROR_SUCCESS only when every entry was applied; a
// token that lacks a privilege gives ERROR_NOT_ALL_ASSIGNED, and a refused
// call gives the platform's error code (ERROR_GEN_FAILURE when it leaves
// none). The last-error value afterwards is the returned code. Logs nothing,
// never throws.
unsigned long krxAdjustTokenPrivileges(HANDLE hToken, TOKEN_PRIVILEGES& privileges);

// Enables (bEnable) or disables the privilege named szPrivilege in a token:
// *phToken when phToken and *phToken are both non-null (the caller's token,
// which needs TOKEN_ADJUST_PRIVILEGES access and is left open), otherwise
// the current process's own token, opened here with TOKEN_ADJUST_PRIVILEGES
// and closed again before returning on every path.
//
// True when the privilege was adjusted. False, with one record logged
// (class "CKRXWindowsProcess", operation "setPrivilege"), when
// - the own token cannot be opened: CKRXOpenProcessTokenException
//   "OpenProcessToken call failed for handle:GetCurrentProcess()";
// - the name is no privilege of the local system, or is null or empty
//   (then not handed to the platform; code ERROR_NO_SUCH_PRIVILEGE):
//   CKRXLookupPrivilegeValueException
//   "LookupPrivilegeValue call failed for privilege:<name>" ("Unknown" for
//   null);
// - the adjustment fails, or the token does not hold the privilege:
//   CKRXAdjustTokenPrivilegesException
//   "AdjustTokenPrivileges call failed for handle:hToken" with the
//   platform's code (ERROR_NOT_ALL_ASSIGNED, 1300, for the latter).
// Each record carries the platform's code, and the last-error value still
// reads it afterwards. A locally opened token whose close fails logs
// CCloseHandleWarning "Unable to free memory ( hLocalToken )" and does not
// change the result. Nothing is thrown.
//
// The privilege stays as set in the token after the call; the previous
// state is not restored. With dynamic logging on, the call is traced (ENTRY
// and EXIT, class "CKRXWindowsProcess", operation "setPrivilege", source
// "krx_windowsprocess", boolean result).
bool krxSetTokenPrivilege(const wchar_t* szPrivilege, bool bEnable, HANDLE* phToken);
