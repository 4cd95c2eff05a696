// The diagnostic log's configuration: plain registry reads under
// HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs", and the logging decision built
// on them. Nothing here logs (that would recurse) and nothing throws.

#include "krx_log_config.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "krx_last_error.h"
#include "krx_logging.h"
#include "krx_registry_view.h"
#include "krx_scoped_handle.h"

const wchar_t* const KRX_LOG_CONFIG_KEY = L"SOFTWARE\\Norvik\\Logs";

bool CKRXLogReentryGuard::s_bBusy = false;

namespace
{
// Largest string value the configuration reads, in characters with the terminator.
const unsigned long kcchLargestValue = KRX_LOG_OBJECT_LIST_BYTES / sizeof(wchar_t);

// The configuration key, open for one read; holds nothing when it cannot
// be opened. One configuration serves the machine: a 32-bit program on
// 64-bit Windows reads it in the 64-bit view, as the 64-bit programs do.
CKRXScopedRegKey openConfigKey()
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, KRX_LOG_CONFIG_KEY, 0, KEY_READ | krxNativeRegistryView(), &hKey) !=
        ERROR_SUCCESS)
        return CKRXScopedRegKey();
    return CKRXScopedRegKey(hKey);
}

// Reads the raw bytes of one value into pData (cbData bytes). False when the
// key or the value is missing, or the value is larger than cbData (read as
// absent rather than cut) or unreadable for any other reason. cbRead gets
// the number of bytes stored.
bool queryValue(const wchar_t* szValueName, void* pData, DWORD cbData, DWORD& cbRead)
{
    const CKRXScopedRegKey key = openConfigKey();
    if (!key.isValid())
        return false;
    DWORD cbValue = cbData;
    if (::RegQueryValueExW(key.get(), szValueName, nullptr, nullptr, static_cast<BYTE*>(pData), &cbValue)
        != ERROR_SUCCESS)
        return false;
    cbRead = cbValue;
    return true;
}

// The running program's file name without folder and extension, stored as
// the record's module name. False when the full path cannot be had, has
// KRX_LOG_MODULE_PATH_CHARS characters or more, or the name is empty.
bool fillModuleName(CKRXLogRecord& record)
{
    wchar_t szPath[MAX_PATH];
    const DWORD cch = ::GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    // A path that fills the buffer may have been cut: it is too long as well.
    if (cch == 0 || cch >= KRX_LOG_MODULE_PATH_CHARS)
        return false;
    wchar_t* pszName = szPath;
    for (wchar_t* p = szPath; *p != L'\0'; ++p)
        if (*p == L'\\' || *p == L'/')
            pszName = p + 1;
    if (wchar_t* pszDot = std::wcsrchr(pszName, L'.'))
        *pszDot = L'\0';
    record.moduleName.set(pszName);
    return !record.moduleName.isNull();
}

// Applies a per-module override "outputTypes,detailMask,unused": each field
// a decimal number; a missing field reads as 0.
void applyModuleOverride(CKRXLogging& object, const wchar_t* pszOverride)
{
    object.outputTypes = static_cast<unsigned short>(std::wcstol(pszOverride, nullptr, 10));
    const wchar_t* pszComma = std::wcschr(pszOverride, L',');
    object.detailMask = static_cast<unsigned short>(pszComma != nullptr ? std::wcstol(pszComma + 1, nullptr, 10) : 0);
}

bool lowByteIsZero(unsigned long ul)
{
    return (ul & 0xFF) == 0;
}

// The detail mask's verdict on a record's level (and, for EXIT, its result).
bool passesDetailMask(const CKRXLogRecord& record, unsigned short usMask)
{
    if ((record.level & usMask) != record.level)
        return false;
    if (record.level != KRX_LEVEL_EXIT)
        return true;
    if (record.resultKind == RESULT_ERROR_CODE && (usMask & KRX_DETAIL_EXIT_ERROR_CODE) != 0)
        return record.resultCode != 0;
    if (record.resultKind == RESULT_BOOL && (usMask & KRX_DETAIL_EXIT_BOOL) != 0)
        return lowByteIsZero(record.resultCode);
    if (record.resultKind == RESULT_LOGICAL && (usMask & KRX_DETAIL_EXIT_LOGICAL) != 0)
        return lowByteIsZero(record.resultCode);
    return (usMask & (KRX_DETAIL_EXIT_ERROR_CODE | KRX_DETAIL_EXIT_BOOL | KRX_DETAIL_EXIT_LOGICAL)) == 0;
}
}  // namespace

