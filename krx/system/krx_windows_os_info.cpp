// CKRXWindowsOSInfo: the operating system's version and architecture.

#include "krx_windows_os_info.h"

#include "krx_catch.h"
#include "krx_environment_variable.h"
#include "krx_registry_dword.h"
#include "krx_system_library.h"
#include "krx_trace.h"

namespace
{
// Gathers the operating system's facts once, in the constructor. It checks the PE environment
// variable, runs two IsOS queries through a single shlwapi.dll load, reads the service pack from
// the registry, and reads the version through a GetVersionEx-shaped function that callers may
// supply. A version that cannot be read makes the constructor throw. The is* methods compare the
// cached m_dVersion, while getPlatform and getNativePlatform ask the platform again on every call.
const wchar_t kClassName[] = L"CKRXWindowsOSInfo";
const wchar_t kSourceName[] = L"krx_windows_os_info";

// The platform's IsOS: shlwapi.dll exports it under this ordinal on every
// version, by name only on the newer ones.
const WORD kIsOSOrdinal = 437;
typedef BOOL(WINAPI* IsOSFn)(DWORD dwOS);

// Asks pfnGetVersionEx with the extended record, then with the basic one.
// False when both are refused.
bool readVersion(KRXGetVersionExFn pfnGetVersionEx, double& dVersion)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    OSVERSIONINFOW* pInfo = reinterpret_cast<OSVERSIONINFOW*>(&info);
    // The extended record is tried first. On refusal, the same buffer is offered with the basic
    // size, since the extended record begins with the basic fields.
    if (!pfnGetVersionEx(pInfo))
    {
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        if (!pfnGetVersionEx(pInfo))
            return false;
    }
    // Major plus minor tenths: major 6, minor 1 gives 6.1, and major 5, minor 1 gives 5.1.
    dVersion = info.dwMajorVersion + info.dwMinorVersion / 10.0;
    return true;
}

// The service-pack major number from "CSDVersion"; 0 when it cannot be read.
long readServicePack()
{
    try
    {
        CKRXRegistryDword csdVersion(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Windows",
                                     L"CSDVersion", KEY_READ, false, 0);
        unsigned long ulValue = 0;
        if (csdVersion.getValue(ulValue, false))
            return static_cast<long>(ulValue >> 8);
    }
    KRX_CATCH_ALL(::GetLastError())
    return 0;
}

// IsOS of a loaded shlwapi.dll; false, bAnswer untouched, when it does not
// export it.
bool askIsOS(HMODULE hShlwapi, unsigned long ulQuery, bool& bAnswer)
{
    const IsOSFn pfnIsOS = reinterpret_cast<IsOSFn>(
        reinterpret_cast<void*>(::GetProcAddress(hShlwapi, MAKEINTRESOURCEA(kIsOSOrdinal))));
    if (pfnIsOS == nullptr)
        return false;
    bAnswer = pfnIsOS(ulQuery) != FALSE;
    return true;
}

// The platform code of the native processor architecture.
long nativePlatform()
{
    SYSTEM_INFO info = {};
    ::GetNativeSystemInfo(&info);
    // A 32-bit processor on 64-bit Windows still counts as 64-bit. Every other value, an unknown
    // one included, is 32-bit.
    switch (info.wProcessorArchitecture)
    {
    case PROCESSOR_ARCHITECTURE_IA64:
    case PROCESSOR_ARCHITECTURE_AMD64:
    case PROCESSOR_ARCHITECTURE_IA32_ON_WIN64:
        return KRX_PLATFORM_64BIT;
    default:
        return KRX_PLATFORM_32BIT;
    }
}

// readVersion's fallback relies on these two sizes, the basic record forming the start of the
// extended one.
static_assert(sizeof(OSVERSIONINFOEXW) == 284 && sizeof(OSVERSIONINFOW) == 276,
              "the two version records of the platform");
}  // namespace

CKRXWindowsOSInfo::CKRXWindowsOSInfo() : CKRXWindowsOSInfo(::GetVersionExW)
{
}

