// A run cut short anywhere - right after any of its file and registry
// steps, or halfway through writing a library - loses nothing: every library
// is whole under its own name or in its backup, a following run completes
// the patch with the originals as backups, and a following run that fails
// leaves every original library under its own name.  The run is the
// procedure of interrupt_probe.exe (64-bit branch), which ends its own
// process at the chosen point; the following runs are the real installer's.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "procedure_fixture.h"

namespace proctest {
namespace {

const int k64BitBranch = 1;

const std::vector<std::wstring> kLibraries = {inProduct(kWindowsHook64), inProduct(kKeyboardHook64),
                                              in32BitFolder(kWindowsHook), in32BitFolder(kKeyboardHook)};
// The new library the installer brings for the last of them: held open, it
// makes a run fail at the last library, whatever the earlier ones are.
const std::wstring kLastSource = std::wstring(kInstallerDir) + L"\\" + kKeyboardHook;

std::wstring temporaryOf(const std::wstring& library) { return library + L".8104.tmp"; }

// Where a run is cut short: after its k-th step, or halfway through its
// k-th copy.
struct Point {
    const wchar_t* kind;  // L"step" or L"copy"
    unsigned long k;
};

std::string describe(const Point& point) {
    return std::string(point.kind == std::wstring(L"step") ? "after step " : "halfway through copy ") +
           std::to_string(point.k);
}

class Interruption : public ProcedureTest {
protected:
    // A fresh product with its old libraries, as before any run, and the
    // probe beside the installer.
    Files freshProduct() {
        ProcedureTest::SetUp();
        EXPECT_TRUE(
            krxtest::copyFromBin(L"interrupt_probe.exe", std::wstring(kInstallerDir) + L"\\interrupt_probe.exe"));
        installWithLibraries();
        return productFiles();
    }

    // Runs the probe; its exit code (99: cut short), and its report's values.
    DWORD runInterruptProbe(const std::wstring& arguments, std::map<std::string, long>* pReport = nullptr) {
        const ProbeReport probe =
            runReportingProbe(L"interrupt_probe.exe", std::to_wstring(k64BitBranch) + L" " + arguments);
        EXPECT_TRUE(probe.run.boxes.empty());
        if (pReport) *pReport = probe.values;
        return probe.run.exitCode;
    }

    // Every point of a whole run of the probe, learned from one such run.
    std::vector<Point> everyPoint() {
        freshProduct();
        std::map<std::string, long> counted;
        EXPECT_EQ(0u, runInterruptProbe(L"count", &counted));
        std::vector<Point> points;
        for (long k = 1; k <= counted["steps"]; ++k) points.push_back({L"step", static_cast<unsigned long>(k)});
        for (long k = 1; k <= counted["copies"]; ++k) points.push_back({L"copy", static_cast<unsigned long>(k)});
        return points;
    }

    void interruptAt(const Point& point) {
        ASSERT_EQ(99u, runInterruptProbe(point.kind + (L" " + std::to_wstring(point.k))))
            << "the run was cut short there";
    }

    // Each library is whole under its own name (the old or the new one), or
    // its name is empty and its backup holds the old one; never a
    // half-written file under a library's name.
    void expectNothingLost(const Files& original) {
        for (const std::wstring& library : kLibraries) {
            const std::wstring version = versionOf(library);
            if (version.empty()) {
                EXPECT_EQ(original.at(library), krxtest::readFileBytes(library + L".bak"))
                    << library.c_str() << " is in its backup";
            } else {
                EXPECT_TRUE(version == kOldVersion || version == kNewVersion) << library.c_str() << ": " << version.c_str();
            }
        }
    }

    // The patch complete: the new libraries, each original as its backup,
    // the record, and no temporary file left.
    void expectComplete(const Files& original) {
        for (const std::wstring& library : kLibraries) {
            EXPECT_EQ(kNewVersion, versionOf(library)) << library.c_str();
            EXPECT_EQ(original.at(library), krxtest::readFileBytes(library + L".bak")) << library.c_str();
            EXPECT_FALSE(krxtest::fileExists(temporaryOf(library))) << library.c_str();
        }
        EXPECT_TRUE(recordExists());
    }
};

TEST_F(Interruption, ThenARunCompletesThePatch) {
    const std::vector<Point> points = everyPoint();
    ASSERT_GE(points.size(), 16u) << "three steps and a copy per library, and the record's";
    for (const Point& point : points) {
        SCOPED_TRACE(describe(point));
        const Files original = freshProduct();
        interruptAt(point);
        expectNothingLost(original);

        EXPECT_TRUE(run(L"/s").boxes.empty());

        expectComplete(original);
        const std::vector<std::wstring> log = productLog();
        ASSERT_FALSE(log.empty());
        // A record already written whole says the patch is applied.
        EXPECT_TRUE(log.back() == answered(kText1160, IDNO) || log.back() == answered(kText1170, IDOK))
            << std::string(log.back().begin(), log.back().end());
    }
}

// What makes the run after the interruption fail.
struct Failure {
    const char* name;
    // Whether it can make that run fail after this interruption; set up
    // when it can, and undone by the returned action once the run is over.
    bool (*applies)();
    std::function<void()> (*setUp)();
};

// The last library, held open by another program, cannot be moved to its
// backup: for every interruption that left it whole and old under its name.
bool lastLibraryIsOld() { return versionOf(kLibraries.back()) == kOldVersion; }
std::function<void()> holdLastLibrary() {
    auto holder = std::make_shared<krxtest::FileHolder>(kLibraries.back());
    EXPECT_TRUE(holder->holding()) << holder->whyNotHolding();
    return [holder] { EXPECT_TRUE(holder->release()); };
}

// A volatile key where the record's parent must be: the record cannot be
// written, after every library was replaced - for every interruption before
// the record's key was made.
const std::wstring kPatchKey = std::wstring(kCurrentKey) + L"\\Patch";
bool noRecordYet() { return !krxtest::regKeyExists(HKEY_LOCAL_MACHINE, kPatchKey); }
std::function<void()> blockTheRecord() {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPatchKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegCloseKey(key);
    return [] { krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kPatchKey); };
}

const Failure kFailures[] = {
    {"LastLibraryLocked", lastLibraryIsOld, holdLastLibrary},
    {"RecordCannotBeWritten", noRecordYet, blockTheRecord},
};

void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.name; }

class InterruptionThenFailure : public Interruption, public ::testing::WithParamInterface<Failure> {};

TEST_P(InterruptionThenFailure, LeavesEveryOriginalUnderItsNameAndALaterRunCompletes) {
    const Failure& failure = GetParam();
    const std::vector<Point> points = everyPoint();
    size_t failed = 0;
    for (const Point& point : points) {
        SCOPED_TRACE(describe(point));
        const Files original = freshProduct();
        interruptAt(point);
        if (!failure.applies()) continue;
        ++failed;
        {
            const std::function<void()> undo = failure.setUp();
            const krxtest::BoxRun r = run(L"/s");
            undo();
        }
        const std::vector<std::wstring> log = productLog();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), answered(kText1200, IDOK))) << "the run failed";
        EXPECT_EQ(original, productFiles()) << "every original library under its own name, nothing else left";
        EXPECT_FALSE(recordExists());

        EXPECT_TRUE(run(L"/s").boxes.empty());

        expectComplete(original);
    }
    EXPECT_GE(failed, points.size() / 2) << "the failure applied after most interruptions";
    std::printf("%s: a failing run after %zu of %zu interruption points\n", failure.name, failed, points.size());
}

INSTANTIATE_TEST_SUITE_P(Patch, InterruptionThenFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
