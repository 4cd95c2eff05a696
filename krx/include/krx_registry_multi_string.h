#pragma once
// CKRXRegistryMultiString: a REG_MULTI_SZ value whose cache is a list of
// strings (m_RegMultiStringCache). The contract shared by all value kinds is
// in krx_registry_value.h.
//
// Byte layout: each string's text and its NUL in list order, then one more
// NUL; the strings a and b are stored as a, NUL, b, NUL, NUL (10 bytes).

#include "krx_registry_value.h"

// One multi-string entry of a key, as returned by getAllMultiStringValues.
struct CKRXRegistryMultiStringValue
{
    CKRXWCharString name;
    CKRXRegistryStringList value;
};
typedef CKRXDblList<CKRXObjNode<CKRXRegistryMultiStringValue>, CKRXRegistryMultiStringValue>
    CKRXRegistryMultiStringValueList;

class CKRXRegistryMultiString : public CKRXRegistryValue
{
public:
    CKRXRegistryMultiString(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                            REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryMultiString() override;

    // With useCache and a cache that is `cached`: the cache, registry not
    // touched. Otherwise readRegistry() and then the cache. strings is
    // replaced only on success.
    bool getValue(CKRXRegistryStringList& strings, bool useCache);

    // Copies strings into the cache. With cacheOnly nothing is written and
    // the result is false (the list is only staged; `cached` unchanged);
    // otherwise the result of writeRegistry(). False also when the copy
    // cannot be made.
    bool setValue(const CKRXRegistryStringList& strings, bool cacheOnly);

    // Reads the data (buffer sized by the key's longest value data) and
    // splits it into the cache as krxSplitMultiString does; `cached` is set
    // to the split's result. Missing value: see krx_registry_value.h
    // (default the empty list).
    bool readRegistry() override;
    // Writes the cache in the byte layout above. Empty strings cannot be
    // stored in REG_MULTI_SZ (a NUL after a NUL ends the data), so they are
    // left out; the empty list is stored as a lone NUL. Log records name the
    // class "CKRXRegistryMultiString", method "writeRegistry".
    bool writeRegistry() override;

    // Every REG_MULTI_SZ value of the key (this object's value name is not
    // used), each split as above, tags 0, 1, 2 ... counting only those
    // entries, in enumeration order. False when the key has no named values
    // or cannot be read; the list is replaced only on success.
    bool getAllMultiStringValues(CKRXRegistryMultiStringValueList& values);

protected:
    CKRXRegistryStringList m_RegMultiStringCache;
};
