#pragma once
// The registry text format: a key with its values and its whole subtree as
// an INI file, and back.
//
//   CKRXRegistryFile file(L"C:\\Backup\\vaultrix.ini");
//   file.exportKey(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\Vaultrix", true);
//   ...
//   krxImportRegistryFile(L"C:\\Backup\\vaultrix.ini");
//
// CKRXRegistryKey::exportKey(file, 8, ...) and importKey(file, 16) come here
// through krxExportRegistryFile and krxImportRegistryFile, which the
// registry's own header krx_registry_text_format.h declares (the format
// needs the INI file and folder classes, so it lives with them; the key
// cannot include this header).
//
// The file: one section per key, named by the root and the key's path:
//   [HKEY_LOCAL_MACHINE\Software\Norvik\Vaultrix]
// one entry per value, "name=TAG:data":
//   Count=REG_DWORD:0x0000002A           8 upper-case hex digits
//   Path=REG_SZ:"C:\Program Files"      text in double quotes
//   Home=REG_SZ_EXPAND:"%USERPROFILE%"   unexpanded text in double quotes
//   List=REG_SZ_MULTI:41 00 00 00,42 00 00 00
//                                        each string's UTF-16 units and its
//                                        NUL as byte codes, joined by ","
//   Blob=REG_BINARY:01 02 03 00          the bytes as byte codes, an odd
//                                        count padded with one 00
// Sections stand depth-first in the order the registry enumerates the
// subkeys, the key's own first; entries in the order DWORD, string,
// expandable string, multi-string, binary, each group in the order of the
// value enumeration. Nothing is escaped. Keys without values have no
// section; the default (unnamed) value and values of other types are not
// written.
//
// Roots are written as HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG; any other root
// handle as HKEY_CURRENT_USER. On reading, the text before a section name's
// first backslash selects the root (case-sensitive); any other text, or a
// name without a backslash, selects HKEY_LOCAL_MACHINE.
//
// What does not survive an export and import: text with line breaks, REG_SZ
// text with leading or trailing blanks that the INI layer trims, value names
// holding "=", and the trailing 00 of a binary value of odd length.
//
// Failures: neither operation lets an exception out; every failure is
// logged once (the library's catch-site rule) and gives false.

#include <windows.h>

#include "krx_registry_text_format.h"
#include "krx_wchar_string.h"

// A wide string that holds the path of a registry text file.
class CKRXRegistryFile : public CKRXWCharString
{
public:
    explicit CKRXRegistryFile(const CKRXWCharString& szFileName);

    // Writes the key (root, keyPath) with everything below it to the file.
    //  1. bDeleteFirst: the file is deleted first (a failure to delete is
    //     ignored).
    //  2. The file's folder (the path up to its last backslash) is created
    //     when it does not exist (CKRXDirectory).
    //  3. Every key of the subtree is read (values with KEY_READ) and turned
    //     into its section; a keyPath that begins with a backslash does not
    //     double the one after the root's name.
    //  4. A file that does not exist yet is written at once, as UTF-16LE
    //     with a byte-order mark (so any text survives): the same bytes that
    //     writing each entry through the INI layer gives. Into a file that
    //     exists, each entry is written through the INI layer (which keeps
    //     the file's other sections and entries, replaces an entry of the
    //     same name and keeps the file's encoding), as by
    //     exportKeyEntryByEntry.
    // True when the whole subtree was written. False when the key cannot be
    // read (a missing key included) or the file cannot be written; a new
    // file is then not left half-written.
    bool exportKey(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst);

    // The same, but every entry written by its own INI write
    // (CKRXIni::setProfileString), also into a new file (created first with
    // the UTF-16LE byte-order mark). The platform rereads and rewrites the
    // whole file for every entry: time grows with the square of the file's
    // size. exportKey writes the same file.
    bool exportKeyEntryByEntry(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst);

private:
    bool exportTo(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst, bool bWhole);
};

// krxImportRegistryFile (krx_registry_text_format.h) writes every section
// of the file into the registry, in file order. Each
// section's key is opened once with KEY_READ | KEY_WRITE (created when
// missing); each entry "name=TAG:data" (tag: the text between the first "="
// and the first ":" after it) sets the value of that name, laid out as the
// value class of its type stores it:
//   REG_DWORD      data read as hexadecimal ("0x" accepted, at most 8
//                  digits); other text: the entry is skipped
//   REG_SZ,        data without its first and last character (the quotes,
//   REG_SZ_EXPAND  whatever they are)
//   REG_BINARY     the byte codes decoded, an odd count padded with 00;
//                  codes that are not hexadecimal: the entry is skipped
//   REG_SZ_MULTI   split at ","; each piece's byte codes decoded as UTF-16
//                  units, the text up to the first NUL
//   other tags     the entry is ignored, as are lines without "=" or ":"
// Sections however large are read whole. A file without sections (or that
// does not exist) gives true and changes nothing. False, ending the import,
// when a key cannot be opened or created or a value cannot be set; what was
// set before stays set.
//
// The file is read once when it is plain (UTF-16LE with its mark, as the
// export writes it, without controls or unusual blanks, no two sections of
// one name): its sections and lines are then those the INI layer would
// give. Any other file is read through the INI layer, a platform call per
// section, each of which opens the file again.

// The same, every section read through the INI layer whatever the file.
// krxImportRegistryFile gives the same result.
bool krxImportRegistryFileBySection(const CKRXWCharString& szFileName);
