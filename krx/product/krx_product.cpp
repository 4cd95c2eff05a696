// CKRXProduct: version requests, version strings and the registry lookup
// shared by every product.

#include "krx_product.h"

#include <cerrno>
#include <initializer_list>
#include <new>

#include "krx_catch.h"
#include "krx_registry_string.h"
#include "krx_registry_view.h"
#include "krx_scoped_handle.h"
#include "krx_trace.h"
#include "krx_windows_os_info.h"

namespace
{
const wchar_t kClassName[] = L"CKRXProduct";
const wchar_t kSourceName[] = L"krx_product";

// The number of "."-separated fields, counted in the units themselves: the
// string's own search answers "none" when it runs out of memory, which
// would make fields that are there look absent. The invalid string has one
// (empty) field.
unsigned long countFields(const CKRXWCharString& text)
{
    unsigned long ulFields = 1;
    for (unsigned long i = 0, n = text.getLength(); i < n; ++i)
        if (text.getWideBuffer()[i] == L'.')
            ++ulFields;
    return ulFields;
}

// A non-empty run of decimal digits after an optional "-".
bool isDecimalField(const CKRXWCharString& field)
{
    const unsigned long n = field.getLength();
    unsigned long i = n > 0 && field.getWideBuffer()[0] == L'-' ? 1 : 0;
    if (i == n)
        return false;
    for (; i < n; ++i)
        if (field.getWideBuffer()[i] < L'0' || field.getWideBuffer()[i] > L'9')
            return false;
    return true;
}

// Whether the platform shows the value readable as the string read takes
// it: the key opens with access and the value is there with data the read
// has room for. Asked without the library's objects, so that it needs no
// memory of this program.
bool valueIsReadable(const CKRXWCharString& path, const CKRXWCharString& valueName, REGSAM access)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.isValid() ? path.getWideBuffer() : L"", 0, access, &hKey) !=
        ERROR_SUCCESS)
        return false;
    const CKRXScopedRegKey key(hKey);
    DWORD cbData = 0;
    return ::RegQueryValueExW(key.get(), valueName.isValid() ? valueName.getWideBuffer() : L"", nullptr, nullptr,
                              nullptr, &cbData) == ERROR_SUCCESS &&
           cbData <= KRX_REG_STRING_READ_BYTES;
}

// The registry view that is not the machine's own. Only the architecture is
// asked: a whole CKRXWindowsOSInfo would also load shlwapi.dll and read the
// service pack and the environment for every lookup.
REGSAM otherRegistryView()
{
    return CKRXWindowsOSInfo::getNativePlatform() == KRX_PLATFORM_64BIT ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}
}  // namespace

CKRXProduct::CKRXProduct(const wchar_t* szVendorName, const wchar_t* szProductName)
    : m_szVendorName(), m_szProductName(), m_registryLocations(), m_bComplete(true)
{
    KRX_TRACE_AT(kClassName, L"CKRXProduct", kSourceName);
    try
    {
        // Taken as plain text so that a name that cannot be copied is caught here.
        krxCopyOrThrow(m_szVendorName, CKRXWCharString(szVendorName), L"m_szVendorName", kClassName);
        krxCopyOrThrow(m_szProductName, CKRXWCharString(szProductName), L"m_szProductName", kClassName);
        KRX_TRACE_BOOL(true);
        return;
    }
    KRX_CATCH_ALL(errno)
    m_bComplete = false;
    KRX_TRACE_BOOL(false);
}

CKRXProduct::~CKRXProduct() = default;

bool CKRXProduct::addRegistryLocation(const wchar_t* szRegistryPath, const wchar_t* szVersionValueName,
                                      const wchar_t* szInstallPathValueName)
{
    try
    {
        // The list owns the record from here on, also when it cannot take it.
        if (m_registryLocations.add(new CKRXProductRegistryInfo(szRegistryPath, szVersionValueName,
                                                                szInstallPathValueName)))
            return true;
    }
    KRX_CATCH_ALL(errno)
    m_bComplete = false;
    return false;
}

