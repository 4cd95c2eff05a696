#pragma once
// End-to-end fixture of the patch procedure: an installed product with hook
// libraries in its install folder and its 32-bit folder, the installer (or
// apply_probe.exe, which runs the procedure with an architecture code of the
// test's choice) beside the libraries it brings, and what a run leaves behind:
// the product's files, the patch record and the patch log.
#include <map>
#include <string>
#include <vector>

#include "../patch/patch_fixture.h"
#include "krx_test_libraries.h"
#include "krx_test_programs.h"

namespace proctest {

using namespace patchtest;

// The product's folders as it stores them, with the trailing backslash.  The
// install folder's name is longer than 8.3 form, so Wine reports a program
// started from it in the letter case it was started with.
extern const wchar_t kProductDir[];
extern const wchar_t k32BitDir[];
// A file in one of them.
inline std::wstring inProduct(const std::wstring& name) { return kProductDir + name; }
inline std::wstring in32BitFolder(const std::wstring& name) { return k32BitDir + name; }
// The version of the installed libraries before the patch.
extern const wchar_t kOldVersion[];
extern const std::wstring kDescription;

inline std::wstring withoutBackslash(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

// Every file of a folder with its bytes, by full path.
using Files = std::map<std::wstring, std::vector<unsigned char>>;

// The version of a library as the installer reads it: "a.b.c.d", "none" for
// a file without version information, "" for no file.
std::wstring versionOf(const std::wstring& path);

// The values of a patch record; false when its key is not there.
struct PatchRecord {
    std::wstring description;
    std::vector<std::wstring> updated;
};
bool readRecord(const std::wstring& productKey, PatchRecord& record);
bool recordExists(const std::wstring& productKey = kCurrentKey);

class ProcedureTest : public PatchInstallerTest {
protected:
    ProcedureTest() { m_installDir = kProductDir; }
    // As the installer's fixture, and an empty 32-bit folder.  The desktop
    // process is started here, so that no run starts it in the middle of a
    // process scan.
    void SetUp() override;

    // The product 8.30.15 under `key` with every hook library in `version`:
    // the four in the install folder, the two 32-bit ones also in the 32-bit
    // folder, whose path is stored in the 32-bit registry view under
    // `folderKey` (none when it is null).
    void installWithLibraries(const std::wstring& version = kOldVersion, const wchar_t* folderKey = kCurrentKey,
                              const wchar_t* key = kCurrentKey);

    // Every file of the install folder and the 32-bit folder but the patch log.
    Files productFiles() const;
    std::vector<std::wstring> productLog() const { return logEntries(installLog()); }

    // A probe program of the installer folder (`program`), run from the
    // working folder under the box clicker, answered with `clicks`, with its
    // report file and then `arguments` on its command line: its run and the
    // "name<TAB>number" lines it reported (probe_report.h).
    struct ProbeReport {
        krxtest::BoxRun run;
        std::map<std::string, long> values;
    };
    ProbeReport runReportingProbe(const wchar_t* program, const std::wstring& arguments,
                                  const std::wstring& clicks = L"ok") const;

    // apply_probe.exe from the installer folder: applyPatch(architecture),
    // silent or answered with `clicks`; how long the procedure took.
    struct ProbeRun {
        krxtest::BoxRun run;
        long elapsedMs = -1;
    };
    ProbeRun runProbe(int architecture, bool silent, const std::wstring& clicks = L"ok");

    // The log entries of the process scan: the product's lockwell.exe to be
    // stopped, then the image of each process in `processes` before `end`.
    std::vector<std::wstring> scanEntries(const std::vector<krxtest::ProcessEntry>& processes, size_t end) const;
    // The scan of a run of `program` (in the installer folder) under the box
    // clicker that finds no product process: every process of `before`, then
    // the clicker and the program, which started after it.
    std::vector<std::wstring> fullScan(const std::vector<krxtest::ProcessEntry>& before,
                                       const wchar_t* program = L"patch8104.exe") const;
    std::wstring terminatedEntry(const std::wstring& image) const;

    // Two runs that overlap: with the product's process running, the
    // installer `first` starts silently, and `second` (another installer
    // file in the installer folder) 1.5 s later, while the first waits
    // after stopping the product.  Expects the second to have waited for
    // the first and found the patch applied: every library of the 64-bit
    // branch new with its original as the backup, the record, the first
    // run's whole log and the second's refusal.
    void expectOverlappingRunsTakeTurns(const std::wstring& first, const std::wstring& second);
};

// Where the process with this ID stands among `processes`; -1 when it is not there.
int positionOf(const std::vector<krxtest::ProcessEntry>& processes, DWORD id);

// "Restored file <path> from <path>.bak" for each path, in the order given.
std::vector<std::wstring> restoredEntries(const std::vector<std::wstring>& paths);

template <class T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace proctest
