// CKRXRegistryKey: open-per-operation access to one registry key.

#include "krx_registry_key.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "krx_catch.h"
#include "krx_registry_text_format.h"
#include "krx_token_privilege.h"

namespace
{

const wchar_t* const kClassName = L"CKRXRegistryKey";
// The enumerations report under this spelling; log filters match on it.
const wchar_t* const kEnumClassName = L"CKRXRegistrykey";

// Platform answers that mean "there is no such key": silent, and the cue for
// createIfMissing.
bool isMissingKey(LONG lResult)
{
    return lResult == ERROR_FILE_NOT_FOUND || lResult == ERROR_INVALID_HANDLE;
}

// The entries handed to RegQueryMultipleValuesW, with the names they point
// at kept alive beside them.
class CValentTable
{
public:
    CValentTable() : m_ulCount(0) {}

    unsigned long count() const { return m_ulCount; }
    // Points into the table's own storage, so it stays valid only while this object lives and is
    // not refilled.
    VALENTW* entries() { return m_pValent.get(); }

    // One entry per name of the list, in order. Allocation failure is
    // CKRXMemAllocException ("pValent").
    bool fill(CKRXRegistryStringList& nameList)
    {
        // Both arrays get exactly m_ulCount slots. The VALENTW entries are value-initialised, so
        // every pointer and length starts at zero.
        m_ulCount = nameList.getCount();
        m_names.reset(new (std::nothrow) CKRXWCharString[m_ulCount]);
        m_pValent.reset(new (std::nothrow) VALENTW[m_ulCount]());
        if (!m_names || !m_pValent)
            throw CKRXMemAllocException(L"pValent", kClassName, L"getAllValues", KRX_HERE);
        bool bMore = nameList.moveFirst();
        // The list cursor and the slot index advance together. A list that reports fewer items
        // than its count, or a name that cannot be copied or is invalid, ends the fill with false.
        for (unsigned long ulEntry = 0; ulEntry < m_ulCount; ++ulEntry, bMore = nameList.moveNext())
        {
            if (!bMore || !nameList.getCurrent(m_names[ulEntry]) || !m_names[ulEntry].isValid())
                return false;
            // The entry borrows the copy's buffer rather than the list's, which is why the copies
            // are kept in m_names for as long as the table.
            m_pValent[ulEntry].ve_valuename = m_names[ulEntry].getWideBuffer();
        }
        return true;
    }

    // After the query: one CKRXRegistryValent per entry, tags 0, 1, 2 ...
    // Only bytes inside the query's own buffer are taken.
    bool collect(const CKRXBuffer<unsigned char>& valueBuffer, CKRXRegistryValentList& result) const
    {
        // The query writes each ve_valueptr as a pointer into the buffer it was given, so the
        // bounds come from that buffer.
        const unsigned char* pBegin = valueBuffer.getBuffer();
        const unsigned char* pEnd = pBegin + valueBuffer.getNumElems();
        for (unsigned long ulEntry = 0; ulEntry < m_ulCount; ++ulEntry)
        {
            const VALENTW& entry = m_pValent[ulEntry];
            const unsigned char* pData = reinterpret_cast<const unsigned char*>(entry.ve_valueptr);
            CKRXRegistryValent valent;
            krxCopyOrThrow(valent.name, m_names[ulEntry], L"name", kClassName);
            valent.type = entry.ve_type;
            if (entry.ve_valuelen != 0)
            {
                // Example: with a 100-byte buffer, data at offset 90 and a length of 12 fails
                // because only 10 bytes remain. Any entry starting outside the buffer fails too.
                if (pData < pBegin || pData > pEnd || entry.ve_valuelen > static_cast<DWORD>(pEnd - pData))
                    return false;
                if (!valent.data.allocate(entry.ve_valuelen))
                    return false;
                std::memcpy(valent.data.getBuffer(), pData, entry.ve_valuelen);
            }
            if (!result.add(valent, static_cast<int>(ulEntry)))
                return false;
        }
        return true;
    }

private:
    unsigned long m_ulCount;
    // Owned copies of the names whose buffers the entries point at.
    std::unique_ptr<CKRXWCharString[]> m_names;
    std::unique_ptr<VALENTW[]> m_pValent;
};

}  // namespace

