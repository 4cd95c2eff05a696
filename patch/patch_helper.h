#pragma once
// The installer's context: the silent flag, the patch log's name, and the
// operations through which every step of the installer talks to the user and
// records what it did.  Exactly one instance exists (g_patchHelper).
#include "krx_wchar_string.h"

// What getInstalledVersion reads: the product's version string and its first
// two "."-separated fields joined and read as one decimal number (8.30.15 -> 830).
struct InstalledVersion {
    CKRXWCharString text;
    int number = 0;
};

class CPatchHelper {
public:
    CPatchHelper();

    // Family code: 1 version 6.0, 2 versions 5.1 to below 6.0, 3 version 6.1,
    // 0 anything else.  Architecture code: 2 on a 32-bit machine, 1 on a
    // 64-bit machine.  False, outputs untouched, when either pointer is null or
    // the version cannot be read.
    bool getOSInfo(int* pFamily, int* pArchitecture);

    // True once the product's version string was read (text is set); number
    // stays 0 when the joined fields are not a decimal integer.  False for a
    // null output or an unreadable version string.
    bool getInstalledVersion(InstalledVersion* pVersion);

    // The patch record is the key <product's registry location>\Patch\<patch
    // number> under HKEY_LOCAL_MACHINE in the native registry view, the
    // location as CKRXProduct_VTX::getRegistryLocation reports it.

    // True when the record key exists (KEY_READ), with or without values.
    // Any failure counts as "not recorded".
    bool isPatchRecorded(int patchNumber);

    // Creates the record key (KEY_READ, kept when it exists) and writes, each
    // through its own value object opened with KEY_WRITE, "description"
    // (REG_SZ) and "updated" (REG_MULTI_SZ, the names in list order).  True
    // when the key and both values were written; nothing is reported, and
    // nothing is written when the product's location cannot be read.
    // Values written before a failure stay written.
    bool writePatchRecord(int patchNumber, const CKRXWCharString& description, const CKRXWCharStringList& files);

    // Loads both texts from the string table and hands them to showMessageText.
    int showMessage(unsigned int titleId, unsigned int textId, unsigned int style, int defaultAnswer);

    // Shows a message box unless the run is silent (an empty title becomes the
    // product's title), then logs "<text> User select: <answer>".  Returns the
    // box's answer, 0 if the box could not be shown, defaultAnswer when silent.
    int showMessageText(const CKRXWCharString& title, const CKRXWCharString& text, unsigned int style,
                        int defaultAnswer);

    // Appends text + CR LF to the patch log (UTF-16LE, FF FE only when this
    // write created the file).  An entry that cannot be written, or whose
    // text or path cannot be built whole, is dropped.
    void writeLog(const CKRXWCharString& text);

    // Absolute names (containing ":\") are returned unchanged; any other name
    // is prefixed with the product's install folder, or stays bare (relative to
    // the current directory) when the folder cannot be read.  False, path
    // untouched, for an empty name or when the path cannot be built whole.
    bool resolveProductPath(const CKRXWCharString& name, CKRXWCharString& path);

    int m_bSilent;
    CKRXWCharString m_strLogFileName;
};

extern CPatchHelper g_patchHelper;

// Loads a string-table text of this program into a 300-unit buffer; the
// invalid (empty) string when the selected language has no text for the ID.
CKRXWCharString loadPatchString(unsigned int id);

// The text of a string for the platform's calls: "" for the invalid string.
inline const wchar_t* wideText(const CKRXWCharString& s) { return s.isValid() ? s.getWideBuffer() : L""; }
