#pragma once
// CKRXWindowsOSInfo: the operating system's version, read once when the
// object is made, and the questions asked about it.
//
//   CKRXWindowsOSInfo os;                    // throws when the version cannot be read
//   if (os.isWindows7() && os.getPlatform() == KRX_PLATFORM_64BIT) ...
//
// Each object reads the system afresh; nothing is shared between objects.
// A caller that needs only the architecture asks the static
// getNativePlatform, which reads nothing else (no IsOS, service pack or
// "KRXDrive"), rather than constructing an object for getPlatform.
// Every operation below, constructor and destructor included, is traced
// with the class name "CKRXWindowsOSInfo" and the source "krx_windows_os_info"
// under its own name, except that isWindows7 is traced as "isVista" (a name
// that log filters and scripts already know). The constructor, destructor,
// getPlatform, getNativePlatform and performOSQueryFunction report a boolean result
// (RESULT_BOOL; getPlatform its code), the three version tests and
// performPECheck a logical one (RESULT_LOGICAL). The plain accessors at the
// end are not traced.

#include <windows.h>

#include "krx_scoped_handle.h"

// getPlatform's answers.
const long KRX_PLATFORM_32BIT = 1;
const long KRX_PLATFORM_64BIT = 2;

// The platform OS queries the constructor makes (shlwapi's IsOS).
const unsigned long KRX_OS_QUERY_XP_OR_GREATER = 18;  // OS_XPORGREATER
const unsigned long KRX_OS_QUERY_37 = 37;             // Windows 6.0 or later where the platform knows it

// How the version is asked for: GetVersionExW, or a function of the same
// shape (a test plays an older platform with it).
typedef BOOL(WINAPI* KRXGetVersionExFn)(OSVERSIONINFOW* pInfo);

class CKRXWindowsOSInfo
{
public:
    // Gathers, in this order: the PE check; OS query 18 and, only when that
    // query could be made, OS query 37; the service pack; the version.
    // The version: GetVersionExW with the extended record (284 bytes), and
    // when that is refused with the basic one (276 bytes); version = major +
    // minor / 10. When both are refused, logs and throws
    // CKRXWindowsOSInfoInitNeededException ("CKRXWindowsOSInfo construction
    // failed. Cannot call member functions."): no object exists then. The
    // service pack: the DWORD "CSDVersion" under HKEY_LOCAL_MACHINE
    // "SYSTEM\CurrentControlSet\Control\Windows" shifted right by 8 bits (0
    // when it cannot be read; nothing is logged). The other facts are false
    // when they cannot be had. The two OS queries are asked of one load of
    // shlwapi.dll, released before the constructor returns; each is traced
    // as performOSQueryFunction, as a call of that operation is.
    CKRXWindowsOSInfo();
    // The same with pfnGetVersionEx in place of GetVersionExW.
    explicit CKRXWindowsOSInfo(KRXGetVersionExFn pfnGetVersionEx);
    ~CKRXWindowsOSInfo();

    // KRX_PLATFORM_64BIT when the native processor architecture
    // (GetNativeSystemInfo) is Itanium, x64 or 32-bit on 64-bit, so also for a
    // 32-bit build running on a 64-bit system; KRX_PLATFORM_32BIT for any
    // other. Uses no member; cannot fail.
    long getPlatform();
    // The same answer without an object (traced as "getNativePlatform").
    static long getNativePlatform();

    // Version at least 5.1 and below 6.0 (Windows XP, Server 2003).
    bool isXP();
    // Version 6.0 exactly (Windows Vista, Server 2008).
    bool isVista();
    // Version 6.1 exactly (Windows 7, Server 2008 R2).
    bool isWindows7();

    // Asks the platform's IsOS (shlwapi.dll, export ordinal 437) about
    // ulQuery; shlwapi.dll is loaded from the system folder only
    // (krxLoadSystemLibrary) and released before returning. True, with
    // bAnswer, when the question could be asked; false, bAnswer untouched,
    // when the library or the function is missing. Anything thrown inside is
    // logged and gives false.
    bool performOSQueryFunction(unsigned long ulQuery, bool& bAnswer);

    // Whether the process runs in a preinstallation environment: the
    // environment variable "KRXDrive" is set and not empty. Unset, empty,
    // or any failure (logged): false. Uses no member.
    bool performPECheck();

    // What the constructor gathered.
    double getVersion() const { return m_dVersion; }
    long getServicePack() const { return m_lServicePack; }
    bool isPE() const { return m_bIsPE; }
    bool isXPOrGreater() const { return m_bXPOrGreater; }
    bool getOSQuery37() const { return m_bOSQuery37; }

    CKRXWindowsOSInfo(const CKRXWindowsOSInfo&) = delete;
    CKRXWindowsOSInfo& operator=(const CKRXWindowsOSInfo&) = delete;

private:
    // performOSQueryFunction asked of a shlwapi.dll the caller holds (false
    // when the holder is empty); the same trace and answers.
    bool performOSQueryFunction(const CKRXScopedModule& shlwapi, unsigned long ulQuery, bool& bAnswer);

    bool m_bXPOrGreater;
    bool m_bOSQuery37;
    bool m_bIsPE;
    long m_lServicePack;
    double m_dVersion;
};
