#pragma once
// CKRXIni: typed access to one INI file through the platform's
// private-profile functions.
//
//   CKRXIni ini(L"C:\\Data\\settings.ini");
//   int iPort = 0;
//   if (!ini.getProfileInt(L"Server", L"Port", iPort)) ...
//   ini.setProfileString(L"Server", L"Host", L"vault.example");
//
// The object holds the file's path (copied at construction, never changed)
// and no handle: every operation names the file to the platform afresh. The
// file's syntax and encoding, its creation on the first write, the
// replacement of an existing key, the trimming of names and values and the
// case-insensitive matching of section and key names are the platform's. A
// file the platform creates is written in the ANSI code page unless it
// exists already with a UTF-16 byte-order mark; callers that store text
// outside that code page create the file with a mark first.
//
// Failures: no operation lets an exception out. Each failure is raised as
// the library exception named in its contract, which logs itself (class
// "CKRXIni", the operation as method), is caught in the operation and turns
// into false. Reads that find nothing are not failures and log nothing,
// except getProfileInt. Out-parameters are written only on success; a list
// is emptied only when its read succeeded.
//
// An object whose path is empty refuses every operation (the platform would
// take a null path for win.ini): reads give false, writes log their
// exception with ERROR_INVALID_PARAMETER. Likewise an empty section or key
// name is never handed to the platform, for which a null key name means
// "the whole section" (a read lists the keys, a write deletes the section).
//
// Every public operation is traced (class "CKRXIni", source "krx_ini").

#include "krx_dbllist.h"
#include "krx_wchar_string.h"

class CKRXIni
{
public:
    // Copies the path. A path that cannot be copied leaves the object
    // without one (every operation then refuses, see above).
    explicit CKRXIni(const CKRXWCharString& szFileName);
    virtual ~CKRXIni();

    CKRXIni(const CKRXIni&) = delete;
    CKRXIni& operator=(const CKRXIni&) = delete;

    // Makes sure the section exists: a missing section is created empty, an
    // existing one is left exactly as it is (its entries stay). True on
    // success. A failed write (or an empty section name) logs
    // CKRXWritePrivateProfileSectionException "Unable to write profile
    // section ( section: %s )" with the system's error; false.
    virtual bool createProfileSection(const CKRXWCharString& szSection);

    // The key's value read as an integer (the platform's reading: leading
    // digits, "0x" for hexadecimal, text that is no number reads as 0).
    // The platform's answer -1 means "missing" (the default asked for), so a
    // stored -1 is reported as missing too: then CKRXLogException1
    // "GetPrivateProfileInt( ) failed." with the system's last error is
    // logged and the result is false, iValue untouched.
    virtual bool getProfileInt(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                               int& iValue);

    // Every non-empty line ("key=value", as the file holds it: quotes are
    // kept) of the section, in file order, node tags 0, 1, 2 ... The whole
    // section is read however large it is (the platform's first answer comes
    // from a buffer of 32767 units; a section that did not fit is read again
    // with a larger one). True when the list holds at least one line. A
    // missing or empty section gives false, nothing logged, lines untouched;
    // memory that cannot be had logs CKRXMemAllocException.
    virtual bool getProfileSection(const CKRXWCharString& szSection, CKRXWCharStringList& lines);

    // The names of every section, in file order, as getProfileSection reads
    // lines (whole however many there are). False for a file without
    // sections or that does not exist.
    virtual bool getProfileSectionNames(CKRXWCharStringList& names);

    // The key's value, read through a buffer of 1024 units with the default
    // "Not Found". The read counts only when the platform returned n units
    // with n not 0, n neither 1022 nor 1023 (the answers of a value that
    // was, or may have been, cut off) and a text other than "Not Found":
    // then value receives the text and the result is true. Otherwise false,
    // nothing logged, value untouched: an empty value, a value of 1022
    // units or more and the value "Not Found" all read as missing.
    virtual bool getProfileString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                                  CKRXWCharString& value);

    // Writes iValue as decimal text ("-5") as setProfileString does. Its
    // failure leaves two records: the write exception's own, then that of an
    // unhandled exception with the system's last error (this operation
    // catches the write failure as an arbitrary exception).
    virtual bool setProfileInt(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                               int iValue);

    // Writes the key's value (creating the file and the section as the
    // platform does; an empty value is written as an empty value, the key is
    // kept). A failure - also an empty section or key name - logs
    // CKRXWritePrivateProfileStringException "Unable to write profile string
    // ( section: %s, key name: %s )" ("Unknown" for an empty name) with the
    // system's error; false.
    virtual bool setProfileString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                                  const CKRXWCharString& value);

    const CKRXWCharString& getFileName() const { return m_szFileName; }

private:
    // One block read of the section-list kind (a sequence of NUL-terminated
    // strings): read(pBuffer, ulSize) is the platform call. Grows the buffer
    // until the answer fits, then splits it into list. False for 0 units.
    template <class Read>
    bool readStringBlock(Read read, CKRXWCharStringList& list, const wchar_t* szMethodName);
    // setProfileString without its catch site.
    void writeString(const CKRXWCharString& szSection, const CKRXWCharString& szKeyName,
                     const wchar_t* szValue, const wchar_t* szMethodName);
    // The platform's text for a key that is absent from the section.
    bool hasKey(const CKRXWCharString& szSection, const wchar_t* szKeyName) const;

    CKRXWCharString m_szFileName;
};
