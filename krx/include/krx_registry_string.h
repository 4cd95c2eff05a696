#pragma once
// CKRXRegistryString: a REG_SZ value with a wide-string cache
// (m_szRegStringCache). The contract shared by all value kinds is in
// krx_registry_value.h.
//
//   CKRXRegistryString installPath(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\Vaultrix",
//                                  L"InstallPath", KEY_READ, false, 0);
//   CKRXWCharString folder;
//   if (installPath.getValue(folder, false)) ...

#include "krx_registry_value.h"

// One string entry of a key, as returned by getAllStringValues (and, for
// REG_EXPAND_SZ entries, getAllExpandValues).
struct CKRXRegistryStringValue
{
    CKRXWCharString name;
    CKRXWCharString value;

    // Copies are complete or throw CKRXMemAllocException (krxCopyOrThrow).
    CKRXRegistryStringValue() = default;
    CKRXRegistryStringValue(const CKRXRegistryStringValue& other) : name(), value() { *this = other; }
    CKRXRegistryStringValue& operator=(const CKRXRegistryStringValue& other)
    {
        krxCopyOrThrow(name, other.name, L"name", L"CKRXRegistryStringValue");
        krxCopyOrThrow(value, other.value, L"value", L"CKRXRegistryStringValue");
        return *this;
    }
};
typedef CKRXDblList<CKRXObjNode<CKRXRegistryStringValue>, CKRXRegistryStringValue>
    CKRXRegistryStringValueList;

// Longest text a string value can be read with: 259 characters; the read
// buffer holds 520 bytes of data.
const unsigned long KRX_REG_STRING_READ_BYTES = 520;

class CKRXRegistryString : public CKRXRegistryValue
{
public:
    CKRXRegistryString(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                       REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryString() override;

    // With useCache and a cache that is `cached`: the cache, registry not
    // touched. Otherwise readRegistry() and then the cache. A read does not
    // set `cached` (only a successful write does), so until this object has
    // written once every call reads the registry. value is written only on
    // success.
    bool getValue(CKRXWCharString& value, bool useCache);

    // Stores value in the cache; with cacheOnly returns true without
    // writing (and without changing `cached`), otherwise the result of
    // writeRegistry().
    bool setValue(const CKRXWCharString& value, bool cacheOnly);

    // Reads at most KRX_REG_STRING_READ_BYTES bytes: a text of 259
    // characters and its terminator fits, a longer value fails the read
    // (nothing logged, cache untouched). The cache gets the text up to the
    // first NUL; data stored without a terminator is terminated here. Does
    // not set `cached`. Missing value: see krx_registry_value.h (default
    // the empty string).
    bool readRegistry() override;
    // Writes the cache's whole buffer (its NUL and any slack behind it
    // included) as REG_SZ; the empty string is written as a lone NUL. Log
    // records name the class "CKRXRegistryValue", method "writeRegistry".
    bool writeRegistry() override;

    // Every REG_SZ value of the key (this object's value name is not used),
    // each as its text up to the first NUL, tags 0, 1, 2 ... counting only
    // those entries, in enumeration order. False when the key has no named
    // values or cannot be read; the list is replaced only on success.
    bool getAllStringValues(CKRXRegistryStringValueList& values);

protected:
    // Writes the cache with registry type dwType; a failure is reported as
    // CKRXRegValueSetException for szClassName at szSourceFile / iLine.
    bool writeString(DWORD dwType, const wchar_t* szClassName, const wchar_t* szSourceFile, int iLine);
    // The bytes writeString stores: the cache's whole buffer (2 bytes per
    // element), or a lone NUL for the empty string. Throws
    // CKRXBadArgException (szClassName, "writeRegistry") for a cache too
    // long for the platform's 32-bit size.
    ValueBytes cacheBytes(const wchar_t* szClassName, const wchar_t* szSourceFile, int iLine) const;
    // The entries of type dwType as name / text pairs; with bExpand each
    // text is expanded as by expandText (an entry that cannot be expanded
    // fails the call).
    bool getAllTextValues(DWORD dwType, bool bExpand, CKRXRegistryStringValueList& values);
    // Environment references (%NAME%) in raw replaced by their values
    // (ExpandEnvironmentStringsW). False, expanded untouched, when the size
    // query fails or the expansion does not produce the size it announced.
    static bool expandText(const CKRXWCharString& raw, CKRXWCharString& expanded);

    CKRXWCharString m_szRegStringCache;
};
