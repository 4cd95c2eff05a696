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

// A folder and a name within it joined as a path: a backslash is put between
// them unless the folder already ends in one, as a folder written by hand or
// by another tool may not ("C:\Program Files\Vaultrix").  An empty folder
// adds nothing, so the name stays relative to the current directory.  False,
// result untouched, when the path cannot be built whole.
template <class Name>
bool joinPath(CKRXWCharString& result, const CKRXWCharString& folder, const Name& name) {
    const unsigned long ulLength = folder.getLength();
    if (ulLength == 0 || folder.getWideBuffer()[ulLength - 1] == L'\\') return joinText(result, folder, name);
    return joinText(result, folder, L"\\", name);
}
