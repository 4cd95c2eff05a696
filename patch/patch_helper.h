#pragma once
// The installer's context: the silent flag, the patch log's name, and the
// operations through which every step of the installer talks to the user and
// records what it did.  Exactly one instance exists (g_patchHelper).
#include "krx_dbllist.h"
#include "krx_scoped_handle.h"
#include "krx_wchar_string.h"
#include "patch_run_lock.h"
#include "patch_text.h"

// What getInstalledVersion reads: the product's version string and its first
// two "."-separated fields joined and read as one decimal number (8.30.15 -> 830).
struct InstalledVersion {
    CKRXWCharString text;
    int number = 0;
};

// killProcess reads the process IDs into a buffer of this many entries
// first and grows it by the second number until the whole list fits.
const unsigned long kProcessIdFirstEntries = 1024;
const unsigned long kProcessIdGrowEntries = 200;
// How long killProcess waits for the terminated process to end, at most.
const unsigned long kProcessEndWaitMs = 5000;

class CPatchHelper {
public:
    CPatchHelper();

    // Family code: 1 version 6.0, 2 versions 5.1 to below 6.0, 3 version 6.1,
    // 0 anything else.  Architecture code: 2 on a 32-bit machine, 1 on a
    // 64-bit machine.  False, outputs untouched, when either pointer is null or
    // the version cannot be read.
    bool getOSInfo(int* pFamily, int* pArchitecture);

    // True once the product's version string was read (text is set); number
    // stays 0 when the joined fields are not a decimal integer.  False for a
    // null output or an unreadable version string.
    bool getInstalledVersion(InstalledVersion* pVersion);

    // The patch record is the key <product's registry location>\Patch\<patch
    // number> under HKEY_LOCAL_MACHINE in the machine's own registry view
    // (krxNativeRegistryView: the 64-bit view of a 64-bit machine, for the
    // 32-bit build too), the location as CKRXProduct_VTX::getRegistryLocation
    // reports it.

    // True when the record key exists (KEY_READ), with or without values.
    // Any failure counts as "not recorded".
    bool isPatchRecorded(int patchNumber);

    // Creates the record key (KEY_READ, kept when it exists) and writes, each
    // through its own value object opened with KEY_WRITE, "description"
    // (REG_SZ) and "updated" (REG_MULTI_SZ, the names in list order), then
    // flushes the key to disk (RegFlushKey; a flush that fails does not fail
    // the record).  True when the key and both values were written; nothing
    // is reported, and nothing is written when the product's location cannot
    // be read.  Values written before a failure stay written.
    bool writePatchRecord(int patchNumber, const CKRXWCharString& description, const CKRXWCharStringList& files);

    // Loads both texts from the string table and hands them to showMessageText.
    int showMessage(unsigned int titleId, unsigned int textId, unsigned int style, int defaultAnswer);

    // Shows a message box unless the run is silent (an empty title becomes the
    // product's title), then logs "<text> User select: <answer>".  Returns the
    // box's answer, 0 if the box could not be shown, defaultAnswer when silent.
    int showMessageText(const CKRXWCharString& title, const CKRXWCharString& text, unsigned int style,
                        int defaultAnswer);

    // Appends text + CR LF to the patch log (UTF-16LE, FF FE only when this
    // write created the file).  A log that another handle keeps open without
    // sharing is waited for, up to about a second.  The log is opened
    // without following a link, and a log that is a link (a reparse point)
    // or has more than one hard link is refused (krxOpenPlainFile): it may
    // lie in a current directory that others can write to.  An entry that
    // cannot be written, or whose text or path cannot be built whole, is
    // dropped.
    void writeLog(const CKRXWCharString& text);

    // One entry from the parts joined in order (joinText); dropped when it
    // cannot be built whole, never written in part.
    template <class... Parts>
    void writeLogLine(const Parts&... parts) {
        try {
            CKRXWCharString line;
            if (joinText(line, parts...)) writeLog(line);
        } catch (...) {
        }
    }

    // Absolute names (containing ":\") are returned unchanged; any other name
    // is prefixed with the product's install folder (joinPath: a folder
    // stored without its trailing backslash gets one), or stays bare
    // (relative to the current directory) when the folder cannot be read or
    // is empty.  False, path untouched, for an empty name or when the path
    // cannot be built whole.
    // The folder is asked of product detection (CKRXProduct_VTX::
    // getInstallDirectory) on every call, unless a run has pinned it.
    bool resolveProductPath(const CKRXWCharString& name, CKRXWCharString& path);

