#pragma once
// How the installed libraries of a branch stand against the new ones that
// the installer brings, and what a run makes of that.  This is the one rule
// by which a run tells a product that has the patch from one that has only
// part of it - as a run killed after some of its replacements leaves it, or
// a run whose undo could not put everything back - or all of it without its
// record, as a run killed just before writing the record leaves it.
#include <cstddef>

#include "krx_wchar_string.h"

class CPatchHelper;

enum LibraryStanding {
    lsToReplace,        // older than the new one, or not comparable (no file, no version, 0.0)
    lsAlreadyNew,       // the same version as the new one, with no backup of another version
    lsReplacedEarlier,  // the same version as the new one, its backup a library of another
                        // version: an earlier run of the patch replaced it
    lsInstalledNewer,   // newer than the new one
};

// The installed library (installedName, as compareFileVersions takes it)
// against the new one (newPath, absolute), from compareFileVersions: 0 is
// lsAlreadyNew, or lsReplacedEarlier when the library's backup holds a
// library of another version (CPatchHelper::hasBackupOfAnotherVersion); -1
// is lsInstalledNewer; anything else lsToReplace.
LibraryStanding libraryStanding(CPatchHelper& helper, const CKRXWCharString& newPath,
                                const CKRXWCharString& installedName);

// Whether a library of that standing is the new one already, and so is not
// replaced again: its backup, if any, keeps what it held.
inline bool isNewAlready(LibraryStanding standing) {
    return standing == lsAlreadyNew || standing == lsReplacedEarlier;
}

enum PatchVerdict {
    pvApply,            // replace every library that is not new already, then write the record
    pvAlreadyApplied,   // message 1170: every library is new already, none replaced by an earlier run
    pvNotApplicable,    // message 1130: the first library is newer than the patch's
};

// The verdict on the standings of a branch's libraries, in branch order
// (ulCount of them, at least one):
// - the first library lsInstalledNewer: pvNotApplicable (the first library's
//   version alone decides this, and the others are replaced whatever
//   version they have);
// - every library lsAlreadyNew: pvAlreadyApplied;
// - otherwise pvApply.  A library new already is then left as it is, so
//   that its backup, which holds the library it replaced, is never
//   overwritten by the new one.  When every library is new already and one
//   of them was replaced by an earlier run, that run was cut short before
//   its record: this run replaces nothing and writes the record.
PatchVerdict patchVerdict(const LibraryStanding* pStandings, std::size_t ulCount);
