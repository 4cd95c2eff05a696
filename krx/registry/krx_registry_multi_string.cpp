// CKRXRegistryMultiString: a REG_MULTI_SZ value.

#include "krx_registry_multi_string.h"

#include <cerrno>
#include <cstring>

#include "krx_catch.h"

namespace
{

// The REG_MULTI_SZ bytes of strings: each non-empty text and its NUL, then
// the closing NUL. False when the buffer cannot be built.
bool buildMultiString(CKRXRegistryStringList& strings, CKRXBuffer<unsigned short>& units)
{
    unsigned long long ullUnits = 1;
    CKRXWCharString text;
    for (bool bMore = strings.moveFirst(); bMore; bMore = strings.moveNext())
    {
        if (!strings.getCurrent(text))
            return false;
        unsigned long ulLength = text.getLength();
        ullUnits += ulLength == 0 ? 0 : ulLength + 1ULL;
    }
    // The byte size must fit the platform's 32-bit size argument.
    if (ullUnits > 0x7FFFFFFFULL)
        return false;
    if (!units.allocate(static_cast<unsigned long>(ullUnits)))
        return false;
    unsigned long ulPos = 0;
    for (bool bMore = strings.moveFirst(); bMore; bMore = strings.moveNext())
    {
        if (!strings.getCurrent(text))
            return false;
        unsigned long ulLength = text.getLength();
        if (ulLength == 0)
            continue;
        // Only the text: slack behind a string's NUL would end the data early.
        std::memcpy(units.getBuffer() + ulPos, text.getBuffer(), ulLength * sizeof(unsigned short));
        ulPos += ulLength + 1;  // the fresh block already holds the NULs
    }
    return true;
}

}  // namespace

CKRXRegistryMultiString::CKRXRegistryMultiString(HKEY hRoot, const CKRXWCharString& keyPath,
                                                 const CKRXWCharString& name, REGSAM samAccess,
                                                 bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_RegMultiStringCache()
{
}

CKRXRegistryMultiString::~CKRXRegistryMultiString()
{
    m_RegMultiStringCache.clear();
}

bool CKRXRegistryMultiString::getValue(CKRXRegistryStringList& strings, bool useCache)
{
    if (!(useCache && cached) && !readRegistry())
        return false;
    strings = m_RegMultiStringCache;
    return strings.getCount() == m_RegMultiStringCache.getCount();
}

bool CKRXRegistryMultiString::setValue(const CKRXRegistryStringList& strings, bool cacheOnly)
{
    m_RegMultiStringCache = strings;
    if (m_RegMultiStringCache.getCount() != strings.getCount())
        return false;
    // A staged list is not a stored one: only a write answers true.
    return !cacheOnly && writeRegistry();
}

bool CKRXRegistryMultiString::readRegistry()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        unsigned long ulMaxData = 0;
        if (!getMaxValueDataLength(ulMaxData) || !ensureOpen())
            return false;
        CKRXBuffer<unsigned char> data;
        if (!data.allocate(ulMaxData))
            return false;
        DWORD cbData = data.getNumElems();
        LONG lResult = queryValue(data.getBuffer(), cbData, nullptr);
        if (lResult == ERROR_FILE_NOT_FOUND)
            return answerMissingValue([this] { m_RegMultiStringCache.clear(); });
        // Without a buffer the platform answers success with the size only:
        // data that grew since the size query is not read.
        if (lResult != ERROR_SUCCESS || cbData > data.getNumElems())
            return false;
        cached = krxSplitMultiString(data.getBuffer(), cbData, m_RegMultiStringCache);
        return cached;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryMultiString::writeRegistry()
{
    // Built once the key is open; kept here so the bytes outlive the write.
    CKRXBuffer<unsigned short> units;
    return writeValueData(
        REG_MULTI_SZ,
        [this, &units] {
            if (!buildMultiString(m_RegMultiStringCache, units))
                throw CKRXMemAllocException(L"pMultiString", L"CKRXRegistryMultiString", L"writeRegistry",
                                            KRX_HERE);
            return ValueBytes{units.getBuffer(), units.getNumElems() * static_cast<DWORD>(sizeof(unsigned short))};
        },
        L"CKRXRegistryMultiString", KRX_HERE);
}

bool CKRXRegistryMultiString::getAllMultiStringValues(CKRXRegistryMultiStringValueList& values)
{
    return collectValuesOfType(REG_MULTI_SZ, values, L"CKRXRegistryMultiString",
                               [](const CKRXBuffer<unsigned char>& data, CKRXRegistryStringList& strings) {
                                   return krxSplitMultiString(data.getBuffer(), data.getNumElems(), strings);
                               });
}
