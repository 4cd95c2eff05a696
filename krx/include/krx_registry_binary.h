#pragma once
// CKRXRegistryBinary: a REG_BINARY value whose cache is a byte buffer
// (m_RegBinaryCache). The contract shared by all value kinds is in
// krx_registry_value.h.

#include "krx_registry_value.h"

// One binary entry of a key, as returned by getAllBinaryValues.
struct CKRXRegistryBinaryValue
{
    CKRXWCharString name;
    CKRXBuffer<unsigned char> value;
};
typedef CKRXDblList<CKRXObjNode<CKRXRegistryBinaryValue>, CKRXRegistryBinaryValue>
    CKRXRegistryBinaryValueList;

class CKRXRegistryBinary : public CKRXRegistryValue
{
public:
    CKRXRegistryBinary(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                       REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryBinary() override;

    // With useCache and a cache that is `cached`: the cache, registry not
    // touched. Otherwise readRegistry() and then the cache. bytes is
    // replaced only on success.
    bool getValue(CKRXBuffer<unsigned char>& bytes, bool useCache);

    // Copies bytes into the cache; with cacheOnly returns true without
    // writing (and without changing `cached`), otherwise the result of
    // writeRegistry(). False when the copy cannot be made.
    bool setValue(const CKRXBuffer<unsigned char>& bytes, bool cacheOnly);

    // Asks the size, then reads exactly that many bytes into the cache and
    // sets `cached`. Missing value: see krx_registry_value.h (default the
    // empty buffer).
    bool readRegistry() override;
    // Writes the cache's bytes as REG_BINARY. Log records name the class
    // "CKRXRegistryBinary", method "writeRegistry".
    bool writeRegistry() override;

    // Every REG_BINARY value of the key (this object's value name is not
    // used) with a copy of its bytes, tags 0, 1, 2 ... counting only those
    // entries, in enumeration order. False when the key has no named values
    // or cannot be read; the list is replaced only on success.
    bool getAllBinaryValues(CKRXRegistryBinaryValueList& values);

protected:
    CKRXBuffer<unsigned char> m_RegBinaryCache;
};
