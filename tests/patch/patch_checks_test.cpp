// The installer's applicability checks, run end to end: each case prepares
// the registry and the reported Windows version, runs patch8104.exe and checks
// the message box it showed and the patch log byte for byte.
#include "patch_fixture.h"

using krxtest::BoxRun;
using krxtest::utf16File;

namespace patchtest {
namespace {

struct OutcomeCase {
    const char* name;
    bool registered;           // "Version" and "InstallPath" present
    bool policy;               // VTXInstall = 1 in the machine policy
    bool recorded;             // patch record key present
    const wchar_t* windows;    // Wine version name, nullptr for the prefix's Windows 7
    const wchar_t* version;
    const std::wstring* text;  // expected message, nullptr when every check passes
};

const OutcomeCase kOutcomes[] = {
    {"NotInstalled", false, false, false, nullptr, L"8.30.15", &kText1180},
    {"NotInstalledWinsOverRecordOsAndVersion", true, false, true, L"vista", L"8.31", &kText1180},
    {"AlreadyRecorded", true, true, true, nullptr, L"8.30.15", &kText1170},
    {"RecordWinsOverOsAndVersion", true, true, true, L"vista", L"8.31", &kText1170},
    {"Vista", true, true, false, L"vista", L"8.30.15", &kText1120},
    {"Server2003", true, true, false, L"win2003", L"8.30.15", &kText1120},
    {"Windows8", true, true, false, L"win8", L"8.30.15", &kText1120},
    {"Windows10", true, true, false, L"win10", L"8.30.15", &kText1120},
    {"OsWinsOverVersion", true, true, false, L"vista", L"8.31", &kText1120},
    {"OtherProductVersion", true, true, false, nullptr, L"8.31", &kText1130},
    {"Windows7ExplicitlyPasses", true, true, false, L"win7", L"8.30.15", nullptr},
    {"AllChecksPass", true, true, false, nullptr, L"8.30.15", nullptr},
};

class Outcomes : public PatchInstallerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, ShowsTheFirstRefusalAndLogsTheAnswer) {
    const OutcomeCase& c = GetParam();
    if (c.registered) installProduct(c.version, kCurrentKey, 0, c.policy);
    if (c.recorded) recordPatch();
    if (c.windows) setWindowsVersion(c.windows);

    // When every check passes, the patch is applied and the restart question
    // is answered No.
    krxtest::RunOptions options;
    options.clicks = c.text ? L"ok" : L"no";
    BoxRun r = run(L"", options);

    // The log lives in the install folder whenever "InstallPath" can be read,
    // in the current directory otherwise.
    std::vector<unsigned char> log = c.registered ? installLog() : workLog();
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_EQ(kTitle, r.boxes[0].first);
    if (c.text) {
        EXPECT_EQ(*c.text, r.boxes[0].second);
        EXPECT_EQ(utf16File({answered(*c.text, 1)}), log);
    } else {
        EXPECT_EQ(kText1160, r.boxes[0].second);
        const std::vector<std::wstring> entries = logEntries(log);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(std::wstring(kInstallDir) + L"lockwell.exe need be killed.", entries.front());
        EXPECT_EQ(answered(kText1160, IDNO), entries.back());
    }
    EXPECT_EQ(c.recorded || !c.text,
              krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"))
        << "only an applied patch writes the patch record";
}

INSTANTIATE_TEST_SUITE_P(Patch, Outcomes, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

// Switches are substring tests on the whole command line; checked with the
// patch already recorded, where both of them change what happens.
struct SwitchCase {
    const wchar_t* arguments;
    bool silent;
    bool update;
};

const SwitchCase kSwitches[] = {
    {L"", false, false},
    {L"/s", true, false},
    {L"/S", true, false},
    {L"-s", true, false},
    {L"-S", true, false},
    {L"/silent", true, false},
    {L"/su", true, false},  // contains "/s" but not "/u"
    {L"D:/setup", true, false},
    {L"/u", false, true},
    {L"/U", false, true},
    {L"-u", false, true},
    {L"-Update", false, true},
    {L"/s /u", true, true},
    {L"x-ux /Sx", true, true},
    {L"s u S U", false, false},
    {L"\\s \\u", false, false},
};

class Switches : public PatchInstallerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, DecideBoxAndLogWithARecordedPatch) {
    const SwitchCase& c = GetParam();
    installProduct();
    recordPatch();

    BoxRun r = run(c.arguments);

