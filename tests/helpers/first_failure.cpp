// first_failure: makes the first library failure of a fresh process happen
// right after SetLastError(ERROR_ACCESS_DENIED) and exits with the last-error
// value the caller sees afterwards (5 when it survived the failure).
#include <windows.h>

#include "krx_wchar_string.h"

int main() {
    CKRXWCharString text(L"abc");
    unsigned long ulPos = 0;
    SetLastError(ERROR_ACCESS_DENIED);
    // Occurrence 0 is a bad argument: thrown and caught inside find.
    bool found = text.find(L"b", 0, pmFromStart, ulPos);
    DWORD lastError = GetLastError();
    return found ? 100 : static_cast<int>(lastError);
}