    // The install folder for the rest of a run whose checks have passed: once
    // pinned, resolveProductPath prefixes the folder that product detection
    // gave here, without asking it again for every log line and library.
    // Nothing of the installer changes the product's registry values during
    // a run, so every path is the one an unpinned call would build; only the
    // diagnostic log (with tracing on) shows the difference, holding no
    // product detection records for the names resolved while pinned.  When
    // the folder cannot be read now, nothing is pinned and every call asks
    // as before.  True when pinned.
    bool pinInstallFolder();
    // Back to asking product detection on every call.
    void unpinInstallFolder();

    // --- Files and processes (patch_services.cpp) ---------------------------

    // Absolute names (containing ":\") are returned unchanged; any other name
    // is appended to the folder of this program's executable, taken without
    // its trailing backslash, so such names begin with one
    // ("\krxlkw_windows_hook.dll").  An executable path without any
    // backslash gives the current directory instead.  False, path untouched,
    // for an empty name, an executable or current-directory path that cannot
    // be read whole, or a path that cannot be built whole.
    bool resolveInstallerPath(const CKRXWCharString& name, CKRXWCharString& path);

    // The two words of the file's fixed version information
    // (dwFileVersionMS, dwFileVersionLS), read through version.dll of the
    // system folder (loadVersionLibrary).  False, words untouched, for a
    // missing file, a file without version information, or a root block too
    // short to hold the fixed information.
    bool getFileVersion(const CKRXWCharString& path, unsigned long& ulFirst, unsigned long& ulSecond);

    // The new file (an absolute path) against the installed one (a name
    // resolved with resolveProductPath), first words first, each compared as
    // an unsigned 32-bit number: -1 new file older, 0 same version, 1 newer;
    // 2 when they cannot be compared (either version unreadable, or 0.0).
    int compareFileVersions(const CKRXWCharString& newPath, const CKRXWCharString& installedName);

    // Terminates (exit code 0) the first running process whose image path
    // (QueryFullProcessImageNameW, which reads a process of either
    // architecture, so that the 32-bit build finds a 64-bit product too)
    // equals the resolved imageName exactly (same length, same code units:
    // another letter case is another path).  The process IDs are read
    // into a buffer of ulFirstEntries entries, grown by ulGrowEntries until
    // the whole list fits.  Logs, in order: the target path + " need be
    // killed.", the image path of every process examined before the
    // match (an empty line where it cannot be read; processes that cannot be
    // opened are skipped unlogged), then the 1122 text with the matching path
    // (logged only, never shown).  Processes after the match are neither read
    // nor logged.  After the termination, waits until the process has ended
    // (its handle is signalled: it holds no file any more), at most
    // ulEndWaitMs.  Nonzero when the matching process was terminated,
    // whether or not it ended within the wait; 0 when the process list or
    // the target cannot be had (nothing logged), when no process matches,
    // or when termination fails.
    int killProcess(const CKRXWCharString& imageName, unsigned long ulFirstEntries = kProcessIdFirstEntries,
                    unsigned long ulGrowEntries = kProcessIdGrowEntries, unsigned long ulEndWaitMs = kProcessEndWaitMs);

    // Replaces the installed library destination (resolved with
    // resolveProductPath; an empty destination takes the source's file
    // name) by source (resolved with resolveInstallerPath), in three steps
    // that each leave the library whole under its name or under its backup's:
    // - source is written to destination + ".8104.tmp" (made afresh and
    //   writable, whatever the source's attributes) and flushed to disk;
    // - the installed file is moved to destination + ".bak", replacing an
    //   earlier backup; a destination that does not exist gets no backup
    //   (an earlier ".bak" then stays as it is);
    // - the temporary file is moved into the destination's place (never over
    //   a file that was not backed up).
    // Both moves are written through to disk.  An installed file that cannot
    // be moved to its backup is left in place and the replacement fails, so
    // that no library is ever replaced without its backup.  True when the
    // new file is in place; the replacement is then recorded for
    // restoreReplacedFiles.  On failure the product keeps the library it
    // had: a backup made by this call is moved back at once and the
    // temporary file removed, before anything is shown.  The failure is
    // then reported as message 1200 (shown unless silent, logged with its
    // answer), followed in the log by the 1121 text with the destination
    // path and, when a backup had been made, by the line telling whether it
    // was restored ("Restored file <dst> from <dst>.bak" or "Failed to
    // restore file <dst> from <dst>.bak"; the backup then stays where it is).
    bool replaceFile(const CKRXWCharString& source, const CKRXWCharString& destination);