bool CKRXProduct::checkParms(const long* lVersions)
{
    KRX_TRACE_AT(kClassName, L"checkParms", kSourceName);
    try
    {
        if (lVersions == nullptr)
            throw CKRXBadArgException(L"lVersions", L"Cannot have NULL value", kClassName, L"checkParms",
                                      KRX_HERE);
        for (int i = 0; i < 3; ++i)
        {
            if (lVersions[i] != KRX_DONT_CARE)
                continue;
            for (int j = i + 1; j < 4; ++j)
            {
                if (lVersions[j] == KRX_DONT_CARE)
                    continue;
                wchar_t szArgName[32] = {};
                ::wsprintfW(szArgName, L"lVersions[%d]", j);
                throw CKRXBadArgException(szArgName, L"Cannot be real value, KRX_DONT_CAREs prior", kClassName,
                                          L"checkParms", KRX_HERE);
            }
        }
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

bool CKRXProduct::isVersionInstalled(const long lRequested[4], const long lInstalled[4])
{
    KRX_TRACE_AT(kClassName, L"isVersionInstalled", kSourceName);
    for (int i = 0; i < 4; ++i)
    {
        if (lRequested[i] < lInstalled[i])
            return KRX_TRACE_BOOL(true);
        if (lRequested[i] > lInstalled[i])
            return KRX_TRACE_BOOL(false);
    }
    return KRX_TRACE_BOOL(true);
}

bool CKRXProduct::convertVersion(const CKRXWCharString& version, long& lMajorVer, long& lMinorVer,
                                 long& lBuildVer, long& lPatchVer)
{
    KRX_TRACE_AT(kClassName, L"convertVersion", kSourceName);
    try
    {
        long* const pFields[4] = {&lMajorVer, &lMinorVer, &lBuildVer, &lPatchVer};
        const unsigned long ulFields = countFields(version);
        for (unsigned long n = 1; n <= 4 && n <= ulFields && version.isValid(); ++n)
        {
            // The field is there, so parse can only fail for want of memory:
            // a number left at 0 then would read as a lower version.
            CKRXWCharString field;
            if (!version.parse(field, L".", n, pmFromStart))
                return KRX_TRACE_BOOL(false);
            if (!isDecimalField(field))
                continue;
            unsigned long ulValue = 0;
            if (!field.getAsNumber(ulValue, nsDec))
                return KRX_TRACE_BOOL(false);
            *pFields[n - 1] = static_cast<long>(ulValue);
        }
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

bool CKRXProduct::getRegistryItem(int iItem, CKRXWCharString& out)
{
    KRX_TRACE_AT(kClassName, L"getRegistryItem", kSourceName);
    try
    {
        if (iItem < priRegistryLocation || iItem > priInstallDirectory)
            throw CKRXBadArgException(L"iItem", L"Must be 1, 2 or 3", kClassName, L"getRegistryItem", KRX_HERE);
        if (!m_bComplete)
            return KRX_TRACE_BOOL(false);
        // The machine's own view first (a 32-bit build on 64-bit Windows
        // names it), then the other one.
        const REGSAM nativeView = krxNativeRegistryView();
        const REGSAM otherView = otherRegistryView();
        const CKRXProductRegistryInfo* pLocation = nullptr;
        for (bool bMore = m_registryLocations.moveFirst(); bMore; bMore = m_registryLocations.moveNext())
        {
            if (!m_registryLocations.getCurrent(pLocation) || pLocation == nullptr)
                return KRX_TRACE_BOOL(false);
            for (REGSAM access : {KEY_READ | nativeView, KEY_READ | otherView})
            {
                switch (readLocation(*pLocation, iItem, access, out))
                {
                case rrFound:
                    return KRX_TRACE_BOOL(true);
                case rrFailed:
                    return KRX_TRACE_BOOL(false);
                case rrAbsent:
                    break;
                }
            }
        }
    }
    KRX_CATCH_ALL(errno)
    return KRX_TRACE_BOOL(false);
}

CKRXProduct::ReadResult CKRXProduct::readLocation(const CKRXProductRegistryInfo& location, int iItem,
                                                  REGSAM access, CKRXWCharString& out)
{
    const CKRXWCharString& valueName =
        iItem == priVersion ? location.getVersionValueName() : location.getInstallPathValueName();
    try
    {
        CKRXRegistryString value(HKEY_LOCAL_MACHINE, location.getRegistryPath(), valueName, access, false, 0);
        CKRXWCharString text;
        if (value.getValue(text, false))
        {
            const CKRXWCharString& answer = iItem == priRegistryLocation ? location.getRegistryPath() : text;
            return out.copyFrom(answer) ? rrFound : rrFailed;
        }
        // The read answers false for a value that is not there and for one
        // it could not take for want of memory alike; only the first may
        // let the next view or location answer.
        return valueIsReadable(location.getRegistryPath(), valueName, access) ? rrFailed : rrAbsent;
    }
    KRX_CATCH_ALL(errno)
    return rrFailed;
}
