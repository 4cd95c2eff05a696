#pragma once
// How the installed libraries of a branch stand against the new ones that
// the installer brings, and what a run makes of that.  This is the one rule
// by which a run tells a product that has the patch from one that has only
// part of it, as a run killed after its first replacements leaves it, or a
// run whose undo could not put everything back.
#include <cstddef>

#include "krx_wchar_string.h"

class CPatchHelper;

enum LibraryStanding {
    lsToReplace,       // older than the new one, or not comparable (no file, no version, 0.0)
    lsAlreadyNew,      // the same version as the new one: an earlier run replaced it
    lsInstalledNewer,  // newer than the new one
};

// The installed library (installedName, as compareFileVersions takes it)
// against the new one (newPath, absolute), from compareFileVersions: 0 is
// lsAlreadyNew, -1 lsInstalledNewer, anything else lsToReplace.
LibraryStanding libraryStanding(CPatchHelper& helper, const CKRXWCharString& newPath,
                                const CKRXWCharString& installedName);

enum PatchVerdict {
    pvApply,            // replace every library that is not lsAlreadyNew
    pvAlreadyApplied,   // message 1170: every library is new already
    pvNotApplicable,    // message 1130: the first library is newer than the patch's
};

// The verdict on the standings of a branch's libraries, in branch order
// (ulCount of them, at least one):
// - the first library lsInstalledNewer: pvNotApplicable (the first library's
//   version alone decides this, and the others are replaced whatever
//   version they have);
// - every library lsAlreadyNew: pvAlreadyApplied;
// - otherwise pvApply.  A library already new is then left as it is, so
//   that its backup, which holds the library it replaced, is never
//   overwritten by the new one.
PatchVerdict patchVerdict(const LibraryStanding* pStandings, std::size_t ulCount);
