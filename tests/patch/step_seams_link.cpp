// The installer's step points, defined here for this program so that a test
// can act at them (step_seams.h); the installer's own do nothing.
#include "step_seams.h"

namespace patchtest {

std::function<void(PatchStep)>& stepHook() {
    static std::function<void(PatchStep)> hook;
    return hook;
}

}  // namespace patchtest

void onPatchStep(PatchStep step) {
    if (patchtest::stepHook()) patchtest::stepHook()(step);
}

void onPatchCopyProgress(unsigned long long, unsigned long long) {}
