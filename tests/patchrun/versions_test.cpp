// The versions of the new libraries against the installed ones decide
// whether the patch has anything to do: the first library's alone whether
// the patch applies to the product at all, all of them whether it is
// applied already.  A refusal touches nothing: no file, no process, no
// record; only the patch log hears of it.
#include "procedure_fixture.h"

namespace proctest {
namespace {

struct VersionCase {
    const char* name;
    const wchar_t* installed;     // the installed 64-bit window hook: a version, "none" (no version resource), "" (no file)
    const wchar_t* brought;       // the installer's 64-bit window hook
    const std::wstring* refusal;  // nullptr: the patch is applied
};

const VersionCase kVersionCases[] = {
    {"NewerBuild", kOldVersion, kNewVersion, nullptr},
    {"NewerInTheLastFieldOnly", L"8.30.8104.1", L"8.30.8104.2", nullptr},
    {"InstalledZeroInTheFirstWordOnly", L"0.0.0.1", kNewVersion, nullptr},
    {"InstalledMissing", L"", kNewVersion, nullptr},
    {"InstalledWithoutVersion", L"none", kNewVersion, nullptr},
    {"InstalledZero", L"0.0.0.0", kNewVersion, nullptr},
    {"BroughtZero", kOldVersion, L"0.0.0.0", nullptr},
    {"BroughtWithoutVersion", kOldVersion, L"none", nullptr},
    {"InstalledNewerInTheLastField", L"8.30.8104.2", kNewVersion, &kText1130},
    {"InstalledNewerInTheFirstWordSmallerInTheSecond", L"8.31.0.0", kNewVersion, &kText1130},
    // Words compared as unsigned numbers: a top bit set is a large number.
    {"InstalledSecondWordWithTopBit", L"8.30.40000.0", kNewVersion, &kText1130},
    {"InstalledFirstWordWithTopBit", L"40000.0.0.0", kNewVersion, &kText1130},
};

class Versions : public ProcedureTest, public ::testing::WithParamInterface<VersionCase> {
protected:
    void SetUp() override {
        ProcedureTest::SetUp();
        const VersionCase& c = GetParam();
        installWithLibraries();
        const std::wstring installed = inProduct(kWindowsHook64);
        DeleteFileW(installed.c_str());
        if (*c.installed) {
            ASSERT_TRUE(krxtest::copyTestLibrary(c.installed, installed));
        }
        provideLibrary(kWindowsHook64, c.brought);
    }
};

TEST_P(Versions, DecideWhetherThePatchGoesAhead) {
    const VersionCase& c = GetParam();
    if (c.refusal) {
        krxtest::ChildProcess standIn = krxtest::startStandIn(withoutBackslash(kProductDir));
        ASSERT_TRUE(standIn.started());
        const Files before = productFiles();

        const krxtest::BoxRun r = run(L"");

        const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, *c.refusal}};
        EXPECT_EQ(boxes, r.boxes);
        EXPECT_EQ(krxtest::utf16File({answered(*c.refusal, IDOK)}), installLog());
        EXPECT_EQ(before, productFiles()) << "no file touched";
        EXPECT_TRUE(standIn.running()) << "no process stopped";
        EXPECT_FALSE(recordExists());
        return;
    }

    EXPECT_TRUE(run(L"/s").boxes.empty());

    EXPECT_EQ(krxtest::readFileBytes(std::wstring(kInstallerDir) + L"\\" + kWindowsHook64),
              krxtest::readFileBytes(inProduct(kWindowsHook64)));
    EXPECT_EQ(std::wstring(c.installed).empty(), !krxtest::fileExists(inProduct(kWindowsHook64) + L".bak"))
        << "a backup exactly when there was a library to keep";
    EXPECT_TRUE(recordExists());
    const std::vector<std::wstring> entries = productLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDNO), entries.back());
}

