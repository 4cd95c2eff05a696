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

#include "krx_catch.h"
#include "krx_registry_key.h"

class CKRXRegistryValue : public CKRXRegistryKey
{
public:
    // The key part as CKRXRegistryKey's constructor (it throws
    // CKRXRegKeyInitException), then the value name (empty: the key's
    // default value). A name that cannot be copied is logged and does not
    // throw; the object then refuses every read and write (the platform
    // code is ERROR_INVALID_PARAMETER) rather than address the key's
    // default value in its place.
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

    // The bytes one write stores. They belong to the caller and must stay
    // alive until the write returns.
    struct ValueBytes
    {
        const void* pData;
        DWORD cbData;
    };

    // The frame of every kind's writeRegistry: opens the key for this one
    // call (closed again on every path; a key that cannot be opened gives
    // false), then asks makeBytes() - a callable returning ValueBytes - for
    // the data, only once the key is open, and stores them with registry
    // type dwType. Success sets `cached`. A refused write logs
    // CKRXRegValueSetException for szClassName, method "writeRegistry", at
    // szSourceFile / iLine (the kind's own source, KRX_HERE), with the
    // platform's code. makeBytes may throw a log object of the library
    // (logged, nothing written). False on every failure; the cache is not
    // touched here.
    template <class MakeBytes>
    bool writeValueData(DWORD dwType, MakeBytes makeBytes, const wchar_t* szClassName,
                        const wchar_t* szSourceFile, int iLine);
    // The same for data that is at hand before the key is opened.
    bool writeValueData(DWORD dwType, const void* pData, DWORD cbData, const wchar_t* szClassName,
                        const wchar_t* szSourceFile, int iLine);

    // The place one read asks the platform to fill: pData may be null (with
    // cbData 0) for a value whose size is 0.
    struct ValueArea
    {
        void* pData;
        DWORD cbData;
    };

    // The frame of every kind's readRegistry: opens the key for this one
    // call (closed again on every path; a key that cannot be opened gives
    // false), asks makeArea(ValueArea&) - only once the key is open - for
    // the place to read into (false from it gives false), and reads the
    // value's data there. A missing value is answered by
    // answerMissingValue(putEmptyDefault). Any other refusal, or data larger
    // than the place (grown since it was sized), gives false with nothing
    // logged and the cache untouched. Otherwise the result is that of
    // takeData(DWORD cbRead), which stores the bytes read in the cache.
    // makeArea and takeData may throw a log object of the library (logged,
    // false).
    template <class MakeArea, class TakeData, class PutEmptyDefault>
    bool readValueData(MakeArea makeArea, TakeData takeData, PutEmptyDefault putEmptyDefault);

    // What every kind's readRegistry answers when the value is missing:
    // false without createIfMissing (nothing logged, cache untouched);
    // otherwise putEmptyDefault() puts the kind's empty default into the
    // cache and the result is that of writeRegistry().
    template <class PutEmptyDefault>
    bool answerMissingValue(PutEmptyDefault putEmptyDefault);

    // The frame of every kind's getAll...Values: the key's entries of
    // registry type dwType (getAllValuesOfType), each turned into a Pair -
    // its name copied (a failed copy throws CKRXMemAllocException ("name",
    // szClassName, "operator=")), its data converted by
    // convertData(const CKRXBuffer<unsigned char>& data, value) - and added
    // with tags 0, 1, 2 ... in enumeration order. convertData returns false
    // or throws a log object when an entry cannot be converted. False when
    // the key has no named values, cannot be read, or an entry cannot be
    // converted or added; values is replaced only on success.
    template <class Node, class Pair, class ConvertData>
    bool collectValuesOfType(DWORD dwType, CKRXDblList<Node, Pair>& values, const wchar_t* szClassName,
                             ConvertData convertData);

    CKRXWCharString valueName;
    bool cached;

private:
    // False when the constructor could not copy the value name.
    bool m_bNameUsable;

    // Stores bytes with dwType into the open key and sets `cached`; throws
    // CKRXRegValueSetException (szClassName, "writeRegistry") when the
    // platform refuses.
    void storeValueData(DWORD dwType, const ValueBytes& bytes, const wchar_t* szClassName,
                        const wchar_t* szSourceFile, int iLine);
};

template <class MakeBytes>
bool CKRXRegistryValue::writeValueData(DWORD dwType, MakeBytes makeBytes, const wchar_t* szClassName,
                                       const wchar_t* szSourceFile, int iLine)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        storeValueData(dwType, makeBytes(), szClassName, szSourceFile, iLine);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

template <class MakeArea, class TakeData, class PutEmptyDefault>
bool CKRXRegistryValue::readValueData(MakeArea makeArea, TakeData takeData, PutEmptyDefault putEmptyDefault)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        ValueArea area = {nullptr, 0};
        if (!ensureOpen() || !makeArea(area))
            return false;
        DWORD cbRead = area.cbData;
        LONG lResult = queryValue(area.pData, cbRead, nullptr);
        if (lResult == ERROR_FILE_NOT_FOUND)
            return answerMissingValue(putEmptyDefault);
        // Without a place the platform answers success with the size only:
        // data that grew since the place was sized is not read.
        if (lResult != ERROR_SUCCESS || cbRead > area.cbData)
            return false;
        return takeData(cbRead);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

template <class PutEmptyDefault>
bool CKRXRegistryValue::answerMissingValue(PutEmptyDefault putEmptyDefault)
{
    if (!createIfMissing)
        return false;
    putEmptyDefault();
    return writeRegistry();
}

template <class Node, class Pair, class ConvertData>
bool CKRXRegistryValue::collectValuesOfType(DWORD dwType, CKRXDblList<Node, Pair>& values,
                                            const wchar_t* szClassName, ConvertData convertData)
{
    try
    {
        CKRXRegistryValentList entries;
        if (!getAllValuesOfType(dwType, entries))
            return false;
        // Built aside: a failure part way must not leave a half-filled list.
        CKRXDblList<Node, Pair> result;
        CKRXRegistryValent entry;
        int nTag = 0;
        for (bool bMore = entries.moveFirst(); bMore; bMore = entries.moveNext())
        {
            if (!entries.getCurrent(entry))
                return false;
            Pair pair;
            krxCopyOrThrow(pair.name, entry.name, L"name", szClassName);
            if (!convertData(entry.data, pair.value))
                return false;
            if (!result.add(pair, nTag++))
                return false;
        }
        values.takeFrom(result);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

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
