// The installer's own step points: they do nothing.  Kept in a file of their
// own, so that a test program's definitions take their place at link time.
#include "patch_seams.h"

void onPatchStep(PatchStep) {}

void onPatchCopyProgress(unsigned long long, unsigned long long) {}
