// CKRXRegistryDword: a REG_DWORD value.

#include "krx_registry_dword.h"

#include <cerrno>
#include <cstring>

#include "krx_catch.h"

CKRXRegistryDword::CKRXRegistryDword(HKEY hRoot, const CKRXWCharString& keyPath, const CKRXWCharString& name,
                                     REGSAM samAccess, bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_dwRegDwordCache(0)
{
}

CKRXRegistryDword::~CKRXRegistryDword()
{
    m_dwRegDwordCache = 0;
}

bool CKRXRegistryDword::getValue(unsigned long& ulValue, bool useCache)
{
    if (!(useCache && cached) && !readRegistry())
        return false;
    ulValue = m_dwRegDwordCache;
    return true;
}

bool CKRXRegistryDword::setValue(unsigned long ulValue, bool cacheOnly)
{
    m_dwRegDwordCache = ulValue;
    return cacheOnly || writeRegistry();
}

bool CKRXRegistryDword::readRegistry()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        // Read beside the cache: a failed or short read must not leave
        // stray bytes in it.
        DWORD dwData = 0;
        DWORD cbData = sizeof(dwData);
        LONG lResult = queryValue(&dwData, cbData, nullptr);
        if (lResult == ERROR_FILE_NOT_FOUND)
        {
            if (!createIfMissing)
                return false;
            m_dwRegDwordCache = 0;
            return writeRegistry();
        }
        if (lResult != ERROR_SUCCESS)
            return false;
        m_dwRegDwordCache = dwData;
        cached = true;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryDword::writeRegistry()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        DWORD dwData = m_dwRegDwordCache;
        LONG lResult = setValueData(REG_DWORD, &dwData, sizeof(dwData));
        if (lResult != ERROR_SUCCESS)
            throw CKRXRegValueSetException(path.getWideBuffer(), valueName.getWideBuffer(),
                                           static_cast<unsigned long>(lResult), L"CKRXRegistryDword",
                                           L"writeRegistry", KRX_HERE);
        cached = true;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryDword::getAllDwordValues(CKRXRegistryDwordValueList& values)
{
    try
    {
        CKRXRegistryValentList entries;
        if (!getAllValuesOfType(REG_DWORD, entries))
            return false;
        CKRXRegistryDwordValueList result;
        CKRXRegistryValent entry;
        int nTag = 0;
        for (bool bMore = entries.moveFirst(); bMore; bMore = entries.moveNext())
        {
            if (!entries.getCurrent(entry))
                return false;
            CKRXRegistryDwordValue pair;
            pair.name = entry.name;
            // Fewer than 4 bytes is not a number; it is reported as 0.
            if (entry.data.getNumElems() >= sizeof(DWORD))
            {
                DWORD dwData = 0;
                std::memcpy(&dwData, entry.data.getBuffer(), sizeof(dwData));
                pair.value = dwData;
            }
            if (!result.add(pair, nTag++))
                return false;
        }
        values = result;
        return values.getCount() == result.getCount();
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}
