#pragma once
// Small helpers shared by the test suites: real registry and file operations
// for setting up a scenario, and running a program under the box clicker.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace krxtest {

// Folder of the running test executable, without a trailing backslash; the
// programs under test and the helper programs are built into the same folder.
std::wstring binDir();

// Whether the machine is a 64-bit Windows, whatever this program's build.
bool is64BitMachine();
// The registry view of the machine's own keys as a test names it:
// KEY_WOW64_64KEY on a 64-bit machine; none on a 32-bit one, which has one
// view only.
REGSAM machineView();

// The build this program belongs to: L"x64" or L"x86".
const wchar_t* ownBuild();
// The folder of the programs of a build (L"x64" or L"x86"), without a
// trailing backslash: binDir() for this program's own build; the other
// build's folder lies beside it (build/bin and build/bin-x86).
std::wstring buildBinDir(const std::wstring& build);

// Registry set-up.  `view` is 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
// Each returns true on success; failures are reported by the caller's ASSERT.
bool setRegString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value,
                  REGSAM view = 0);
bool setRegDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value, REGSAM view = 0);
bool createRegKey(HKEY root, const std::wstring& path, REGSAM view = 0);
bool regKeyExists(HKEY root, const std::wstring& path, REGSAM view = 0);
// Deletes a key with everything below it; a missing key is not an error.
void deleteRegTree(HKEY root, const std::wstring& path, REGSAM view = 0);

// Files.
std::vector<unsigned char> readFileBytes(const std::wstring& path);
bool writeFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);
bool fileExists(const std::wstring& path);
// Creates the folder and its parents; what is in it already stays.
void makeFolder(const std::wstring& path);
// Creates the folder (and its parents) and removes the files in it.
void makeEmptyFolder(const std::wstring& path);

// The lines of a text file as bytes, without their LF or CR LF ends; empty
// when the file cannot be read.
std::vector<std::string> readLines(const std::wstring& path);
// Waits up to `timeoutMs` until the text file holds `line` as one of its
// lines (for files that another process is writing); true when it does.
bool waitForLine(const std::wstring& path, const std::string& line, DWORD timeoutMs);

// The bytes a UTF-16LE text file holds for this text, with the byte-order
// mark when `withBom`.
std::vector<unsigned char> utf16Text(const std::wstring& text, bool withBom = true);
// The same for these lines, each ended by CR LF.
std::vector<unsigned char> utf16File(const std::vector<std::wstring>& lines, bool withBom = true);

std::wstring fromUtf8(const std::string& s);

// One run of a program under boxclick.exe: every message box it showed (title,
// text), in order, and how it ended.
struct BoxRun {
    std::vector<std::pair<std::wstring, std::wstring>> boxes;
    bool started = false;
    // When not started: the platform's error code from the start of the
    // program, or of the box clicker itself.
    DWORD startError = 0;
    bool timedOut = false;
    DWORD exitCode = 0xFFFFFFFF;
};

struct RunOptions {
    std::wstring workingDir;          // empty: inherit
    std::wstring clicks = L"ok";      // buttons for successive boxes: ok, cancel, yes, no
    std::vector<std::pair<std::wstring, std::wstring>> environment;  // added or replaced variables
    DWORD timeoutMs = 30000;
};

// Runs `commandLine` (program path and arguments, as written on a command line)
// under the box clicker and waits for it to end.
BoxRun runWithBoxClicker(const std::wstring& commandLine, const RunOptions& options);

// The record that a box clicker started some other way wrote (its --out
// file): a missing or empty record has no exit code (0xFFFFFFFF).
BoxRun readBoxRecord(const std::wstring& path);

}  // namespace krxtest
