// The version of the new window-hook library against the installed one
// decides whether the patch has anything to do.  A refusal touches nothing:
// no file, no process, no record; only the patch log hears of it.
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
    {"Same", kNewVersion, kNewVersion, &kText1170},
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

}  // namespace
}  // namespace proctest
