#pragma once
// CKRXRegistryKey: one registry key, named by a root key and a path, opened
// only for the duration of each operation.
//
//   CKRXRegistryKey record(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\Vaultrix\\Patch\\8104",
//                          KEY_READ, false, 0);
//   if (!record.exists()) record.create();
//
// Every operation opens the key itself when it is closed and, apart from
// open() and enumSubKeys(), closes it again before returning (also when it
// was open before the call), so an object can be kept for a long time
// without holding a registry handle. All names, paths and lengths are in
// UTF-16 characters.
//
// Failures: each is described by a log object of krx_exceptions.h, logged
// once (by its constructor) and turned into a false result; nothing leaves
// an operation except CKRXRegKeyInitException from the constructor.
// Out-parameters are written only on success. "Not found" results of the
// platform (a missing key, the end of an enumeration) are not failures and
// are never logged. Log records name the class "CKRXRegistryKey" (the two
// enumerations "CKRXRegistrykey") and the operation.
//
// The value classes (krx_registry_value.h) derive from this class and
// inherit all of it. Objects are single-threaded values; they cannot be
// copied.

#include <windows.h>

#include "krx_buffer.h"
#include "krx_copy.h"
#include "krx_dbllist.h"
#include "krx_scoped_handle.h"
#include "krx_wchar_string.h"

// Format / flags that select the registry text format instead of the
// system's hive form: exportKey(format 8) and importKey(flags 16). Every
// other value goes to RegSaveKeyW / RegRestoreKeyW unchanged. The format's
// writer and reader are declared in krx_registry_text_format.h.
const unsigned long KRX_REG_EXPORT_TEXT_FORMAT = 8;
const unsigned long KRX_REG_IMPORT_TEXT_FORMAT = 16;

// One value as returned by getAllValues: its name, its raw bytes and its
// registry type code. Copies are complete or throw CKRXMemAllocException
// (krxCopyOrThrow, krx_copy.h).
class CKRXRegistryValent
{
public:
    CKRXRegistryValent() : type(REG_NONE) {}
    CKRXRegistryValent(const CKRXRegistryValent& other);
    CKRXRegistryValent& operator=(const CKRXRegistryValent& other);

    // Equal when the types, the names (string equality) and the data (same
    // length, same bytes) are. != is the exact negation.
    bool operator==(const CKRXRegistryValent& other) const;
    bool operator!=(const CKRXRegistryValent& other) const { return !(*this == other); }

    CKRXWCharString name;
    CKRXBuffer<unsigned char> data;
    unsigned long type;
};

// Lists the key hands out: names (sub-keys, values, and the strings of a
// multi-string value) and value entries.
typedef CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> CKRXRegistryStringList;
typedef CKRXDblList<CKRXObjNode<CKRXRegistryValent>, CKRXRegistryValent> CKRXRegistryValentList;

class CKRXRegistryKey
{
public:
    // Stores the location and options; the key stays closed. root is a
    // predefined key (HKEY_LOCAL_MACHINE ...) or any open handle the caller
    // keeps open while this object is used. access is passed unchanged to
    // every open and create (add KEY_WOW64_32KEY / KEY_WOW64_64KEY for a
    // registry view); options to create only. With createIfMissing, open()
    // creates a missing key (and the value classes a missing value).
    // Throws CKRXRegKeyInitException (logged) when the path cannot be copied.
    CKRXRegistryKey(HKEY root, const CKRXWCharString& path, REGSAM access = KEY_READ,
                    bool createIfMissing = false, DWORD options = 0);

    // Closes the key if it is open.
    virtual ~CKRXRegistryKey();

    CKRXRegistryKey(const CKRXRegistryKey&) = delete;
    CKRXRegistryKey& operator=(const CKRXRegistryKey&) = delete;

    // --- Open and close -----------------------------------------------------

