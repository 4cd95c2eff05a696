// CKRXRegistryString: a REG_SZ value.

#include "krx_registry_string.h"

#include <cerrno>

#include "krx_catch.h"

namespace
{

// The entry's bytes as text up to the first NUL (all of them when there is
// none); no bytes give the empty string. Throws when the text cannot be
// built (the conversion reports that only by an empty result).
CKRXWCharString textOf(const CKRXBuffer<unsigned char>& data)
{
    // Example: 5 bytes must give 3 units, 4 bytes give 2, and no bytes give 0. Any other count
    // means the conversion failed.
    CKRXBuffer<unsigned short> units = data.toUnitBuffer();
    if (units.getNumElems() != (data.getNumElems() + 1) / 2)
        throw CKRXMemAllocException(L"units", L"CKRXRegistryString", L"getAllStringValues", KRX_HERE);
    return CKRXWCharString(units);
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
        // The registry is read again unless the cache is both wanted and filled.
        if (!(useCache && cached) && !readRegistry())
            return false;
        return value.copyFrom(m_szRegStringCache);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXRegistryString::setValue(const CKRXWCharString& value, bool cacheOnly)
{
    if (!m_szRegStringCache.copyFrom(value))
        return false;
    // With cacheOnly, the staged text answers true without touching the registry.
    return cacheOnly || writeRegistry();
}

bool CKRXRegistryString::readRegistry()
{
    // One unit more than the platform may fill, so the text always ends in
    // a NUL even when the stored data has none.
    CKRXBuffer<unsigned short> units;
    return readValueData(
        [&units](ValueArea& area) {
            // The area offered to the read is KRX_REG_STRING_READ_BYTES bytes, which leaves the
            // last allocated unit outside it.
            if (!units.allocate(KRX_REG_STRING_READ_BYTES / 2 + 1))
                return false;
            area = ValueArea{units.getBuffer(), KRX_REG_STRING_READ_BYTES};
            return true;
        },
        [this, &units](DWORD) {
            // The byte count read is not used: the text is taken from the units up to their NUL.
            CKRXWCharString text(units);
            m_szRegStringCache = std::move(text);
            return true;
        },
        [this] { m_szRegStringCache = static_cast<const wchar_t*>(nullptr); });
}

bool CKRXRegistryString::writeRegistry()
{
    return writeString(REG_SZ, L"CKRXRegistryValue", KRX_HERE);
}

bool CKRXRegistryString::writeString(DWORD dwType, const wchar_t* szClassName, const wchar_t* szSourceFile,
                                     int iLine)
{
    // Shared by REG_SZ and REG_EXPAND_SZ writes. The bytes are taken from the cache by cacheBytes
    // only when writeValueData asks for them.
    return writeValueData(
        dwType, [&] { return cacheBytes(szClassName, szSourceFile, iLine); }, szClassName, szSourceFile, iLine);
}

CKRXRegistryValue::ValueBytes CKRXRegistryString::cacheBytes(const wchar_t* szClassName,
                                                             const wchar_t* szSourceFile, int iLine) const
{
    static const wchar_t kEmptyText[] = L"";
    // Example: an invalid cache writes kEmptyText, a single NUL unit, as 2 bytes.
    if (!m_szRegStringCache.isValid())
        return ValueBytes{kEmptyText, sizeof(kEmptyText)};
    // Two bytes per element. The size must fit the DWORD the platform takes, or the write is
    // refused with an exception.
    unsigned long long ullBytes = 2ULL * m_szRegStringCache.getNumElems();
    if (ullBytes > 0xFFFFFFFFULL)
        throw CKRXBadArgException(L"m_szRegStringCache", L"value is too long for the registry", szClassName,
                                  L"writeRegistry", szSourceFile, iLine);
    return ValueBytes{m_szRegStringCache.getBuffer(), static_cast<DWORD>(ullBytes)};
}

bool CKRXRegistryString::expandText(const CKRXWCharString& raw, CKRXWCharString& expanded)
{
    try
    {
        const wchar_t* pszRaw = raw.isValid() ? raw.getWideBuffer() : L"";
        // Asked with no buffer, the platform returns the characters needed, including the NUL; 0
        // means it failed. An invalid raw expands as the empty string.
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
        // expanded is assigned only after both calls agree, so a false leaves it unchanged.
        expanded = CKRXWCharString(units);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryString::getAllTextValues(DWORD dwType, bool bExpand, CKRXRegistryStringValueList& values)
{
    return collectValuesOfType(dwType, values, L"CKRXRegistryString",
                               [bExpand](const CKRXBuffer<unsigned char>& data, CKRXWCharString& text) {
                                   text = textOf(data);
                                   // text first gets the raw text. Expansion reads a second copy,
                                   // so its source and target are different objects, and a failed
                                   // expansion answers false with text still raw.
                                   return !bExpand || expandText(textOf(data), text);
                               });
}

bool CKRXRegistryString::getAllStringValues(CKRXRegistryStringValueList& values)
{
    return getAllTextValues(REG_SZ, false, values);
}