CKRXWindowsOSInfo::CKRXWindowsOSInfo(KRXGetVersionExFn pfnGetVersionEx)
    : m_bXPOrGreater(false), m_bOSQuery37(false), m_bIsPE(false), m_lServicePack(0), m_dVersion(0)
{
    KRX_TRACE_AT(kClassName, L"CKRXWindowsOSInfo", kSourceName);
    if (performPECheck())
        m_bIsPE = true;
    {
        // Both queries through one load of the library: loading it is most
        // of what a query costs.
        const CKRXScopedModule shlwapi(krxLoadSystemLibrary(L"shlwapi.dll"));
        bool bAnswer = false;
        // The second query runs only when the first one succeeded. A failed first query leaves
        // both flags false, and bAnswer is reused between the two.
        if (performOSQueryFunction(shlwapi, KRX_OS_QUERY_XP_OR_GREATER, bAnswer))
        {
            m_bXPOrGreater = bAnswer;
            if (performOSQueryFunction(shlwapi, KRX_OS_QUERY_37, bAnswer))
                m_bOSQuery37 = bAnswer;
        }
    }
    m_lServicePack = readServicePack();
    // The version is read last. When it fails, the throw ends construction even though the other
    // fields were already filled.
    if (!readVersion(pfnGetVersionEx, m_dVersion))
    {
        KRX_TRACE_BOOL(false);
        throw CKRXWindowsOSInfoInitNeededException(kClassName, L"CKRXWindowsOSInfo", KRX_HERE);
    }
    KRX_TRACE_BOOL(true);
}

CKRXWindowsOSInfo::~CKRXWindowsOSInfo()
{
    KRX_TRACE_AT(kClassName, L"~CKRXWindowsOSInfo", kSourceName);
    KRX_TRACE_BOOL(true);
}

// Asks the platform on each call; nothing is cached.
long CKRXWindowsOSInfo::getPlatform()
{
    KRX_TRACE_AT(kClassName, L"getPlatform", kSourceName);
    const long lPlatform = nativePlatform();
    KRX_TRACE_RESULT(RESULT_BOOL, static_cast<unsigned long>(lPlatform));
    return lPlatform;
}

long CKRXWindowsOSInfo::getNativePlatform()
{
    KRX_TRACE_AT(kClassName, L"getNativePlatform", kSourceName);
    const long lPlatform = nativePlatform();
    KRX_TRACE_RESULT(RESULT_BOOL, static_cast<unsigned long>(lPlatform));
    return lPlatform;
}

bool CKRXWindowsOSInfo::isXP()
{
    KRX_TRACE_AT(kClassName, L"isXP", kSourceName);
    // Any version from 5.1 up to, but not including, 6.0 counts, so 5.2 does as well.
    return KRX_TRACE_LOGICAL(m_dVersion >= 5.1 && m_dVersion < 6.0);
}

bool CKRXWindowsOSInfo::isVista()
{
    KRX_TRACE_AT(kClassName, L"isVista", kSourceName);
    // An exact match: 6.1 answers false here and true in isWindows7.
    return KRX_TRACE_LOGICAL(m_dVersion == 6.0);
}

bool CKRXWindowsOSInfo::isWindows7()
{
    KRX_TRACE_AT(kClassName, L"isVista", kSourceName);
    return KRX_TRACE_LOGICAL(m_dVersion == 6.1);
}

bool CKRXWindowsOSInfo::performOSQueryFunction(unsigned long ulQuery, bool& bAnswer)
{
    KRX_TRACE_AT(kClassName, L"performOSQueryFunction", kSourceName);
    try
    {
        // This overload loads and releases shlwapi.dll on every call; the constructor uses the
        // overload that shares one load.
        const CKRXScopedModule shlwapi(krxLoadSystemLibrary(L"shlwapi.dll"));
        return KRX_TRACE_BOOL(shlwapi.isValid() && askIsOS(shlwapi.get(), ulQuery, bAnswer));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXWindowsOSInfo::performOSQueryFunction(const CKRXScopedModule& shlwapi, unsigned long ulQuery,
                                               bool& bAnswer)
{
    KRX_TRACE_AT(kClassName, L"performOSQueryFunction", kSourceName);
    try
    {
        return KRX_TRACE_BOOL(shlwapi.isValid() && askIsOS(shlwapi.get(), ulQuery, bAnswer));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXWindowsOSInfo::performPECheck()
{
    KRX_TRACE_AT(kClassName, L"performPECheck", kSourceName);
    try
    {
        CKRXEnvironmentVariable drive(L"KRXDrive");
        CKRXWCharString value;
        // True only when KRXDrive exists and is not empty; an empty value counts as missing.
        return KRX_TRACE_LOGICAL(drive.getValue(value) && value.getLength() > 0);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_LOGICAL(false);
}