    // Opens the key with the stored access and leaves it open. An object
    // that is open already first logs CKRXRegKeyAlreadyOpenWarning
    // ("Registry key is already open ( %s )", code -1) and closes.
    // A missing key ("not found" or "invalid handle" from the platform):
    // with createIfMissing the key is created and opened (true when both
    // work), otherwise false, with nothing logged. Every other failure
    // (access denied included) is logged as an exception "Unable to open
    // registry key ( "<path>" )" with the platform's code, gives false and
    // leaves the object closed: true always means a usable handle.
    bool open();

    // Creates the key (RegCreateKeyExW with options and access) or opens it
    // when it exists; never replaces it. Closes the key first if it was open
    // and closes it again before returning. A failure is logged as
    // CKRXRegKeyCreateException with the platform's code; result false.
    bool create();

    // Closes the handle. True when the key was not open. A failure logs
    // CKRXRegCloseKeyWarning, gives false and keeps the object marked open
    // with its handle (the next open() warns and tries again).
    bool close();

    // Whether the key is there. True when it can be opened with the stored
    // access, and also when it is present but that access is denied (the
    // key exists; nothing is logged for it). False for a missing key
    // (silent) and for any other failure to open (logged as by open()).
    // With createIfMissing a missing key is created, as by open(). Leaves
    // the key closed.
    virtual bool exists();

    // Closes the key if it is open and stores the new access mask for the
    // next open.
    void setAccess(REGSAM newAccess);

    // full: the path as stored. Otherwise the part after the last
    // backslash (the whole path when it has none). False when the path is
    // empty or the copy cannot be made; name is then untouched.
    bool getName(CKRXWCharString& name, bool full) const;

    // --- Enumeration --------------------------------------------------------

    // Sub-key number ulIndex (0-based) of this key. On success subKey
    // (closed first if it was open) names path\<name> (just <name> when
    // this key's path is empty, i.e. it is the root itself) with this key's
    // root, access and options, createIfMissing false, closed. ulIndex past the
    // last sub-key: false, nothing logged. Other failures log
    // CKRXRegEnumKeyException. Leaves this key open (for the next index).
    bool enumSubKeys(unsigned long ulIndex, CKRXRegistryKey& subKey);

    // The short names of all sub-keys, node tags 1, 2, 3 ... in enumeration
    // order. The list is emptied first; a key without sub-keys gives an
    // empty list and true. False when the enumeration failed before its end
    // (logged) or a name could not be taken or added; the names added so
    // far stay.
    bool getSubKeyNames(CKRXRegistryStringList& names);

    // The names of all named values (the default value is skipped), node
    // tags 0. The list is emptied first. False when the key has no named
    // values (list empty) or cannot be opened; an enumeration failure logs
    // CKRXRegEnumValueException.
    bool enumValueNames(CKRXRegistryStringList& names);

    // Every named value with its type and raw bytes, read in one
    // RegQueryMultipleValuesW call, node tags 0, 1, 2 ... in enumeration
    // order. A key without named values gives false, nothing logged, the
    // list untouched. A failed query logs
    // CKRXRegQueryMultipleValuesException; the list is then untouched.
    bool getAllValues(CKRXRegistryValentList& values);

    // --- Size queries (RegQueryInfoKeyW) -------------------------------------
    // Longest sub-key name and value name (characters, no terminator) and
    // longest value data (bytes). A failed query logs
    // CKRXRegQueryInfoKeyException; false, out-parameter untouched.
    bool getMaxSubKeyLength(unsigned long& ulLength);
    bool getMaxValueNameLength(unsigned long& ulLength);
    bool getMaxValueDataLength(unsigned long& ulLength);

    // --- Saving and restoring ------------------------------------------------