bool krxReadLogDword(const wchar_t* szValueName, unsigned long& ulValue)
{
    CKRXLastErrorKeeper keepLastError;
    DWORD dwValue = 0;
    DWORD cbRead = 0;
    if (!queryValue(szValueName, &dwValue, sizeof(dwValue), cbRead))
        return false;
    ulValue = dwValue;
    return true;
}

bool krxReadLogString(const wchar_t* szValueName, wchar_t* pszText, unsigned long cbSize)
{
    CKRXLastErrorKeeper keepLastError;
    if (pszText == nullptr)
        return false;
    const unsigned long cchCapacity = std::min(static_cast<unsigned long>(cbSize / sizeof(wchar_t)), kcchLargestValue);
    if (cchCapacity == 0)
        return false;

    wchar_t szValue[kcchLargestValue];
    DWORD cbRead = 0;
    if (!queryValue(szValueName, szValue, cchCapacity * sizeof(wchar_t), cbRead))
        return false;

    // Registry strings need not end in a NUL; one that fills the whole
    // buffer without one is longer than the buffer can hold.
    std::size_t cchRead = cbRead / sizeof(wchar_t);
    if (cchRead > 0 && szValue[cchRead - 1] == L'\0')
        --cchRead;
    else if (cchRead >= cchCapacity)
        return false;
    szValue[cchRead] = L'\0';
    std::memcpy(pszText, szValue, (cchRead + 1) * sizeof(wchar_t));
    return true;
}

bool CKRXLoggingConfiguration::isLoggingEnabled() const
{
    if (krxLogSinkForTesting() != nullptr)
        return true;
    unsigned long ulLogging = 0;
    return krxReadLogDword(L"Logging", ulLogging) && (ulLogging & 0xFF) != 0;
}

bool CKRXLoggingConfiguration::isLoggable(CKRXLogging& object, CKRXLogRecord& record) const
{
    CKRXLastErrorKeeper keepLastError;
    object.detailMask = 0;
    if (krxLogSinkForTesting() != nullptr)
    {
        object.detailMask = 0x0FFF;  // every level bit
        return true;
    }
    if (!isLoggingEnabled())
        return false;

    // The override is looked up only for a record that brought its module
    // name along (a later write of the same record, or a caller that named
    // its module); a name filled in here gets the general settings.
    if (krxIsEmptyText(record.moduleName.get()))
    {
        if (!fillModuleName(record))
            return false;
    }
    else
    {
        wchar_t szOverride[KRX_LOG_MODULE_VALUE_BYTES / sizeof(wchar_t)];
        if (krxReadLogString(record.moduleName.get(), szOverride, sizeof(szOverride)))
        {
            applyModuleOverride(object, szOverride);
            return true;
        }
    }

    unsigned long ulDetail = KRX_DEFAULT_LOG_DETAIL;
    krxReadLogDword(L"LogDetail", ulDetail);
    object.detailMask = static_cast<unsigned short>(ulDetail);
    return passesDetailMask(record, object.detailMask);
}

bool CKRXLoggingConfiguration::isObjectAllowed(const wchar_t* szClassName) const
{
    CKRXLastErrorKeeper keepLastError;
    if (krxLogSinkForTesting() != nullptr || krxIsEmptyText(szClassName))
        return true;
    wchar_t szObjects[KRX_LOG_OBJECT_LIST_BYTES / sizeof(wchar_t)];
    if (krxReadLogString(L"AllowObjects", szObjects, sizeof(szObjects)))
        return std::wcsstr(szObjects, szClassName) != nullptr;
    if (krxReadLogString(L"ExcludeObjects", szObjects, sizeof(szObjects)))
        return std::wcsstr(szObjects, szClassName) == nullptr;
    return true;
}

bool CKRXLoggingConfiguration::getOutputTypeValue(unsigned short usType, wchar_t* pszText,
                                                  unsigned long cbSize) const
{
    const wchar_t* szValueName = nullptr;
    switch (usType)
    {
    case KRX_OUTPUT_TEXT:    szValueName = L"TextOutput"; break;
    case KRX_OUTPUT_XML:     szValueName = L"XMLOutput"; break;
    case KRX_OUTPUT_SERVER:  szValueName = L"ServerOutput"; break;
    case KRX_OUTPUT_HTML:    szValueName = L"HTMLOutput"; break;
    case KRX_OUTPUT_UNKNOWN: szValueName = L"UnknownOutput"; break;
    case KRX_OUTPUT_NONE:    return true;  // an output without a value of its own
    default:                 return false;
    }
    return krxReadLogString(szValueName, pszText, cbSize);
}
