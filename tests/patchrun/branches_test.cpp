// The two branches of the patch procedure, run to the end: which libraries
// each replaces (keeping a backup of each), where the 32-bit libraries of a
// 64-bit machine go, that what is installed is writable whatever the package,
// and the patch record each leaves.  The installer takes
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
    bool readOnly;                       // the package and the installed libraries are read-only
    bool folderWithoutBackslash;         // the 32-bit folder is stored without its trailing backslash
};

const BranchCase kBranches[] = {
    {"ThirtyTwoBit", 2, kCurrentKey,
     {inProduct(kWindowsHook), inProduct(kKeyboardHook)}, k32BitNames, false, false},
    {"SixtyFourBit", 1, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames, false, false},
    {"Installer", kInstaller, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames, false, false},
    // Without a 32-bit folder the 32-bit libraries go to the install folder.
    {"SixtyFourBitWithout32BitFolder", 1, nullptr,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), inProduct(kWindowsHook),
      inProduct(kKeyboardHook)},
     k64BitNames, false, false},
    // Only the current location holds the 32-bit folder; the legacy one is not asked.
    {"InstallerWith32BitFolderAtTheLegacyLocation", kInstaller, kLegacyKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), inProduct(kWindowsHook),
      inProduct(kKeyboardHook)},
     k64BitNames, false, false},
    // A CD, a mounted image or an archive that keeps attributes.
    {"InstallerFromAReadOnlyPackageOverReadOnlyLibraries", kInstaller, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames, true, false},
    // Written by hand or by another tool: the libraries go into the folder,
    // not beside it under a name that begins with the folder's.
    {"InstallerWith32BitFolderWithoutBackslash", kInstaller, kCurrentKey,
     {inProduct(kWindowsHook64), inProduct(kKeyboardHook64), in32BitFolder(kWindowsHook),
      in32BitFolder(kKeyboardHook)},
     k64BitNames, false, true},
};

void makeReadOnly(const std::wstring& path) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path.c_str();
}

class Branches : public ProcedureTest, public ::testing::WithParamInterface<BranchCase> {};

TEST_P(Branches, ReplaceTheirLibrariesWithBackupsAndRecordThem) {
    const BranchCase& c = GetParam();
    installWithLibraries(kOldVersion, c.folderKey);
    if (c.folderWithoutBackslash) {
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, c.folderKey, L"InstallPath",
                                          withoutBackslash(k32BitDir), KEY_WOW64_32KEY));
    }
    if (c.readOnly) {
        for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook})
            makeReadOnly(std::wstring(kInstallerDir) + L"\\" + name);
        for (const std::wstring& path : c.replaced) makeReadOnly(path);
    }
    const Files before = productFiles();
    std::map<std::wstring, DWORD> attributesBefore;
    for (const std::wstring& path : c.replaced) attributesBefore[path] = GetFileAttributesW(path.c_str());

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
        EXPECT_EQ(0u, GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) << path.c_str();
        EXPECT_EQ(attributesBefore[path], GetFileAttributesW((path + L".bak").c_str())) << path.c_str();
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

// Wherever product detection finds the install folder, and however it is
// written, a whole run of the installer - the product's process, every
// library with its backup, the record and every log line - goes to that one
// folder.
struct FolderSourceCase {
    const char* name;
    const wchar_t* key;  // where "Version" and "InstallPath" are stored
    REGSAM view;
    bool withoutBackslash;  // "InstallPath" lacks its trailing backslash
    bool productRunning;
};

const FolderSourceCase kFolderSources[] = {
    {"CurrentLocation", kCurrentKey, 0, false, false},
    {"LegacyLocation", kLegacyKey, 0, false, false},
    {"CurrentLocationIn32BitViewOnly", kCurrentKey, KEY_WOW64_32KEY, false, false},
    {"CurrentLocationWithoutBackslashProductRunning", kCurrentKey, 0, true, true},
    {"CurrentLocationIn32BitViewOnlyWithoutBackslash", kCurrentKey, KEY_WOW64_32KEY, true, false},
};

class InstallFolderSources : public ProcedureTest, public ::testing::WithParamInterface<FolderSourceCase> {};

TEST_P(InstallFolderSources, HoldTheWholeRun) {
    const FolderSourceCase& c = GetParam();
    installProduct(L"8.30.15", c.key, c.view);
    if (c.withoutBackslash) {
        ASSERT_TRUE(
            krxtest::setRegString(HKEY_LOCAL_MACHINE, c.key, L"InstallPath", withoutBackslash(kProductDir), c.view));
    }
    const std::vector<std::wstring> names = {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook};
    for (const std::wstring& name : names) ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, inProduct(name)));
    krxtest::ChildProcess product;
    if (c.productRunning) {
        product = krxtest::startStandIn(withoutBackslash(kProductDir));
        ASSERT_TRUE(product.started());
    }
    const Files before = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    EXPECT_TRUE(run(L"/s").boxes.empty());

    Files expected = before;
    for (const std::wstring& name : names) {
        expected[inProduct(name)] = krxtest::readFileBytes(std::wstring(kInstallerDir) + L"\\" + name);
        expected[inProduct(name) + L".bak"] = before.at(inProduct(name));
    }
    EXPECT_EQ(expected, productFiles());
    std::vector<std::wstring> scan = fullScan(processes);
    if (c.productRunning) {
        scan = joined(scanEntries(processes, positionOf(processes, product.id())),
                      {terminatedEntry(inProduct(L"lockwell.exe"))});
        DWORD code = 99;
        EXPECT_TRUE(product.wait(0, code)) << "the product's process was stopped";
    }
    EXPECT_EQ(krxtest::utf16File(joined(scan, {answered(kText1160, IDNO)})), installLog());
    EXPECT_TRUE(workLog().empty());
    EXPECT_TRUE(recordExists(c.key));
}

INSTANTIATE_TEST_SUITE_P(Procedure, InstallFolderSources, ::testing::ValuesIn(kFolderSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace proctest
