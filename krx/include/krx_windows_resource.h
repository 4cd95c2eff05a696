#pragma once
// CKRXWindowsResource: strings from the string table of a module, by
// default the running program's own executable.
//
//   CKRXWindowsResource resources;
//   CKRXWCharString text;
//   if (resources.loadString(1120, text)) ...
//
// With dynamic logging on, every operation writes an ENTRY and an EXIT
// trace line, class "CKRXWindowsResource", source "krx_windows_resource"
// ("Default Constructor", "Destructor", "loadString"). Nothing is thrown.

#include <windows.h>

#include "krx_wchar_string.h"

// Room for one resource string, in UTF-16 units with the terminator: a
// longer string comes back cut to KRX_RESOURCE_STRING_CHARS - 1 units.
const unsigned long KRX_RESOURCE_STRING_CHARS = 1024;

class CKRXWindowsResource
{
public:
    // Reads from the executable of the running program (not from a library
    // the call may come from). The module is not released on destruction.
    CKRXWindowsResource();
    // Releases the module only when this object loaded it (never, for the
    // default construction).
    ~CKRXWindowsResource();

    CKRXWindowsResource(const CKRXWindowsResource&) = delete;
    CKRXWindowsResource& operator=(const CKRXWindowsResource&) = delete;

    // The string with number ulStringId into szString: the text up to its
    // first NUL, at most KRX_RESOURCE_STRING_CHARS - 1 units (longer strings
    // are cut there). True when the table has a non-empty string of that
    // number and its copy could be made. Otherwise false, szString
    // untouched, and CKRXLoadStringException logged: "Unable to load string
    // ( ID: <number> ) from resource DLL ( <library> )", the library being
    // "Unknown resource DLL" for the running program, with the platform's
    // code (a copy that cannot be made logs CKRXMemAllocException instead).
    bool loadString(unsigned long ulStringId, CKRXWCharString& szString);

    // The module whose table is read.
    HMODULE getModule() const { return m_hModule; }

private:
    HMODULE m_hModule;
    // Named in messages only; empty for the running program.
    CKRXWCharString m_szLibraryName;
    bool m_bOwnsModule;
};
