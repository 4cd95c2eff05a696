// CKRXRegistryDword: a REG_DWORD value.

#include "krx_registry_dword.h"

#include <cerrno>
#include <cstring>

#include "krx_catch.h"

// The cache starts at 0.
CKRXRegistryDword::CKRXRegistryDword(HKEY hRoot, const CKRXWCharString& keyPath, const CKRXWCharString& name,
                                     REGSAM samAccess, bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_dwRegDwordCache(0)
{
}

// Clears the cached number when the object goes.
CKRXRegistryDword::~CKRXRegistryDword()
{
    m_dwRegDwordCache = 0;
}

// With useCache set and a cached value, the registry is not read. A failed read returns false and
// leaves ulValue unchanged.
bool CKRXRegistryDword::getValue(unsigned long& ulValue, bool useCache)
{
    if (!(useCache && cached) && !readRegistry())
        return false;
    ulValue = m_dwRegDwordCache;
    return true;
}

// Setting the cache cannot fail. Only the registry write, which cacheOnly skips, can make this
// return false.
bool CKRXRegistryDword::setValue(unsigned long ulValue, bool cacheOnly)
{
    m_dwRegDwordCache = ulValue;
    return cacheOnly || writeRegistry();
}

bool CKRXRegistryDword::readRegistry()
{
    // Read beside the cache: a failed or short read must not leave stray
    // bytes in it.
    DWORD dwData = 0;
    // The read goes into the 4-byte local dwData. The commit callback ignores the byte count it is
    // given, and the third callback zeroes the cache.
    return readValueData(
        [&dwData](ValueArea& area) {
            area = ValueArea{&dwData, sizeof(dwData)};
            return true;
        },
        [this, &dwData](DWORD) {
            m_dwRegDwordCache = dwData;
            cached = true;
            return true;
        },
        [this] { m_dwRegDwordCache = 0; });
}

// Exactly sizeof(DWORD) bytes are written, as REG_DWORD.
bool CKRXRegistryDword::writeRegistry()
{
    DWORD dwData = m_dwRegDwordCache;
    return writeValueData(REG_DWORD, &dwData, sizeof(dwData), L"CKRXRegistryDword", KRX_HERE);
}

// A value of 4 or more bytes gives its first 4 bytes in memory order; any longer data is ignored.
bool CKRXRegistryDword::getAllDwordValues(CKRXRegistryDwordValueList& values)
{
    return collectValuesOfType(REG_DWORD, values, L"CKRXRegistryDword",
                               [](const CKRXBuffer<unsigned char>& data, unsigned long& ulValue) {
                                   // Fewer than 4 bytes is not a number; it is reported as 0.
                                   if (data.getNumElems() >= sizeof(DWORD))
                                   {
                                       DWORD dwData = 0;
                                       std::memcpy(&dwData, data.getBuffer(), sizeof(dwData));
                                       ulValue = dwData;
                                   }
                                   return true;
                               });
}
