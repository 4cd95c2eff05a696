// CKRXRegistryMultiString: a REG_MULTI_SZ value.

#include "krx_registry_multi_string.h"

#include <cerrno>
#include <cstring>

#include "krx_catch.h"

namespace
{

// The REG_MULTI_SZ units of strings: each non-empty text and its NUL, then
// the closing NUL. Built in one pass: the block grows by the room of the
// very text that is copied into it next, so no count taken from one copy of
// a string can size the room for another. False when a string cannot be
// had or the block cannot be built; units is written only on success.
bool buildMultiString(CKRXRegistryStringList& strings, CKRXBuffer<unsigned short>& units)
{
    // The byte size must fit the platform's 32-bit size argument.
    const unsigned long kMaxUnits = 0x7FFFFFFFUL;
    CKRXBuffer<unsigned short> block;
    unsigned long ulPos = 0;
    CKRXWCharString text;
    for (bool bMore = strings.moveFirst(); bMore; bMore = strings.moveNext())
    {
        if (!strings.getCurrent(text))
            return false;
        unsigned long ulLength = text.getLength();
        if (ulLength == 0)
            continue;
        // Room for the text, its NUL and, later, the closing NUL.
        if (static_cast<unsigned long long>(ulPos) + ulLength + 2 > kMaxUnits)
            return false;
        if (!block.resize(ulPos + ulLength + 1))
            return false;
        // Only the text: slack behind a string's NUL would end the data
        // early. The grown room is zeroed, so the NUL is there already.
        std::memcpy(block.getBuffer() + ulPos, text.getBuffer(), ulLength * sizeof(unsigned short));
        ulPos += ulLength + 1;
    }
    if (!block.resize(ulPos + 1))
        return false;
    units = std::move(block);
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
    return strings.copyFrom(m_RegMultiStringCache);
}

bool CKRXRegistryMultiString::setValue(const CKRXRegistryStringList& strings, bool cacheOnly)
{
    if (!m_RegMultiStringCache.copyFrom(strings))
        return false;
    // A staged list is not a stored one: only a write answers true.
    return !cacheOnly && writeRegistry();
}

bool CKRXRegistryMultiString::readRegistry()
{
    // Room for the key's longest value data, asked before the read opens
    // the key (the query opens and closes it itself).
    unsigned long ulMaxData = 0;
    if (!getMaxValueDataLength(ulMaxData))
        return false;
    CKRXBuffer<unsigned char> data;
    return readValueData(
        [ulMaxData, &data](ValueArea& area) {
            if (!data.allocate(ulMaxData))
                return false;
            area = ValueArea{data.getBuffer(), ulMaxData};
            return true;
        },
        [this, &data](DWORD cbRead) {
            cached = krxSplitMultiString(data.getBuffer(), cbRead, m_RegMultiStringCache);
            return cached;
        },
        [this] { m_RegMultiStringCache.clear(); });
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
