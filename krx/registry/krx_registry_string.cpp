// CKRXRegistryString: a REG_SZ value.

#include "krx_registry_string.h"

#include <cerrno>

#include "krx_catch.h"

namespace
{

// The entry's bytes as text up to the first NUL (all of them when there is
// none); no bytes give the empty string.
CKRXWCharString textOf(const CKRXBuffer<unsigned char>& data)
{
    return CKRXWCharString(data.toUnitBuffer());
}

}  // namespace

CKRXRegistryString::CKRXRegistryString(HKEY hRoot, const CKRXWCharString& keyPath, const CKRXWCharString& name,
                                       REGSAM samAccess, bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_szRegStringCache()
{
}

CKRXRegistryString::~CKRXRegistryString()
{
    m_szRegStringCache.wipe();
}

bool CKRXRegistryString::getValue(CKRXWCharString& value, bool useCache)
{
    try
    {
        if (!(useCache && cached) && !readRegistry())
            return false;
        CKRXWCharString copy;
        copy = m_szRegStringCache;
        if (m_szRegStringCache.isValid() && !copy.isValid())
            return false;
        value = std::move(copy);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXRegistryString::setValue(const CKRXWCharString& value, bool cacheOnly)
{
    m_szRegStringCache = value;
    if (value.isValid() && !m_szRegStringCache.isValid())
        return false;
    return cacheOnly || writeRegistry();
}

bool CKRXRegistryString::readRegistry()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        // One unit more than the platform may fill, so the text always ends
        // in a NUL even when the stored data has none.
        CKRXBuffer<unsigned short> units;
        if (!units.allocate(KRX_REG_STRING_READ_BYTES / 2 + 1))
            return false;
        DWORD cbData = KRX_REG_STRING_READ_BYTES;
        LONG lResult = queryValue(units.getBuffer(), cbData, nullptr);
        if (lResult == ERROR_FILE_NOT_FOUND)
        {
            if (!createIfMissing)
                return false;
            m_szRegStringCache = static_cast<const wchar_t*>(nullptr);
            return writeRegistry();
        }
        if (lResult != ERROR_SUCCESS)
            return false;
        CKRXWCharString text(units);
        m_szRegStringCache = std::move(text);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryString::writeRegistry()
{
    return writeString(REG_SZ, L"CKRXRegistryValue", KRX_HERE);
}

bool CKRXRegistryString::writeString(DWORD dwType, const wchar_t* szClassName, const wchar_t* szSourceFile,
                                     int iLine)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        static const wchar_t kEmptyText[] = L"";
        const void* pData = kEmptyText;
        DWORD cbData = sizeof(kEmptyText);
        if (m_szRegStringCache.isValid())
        {
            unsigned long long ullBytes = 2ULL * m_szRegStringCache.getNumElems();
            if (ullBytes > 0xFFFFFFFFULL)
                throw CKRXBadArgException(L"m_szRegStringCache", L"value is too long for the registry",
                                          szClassName, L"writeRegistry", szSourceFile, iLine);
            pData = m_szRegStringCache.getBuffer();
            cbData = static_cast<DWORD>(ullBytes);
        }
        LONG lResult = setValueData(dwType, pData, cbData);
        if (lResult != ERROR_SUCCESS)
            throw CKRXRegValueSetException(path.getWideBuffer(), valueName.getWideBuffer(),
                                           static_cast<unsigned long>(lResult), szClassName, L"writeRegistry",
                                           szSourceFile, iLine);
        cached = true;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryString::expandText(const CKRXWCharString& raw, CKRXWCharString& expanded)
{
    try
    {
        const wchar_t* pszRaw = raw.isValid() ? raw.getWideBuffer() : L"";
        DWORD cchNeeded = ::ExpandEnvironmentStringsW(pszRaw, nullptr, 0);
        if (cchNeeded == 0)
            return false;
        CKRXBuffer<unsigned short> units;
        if (!units.allocate(cchNeeded + 1))
            return false;
        DWORD cchWritten =
            ::ExpandEnvironmentStringsW(pszRaw, reinterpret_cast<wchar_t*>(units.getBuffer()), cchNeeded + 1);
        // The environment may change between the two calls.
        if (cchWritten != cchNeeded)
            return false;
        expanded = CKRXWCharString(units);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryString::getAllTextValues(DWORD dwType, bool bExpand, CKRXRegistryStringValueList& values)
{
    try
    {
        CKRXRegistryValentList entries;
        if (!getAllValuesOfType(dwType, entries))
            return false;
        CKRXRegistryStringValueList result;
        CKRXRegistryValent entry;
        int nTag = 0;
        for (bool bMore = entries.moveFirst(); bMore; bMore = entries.moveNext())
        {
            if (!entries.getCurrent(entry))
                return false;
            CKRXRegistryStringValue pair;
            pair.name = entry.name;
            pair.value = textOf(entry.data);
            if (bExpand && !expandText(textOf(entry.data), pair.value))
                return false;
            if (!result.add(pair, nTag++))
                return false;
        }
        values = result;
        return values.getCount() == result.getCount();
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryString::getAllStringValues(CKRXRegistryStringValueList& values)
{
    return getAllTextValues(REG_SZ, false, values);
}
