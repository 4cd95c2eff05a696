#pragma once
// Building the installer's texts (paths, log entries) whole or not at all.
#include <utility>

#include "krx_wchar_string.h"

// The parts joined in order into result.  False, result untouched, when a
// part could not be appended (no memory): a path or log entry that lost a
// part must never be used in place of the whole.  Parts given as plain text
// are converted first, which throws when that fails.
template <class... Parts>
bool joinText(CKRXWCharString& result, const Parts&... parts) {
    CKRXWCharString joined;
    if (!(joined.appendString(parts) && ...)) return false;
    result = std::move(joined);
    return true;
}
