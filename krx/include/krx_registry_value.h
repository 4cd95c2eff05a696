#pragma once
// CKRXRegistryValue: one named value in one registry key, with a typed cache
// of its content. The five concrete kinds fix the registry type and the
// cache's form:
//
//   CKRXRegistryString        REG_SZ         krx_registry_string.h
//   CKRXRegistryStringExpand  REG_EXPAND_SZ  krx_registry_expand.h
//   CKRXRegistryBinary        REG_BINARY     krx_registry_binary.h
//   CKRXRegistryDword         REG_DWORD      krx_registry_dword.h
//   CKRXRegistryMultiString   REG_MULTI_SZ   krx_registry_multi_string.h
//
// readRegistry fills the cache from the registry, writeRegistry stores the
// cache; the kinds' getValue / setValue work on the cache and decide when to
// touch the registry. Like the key, a value object opens its key only for
// one operation and closes it again.
//
// Contract shared by every kind:
// - readRegistry: the key cannot be opened -> false. A missing value ->
//   false, nothing logged; with createIfMissing the kind's empty default
//   (empty string, 0, empty list, empty buffer) goes into the cache and is
//   written, and the result is that write's. Any other failure of the query
//   -> false, nothing logged, cache untouched. The stored type is not
//   compared with the kind's type; the bytes are taken as they are.
// - writeRegistry: RegSetValueExW with the kind's type. Success sets
//   `cached`. Failure logs CKRXRegValueSetException ("Unable to Set registry
//   value ( "<path>\<value name>" )") with the platform's code and gives
//   false; the cache keeps the value whose write failed.
// - `cached` says the cache holds what was last read from or written to the
//   registry; once true it stays true for the object's life.
// - The access mask is passed to the registry unchanged: reading needs read
//   access (KEY_READ), writing write access (KEY_WRITE); add KEY_WOW64_32KEY
//   for the 32-bit registry view.
// - Failures never leave an operation: they are logged once and give false.

#include "krx_registry_key.h"

class CKRXRegistryValue : public CKRXRegistryKey
{
public:
    // The key part as CKRXRegistryKey's constructor (it throws
    // CKRXRegKeyInitException), then the value name (empty: the key's
    // default value). A name that cannot be copied is logged and left
    // empty; that does not throw.
    CKRXRegistryValue(HKEY root, const CKRXWCharString& path, const CKRXWCharString& valueName,
                      REGSAM access = KEY_READ, bool createIfMissing = false, DWORD options = 0);
    ~CKRXRegistryValue() override;

    virtual bool readRegistry() = 0;
    virtual bool writeRegistry() = 0;

    const CKRXWCharString& getValueName() const { return valueName; }
    bool isCached() const { return cached; }

protected:
    // RegQueryValueExW(handle, valueName) into pData / cbData (pData may be
    // null to ask for the size). The key must be open. Returns the
    // platform's code; cbData receives the size it reports.
    LONG queryValue(void* pData, DWORD& cbData, DWORD* pType) const;
    // RegSetValueExW(handle, valueName, type, pData, cbData). The key must
    // be open. Returns the platform's code.
    LONG setValueData(DWORD type, const void* pData, DWORD cbData) const;
    // getAllValues of the key, keeping only the entries of registry type
    // dwType, in order. False when getAllValues fails.
    bool getAllValuesOfType(DWORD dwType, CKRXRegistryValentList& matching);
    // The value name as text for the platform: never null ("" for the
    // default value). For messages use valueName.getWideBuffer().
    const wchar_t* valueNameText() const;

    CKRXWCharString valueName;
    bool cached;
};

// Splits REG_MULTI_SZ bytes into strings (tags 0, 1, 2 ...). Reads
// ulNumBytes bytes as UTF-16 units (an odd last byte is ignored) and never
// beyond them. At every NUL the text since the previous NUL is added; the
// walk stops after a NUL that is the last unit or is followed by another
// NUL. Text after the last NUL (data that lacks its terminator) is added as
// the last string. Empty data gives an empty list; data that starts with a
// NUL gives one empty string. The list is emptied first; false when a
// string cannot be added (the list then holds what was added before).
bool krxSplitMultiString(const unsigned char* pData, unsigned long ulNumBytes,
                         CKRXRegistryStringList& strings);