    // Takes up what an interrupted run left of the library destination
    // (resolved as replaceFile resolves it), before anything else looks at
    // it:
    // - its temporary file (destination + ".8104.tmp") is removed ("Removed
    //   file <tmp>, left by an interrupted run"; "Failed to remove file
    //   <tmp>, left by an interrupted run", which does not fail the call);
    // - when the destination holds no library with a readable version (it
    //   is missing, or half-written) and its backup has one, the backup is
    //   the installed library and is moved back under its name ("Restored
    //   file <dst> from <dst>.bak").
    // True when nothing was to be done or it was done.  False when the
    // backup could not be moved back (nothing else is then touched; failure
    // gets "Failed to restore file <dst> from <dst>.bak" for the caller to
    // report), or when the paths cannot be built.
    bool recoverLibrary(const CKRXWCharString& destination, CKRXWCharString& failure);

    // Whether the backup of the library destination (destination + ".bak")
    // holds a library of another version than the new one at newPath: an
    // earlier run of the patch replaced the library, keeping the one it
    // replaced there.  False when there is no backup or its version cannot
    // be read.
    bool hasBackupOfAnotherVersion(const CKRXWCharString& newPath, const CKRXWCharString& destination);

    // Records, for restoreReplacedFiles, a replacement that an earlier run
    // made and did not record (the library is the new one, its backup holds
    // the one it replaced): a run that fails then puts that one back too.
    // False when it cannot be recorded.
    bool adoptReplacement(const CKRXWCharString& destination);

    // Undoes the replacements recorded since the last call, latest first:
    // a library that had a backup is moved back from it ("Restored file
    // <dst> from <dst>.bak"), a library that did not exist before is removed
    // ("Removed file <dst>, which did not exist before the patch"), the file
    // moved over or removed first cleared of its read-only attribute; each is
    // logged, failures too ("Failed to restore file <dst> from <dst>.bak",
    // "Failed to remove file <dst>"; the file is then left as it is).  The
    // record is emptied.  True when every replacement was undone (also when
    // there was none).
    bool restoreReplacedFiles();

    // How many replacements are recorded for restoreReplacedFiles.
    unsigned long getReplacedCount() const { return m_replaced.getCount(); }

    // Forgets the recorded replacements without undoing them: once the
    // patch is complete they are final.
    void keepReplacedFiles() { m_replaced.clear(); }

    // --- One run at a time (patch_run_lock.cpp) ------------------------------

    // Waits up to ulWaitMs for the other runs of the patch on this machine to
    // end, then holds the machine's run lock (CPatchRunLock) for this run.
    // True when this run holds it (at once when it held it already).
    // Otherwise the run must end touching nothing; this has reported why:
    // message 1200 (shown unless silent, logged with its answer), then the
    // line "Another run of the patch is still going; this run changed
    // nothing" when the wait ran out, or "Failed to wait for other runs of
    // the patch; this run changed nothing" when the lock could not be had.
    bool beginExclusiveRun(unsigned long ulWaitMs);

    // Gives the run lock up once the run's outcome is settled, so that a
    // run waiting for it goes on; nothing when it is not held.
    void endExclusiveRun();

    // Ends a run that touched nothing with message messageId (title 1140,
    // one OK button): the run lock is given up first, so that a run waiting
    // for this one need not wait for the answer to the box.
    void refuseRun(unsigned int messageId);

    // --- The patch procedure (patch_procedure.cpp) ---------------------------

