// One run of the patch at a time: the machine-wide mutex and the run's turn
// on it.
#include "patch_run_lock.h"

#include <windows.h>

#include "patch_helper.h"
#include "patch_ids.h"

// Another name would let a run of another build or an older installer
// overlap with this one: it never changes.
const wchar_t kPatchRunMutexName[] = L"Global\\Norvik.Vaultrix.Patch8104";

namespace {

// Waiting on the mutex and releasing it.  Asked for alone, so that a run
// opens the mutex whoever created it: by the default security of an object
// that the system account made, administrators get only these rights.
const DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

}  // namespace

CPatchRunLock::Outcome CPatchRunLock::acquire(unsigned long ulWaitMs) {
    if (m_bHeld) return rlAcquired;
    m_mutex.reset(CreateMutexExW(nullptr, kPatchRunMutexName, 0, kMutexAccess));
    if (!m_mutex.isValid()) return rlFailed;
    switch (WaitForSingleObject(m_mutex.get(), ulWaitMs)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // its last run was killed: nothing holds it any more
            m_bHeld = true;
            return rlAcquired;
        case WAIT_TIMEOUT:
            m_mutex.reset();
            return rlBusy;
        default:
            m_mutex.reset();
            return rlFailed;
    }
}

void CPatchRunLock::release() {
    if (m_bHeld) ReleaseMutex(m_mutex.get());
    m_bHeld = false;
    m_mutex.reset();
}

bool CPatchHelper::beginExclusiveRun(unsigned long ulWaitMs) {
    const CPatchRunLock::Outcome outcome = m_runLock.acquire(ulWaitMs);
    if (outcome == CPatchRunLock::rlAcquired) return true;
    showMessage(IDS_TITLE, IDS_UNKNOWN_EXCEPTION, MB_OK, IDOK);
    writeLogLine(outcome == CPatchRunLock::rlBusy
                     ? L"Another run of the patch is still going; this run changed nothing"
                     : L"Failed to wait for other runs of the patch; this run changed nothing");
    return false;
}

void CPatchHelper::endExclusiveRun() { m_runLock.release(); }

void CPatchHelper::refuseRun(unsigned int messageId) {
    endExclusiveRun();
    showMessage(IDS_TITLE, messageId, MB_OK, IDOK);
}