INSTANTIATE_TEST_SUITE_P(Procedure, Versions, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A product that has part of the patch and no record: what a run killed
// after its first replacements leaves, or a run whose undo could not put
// every library back.  The libraries already new stay as they are, with
// their backups, which hold the libraries they replaced; the others are
// replaced.  A product whose every library is new, each with such a backup,
// is what a run killed just before its record leaves: it gets its record,
// and nothing else is touched or stopped.  Only a product whose every
// library is new without a backup of another version is refused.
const int kInstaller = -100;  // the case runs patch8104.exe itself

struct PartCase {
    const char* name;
    int architecture;         // apply_probe's code, or kInstaller
    std::vector<bool> isNew;  // per library of the branch, in its order: the new version already
    bool backedUp;            // the new ones were put in place by a run, the originals kept as .bak
};

const PartCase kPartCases[] = {
    {"FirstReplaced", kInstaller, {true, false, false, false}, true},
    {"AllButTheLastReplaced", kInstaller, {true, true, true, false}, true},
    {"OneLeftByAnUndo", kInstaller, {false, false, true, false}, true},
    {"AllReplaced", kInstaller, {true, true, true, true}, true},
    {"AllNewWithoutBackups", kInstaller, {true, true, true, true}, false},
    {"ThirtyTwoBitFirstReplaced", 2, {true, false}, true},
    {"ThirtyTwoBitAllReplaced", 2, {true, true}, true},
    {"ThirtyTwoBitAllNewWithoutBackups", 2, {true, true}, false},
};

class PartlyPatched : public ProcedureTest, public ::testing::WithParamInterface<PartCase> {
protected:
    // The branch's installed libraries, in the order it replaces them.
    std::vector<std::wstring> branchLibraries(int architecture) const {
        if (architecture == 2) return {inProduct(kWindowsHook), inProduct(kKeyboardHook)};
        return {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
                in32BitFolder(kKeyboardHook)};
    }
};

TEST_P(PartlyPatched, IsCompletedWithTheOriginalsAsBackupsUnlessEveryLibraryIsNew) {
    const PartCase& c = GetParam();
    installWithLibraries();
    const std::vector<std::wstring> libraries = branchLibraries(c.architecture);
    ASSERT_EQ(libraries.size(), c.isNew.size());
    const Files original = productFiles();
    bool allNew = true;
    for (size_t i = 0; i < libraries.size(); ++i) {
        allNew = allNew && c.isNew[i];
        if (!c.isNew[i]) continue;
        // As a run replaces it, or as a library that came new.
        if (c.backedUp) {
            ASSERT_TRUE(
                MoveFileExW(libraries[i].c_str(), (libraries[i] + L".bak").c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        ASSERT_TRUE(krxtest::copyTestLibrary(kNewVersion, libraries[i]));
    }
    const bool viaInstaller = c.architecture == kInstaller;

    if (allNew) {
        krxtest::ChildProcess product = krxtest::startStandIn(withoutBackslash(kProductDir));
        ASSERT_TRUE(product.started());
        const Files before = productFiles();

        const wchar_t* const answer = c.backedUp ? L"no" : L"ok";  // the restart question, or the refusal
        krxtest::RunOptions options;
        options.clicks = answer;
        const krxtest::BoxRun r = viaInstaller ? run(L"", options) : runProbe(c.architecture, false, answer).run;

        const std::wstring& outcome = c.backedUp ? kText1160 : kText1170;
        const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, outcome}};
        EXPECT_EQ(boxes, r.boxes);
        EXPECT_EQ(krxtest::utf16File({answered(outcome, c.backedUp ? IDNO : IDOK)}), installLog());
        EXPECT_EQ(before, productFiles()) << "no file touched";
        EXPECT_TRUE(product.running()) << "no process stopped";
        EXPECT_EQ(c.backedUp, recordExists());
        return;
    }
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    const krxtest::BoxRun r = viaInstaller ? run(L"/s") : runProbe(c.architecture, true).run;

    EXPECT_TRUE(r.boxes.empty());
    Files expected = original;
    for (const std::wstring& path : libraries) {
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
        expected[path] = krxtest::readFileBytes(std::wstring(kInstallerDir) + path.substr(path.rfind(L'\\')));
        expected[path + L".bak"] = original.at(path);
    }
    EXPECT_EQ(expected, productFiles()) << "every original kept as the backup of its library";
    EXPECT_EQ(krxtest::utf16File(joined(fullScan(processes, viaInstaller ? L"patch8104.exe" : L"apply_probe.exe"),
                                        {answered(kText1160, IDNO)})),
              installLog());
    EXPECT_TRUE(recordExists());
}

INSTANTIATE_TEST_SUITE_P(Procedure, PartlyPatched, ::testing::ValuesIn(kPartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
