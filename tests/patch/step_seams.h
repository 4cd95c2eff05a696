#pragma once
// What this test program does at the installer's step points: nothing,
// unless a test sets a hook (cleared again by the holder's end).
#include <functional>

#include "patch_seams.h"

namespace patchtest {

std::function<void(PatchStep)>& stepHook();

// Sets the hook for a scope.
class StepHook {
public:
    explicit StepHook(std::function<void(PatchStep)> hook) { stepHook() = std::move(hook); }
    ~StepHook() { stepHook() = nullptr; }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

}  // namespace patchtest
