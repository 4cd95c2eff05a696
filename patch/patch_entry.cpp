#include "patch_entry.h"

int runEntryBody(PatchRunBody pfnBody, const wchar_t* pszCommandLine) {
    try {
        pfnBody(pszCommandLine);
    } catch (...) {
        // Nothing escapes the installer; the exit code never tells the outcome.
    }
    return 0;
}
