// CKRXRegistryValue: the part every value kind shares - the value name, the
// `cached` flag, the two platform calls, the write frame, and the
// multi-string splitter.

#include "krx_registry_value.h"

#include <cerrno>

#include "krx_catch.h"

CKRXRegistryValue::CKRXRegistryValue(HKEY hRoot, const CKRXWCharString& keyPath,
                                     const CKRXWCharString& name, REGSAM samAccess, bool bCreateIfMissing,
                                     DWORD dwOptions)
    : CKRXRegistryKey(hRoot, keyPath, samAccess, bCreateIfMissing, dwOptions), valueName(), cached(false),
      m_bNameUsable(true)
{
    // A name that cannot be copied would leave the default value's empty
    // name in its place: such an object must not touch the registry.
    m_bNameUsable = valueName.copyFrom(name);
}

CKRXRegistryValue::~CKRXRegistryValue()
{
    cached = false;
}

const wchar_t* CKRXRegistryValue::valueNameText() const
{
    return valueName.isValid() ? valueName.getWideBuffer() : L"";
}

LONG CKRXRegistryValue::queryValue(void* pData, DWORD& cbData, DWORD* pType) const
{
    if (!m_bNameUsable)
        return ERROR_INVALID_PARAMETER;
    return ::RegQueryValueExW(handle, valueNameText(), nullptr, pType, static_cast<BYTE*>(pData), &cbData);
}

LONG CKRXRegistryValue::setValueData(DWORD type, const void* pData, DWORD cbData) const
{
    if (!m_bNameUsable)
        return ERROR_INVALID_PARAMETER;
    return ::RegSetValueExW(handle, valueNameText(), 0, type, static_cast<const BYTE*>(pData), cbData);
}

void CKRXRegistryValue::storeValueData(DWORD dwType, const ValueBytes& bytes, const wchar_t* szClassName,
                                       const wchar_t* szSourceFile, int iLine)
{
    LONG lResult = setValueData(dwType, bytes.pData, bytes.cbData);
    if (lResult != ERROR_SUCCESS)
        throw CKRXRegValueSetException(path.getWideBuffer(), valueName.getWideBuffer(),
                                       static_cast<unsigned long>(lResult), szClassName, L"writeRegistry",
                                       szSourceFile, iLine);
    cached = true;
}

bool CKRXRegistryValue::writeValueData(DWORD dwType, const void* pData, DWORD cbData, const wchar_t* szClassName,
                                       const wchar_t* szSourceFile, int iLine)
{
    const ValueBytes bytes = {pData, cbData};
    return writeValueData(dwType, [&bytes] { return bytes; }, szClassName, szSourceFile, iLine);
}

namespace
{

// The UTF-16 unit at ulIndex of little-endian bytes, assembled byte-wise:
// registry data carries no alignment promise.
unsigned short unitAt(const unsigned char* pData, unsigned long ulIndex)
{
    return static_cast<unsigned short>(pData[2 * ulIndex] | (pData[2 * ulIndex + 1] << 8));
}

// Adds the units [ulFrom, ulTo) as one string; no units give the empty
// (invalid) string.
bool addText(const unsigned char* pData, unsigned long ulFrom, unsigned long ulTo, int nTag,
             CKRXRegistryStringList& strings)
{
    CKRXBuffer<unsigned short> units;
    if (!units.allocate(ulTo - ulFrom + 1))
        return false;
    for (unsigned long ulUnit = ulFrom; ulUnit < ulTo; ++ulUnit)
        units.getBuffer()[ulUnit - ulFrom] = unitAt(pData, ulUnit);
    return strings.add(CKRXWCharString(units), nTag);
}

}  // namespace

bool krxSplitMultiString(const unsigned char* pData, unsigned long ulNumBytes, CKRXRegistryStringList& strings)
{
    strings.clear();
    try
    {
        const unsigned long ulUnits = pData == nullptr ? 0 : ulNumBytes / 2;
        int nTag = 0;
        unsigned long ulStart = 0;
        for (unsigned long ulIndex = 0; ulIndex < ulUnits; ++ulIndex)
        {
            if (unitAt(pData, ulIndex) != 0)
                continue;
            if (!addText(pData, ulStart, ulIndex, nTag++, strings))
                return false;
            if (ulIndex + 1 == ulUnits || unitAt(pData, ulIndex + 1) == 0)
                return true;
            ulStart = ulIndex + 1;
        }
        // Data that ends without its terminator still holds a last string.
        if (ulStart < ulUnits)
            return addText(pData, ulStart, ulUnits, nTag, strings);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXRegistryValue::getAllValuesOfType(DWORD dwType, CKRXRegistryValentList& matching)
{
    matching.clear();
    try
    {
        CKRXRegistryValentList all;
        if (!getAllValues(all))
            return false;
        CKRXRegistryValent entry;
        for (bool bMore = all.moveFirst(); bMore; bMore = all.moveNext())
        {
            if (!all.getCurrent(entry))
                return false;
            if (entry.type == dwType && !matching.add(entry, 0))
                return false;
        }
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}
