// The branch the installer takes on the machine it runs on, run to the end:
// the libraries it replaces (with a backup of each), the record and where
// it lies, and the whole patch log.  The same expectations for every build
// on the same machine.
#include "arch_fixture.h"

namespace archtest {
namespace {

using Branch = ArchTest;

TEST_F(Branch, ReplacesTheMachinesLibrariesAndRecordsThemInTheMachinesView) {
    installForMachine();
    const Files before = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    EXPECT_TRUE(run(L"/s").boxes.empty());

    Files expected = before;
    for (const std::wstring& path : branchLibraries()) {
        expected[path] = krxtest::readFileBytes(std::wstring(kInstallerDir) + path.substr(path.rfind(L'\\')));
        expected[path + L".bak"] = before.at(path);
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
    }
    EXPECT_EQ(expected, productFiles());
    EXPECT_EQ(krxtest::utf16File(joined(fullScan(processes), {answered(kText1160, IDNO)})), installLog());
    EXPECT_TRUE(workLog().empty());

    EXPECT_TRUE(recordInMachineViewOnly());
    PatchRecord record;
    ASSERT_TRUE(readRecord(kCurrentKey, record));
    EXPECT_EQ(kDescription, record.description);
    EXPECT_EQ(recordedNames(), record.updated);
}

// Product detection asks the machine's own view first, then the other one,
// and the record is kept in the machine's own view whatever the build: a
// 32-bit build must not take its redirected view for the machine's.
struct ViewCase {
    const char* name;
    REGSAM productView;    // where "Version" and "InstallPath" are stored
    REGSAM recordView;     // where a record is there before the run (0: none)
    bool only64BitMachine;
    bool patched;          // otherwise refused with 1170
};

const ViewCase kViewCases[] = {
    {"ProductInTheMachinesView", KEY_WOW64_64KEY, 0, false, true},
    {"ProductIn32BitViewOnly", KEY_WOW64_32KEY, 0, true, true},
    {"RecordInTheMachinesView", KEY_WOW64_64KEY, KEY_WOW64_64KEY, false, false},
    // A record in the 32-bit view of a 64-bit machine is not the product's.
    {"RecordIn32BitViewOnly", KEY_WOW64_64KEY, KEY_WOW64_32KEY, true, true},
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class Views : public ArchTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(Views, AreTheMachinesForEveryBuild) {
    const ViewCase& c = GetParam();
    if (c.only64BitMachine && !is64BitMachine()) GTEST_SKIP() << "a 32-bit machine has one view";
    installProduct(L"8.30.15", kCurrentKey, c.productView);
    const std::vector<std::wstring> names = {is64BitMachine() ? kWindowsHook64 : kWindowsHook,
                                             is64BitMachine() ? kKeyboardHook64 : kKeyboardHook};
    for (const std::wstring& name : names) ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, inProduct(name)));
    if (c.recordView != 0) {
        ASSERT_TRUE(krxtest::createRegKey(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104",
                                          c.recordView));
    }

    run(L"/s");

    const std::vector<std::wstring> entries = productLog();
    ASSERT_FALSE(entries.empty()) << "the log lies in the install folder";
    EXPECT_TRUE(workLog().empty());
    if (!c.patched) {
        EXPECT_EQ(std::vector<std::wstring>{answered(kText1170, IDOK)}, entries);
        EXPECT_EQ(kOldVersion, versionOf(inProduct(names[0])));
        return;
    }
    EXPECT_EQ(answered(kText1160, IDNO), entries.back());
    for (const std::wstring& name : names) EXPECT_EQ(kNewVersion, versionOf(inProduct(name))) << name.c_str();
    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104",
                                      machineView()));
}

INSTANTIATE_TEST_SUITE_P(Arch, Views, ::testing::ValuesIn(kViewCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace archtest
