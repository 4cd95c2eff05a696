#pragma once
// CKRXRegistryDword: a REG_DWORD value with a 32-bit cache
// (m_dwRegDwordCache). The contract shared by all value kinds is in
// krx_registry_value.h.
//
//   CKRXRegistryDword logging(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Norvik\\Logs", L"DynamicLogging",
//                             KEY_READ, false, 0);
//   unsigned long ulValue = 0;
//   if (logging.getValue(ulValue, false)) ...

#include "krx_registry_value.h"

// One DWORD entry of a key, as returned by getAllDwordValues.
struct CKRXRegistryDwordValue
{
    CKRXWCharString name;
    unsigned long value = 0;
};
typedef CKRXDblList<CKRXObjNode<CKRXRegistryDwordValue>, CKRXRegistryDwordValue>
    CKRXRegistryDwordValueList;

class CKRXRegistryDword : public CKRXRegistryValue
{
public:
    CKRXRegistryDword(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                      REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryDword() override;

    // With useCache and a cache that is `cached`: the cache, registry not
    // touched. Otherwise readRegistry() and then the cache. ulValue is
    // written only on success.
    bool getValue(unsigned long& ulValue, bool useCache);

    // Stores ulValue in the cache; with cacheOnly returns true without
    // writing (and without changing `cached`), otherwise the result of
    // writeRegistry().
    bool setValue(unsigned long ulValue, bool cacheOnly);

    // Reads the 4 data bytes into the cache and sets `cached`. Data of more
    // than 4 bytes fails the read (cache untouched); fewer bytes are taken
    // as the low bytes of the number. Missing value: see
    // krx_registry_value.h (default 0).
    bool readRegistry() override;
    // Writes the cache as REG_DWORD (4 bytes). Log records name the class
    // "CKRXRegistryDword", method "writeRegistry".
    bool writeRegistry() override;

    // Every REG_DWORD value of the key (this object's value name is not
    // used), tags 0, 1, 2 ... counting only those entries, in enumeration
    // order. An entry with fewer than 4 data bytes is reported as 0. False
    // when the key has no named values or cannot be read (list emptied
    // first only on success).
    bool getAllDwordValues(CKRXRegistryDwordValueList& values);

protected:
    unsigned long m_dwRegDwordCache;
};
