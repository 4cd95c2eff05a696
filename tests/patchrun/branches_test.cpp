// The two branches of the patch procedure, run to the end: which libraries
// each replaces (keeping a backup of each), where the 32-bit libraries of a
// 64-bit machine go, and the patch record each leaves.  The installer takes
// the 64-bit branch under Wine; apply_probe.exe runs the procedure with the
// architecture code of the case.
#include "procedure_fixture.h"

namespace proctest {
namespace {

const int kInstaller = -100;  // the case runs patch8104.exe itself

const std::vector<std::wstring> k32BitNames = {kWindowsHook, kKeyboardHook};
const std::vector<std::wstring> k64BitNames = {kWindowsHook, kKeyboardHook, kWindowsHook64, kKeyboardHook64};

struct BranchCase {
    const char* name;
    int architecture;                    // apply_probe's code, or kInstaller
    const wchar_t* folderKey;            // where the 32-bit folder is stored (32-bit view), null: nowhere
    std::vector<std::wstring> replaced;  // full paths that get the new library and a backup, in order
    std::vector<std::wstring> recorded;  // the record's "updated" list
};

const BranchCase kBranches[] = {
    {"ThirtyTwoBit", 2, kCurrentKey,
     {inProduct(kWindowsHook), inProduct(kKeyboardHook)}, k32BitNames},
    {"SixtyFourBit", 1, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames},
    {"Installer", kInstaller, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames},
    // Without a 32-bit folder the 32-bit libraries go to the install folder.
    {"SixtyFourBitWithout32BitFolder", 1, nullptr,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), inProduct(kWindowsHook),
      inProduct(kKeyboardHook)},
     k64BitNames},
    // Only the current location holds the 32-bit folder; the legacy one is not asked.
    {"InstallerWith32BitFolderAtTheLegacyLocation", kInstaller, kLegacyKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), inProduct(kWindowsHook),
      inProduct(kKeyboardHook)},
     k64BitNames},
};

class Branches : public ProcedureTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(Branches, ReplaceTheirLibrariesWithBackupsAndRecordThem) {
    const BranchCase& c = GetParam();
    installWithLibraries(kOldVersion, c.folderKey);
    const Files before = productFiles();

    if (c.architecture == kInstaller) {
        EXPECT_TRUE(run(L"/s").boxes.empty());
    } else {
        EXPECT_TRUE(runProbe(c.architecture, true).run.boxes.empty());
    }

    // The replaced libraries are the new ones, each with a backup of the one
    // it replaced; every other file is as it was.
    Files expected = before;
    for (const std::wstring& path : c.replaced) {
        expected[path] = krxtest::readFileBytes(std::wstring(kInstallerDir) + path.substr(path.rfind(L'\\')));
        expected[path + L".bak"] = before.at(path);
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
    }
    EXPECT_EQ(expected, productFiles());

    PatchRecord record;
    ASSERT_TRUE(readRecord(kCurrentKey, record));
    EXPECT_EQ(kDescription, record.description);
    EXPECT_EQ(c.recorded, record.updated);

    const std::vector<std::wstring> entries = productLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDNO), entries.back());
}

INSTANTIATE_TEST_SUITE_P(Procedure, Branches, ::testing::ValuesIn(kBranches),
                         [](const auto& info) { return std::string(info.param.name); });

// A code that names no branch is refused before anything is looked at.
TEST_F(ProcedureTest, ArchitectureCodesWithoutABranchAreRefused) {
    for (int architecture : {0, 3, -1}) {
        SCOPED_TRACE(architecture);
        ProcedureTest::SetUp();
        installWithLibraries();
        krxtest::ChildProcess standIn = krxtest::startStandIn(withoutBackslash(kProductDir));
        ASSERT_TRUE(standIn.started());
        const Files before = productFiles();

        const ProbeRun probe = runProbe(architecture, false);

        const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, kText1120}};
        EXPECT_EQ(boxes, probe.run.boxes);
        EXPECT_EQ(krxtest::utf16File({answered(kText1120, IDOK)}), installLog());
        EXPECT_EQ(before, productFiles());
        EXPECT_TRUE(standIn.running());
        EXPECT_FALSE(recordExists());
    }
}

// The record lies under the product's own registry location.
struct LocationCase {
    const char* name;
    const wchar_t* productKey;
    const wchar_t* otherKey;
};

const LocationCase kLocations[] = {
    {"Current", kCurrentKey, kLegacyKey},
    {"Legacy", kLegacyKey, kCurrentKey},
};

class RecordLocations : public ProcedureTest, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(RecordLocations, TheRecordLiesUnderTheProductsLocation) {
    const LocationCase& c = GetParam();
    // No 32-bit folder: at the current location it would be found as the
    // install folder of a product kept at the legacy one.
    installWithLibraries(kOldVersion, nullptr, c.productKey);

    run(L"/s");

    PatchRecord record;
    ASSERT_TRUE(readRecord(c.productKey, record));
    EXPECT_EQ(kDescription, record.description);
    EXPECT_EQ(k64BitNames, record.updated);
    EXPECT_FALSE(recordExists(c.otherKey));
    // In the native (64-bit) view only.
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(c.productKey) + L"\\Patch\\8104",
                                       KEY_WOW64_32KEY));

    // The next run finds it there.
    run(L"/s");
    const std::vector<std::wstring> entries = productLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1170, IDOK), entries.back());
}

INSTANTIATE_TEST_SUITE_P(Procedure, RecordLocations, ::testing::ValuesIn(kLocations),
                         [](const auto& info) { return std::string(info.param.name); });

// Wherever product detection finds the install folder, a whole run of the
// installer - every library with its backup, the record and every log line
// - goes to that one folder.
struct FolderSourceCase {
    const char* name;
    const wchar_t* key;  // where "Version" and "InstallPath" are stored
    REGSAM view;
};

const FolderSourceCase kFolderSources[] = {
    {"CurrentLocation", kCurrentKey, 0},
    {"LegacyLocation", kLegacyKey, 0},
    {"CurrentLocationIn32BitViewOnly", kCurrentKey, KEY_WOW64_32KEY},
};

class InstallFolderSources : public ProcedureTest, public ::testing::WithParamInterface<FolderSourceCase> {};

TEST_P(InstallFolderSources, HoldTheWholeRun) {
    const FolderSourceCase& c = GetParam();
    installProduct(L"8.30.15", c.key, c.view);
    const std::vector<std::wstring> names = {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook};
    for (const std::wstring& name : names) ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, inProduct(name)));
    const Files before = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    EXPECT_TRUE(run(L"/s").boxes.empty());

    Files expected = before;
    for (const std::wstring& name : names) {
        expected[inProduct(name)] = krxtest::readFileBytes(std::wstring(kInstallerDir) + L"\\" + name);
        expected[inProduct(name) + L".bak"] = before.at(inProduct(name));
    }
    EXPECT_EQ(expected, productFiles());
    EXPECT_EQ(krxtest::utf16File(joined(fullScan(processes), {answered(kText1160, IDNO)})), installLog());
    EXPECT_TRUE(workLog().empty());
    EXPECT_TRUE(recordExists(c.key));
}

INSTANTIATE_TEST_SUITE_P(Procedure, InstallFolderSources, ::testing::ValuesIn(kFolderSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
