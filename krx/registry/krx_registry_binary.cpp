// CKRXRegistryBinary: a REG_BINARY value.

#include "krx_registry_binary.h"

#include <cerrno>

#include "krx_catch.h"

// m_RegBinaryCache starts empty.
CKRXRegistryBinary::CKRXRegistryBinary(HKEY hRoot, const CKRXWCharString& keyPath, const CKRXWCharString& name,
                                       REGSAM samAccess, bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_RegBinaryCache()
{
}

CKRXRegistryBinary::~CKRXRegistryBinary() = default;

// With useCache set and a cached value, the registry is not read. A failed read returns false and
// leaves bytes unchanged.
bool CKRXRegistryBinary::getValue(CKRXBuffer<unsigned char>& bytes, bool useCache)
{
    if (!(useCache && cached) && !readRegistry())
        return false;
    return bytes.copyFrom(m_RegBinaryCache);
}

// The cache takes the bytes first. With cacheOnly set, nothing is written; otherwise the result is
// writeRegistry's.
bool CKRXRegistryBinary::setValue(const CKRXBuffer<unsigned char>& bytes, bool cacheOnly)
{
    if (!m_RegBinaryCache.copyFrom(bytes))
        return false;
    return cacheOnly || writeRegistry();
}

// Data is read into a local buffer and moved into the cache only by the second callback. The third
// callback empties the cache.
bool CKRXRegistryBinary::readRegistry()
{
    CKRXBuffer<unsigned char> data;
    return readValueData(
        [this, &data](ValueArea& area) {
            // Sized by asking first; a value that cannot be asked about is
            // read with no room, which gives the platform's own answer.
            DWORD cbSize = 0;
            if (queryValue(nullptr, cbSize, nullptr) != ERROR_SUCCESS)
                cbSize = 0;
            if (!data.allocate(cbSize))
                return false;
            area = ValueArea{data.getBuffer(), cbSize};
            return true;
        },
        [this, &data](DWORD cbRead) {
            // Shrinks the buffer when fewer bytes arrived than were allocated; for example, 16
            // allocated and 12 read leaves 12 elements.
            if (cbRead < data.getNumElems() && !data.resize(cbRead))
                return false;
            m_RegBinaryCache = std::move(data);
            cached = true;
            return true;
        },
        [this] { m_RegBinaryCache.release(); });
}

bool CKRXRegistryBinary::writeRegistry()
{
    return writeValueData(REG_BINARY, m_RegBinaryCache.getBuffer(), m_RegBinaryCache.getNumElems(),
                          L"CKRXRegistryBinary", KRX_HERE);
}

// Each REG_BINARY value's data is copied whole. A copy that fails throws instead of returning
// false.
bool CKRXRegistryBinary::getAllBinaryValues(CKRXRegistryBinaryValueList& values)
{
    return collectValuesOfType(REG_BINARY, values, L"CKRXRegistryBinary",
                               [](const CKRXBuffer<unsigned char>& data, CKRXBuffer<unsigned char>& bytes) {
                                   krxCopyOrThrow(bytes, data, L"value", L"CKRXRegistryBinary");
                                   return true;
                               });
}