    // Applies the patch once every check of the entry point has passed.
    // architecture 2: the 32-bit libraries into the install folder;
    // architecture 1: the 64-bit libraries into the install folder, then the
    // 32-bit ones into the product's 32-bit folder (read32BitFolder); any
    // other code: message 1120 and nothing else.  The 32-bit folder is
    // joined with the names as the install folder is (joinPath).  In order:
    // - what an interrupted run left of each library is taken up
    //   (recoverLibrary: its temporary file removed, a library cut off from
    //   its name moved back from its backup); a backup that cannot be moved
    //   back ends the run with message 1200 and "Failed to restore file
    //   <dst> from <dst>.bak";
    // - each new library of the branch against the installed one
    //   (libraryStanding, patch_standing.h), and the verdict on them
    //   (patchVerdict): every installed library the same version as the new
    //   one, none of them replaced by an earlier run, ends the run with
    //   message 1170, a first library newer than the patch's with message
    //   1130, with nothing touched;
    // - every library of the branch must lie beside the installer, or the
    //   run ends with message 1200 and "Failed to find file <source>" before
    //   the product's process is stopped;
    // - killProcess("lockwell.exe"), which waits up to 5000 ms for a
    //   terminated process to end;
    // - the libraries that an earlier run replaced are recorded as this
    //   run's own replacements (adoptReplacement), then replaceFile for each
    //   library in turn, except those that are the new version already,
    //   which stay as they are with their backups.  When one fails
    //   (replaceFile reports it: message 1200 and the 1121 line), the
    //   recorded replacements are restored from their backups, latest first,
    //   each logged (restoreReplacedFiles), and the run ends: every original
    //   library is under its own name, and a later run can apply the patch;
    // - the patch record (recordAppliedPatch).  When it cannot be written,
    //   the patch is not applied either: message 1200, "Failed to write the
    //   patch record", and every library restored as above;
    // - the run lock is given up (endExclusiveRun): the outcome is settled;
    // - message 1160 with Yes and No (default No); Yes restarts the machine
    //   (CKRXWinReboot::rebootSystem without a further question).
    // A refusal gives the run lock up before its message; a failed run keeps
    // it until the libraries are put back, which comes after its message.
    // Anything thrown is logged (krx_catch.h); before the record was written
    // it ends the run like a failed replacement, with message 1200.
    void applyPatch(int architecture);

    // Writes the patch record of a branch: "updated" lists
    // krxlkw_windows_hook.dll and krxlkw_keyboard_hook.dll, for architecture
    // 1 further krxlkw_windows_hook_x64.dll and krxlkw_keyboard_hook_x64.dll.
    // True when it is written whole.  Otherwise a record key that was not
    // there before the call is removed again, so that no later run takes a
    // half-written record for an applied patch; false.
    bool recordAppliedPatch(int architecture);

    // Removes the patch record key (the machine's own view, with whatever
    // values it holds).  True when it is gone or was never there.
    bool removePatchRecord(int patchNumber);

    int m_bSilent;
    CKRXWCharString m_strLogFileName;

private:
    // The folder pinInstallFolder read; m_bInstallFolderPinned tells whether
    // resolveProductPath uses it.
    bool m_bInstallFolderPinned;
    CKRXWCharString m_strPinnedInstallFolder;

    // This run's turn among the runs on this machine.
    CPatchRunLock m_runLock;

    // Full destination paths of this run's replacements, in order.  The node
    // identifier of replacement k (counted from 1) is k when a backup of the
    // library it replaced exists, -k when the destination did not exist.
    CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> m_replaced;
};

extern CPatchHelper g_patchHelper;

// The product's 32-bit folder: "InstallPath" under HKEY_LOCAL_MACHINE
// "Software\Norvik\Vaultrix" read through the 32-bit registry view (the
// legacy location is not asked).  The invalid (empty) string when it cannot
// be read, which leaves the 32-bit libraries' names bare, so that they go to
// the install folder.
CKRXWCharString read32BitFolder();

// Loads a string-table text of this program into a 300-unit buffer; the
// invalid (empty) string when the selected language has no text for the ID.
CKRXWCharString loadPatchString(unsigned int id);

// String-table text id with path in place of its first "%s"; the text as
// loaded when it has none (an empty text where the language lacks it).
// False, text untouched, when it cannot be built whole.
bool formatPatchString(unsigned int id, const CKRXWCharString& path, CKRXWCharString& text);

// version.dll, through which getFileVersion reads version resources: loaded
// from the system folder only (krxLoadSystemLibrary), never from the
// installer's folder or the current directory.  An empty holder when it
// cannot be loaded.
CKRXScopedModule loadVersionLibrary();

// The text of a string for the platform's calls: "" for the invalid string.
inline const wchar_t* wideText(const CKRXWCharString& s) { return s.isValid() ? s.getWideBuffer() : L""; }