    if (c.update) {
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_FALSE(krxtest::fileExists(std::wstring(kInstallDir) + kLogName));
        return;
    }
    EXPECT_EQ(c.silent ? 0u : 1u, r.boxes.size());
    EXPECT_EQ(utf16File({answered(kText1170, 1)}), installLog());
}

INSTANTIATE_TEST_SUITE_P(Patch, Switches, ::testing::ValuesIn(kSwitches));

// The installed version is the first two fields joined as text and read as
// one decimal number; only 830 qualifies.
struct VersionCase {
    const wchar_t* version;
    const std::wstring* text;  // nullptr: accepted
};

const VersionCase kVersions[] = {
    {L"8.30", nullptr},
    {L"8.30.15", nullptr},
    {L"8.30 ", nullptr},
    {L" 8.30", nullptr},
    {L"08.30", nullptr},
    {L"8.30.15.2.7", nullptr},
    {L"8.3", &kText1130},
    {L"8.030", &kText1130},
    {L"8", &kText1130},
    {L"830", &kText1130},
    {L"8 .30", &kText1130},
    {L"8.x", &kText1130},
    {L"8..30", &kText1130},
    {L"6.5", &kText1130},     // below 7: installed without any policy, but 65
    {L"-8.30", &kText1180},   // below "any version"
};

class Versions : public PatchInstallerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Versions, AreReadAsFirstTwoFieldsJoined) {
    const VersionCase& c = GetParam();
    installProduct(c.version);

    BoxRun r = run(L"/s");

    EXPECT_TRUE(r.boxes.empty());
    if (c.text) {
        EXPECT_EQ(utf16File({answered(*c.text, 1)}), installLog());
    } else {
        const std::vector<std::wstring> entries = logEntries(installLog());
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(answered(kText1160, IDNO), entries.back()) << "the patch was applied";
    }
}

INSTANTIATE_TEST_SUITE_P(Patch, Versions, ::testing::ValuesIn(kVersions));

// Whether the product counts as installed: its registry locations and, from
// major version 7 on, the VTXInstall policy.
class Detection : public PatchInstallerTest {
protected:
    void setPolicy(HKEY root, const wchar_t* path, DWORD value) {
        ASSERT_TRUE(krxtest::setRegDword(root, path, L"VTXInstall", value));
    }
    // Installed: the patch was applied (the silent restart question is the
    // log's last entry); otherwise the log holds the 1180 refusal alone.
    bool installedSilently() {
        BoxRun r = run(L"/s");
        EXPECT_TRUE(r.boxes.empty());
        std::vector<unsigned char> log = installLog();
        if (log == utf16File({answered(kText1180, 1)})) return false;
        const std::vector<std::wstring> entries = logEntries(log);
        EXPECT_FALSE(entries.empty());
        return !entries.empty() && entries.back() == answered(kText1160, IDNO);
    }
};

TEST_F(Detection, VersionSevenAndLaterNeedsVTXInstallOne) {
    installProduct(L"8.30", kCurrentKey, 0, false);
    EXPECT_FALSE(installedSilently());

    krxtest::makeEmptyFolder(L"C:\\e2e\\Vaultrix");
    setPolicy(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", 2);
    EXPECT_FALSE(installedSilently());

    krxtest::makeEmptyFolder(L"C:\\e2e\\Vaultrix");
    setPolicy(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", 1);
    EXPECT_TRUE(installedSilently());
}

TEST_F(Detection, UserSettingCountsWhenNoPolicyHoldsTheValue) {
    installProduct(L"8.30", kCurrentKey, 0, false);
    setPolicy(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", 1);
    EXPECT_TRUE(installedSilently());
}

TEST_F(Detection, MachinePolicyOverridesUserSetting) {
    installProduct(L"8.30", kCurrentKey, 0, false);
    setPolicy(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", 1);
    setPolicy(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", 0);
    EXPECT_FALSE(installedSilently());
}

TEST_F(Detection, ProductInThe32BitViewOnlyIsFound) {
    installProduct(L"8.30.15", kCurrentKey, KEY_WOW64_32KEY);
    EXPECT_TRUE(installedSilently());
}

TEST_F(Detection, LegacyLocationKeepsItsOwnRecord) {
    installProduct(L"8.30.15", kLegacyKey);
    EXPECT_TRUE(installedSilently());
    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kLegacyKey) + L"\\Patch\\8104"));
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"));

    recordPatch(kLegacyKey);
    krxtest::makeEmptyFolder(L"C:\\e2e\\Vaultrix");
    BoxRun r = run(L"/s");
    EXPECT_EQ(utf16File({answered(kText1170, 1)}), installLog());

    // A record under the current key does not count for a legacy installation.
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, std::wstring(kLegacyKey) + L"\\Patch");
    recordPatch(kCurrentKey);
    krxtest::makeEmptyFolder(L"C:\\e2e\\Vaultrix");
    EXPECT_TRUE(installedSilently());
}

TEST_F(Detection, EmptyRecordKeyCountsAsRecorded) {
    installProduct();
    recordPatch();
    ASSERT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch\\8104"));
    run(L"-s");
    EXPECT_EQ(utf16File({answered(kText1170, 1)}), installLog());
}

}  // namespace
}  // namespace patchtest
