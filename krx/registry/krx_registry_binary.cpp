// CKRXRegistryBinary: a REG_BINARY value.

#include "krx_registry_binary.h"

#include <cerrno>

#include "krx_catch.h"

CKRXRegistryBinary::CKRXRegistryBinary(HKEY hRoot, const CKRXWCharString& keyPath, const CKRXWCharString& name,
                                       REGSAM samAccess, bool bCreateIfMissing, DWORD dwOptions)
    : CKRXRegistryValue(hRoot, keyPath, name, samAccess, bCreateIfMissing, dwOptions), m_RegBinaryCache()
{
}

CKRXRegistryBinary::~CKRXRegistryBinary() = default;

bool CKRXRegistryBinary::getValue(CKRXBuffer<unsigned char>& bytes, bool useCache)
{
    if (!(useCache && cached) && !readRegistry())
        return false;
    CKRXBuffer<unsigned char> copy;
    copy = m_RegBinaryCache;
    if (copy.getNumElems() != m_RegBinaryCache.getNumElems())
        return false;
    bytes = std::move(copy);
    return true;
}

bool CKRXRegistryBinary::setValue(const CKRXBuffer<unsigned char>& bytes, bool cacheOnly)
{
    m_RegBinaryCache = bytes;
    if (m_RegBinaryCache.getNumElems() != bytes.getNumElems())
        return false;
    return cacheOnly || writeRegistry();
}

bool CKRXRegistryBinary::readRegistry()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        DWORD cbSize = 0;
        if (queryValue(nullptr, cbSize, nullptr) != ERROR_SUCCESS)
            cbSize = 0;
        CKRXBuffer<unsigned char> data;
        if (!data.allocate(cbSize))
            return false;
        DWORD cbData = cbSize;
        LONG lResult = queryValue(data.getBuffer(), cbData, nullptr);
        if (lResult == ERROR_FILE_NOT_FOUND)
            return answerMissingValue([this] { m_RegBinaryCache.release(); });
        // Without a buffer the platform answers success with the size only:
        // data that grew since the size query is not read.
        if (lResult != ERROR_SUCCESS || cbData > cbSize)
            return false;
        if (cbData < cbSize && !data.resize(cbData))
            return false;
        m_RegBinaryCache = std::move(data);
        cached = true;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryBinary::writeRegistry()
{
    return writeValueData(REG_BINARY, m_RegBinaryCache.getBuffer(), m_RegBinaryCache.getNumElems(),
                          L"CKRXRegistryBinary", KRX_HERE);
}

bool CKRXRegistryBinary::getAllBinaryValues(CKRXRegistryBinaryValueList& values)
{
    return collectValuesOfType(REG_BINARY, values, L"CKRXRegistryBinary",
                               [](const CKRXBuffer<unsigned char>& data, CKRXBuffer<unsigned char>& bytes) {
                                   krxCopyOrThrow(bytes, data, L"value", L"CKRXRegistryBinary");
                                   return true;
                               });
}