// ---------------------------------------------------------------------------
// CKRXRegistryValent

CKRXRegistryValent::CKRXRegistryValent(const CKRXRegistryValent& other) : name(), data(), type(other.type)
{
    // Both members are copied with krxCopyOrThrow, named "name" and "data" for its report, while
    // type is taken in the initialiser list.
    krxCopyOrThrow(name, other.name, L"name", L"CKRXRegistryValent");
    krxCopyOrThrow(data, other.data, L"data", L"CKRXRegistryValent");
}

CKRXRegistryValent& CKRXRegistryValent::operator=(const CKRXRegistryValent& other)
{
    krxCopyOrThrow(name, other.name, L"name", L"CKRXRegistryValent");
    krxCopyOrThrow(data, other.data, L"data", L"CKRXRegistryValent");
    type = other.type;
    return *this;
}

bool CKRXRegistryValent::operator==(const CKRXRegistryValent& other) const
{
    if (type != other.type || name != other.name)
        return false;
    unsigned long ulBytes = data.getNumElems();
    if (ulBytes != other.data.getNumElems())
        return false;
    // Two empty data buffers are equal without reading either buffer.
    return ulBytes == 0 || std::memcmp(data.getBuffer(), other.data.getBuffer(), ulBytes) == 0;
}

// ---------------------------------------------------------------------------
// Construction

CKRXRegistryKey::CKRXRegistryKey(HKEY hRoot, const CKRXWCharString& keyPath, REGSAM samAccess,
                                 bool bCreateIfMissing, DWORD dwOptions)
    : path(), access(samAccess), options(dwOptions), handle(nullptr), createIfMissing(bCreateIfMissing),
      isOpen(false), root(hRoot)
{
    // Only the path is copied here. No key is opened until an operation needs one, so a missing
    // key does not fail construction.
    try
    {
        if (!path.copyFrom(keyPath))
            throw CKRXRegKeyInitException(nullptr, nullptr, KRX_HERE);
    }
    catch (CKRXRegKeyInitException&)
    {
        // The copy failure's own exception is rethrown unchanged. Any other exception goes to
        // KRX_CATCH_ALL_THROW with a fresh CKRXRegKeyInitException.
        throw;
    }
    KRX_CATCH_ALL_THROW(errno, CKRXRegKeyInitException(nullptr, nullptr, KRX_HERE))
}

CKRXRegistryKey::~CKRXRegistryKey()
{
    close();
}

const wchar_t* CKRXRegistryKey::pathText() const
{
    // An invalid path becomes the empty string, which the registry calls treat as the root key
    // itself.
    return path.isValid() ? path.getWideBuffer() : L"";
}

// ---------------------------------------------------------------------------
// Open and close

LONG CKRXRegistryKey::openHandle()
{
    HKEY hKey = nullptr;
    LONG lResult = ::RegOpenKeyExW(root, pathText(), 0, access, &hKey);
    // Handle and isOpen change only on success, so a failed attempt leaves the object closed.
    if (lResult == ERROR_SUCCESS)
    {
        handle = hKey;
        isOpen = true;
    }
    return lResult;
}

