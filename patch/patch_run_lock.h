#pragma once
// One run of the patch at a time on the whole machine.  Two runs that
// overlap (a deployment agent's retry, a logon script and a push, a double
// click) would each find the old libraries and each back them up, the later
// one over the other's backups.  The runs therefore take turns on a named
// mutex in the global namespace, which every session sees, under the same
// name in the 64-bit and the 32-bit installer.
#include "krx_scoped_handle.h"

// The mutex's name.
extern const wchar_t kPatchRunMutexName[];

// How long a run waits for another one to end, in milliseconds: 2 minutes.
// A silent run holds the mutex for seconds (the 5 s wait after stopping the
// product included); a run sitting at an interactive box may hold it for
// as long as nobody answers, and the run waiting then gives up well before
// a deployment tool's own time limit ends it without a word.
const unsigned long kPatchRunWaitMs = 120000;

// This process's turn on the mutex.  The handle and the ownership are given
// up together, on release() and on destruction.  Not copyable.
class CPatchRunLock {
public:
    enum Outcome {
        rlAcquired,  // this thread owns the mutex now
        rlBusy,      // another owner kept it for the whole wait
        rlFailed,    // the mutex could not be opened or waited for
    };

    CPatchRunLock() = default;
    ~CPatchRunLock() { release(); }
    CPatchRunLock(const CPatchRunLock&) = delete;
    CPatchRunLock& operator=(const CPatchRunLock&) = delete;

    // Opens the mutex (creating it when no one has it open) and waits up to
    // ulWaitMs for it.  A mutex whose owner ended without releasing it - a
    // run that was killed - counts as free: rlAcquired.  Already held by
    // this object: rlAcquired at once.  On rlBusy and rlFailed nothing is
    // held.
    Outcome acquire(unsigned long ulWaitMs);

    // Releases the mutex when held and closes it; nothing otherwise.
    void release();

    bool isHeld() const { return m_bHeld; }

private:
    CKRXScopedKernelHandle m_mutex;
    bool m_bHeld = false;
};