    // Saves the key with everything below it to szExportFileName. An empty
    // file name is a bad argument ("szExportFileName", "filename must be
    // non-null"). ulFormat KRX_REG_EXPORT_TEXT_FORMAT writes the key in the
    // registry text format (krxExportRegistryFile with this key's root and
    // path, i.e. CKRXRegistryFile::exportKey; its result).
    // Any other value selects the system's hive form: the file is deleted
    // first when bDeleteFirst is set (RegSaveKeyW refuses an existing file),
    // SeBackupPrivilege is enabled for the process through
    // CKRXWindowsProcess::setPrivilege's own code (krx_token_privilege.h:
    // false, logged under that name, when it fails or the process token does
    // not hold the privilege) and RegSaveKeyW writes the file (failure:
    // CKRXRegSaveKeyException).
    // Leaves the key closed.
    virtual bool exportKey(const CKRXWCharString& szExportFileName, unsigned long ulFormat,
                           bool bDeleteFirst);

    // Restores the key from szImportFileName. An empty file name is a bad
    // argument ("szImportFileName", "filename must be non-null"). ulFlags
    // KRX_REG_IMPORT_TEXT_FORMAT reads the file in the registry text format
    // into the registry (krxImportRegistryFile: every section of the file,
    // whatever key this object names; its result). Any other
    // value enables SeRestorePrivilege as the export enables its privilege
    // (false when that fails) and goes to RegRestoreKeyW as its flags (failure:
    // CKRXRegRestoreKeyException). Leaves the key closed.
    virtual bool importKey(const CKRXWCharString& szImportFileName, unsigned long ulFlags);

    // --- State ---------------------------------------------------------------

    HKEY getRoot() const { return root; }
    const CKRXWCharString& getPath() const { return path; }
    REGSAM getAccess() const { return access; }
    DWORD getOptions() const { return options; }
    bool getCreateIfMissing() const { return createIfMissing; }
    // The open handle, null while closed.
    HKEY getHandle() const { return handle; }
    bool isKeyOpen() const { return isOpen; }

protected:
    // Opens the key unless it is open already (no warning then). True when
    // it is open afterwards.
    bool ensureOpen();
    // The path as text for the platform: never null ("" for an empty path).
    const wchar_t* pathText() const;

    CKRXWCharString path;
    REGSAM access;
    DWORD options;
    HKEY handle;
    bool createIfMissing;
    bool isOpen;
    HKEY root;

private:
    enum InfoKind
    {
        ikSubKeyName,
        ikValueName,
        ikValueData
    };

    // RegOpenKeyExW with the stored access; on 0 the object is open. Returns
    // the platform's code.
    LONG openHandle();
    // The open sequence; lResult receives the platform's answer that
    // decided it. Logs nothing for a missing key nor for the code
    // lAlsoSilent (exists() passes ERROR_ACCESS_DENIED).
    bool openKey(LONG& lResult, LONG lAlsoSilent);
    // enumSubKeys with the reason: 0, ERROR_NO_MORE_ITEMS at the end, any
    // other code for a failure (logged).
    LONG enumSubKeyAt(unsigned long ulIndex, CKRXRegistryKey& subKey);
    // Makes this object name another key (enumSubKeys' target), closed.
    // False when the path cannot be copied (logged): the object then still
    // names its old key.
    bool assignLocation(HKEY newRoot, const CKRXWCharString& newPath, REGSAM newAccess,
                        DWORD newOptions);
    // RegQueryInfoKeyW for one of the three sizes.
    bool queryInfo(InfoKind kind, unsigned long& ulLength);
    bool exportHive(const CKRXWCharString& szExportFileName, bool bDeleteFirst);
    bool importHive(const CKRXWCharString& szImportFileName, unsigned long ulFlags);
};

// The kind "a key object opened for one operation": releasing it is the
// object's own close(), which logs a failed close itself and never throws.
struct CKRXOpenKeyTraits
{
    typedef CKRXRegistryKey* Handle;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle pKey) noexcept { pKey->close(); }
};

// Closes a key object when it goes out of scope: every operation that opens
// its key for one call holds one, so each return path closes.
class CKRXRegistryKeyCloser : public CKRXScopedHandle<CKRXOpenKeyTraits>
{
public:
    explicit CKRXRegistryKeyCloser(CKRXRegistryKey& key) noexcept : CKRXScopedHandle(&key) {}
};
