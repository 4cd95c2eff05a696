#pragma once
// CKRXRegistryStringExpand: a REG_EXPAND_SZ value. The cache holds the text
// with its environment references (%NAME%) unexpanded; getValue expands on
// request. Everything else is as for CKRXRegistryString
// (krx_registry_string.h).

#include "krx_registry_string.h"

class CKRXRegistryStringExpand : public CKRXRegistryString
{
public:
    CKRXRegistryStringExpand(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                             REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryStringExpand() override;

    // The raw text (two arguments) as CKRXRegistryString::getValue.
    using CKRXRegistryString::getValue;
    // The raw text as above; with expand, its environment references
    // replaced by their current values. False (value untouched) when the
    // raw text cannot be had or the expansion fails.
    bool getValue(CKRXWCharString& value, bool useCache, bool expand);

    // Refuses a cache that does not look expandable - no "%" or an odd
    // number of them - as a bad argument ("m_szRegStringCache", "value
    // doesn't represent an expandable value which is required"), logged,
    // nothing written, false. Otherwise writes the cache as REG_EXPAND_SZ
    // like the string kind; log records name the class
    // "CKRXRegistryStringExpand".
    bool writeRegistry() override;

    // Every REG_EXPAND_SZ value of the key, as getAllStringValues does for
    // REG_SZ; with expand each text is expanded (one that cannot be fails
    // the call).
    bool getAllExpandValues(CKRXRegistryStringValueList& values, bool expand);
};
