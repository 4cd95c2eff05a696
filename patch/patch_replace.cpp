// Replacing a library so that it is never lost, not even when the run is cut
// short (a power loss, a deployment tool's time limit): the new library is
// written whole and flushed under a temporary name beside its place, then
// the installed one is renamed to its backup and the new one into its
// place.  A half-written file never lies under the library's name, and the
// library is absent only between two renames.  What an interrupted run can
// leave is taken up by the next one (recoverLibrary); a run that fails puts
// back what it replaced (restoreReplacedFiles).
#include <windows.h>

#include "krx_buffer.h"
#include "patch_helper.h"
#include "patch_ids.h"
#include "patch_seams.h"
#include "patch_text.h"

namespace {

const wchar_t kBackupSuffix[] = L".bak";
// The new library under its temporary name: the library's own name with
// this added, so that the next run knows it for one of its own.
const wchar_t kTemporarySuffix[] = L".8104.tmp";

// A new library is written in pieces of this size.
const DWORD kCopyPieceBytes = 32 * 1024;

// A move or copy failed because the file is not there (as opposed to being
// held, protected, ...).
bool isMissingFileError(DWORD dwError) { return dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND; }

bool exists(const CKRXWCharString& path) { return GetFileAttributesW(wideText(path)) != INVALID_FILE_ATTRIBUTES; }

// The part of path after its last backslash; the whole path when it has
// none.  False when the text cannot be copied.
bool fileNameOf(const CKRXWCharString& path, CKRXWCharString& name) {
    unsigned long ulPos = 0;
    CKRXWCharString kept;
    if (!kept.copyFrom(path)) return false;
    if (path.find(L"\\", 1, pmFromEnd, ulPos) && !kept.removeFirst(ulPos + 1)) return false;
    name = std::move(kept);
    return true;
}

// Log lines of a restore.
void logRestore(CPatchHelper& helper, const CKRXWCharString& destination, const CKRXWCharString& backup,
                bool bRestored) {
    helper.writeLogLine(bRestored ? L"Restored file " : L"Failed to restore file ", destination, L" from ", backup);
}

void logRemoval(CPatchHelper& helper, const CKRXWCharString& destination, bool bRemoved) {
    if (bRemoved)
        helper.writeLogLine(L"Removed file ", destination, L", which did not exist before the patch");
    else
        helper.writeLogLine(L"Failed to remove file ", destination);
}

// A replacement that failed: message 1200, then the 1121 text with the
// destination path.
void reportFailedUpdate(CPatchHelper& helper, const CKRXWCharString& destination) {
    try {
        helper.showMessage(IDS_TITLE, IDS_UNKNOWN_EXCEPTION, MB_OK, IDOK);
    } catch (...) {
    }
    CKRXWCharString line;
    if (formatPatchString(IDS_UPDATE_FILE_FAILED, destination, line)) helper.writeLog(line);
}

// Clears the read-only attribute of a file and keeps its others.  True when
// the file is there and not read-only (any more).  Windows neither deletes a
// read-only file nor moves another one over it, and a library that a
// package made read-only (a CD, a mounted image, an archive that keeps
// attributes) must still be put back or removed by an undo.
bool clearReadOnly(const CKRXWCharString& path) {
    const DWORD dwAttributes = GetFileAttributesW(wideText(path));
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((dwAttributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
    const DWORD dwOthers = dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(wideText(path), dwOthers != 0 ? dwOthers : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

// A rename on disk before it returns (MOVEFILE_WRITE_THROUGH): after a
// power loss the library is under one of its two names, never under none.
// bReplace lets it take the place of a file of the new name.
bool moveFile(const CKRXWCharString& from, const CKRXWCharString& to, bool bReplace) {
    const DWORD dwFlags = MOVEFILE_WRITE_THROUGH | (bReplace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(wideText(from), wideText(to), dwFlags)) return false;
    onPatchStep(psFileMoved);
    return true;
}

// The backup goes back with the attributes the library had; the file it
// takes the place of may have been made read-only meanwhile.
bool moveBack(const CKRXWCharString& backup, const CKRXWCharString& destination) {
    clearReadOnly(destination);
    return moveFile(backup, destination, true);
}

bool removeFile(const CKRXWCharString& path) {
    clearReadOnly(path);
    if (!DeleteFileW(wideText(path))) return false;
    onPatchStep(psFileRemoved);
    return true;
}

bool writeAll(HANDLE hFile, const unsigned char* pData, DWORD cbData) {
    DWORD cbWritten = 0;
    return WriteFile(hFile, pData, cbData, &cbWritten, nullptr) && cbWritten == cbData;
}

// Copies what hFrom holds, to its end, into hTo, piece by piece.
bool copyContents(HANDLE hFrom, HANDLE hTo) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(hFrom, &size)) return false;
    const unsigned long long ullTotal = static_cast<unsigned long long>(size.QuadPart);
    CKRXBuffer<unsigned char> piece(kCopyPieceBytes);
    for (unsigned long long ullWritten = 0;;) {
        DWORD cbRead = 0;
        if (!ReadFile(hFrom, piece.getBuffer(), kCopyPieceBytes, &cbRead, nullptr)) return false;
        if (cbRead == 0) return ullWritten == ullTotal;
        if (!writeAll(hTo, piece.getBuffer(), cbRead)) return false;
        ullWritten += cbRead;
        onPatchCopyProgress(ullWritten, ullTotal);
    }
}

// Writes the file at source, whole, to a new file at copy and flushes it
// to disk.  The copy is made afresh and writable, whatever the source's
// attributes.  False, with no copy left, when any of it fails.
bool writeFlushedCopy(const CKRXWCharString& source, const CKRXWCharString& copy) {
    bool bWritten = false;
    {
        const CKRXScopedFile from(CreateFileW(wideText(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!from.isValid()) return false;
        const CKRXScopedFile to(CreateFileW(wideText(copy), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!to.isValid()) return false;
        bWritten = copyContents(from.get(), to.get()) && FlushFileBuffers(to.get());
    }
    if (!bWritten) {
        removeFile(copy);
        return false;
    }
    onPatchStep(psCopyWritten);
    return true;
}

}  // namespace

bool CPatchHelper::replaceFile(const CKRXWCharString& source, const CKRXWCharString& destination) {
    CKRXWCharString src, dst, backup, copy;
    bool bBackedUp = false, bRestored = false;
    try {
        CKRXWCharString name;
        const bool bNamed = destination.getLength() != 0 ? name.copyFrom(destination) : fileNameOf(source, name);
        if (bNamed && resolveInstallerPath(source, src) && resolveProductPath(name, dst) &&
            joinText(backup, dst, kBackupSuffix) && joinText(copy, dst, kTemporarySuffix) &&
            writeFlushedCopy(src, copy)) {
            bBackedUp = moveFile(dst, backup, true);
            // Only a library that is not there may go without its backup.
            if (bBackedUp || isMissingFileError(GetLastError())) {
                // Never over a file that was not backed up.
                if (moveFile(copy, dst, false)) {
                    const int nId = static_cast<int>(m_replaced.getCount() + 1);
                    if (m_replaced.add(dst, bBackedUp ? nId : -nId)) return true;
                    // Unrecorded, it could not be undone later: undo it now.
                    if (!bBackedUp) removeFile(dst);
                }
                if (bBackedUp) bRestored = moveBack(backup, dst);
            }
            if (exists(copy)) removeFile(copy);
        }
    } catch (...) {
        // Nothing that throws comes after the copy was written.
    }
    reportFailedUpdate(*this, dst.getLength() != 0 ? dst : destination);
    if (bBackedUp) logRestore(*this, dst, backup, bRestored);
    return false;
}

bool CPatchHelper::recoverLibrary(const CKRXWCharString& destination, CKRXWCharString& failure) {
    try {
        CKRXWCharString dst, backup, copy;
        if (!resolveProductPath(destination, dst) || !joinText(backup, dst, kBackupSuffix) ||
            !joinText(copy, dst, kTemporarySuffix))
            return false;
        if (exists(copy)) {
            const bool bRemoved = removeFile(copy);
            writeLogLine(bRemoved ? L"Removed file " : L"Failed to remove file ", copy,
                         L", left by an interrupted run");
        }
        unsigned long ulFirst = 0, ulSecond = 0;
        // The library's place holds no whole library, its backup does: the
        // backup is the installed library, cut off by a run between its two
        // renames (or a half-written copy of an older installer).  Without a
        // backup there is nothing to read.
        if (!exists(backup) || getFileVersion(dst, ulFirst, ulSecond) || !getFileVersion(backup, ulFirst, ulSecond))
            return true;
        if (moveBack(backup, dst)) {
            logRestore(*this, dst, backup, true);
            return true;
        }
        joinText(failure, L"Failed to restore file ", dst, L" from ", backup);
        return false;
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::adoptReplacement(const CKRXWCharString& destination) {
    try {
        CKRXWCharString dst;
        if (!resolveProductPath(destination, dst)) return false;
        return m_replaced.add(dst, static_cast<int>(m_replaced.getCount() + 1));
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::hasBackupOfAnotherVersion(const CKRXWCharString& newPath, const CKRXWCharString& destination) {
    try {
        CKRXWCharString backupName, backup;
        unsigned long ulFirst = 0, ulSecond = 0;
        return joinText(backupName, destination, kBackupSuffix) && resolveProductPath(backupName, backup) &&
               getFileVersion(backup, ulFirst, ulSecond) && compareFileVersions(newPath, backupName) != 0;
    } catch (...) {
        return false;
    }
}

bool CPatchHelper::restoreReplacedFiles() {
    bool bAll = true;
    for (int k = static_cast<int>(m_replaced.getCount()); k >= 1; --k) {
        const bool bHasBackup = m_replaced.findId(k);
        CKRXWCharString dst, backup;
        try {
            if ((!bHasBackup && !m_replaced.findId(-k)) || !m_replaced.getCurrent(dst) ||
                (bHasBackup && !joinText(backup, dst, kBackupSuffix))) {
                bAll = false;
                continue;
            }
        } catch (...) {
            bAll = false;
            continue;
        }
        const bool bDone = bHasBackup ? moveBack(backup, dst) : removeFile(dst);
        if (bHasBackup) logRestore(*this, dst, backup, bDone);
        else logRemoval(*this, dst, bDone);
        bAll = bAll && bDone;
    }
    m_replaced.clear();
    return bAll;
}