// lAlsoSilent names one more result, besides a missing key, that ends in false without an
// exception. lResult carries the open's answer so callers such as exists can tell the cases apart.
bool CKRXRegistryKey::openKey(LONG& lResult, LONG lAlsoSilent)
{
    lResult = ERROR_SUCCESS;
    try
    {
        // An object already open is closed and reopened, so the new handle reflects the current
        // root, path and access.
        if (isOpen)
        {
            CKRXRegKeyAlreadyOpenWarning(path.getWideBuffer(), kClassName, L"open", KRX_HERE);
            // A handle that cannot be closed is kept, never overwritten.
            if (!close())
                return false;
        }
        lResult = openHandle();
        // A missing key is created only when createIfMissing is set and creation succeeds, then
        // opened a second time with the stored access.
        if (isMissingKey(lResult))
        {
            if (!createIfMissing || !create())
                return false;
            lResult = openHandle();
        }
        if (lResult == ERROR_SUCCESS)
            return true;
        // Only a usable handle counts as open: every other answer (access
        // denied among them) is a failure the caller must see.
        if (!isMissingKey(lResult) && lResult != lAlsoSilent)
        {
            // Example: access denied from open(), where lAlsoSilent is ERROR_SUCCESS, is thrown
            // here and caught below, so the caller gets false and the error goes through
            // KRX_CATCH_ALL.
            wchar_t szMessage[KRX_MESSAGE_BUFFER_CHARS];
            krxFormatMessage(szMessage, KRX_MESSAGE_BUFFER_CHARS, L"Unable to open registry key ( \"%s\" )",
                             {path.getWideBuffer()});
            throw CKRXLogException1(szMessage, static_cast<unsigned long>(lResult), kClassName, L"open",
                                    KRX_HERE);
        }
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::open()
{
    LONG lResult = ERROR_SUCCESS;
    return openKey(lResult, ERROR_SUCCESS);
}

bool CKRXRegistryKey::ensureOpen()
{
    // Reuses a handle already held; otherwise it opens with the same create-on-missing rule as
    // open.
    return isOpen || open();
}

bool CKRXRegistryKey::create()
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        // A held handle is closed first; if that fails, nothing is created.
        if (isOpen && !close())
            return false;
        HKEY hKey = nullptr;
        // RegCreateKeyExW also opens the key when it already exists, so this succeeds for a new
        // key and for an existing one. options and access come from the constructor or
        // assignLocation.
        LONG lResult = ::RegCreateKeyExW(root, pathText(), 0, nullptr, options, access, nullptr, &hKey,
                                         nullptr);
        if (lResult != ERROR_SUCCESS)
            throw CKRXRegKeyCreateException(path.getWideBuffer(), static_cast<unsigned long>(lResult),
                                            kClassName, L"create", KRX_HERE);
        handle = hKey;
        isOpen = true;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::close()
{
    if (!isOpen)
        return true;
    LONG lResult = ::RegCloseKey(handle);
    if (lResult == ERROR_SUCCESS)
    {
        handle = nullptr;
        isOpen = false;
        return true;
    }
    // The handle and isOpen are kept, so a later close can try again.
    try
    {
        CKRXRegCloseKeyWarning(path.getWideBuffer(), static_cast<unsigned long>(lResult), kClassName,
                               L"close", KRX_HERE);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::exists()
{
    bool bExists = false;
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        // Example: a key that exists but refuses the stored access makes openKey return false
        // quietly with ERROR_ACCESS_DENIED, so the answer is true. With createIfMissing set,
        // probing a missing key creates it and also answers true.
        LONG lResult = ERROR_SUCCESS;
        // A key that is there but refuses the stored access still exists.
        bExists = openKey(lResult, ERROR_ACCESS_DENIED) || lResult == ERROR_ACCESS_DENIED;
    }
    KRX_CATCH_ALL(errno)
    return bExists;
}

void CKRXRegistryKey::setAccess(REGSAM newAccess)
{
    // A handle keeps the access it was opened with, so it is closed and the next open uses
    // newAccess.
    close();
    access = newAccess;
}

bool CKRXRegistryKey::assignLocation(HKEY newRoot, const CKRXWCharString& newPath, REGSAM newAccess,
                                     DWORD newOptions)
{
    // The old handle is closed whatever happens next. If the path copy fails, false is returned
    // with root, access, options and createIfMissing unchanged.
    close();
    if (!path.copyFrom(newPath))
        return false;
    root = newRoot;
    access = newAccess;
    options = newOptions;
    // Keys relocated here do not create a missing key when opened.
    createIfMissing = false;
    return true;
}

bool CKRXRegistryKey::getName(CKRXWCharString& name, bool full) const
{
    try
    {
        unsigned long ulLength = path.getLength();
        if (ulLength == 0)
            return false;
        // The short name starts after the last backslash. Looked for here
        // unit by unit: a search that ran out of memory would answer "no
        // backslash" and pass the whole path off as the short name.
        unsigned long ulStart = 0;
        if (!full)
        {
            ulStart = ulLength;
            // Example: for "Software\Vendor\App" (19 units) the scan stops at 16, just past the
            // last backslash, giving "App". A path with no backslash scans down to 0 and is copied
            // whole.
            while (ulStart > 0 && path.getBuffer()[ulStart - 1] != L'\\')
                --ulStart;
        }
        // A path that ends in a backslash has no short name.
        if (ulStart == ulLength)
            return false;
        CKRXWCharString result;
        if (ulStart == 0)
        {
            if (!result.copyFrom(path))
                return false;
        }
        else
        {
            // The short name has units: an invalid result means no memory.
            result = path.withoutFirst(ulStart);
            if (!result.isValid())
                return false;
        }
        // name is assigned only after the result is complete, so any false leaves it unchanged.
        name = std::move(result);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// ---------------------------------------------------------------------------
// Enumeration

LONG CKRXRegistryKey::enumSubKeyAt(unsigned long ulIndex, CKRXRegistryKey& subKey)
{
    try
    {
        unsigned long ulMaxLength = 0;
        // The longest sub-key name is asked for on every call. A failure there, or a failure to
        // open, both map to ERROR_INVALID_HANDLE.
        if (!getMaxSubKeyLength(ulMaxLength) || !ensureOpen())
            return ERROR_INVALID_HANDLE;
        CKRXBuffer<unsigned short> name;
        // The reported longest name excludes the terminating NUL, hence the extra unit. cchName
        // carries the same count in characters.
        if (!name.allocate(ulMaxLength + 1))
            return ERROR_OUTOFMEMORY;
        DWORD cchName = ulMaxLength + 1;
        LONG lResult = ::RegEnumKeyExW(handle, ulIndex, reinterpret_cast<wchar_t*>(name.getBuffer()), &cchName,
                                       nullptr, nullptr, nullptr, nullptr);
        if (lResult == ERROR_NO_MORE_ITEMS)
            return lResult;
        if (lResult != ERROR_SUCCESS)
        {
            // The exception object is built, not thrown, and the platform code is returned to the
            // caller.
            CKRXRegEnumKeyException(path.getWideBuffer(), static_cast<unsigned long>(lResult), kEnumClassName,
                                    L"enumSubKeys", KRX_HERE);
            return lResult;
        }
        // Below a root key itself the sub-key's path is its bare name: a
        // leading backslash would make it unopenable.
        CKRXWCharString subPath;
        // Example: path "Software" and name "App" give "Software\App"; an empty path gives just
        // "App".
        bool bBuilt = path.getLength() == 0 || (subPath.copyFrom(path) && subPath.appendString(L"\\"));
        // The sub-key inherits this key's root, access and options through assignLocation, which
        // also closes any handle it held. Every failure here is reported as ERROR_OUTOFMEMORY.
        if (!bBuilt || !subPath.appendString(CKRXWCharString(name)) ||
            !subKey.assignLocation(root, subPath, access, options))
            return ERROR_OUTOFMEMORY;
        return ERROR_SUCCESS;
    }
    KRX_CATCH_ALL(::GetLastError())
    return ERROR_OUTOFMEMORY;
}

bool CKRXRegistryKey::enumSubKeys(unsigned long ulIndex, CKRXRegistryKey& subKey)
{
    // Both the end of the list and an error answer false. getSubKeyNames calls enumSubKeyAt to
    // tell them apart.
    return enumSubKeyAt(ulIndex, subKey) == ERROR_SUCCESS;
}

bool CKRXRegistryKey::getSubKeyNames(CKRXRegistryStringList& names)
{
    // The list is cleared up front. On a failure part way through, the names added so far remain.
    names.clear();
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        // One scratch key is relocated by each enumSubKeyAt call, and only its short name is kept.
        CKRXRegistryKey scratch(nullptr, CKRXWCharString(), KEY_ALL_ACCESS, false, 0);
        for (unsigned long ulIndex = 0;; ++ulIndex)
        {
            LONG lResult = enumSubKeyAt(ulIndex, scratch);
            // Only the end of the list is a complete answer; a failure part
            // way through (logged) must not pass for it.
            if (lResult == ERROR_NO_MORE_ITEMS)
                return true;
            if (lResult != ERROR_SUCCESS)
                return false;
            CKRXWCharString name;
            // Names are tagged 1, 2, 3 in enumeration order (index plus one).
            if (!scratch.getName(name, false) || !names.add(name, static_cast<int>(ulIndex + 1)))
                return false;
        }
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::enumValueNames(CKRXRegistryStringList& names)
{
    names.clear();
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        unsigned long ulMaxLength = 0;
        // The buffer is sized once from the longest value name, plus one unit for the NUL that the
        // count excludes.
        if (!getMaxValueNameLength(ulMaxLength) || !ensureOpen())
            return false;
        CKRXBuffer<unsigned short> buffer;
        if (!buffer.allocate(ulMaxLength + 1))
            return false;
        wchar_t* pszName = reinterpret_cast<wchar_t*>(buffer.getBuffer());
        for (DWORD dwIndex = 0;; ++dwIndex)
        {
            // cchName is reset each round because RegEnumValueW replaces it with the length it
            // wrote.
            DWORD cchName = ulMaxLength + 1;
            LONG lResult = ::RegEnumValueW(handle, dwIndex, pszName, &cchName, nullptr, nullptr, nullptr, nullptr);
            if (lResult == ERROR_NO_MORE_ITEMS)
                break;
            if (lResult != ERROR_SUCCESS)
                throw CKRXRegEnumValueException(path.getWideBuffer(), static_cast<unsigned long>(lResult),
                                                kEnumClassName, L"enumValueNames", KRX_HERE);
            if (cchName == 0)
                continue;  // the default value has no name
            // Every name gets tag 0. A failed add empties the list, so a partial result is never
            // returned.
            if (!names.add(CKRXWCharString(pszName), 0))
            {
                names.clear();
                return false;
            }
        }
        // A key with no named values answers false even though the enumeration succeeded.
        return names.getCount() > 0;
    }
    KRX_CATCH_ALL(::GetLastError())
    names.clear();
    return false;
}

bool CKRXRegistryKey::getAllValues(CKRXRegistryValentList& values)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        CKRXRegistryStringList nameList;
        unsigned long ulMaxData = 0;
        // Only named values are queried, since enumValueNames skips the default value. A key with
        // none ends here with false.
        if (!enumValueNames(nameList) || !getMaxValueDataLength(ulMaxData))
            return false;
        CValentTable table;
        if (!table.fill(nameList))
            return false;

        // count x (longest data + 1) characters: room for every value
        // whatever the platform's packing.
        unsigned long long ullBytes = static_cast<unsigned long long>(table.count()) * (ulMaxData + 1ULL) * 2ULL;
        // Example: 3 values with 10 bytes of longest data need 3 × 11 × 2 = 66 bytes. The total
        // must fit the DWORD size passed to the query, so more than 0xFFFFFFFF throws.
        if (ullBytes > 0xFFFFFFFFULL)
            throw CKRXMemAllocException(L"pValueBuffer", kClassName, L"getAllValues", KRX_HERE);
        CKRXBuffer<unsigned char> valueBuffer;
        if (!valueBuffer.allocate(static_cast<unsigned long>(ullBytes)) || !ensureOpen())
            return false;
        DWORD cbTotal = valueBuffer.getNumElems();
        LONG lResult = ::RegQueryMultipleValuesW(handle, table.entries(), table.count(),
                                                 reinterpret_cast<wchar_t*>(valueBuffer.getBuffer()), &cbTotal);
        // A buffer too small for the data makes the query fail, which is thrown and turns into
        // false.
        if (lResult != ERROR_SUCCESS)
            throw CKRXRegQueryMultipleValuesException(path.getWideBuffer(), static_cast<unsigned long>(lResult),
                                                      kClassName, L"getAllValues", KRX_HERE);

        CKRXRegistryValentList result;
        if (!table.collect(valueBuffer, result))
            return false;
        // values changes only here, after every entry was copied out, so any earlier failure
        // leaves it as it was.
        values.takeFrom(result);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

// ---------------------------------------------------------------------------
// Size queries

bool CKRXRegistryKey::queryInfo(InfoKind kind, unsigned long& ulLength)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (!ensureOpen())
            return false;
        DWORD dwValue = 0;
        // Only the out-pointer for the requested kind is passed; the rest are null. The platform
        // gives sub-key and value name lengths in characters without the NUL, and the value data
        // length in bytes.
        LONG lResult = ::RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr,
                                          kind == ikSubKeyName ? &dwValue : nullptr, nullptr, nullptr,
                                          kind == ikValueName ? &dwValue : nullptr,
                                          kind == ikValueData ? &dwValue : nullptr, nullptr, nullptr);
        if (lResult != ERROR_SUCCESS)
            throw CKRXRegQueryInfoKeyException(path.getWideBuffer(), static_cast<unsigned long>(lResult),
                                               kClassName, kind == ikSubKeyName ? L"getMaxSubKeyLength"
                                                           : kind == ikValueName ? L"getMaxValueNameLength"
                                                                                 : L"getMaxValueDataLength",
                                               KRX_HERE);
        ulLength = dwValue;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::getMaxSubKeyLength(unsigned long& ulLength)
{
    return queryInfo(ikSubKeyName, ulLength);
}

bool CKRXRegistryKey::getMaxValueNameLength(unsigned long& ulLength)
{
    return queryInfo(ikValueName, ulLength);
}

bool CKRXRegistryKey::getMaxValueDataLength(unsigned long& ulLength)
{
    return queryInfo(ikValueData, ulLength);
}

// ---------------------------------------------------------------------------
// Saving and restoring

bool CKRXRegistryKey::exportKey(const CKRXWCharString& szExportFileName, unsigned long ulFormat,
                                bool bDeleteFirst)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        // An empty file name is rejected before any format is chosen.
        if (szExportFileName.getLength() == 0)
            throw CKRXBadArgException(L"szExportFileName", L"filename must be non-null", kClassName,
                                      L"exportKey", KRX_HERE);
        // The text format works from root and path, not from this object's handle. Any other
        // ulFormat value saves a hive.
        if (ulFormat == KRX_REG_EXPORT_TEXT_FORMAT)
            return krxExportRegistryFile(root, path, szExportFileName, bDeleteFirst);
        return exportHive(szExportFileName, bDeleteFirst);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

// Has no try of its own: the CKRXRegSaveKeyException it throws is caught by exportKey's handler.
bool CKRXRegistryKey::exportHive(const CKRXWCharString& szExportFileName, bool bDeleteFirst)
{
    // RegSaveKeyW refuses to overwrite a file.
    if (bDeleteFirst)
        ::DeleteFileW(szExportFileName.getWideBuffer());
    // RegSaveKeyW needs the backup privilege, so it is asked for through krxSetTokenPrivilege
    // before the key is opened.
    if (!krxSetTokenPrivilege(SE_BACKUP_NAME, true, nullptr) || !ensureOpen())
        return false;
    LONG lResult = ::RegSaveKeyW(handle, szExportFileName.getWideBuffer(), nullptr);
    if (lResult != ERROR_SUCCESS)
        throw CKRXRegSaveKeyException(path.getWideBuffer(), static_cast<unsigned long>(lResult), kClassName,
                                      L"exportKey", KRX_HERE);
    return true;
}

bool CKRXRegistryKey::importKey(const CKRXWCharString& szImportFileName, unsigned long ulFlags)
{
    try
    {
        CKRXRegistryKeyCloser closer(*this);
        if (szImportFileName.getLength() == 0)
            throw CKRXBadArgException(L"szImportFileName", L"filename must be non-null", kClassName,
                                      L"importKey", KRX_HERE);
        // ulFlags both picks the format and, for hives, is passed to RegRestoreKeyW as its flags;
        // the text-format value serves only as a selector. Text import reads the file alone,
        // without this key's root or path.
        if (ulFlags == KRX_REG_IMPORT_TEXT_FORMAT)
            return krxImportRegistryFile(szImportFileName);
        return importHive(szImportFileName, ulFlags);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

bool CKRXRegistryKey::importHive(const CKRXWCharString& szImportFileName, unsigned long ulFlags)
{
    // RegRestoreKeyW needs the restore privilege, asked for before the key is opened. As with
    // exportHive, the exception thrown below is caught by importKey.
    if (!krxSetTokenPrivilege(SE_RESTORE_NAME, true, nullptr) || !ensureOpen())
        return false;
    LONG lResult = ::RegRestoreKeyW(handle, szImportFileName.getWideBuffer(), ulFlags);
    if (lResult != ERROR_SUCCESS)
        throw CKRXRegRestoreKeyException(path.getWideBuffer(), static_cast<unsigned long>(lResult), kClassName,
                                         L"importKey", KRX_HERE);
    return true;
}
