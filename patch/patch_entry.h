#pragma once
// The installer's outermost frame: whatever the run does, the entry point
// returns the same exit code and lets nothing out.

// The body of one run: reads the command line and does the work.
typedef void (*PatchRunBody)(const wchar_t* pszCommandLine);

// Runs pfnBody(pszCommandLine) and returns the installer's exit code, 0
// whatever happened. Nothing thrown by the body leaves here, and nothing is
// shown for it: it is logged by the library's catch-site rule (krx_catch.h),
// a library failure unless it was logged already, anything else as an
// unhandled exception with the last-error value and this file's site.
int runEntryBody(PatchRunBody pfnBody, const wchar_t* pszCommandLine);

// Restricts where this process loads libraries by a bare name to the system
// folder (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32), so that
// no library loaded after start-up - by the platform's own code too, such as
// the theming library of a message box - comes from the installer's folder or
// the current directory. Looked up in kernel32 at run time: Windows 7 without
// the update that brings it lacks the function, and the run carries on
// without the restriction. True when the restriction is in force.
bool restrictLibrarySearch();
