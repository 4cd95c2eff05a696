#pragma once
// Keeps the thread's last-error value across a stretch of code that may call
// the platform (allocation, registry, file writes) only to report a failure.
// A caller that catches a library failure must still be able to read the
// system error that caused it, so every logging path holds one of these.

#include <windows.h>

class CKRXLastErrorKeeper
{
public:
    // Saves GetLastError() now; the destructor puts that value back with SetLastError().
    CKRXLastErrorKeeper() : m_ulSaved(::GetLastError()) {}
    ~CKRXLastErrorKeeper() { ::SetLastError(m_ulSaved); }

    // The value saved at construction.
    unsigned long saved() const { return m_ulSaved; }

    CKRXLastErrorKeeper(const CKRXLastErrorKeeper&) = delete;
    CKRXLastErrorKeeper& operator=(const CKRXLastErrorKeeper&) = delete;

private:
    unsigned long m_ulSaved;
};
