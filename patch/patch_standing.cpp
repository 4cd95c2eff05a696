// How the installed libraries stand against the new ones, and the verdict
// on a branch.
#include "patch_standing.h"

#include "patch_helper.h"

// compareFileVersions answers 0 for equal versions, -1 when the installed one is newer, 1 when
// older, and 2 when the two cannot be compared; both 1 and 2 fall to lsToReplace.
LibraryStanding libraryStanding(CPatchHelper& helper, const CKRXWCharString& newPath,
                                const CKRXWCharString& installedName) {
    switch (helper.compareFileVersions(newPath, installedName)) {
        case 0: return helper.hasBackupOfAnotherVersion(newPath, installedName) ? lsReplacedEarlier : lsAlreadyNew;
        case -1: return lsInstalledNewer;
        default: return lsToReplace;
    }
}

PatchVerdict patchVerdict(const LibraryStanding* pStandings, std::size_t ulCount) {
    // Only the first library can refuse the patch, and pStandings must hold at least one entry.
    if (pStandings[0] == lsInstalledNewer) return pvNotApplicable;
    // lsReplacedEarlier counts as unfinished here, so a run cut short before its record still gets
    // pvApply.
    for (std::size_t i = 0; i < ulCount; ++i)
        if (pStandings[i] != lsAlreadyNew) return pvApply;
    return pvAlreadyApplied;
}
