// CKRXRegistryStringExpand: a REG_EXPAND_SZ value.

#include "krx_registry_expand.h"

#include <cerrno>

#include "krx_catch.h"

// Adds no state of its own: the key location, access and cached text all live in the
// CKRXRegistryString base.
CKRXRegistryStringExpand::CKRXRegistryStringExpand(HKEY hRoot, const CKRXWCharString& keyPath,
                                                   const CKRXWCharString& name, REGSAM samAccess,
                                                   bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryString(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions)
{
}

CKRXRegistryStringExpand::~CKRXRegistryStringExpand() = default;

// Reads the stored text through the base class, from the cache or the registry, then hands it back
// raw or expanded. value is assigned only when every step succeeds, so a failed expansion leaves
// it as it was.
bool CKRXRegistryStringExpand::getValue(CKRXWCharString& value, bool useCache, bool expand)
{
    CKRXWCharString raw;
    if (!CKRXRegistryString::getValue(raw, useCache))
        return false;
    if (!expand)
    {
        value = std::move(raw);
        return true;
    }
    return expandText(raw, value);
}

bool CKRXRegistryStringExpand::writeRegistry()
{
    try
    {
        // Only text with whole %NAME% pairs is stored as expandable.
        unsigned long ulPercents = m_szRegStringCache.getNumOccurrences(CKRXWCharString(L"%"));
        // Example: "%SystemRoot%\bin" has two percent signs and is written. "50%" (one) or plain
        // text (none) throws, and the catch below turns that into false.
        if (ulPercents == 0 || ulPercents % 2 != 0)
            throw CKRXBadArgException(L"m_szRegStringCache",
                                      L"value doesn't represent an expandable value which is required",
                                      L"CKRXRegistryStringExpand", L"writeRegistry", KRX_HERE);
        return writeString(REG_EXPAND_SZ, L"CKRXRegistryStringExpand", KRX_HERE);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXRegistryStringExpand::getAllExpandValues(CKRXRegistryStringValueList& values, bool expand)
{
    return getAllTextValues(REG_EXPAND_SZ, expand, values);
}
