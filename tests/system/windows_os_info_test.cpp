// CKRXWindowsOSInfo: in this process on the prefix's Windows 7, and in probe
// processes to which Wine reports other versions.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "krx_exceptions.h"
#include "krx_log_capture.h"
#include "krx_windows_os_info.h"
#include "system_fixture.h"

namespace {

// --- Versions as Wine reports them to a program of its own ----------------

struct WineVersionCase {
    // Row name, used as the instance suffix through PrintTo and the naming lambda.
    const char* name;
    // Passed to WineVersionScope as the version Wine reports to system_probe.exe; null keeps the
    // prefix's default.
    const wchar_t* wineVersion;  // nullptr: the prefix's own (Windows 7)
    // The major.minor string the probe prints.
    const wchar_t* version;
    bool xp, vista, windows7;
    // IsOS as Wine 8 answers it: its XP-or-greater test asks for a minor
    // version of at least 1 whatever the major one, so 6.0 answers false.
    bool xpOrGreater, query37;
};

void PrintTo(const WineVersionCase& c, std::ostream* os) { *os << c.name; }

// Vista and Server 2008 both report 6.0, so xpOrGreater is false for them while query37 is true.
// Windows 2000 at 5.0 answers false to every test.
const WineVersionCase kWineVersions[] = {
    {"Windows2000", L"win2k", L"5.0", false, false, false, false, false},
    {"WindowsXP", L"winxp", L"5.1", true, false, false, true, false},
    {"WindowsXP64", L"winxp64", L"5.2", true, false, false, true, false},
    {"Server2003", L"win2003", L"5.2", true, false, false, true, false},
    {"Vista", L"vista", L"6.0", false, true, false, false, true},
    {"Server2008", L"win2008", L"6.0", false, true, false, false, true},
    {"Windows7", L"win7", L"6.1", false, false, true, true, true},
    {"PrefixDefault", nullptr, L"6.1", false, false, true, true, true},
    {"Windows8", L"win8", L"6.2", false, false, false, true, true},
    // Without a manifest that names Windows 8.1 or 10, the platform reports 6.2.
    {"Windows10", L"win10", L"6.2", false, false, false, true, true},
};

class WineVersions : public ::testing::TestWithParam<WineVersionCase> {};

// Runs in a probe process, because the version under test is the one Wine reports to
// system_probe.exe, not to this test process.
TEST_P(WineVersions, AnswerTheVersionTests) {
    const WineVersionCase& c = GetParam();
    systemtest::WineVersionScope version(L"system_probe.exe", c.wineVersion);
    const systemtest::ProbeRun run = systemtest::runProbe({L"osinfo"});
    // ASSERT, so that keys are never read from a probe that did not end.
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(L"1", run["constructed"]);
    EXPECT_EQ(c.version, run["version"]);
    EXPECT_EQ(c.xp ? L"1" : L"0", run["isXP"]);
    EXPECT_EQ(c.vista ? L"1" : L"0", run["isVista"]);
    EXPECT_EQ(c.windows7 ? L"1" : L"0", run["isWindows7"]);
    // The platform key is "2" in every row: the architecture does not follow the reported version.
    EXPECT_EQ(L"2", run["platform"]);
    EXPECT_EQ(c.xpOrGreater ? L"1" : L"0", run["xpOrGreater"]);
    EXPECT_EQ(c.query37 ? L"1" : L"0", run["query37"]);
}

INSTANTIATE_TEST_SUITE_P(System, WineVersions, ::testing::ValuesIn(kWineVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Versions no Wine prefix reports, and platforms that refuse a record ---
// The version is asked through a function of GetVersionExW's shape: one that
// answers a chosen version, or refuses a record layout, as older platforms do.

struct PlayedPlatform {
    // Defaults to 6.1 so that a construction which sets nothing else reads as Windows 7, as
    // RecordLayouts expects.
    DWORD major = 6, minor = 1;
    bool refuseExtended = false, refuseBasic = false;
    // Every dwOSVersionInfoSize asked, in call order, so a test can check which layouts were tried
    // and in what order.
    std::vector<DWORD> sizesAsked;
};
// A global, because the constructor takes a bare function pointer that carries no context. Each
// test resets it with PlayedPlatform() first.
PlayedPlatform g_played;

BOOL WINAPI playedGetVersionEx(OSVERSIONINFOW* pInfo) {
    g_played.sizesAsked.push_back(pInfo->dwOSVersionInfoSize);
    // Any size other than the extended record's size is treated as the basic layout.
    const bool extended = pInfo->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW);
    if ((extended && g_played.refuseExtended) || (!extended && g_played.refuseBasic)) {
        // A refusal behaves like a platform that rejects the layout: FALSE with
        // ERROR_INVALID_PARAMETER.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the two version numbers are written; every other field stays as the caller set it.
    pInfo->dwMajorVersion = g_played.major;
    pInfo->dwMinorVersion = g_played.minor;
    return TRUE;
}

struct VersionCase {
    DWORD major, minor;
    bool xp, vista, windows7;
};

TEST(PlayedVersions, OnlyTheirOwnFamilyAnswersTrue) {
    const VersionCase kVersions[] = {
        {4, 0, false, false, false}, {5, 0, false, false, false}, {5, 1, true, false, false},
        {5, 2, true, false, false},  {5, 9, true, false, false},  {6, 0, false, true, false},
        {6, 1, false, false, true},  {6, 2, false, false, false}, {6, 3, false, false, false},
        {10, 0, false, false, false}, {10, 1, false, false, false},
    };
    for (const VersionCase& c : kVersions) {
        g_played = PlayedPlatform();
        g_played.major = c.major;
        g_played.minor = c.minor;
        CKRXWindowsOSInfo os(playedGetVersionEx);
        // getVersion joins major and minor as major + minor/10: 6 and 1 give 6.1, and 10 and 1
        // give 10.1.
        EXPECT_DOUBLE_EQ(c.major + c.minor / 10.0, os.getVersion()) << c.major << "." << c.minor;
        EXPECT_EQ(c.xp, os.isXP()) << c.major << "." << c.minor;
        EXPECT_EQ(c.vista, os.isVista()) << c.major << "." << c.minor;
        EXPECT_EQ(c.windows7, os.isWindows7()) << c.major << "." << c.minor;
    }
}

struct LayoutCase {
    const char* name;
    bool refuseExtended, refuseBasic;
    std::vector<DWORD> sizesAsked;
    bool constructed;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// 284 and 276 are the sizes of OSVERSIONINFOEXW and OSVERSIONINFOW. The extended record is
// therefore asked first, and the basic one only after a refusal.
const LayoutCase kLayouts[] = {
    {"ExtendedRecordAnswered", false, false, {284}, true},
    {"OnlyBasicRecordAnswered", true, false, {284, 276}, true},
    {"NeitherRecordAnswered", true, true, {284, 276}, false},
};

class RecordLayouts : public krxtest::LogCaptureTest, public ::testing::WithParamInterface<LayoutCase> {};

// When both layouts are refused, the constructor throws CKRXWindowsOSInfoInitNeededException,
// already logged, leaving exactly one record. Otherwise nothing is logged and the object answers
// from the default 6.1.
TEST_P(RecordLayouts, ExtendedFirstThenBasic) {
    const LayoutCase& c = GetParam();
    g_played = PlayedPlatform();
    g_played.refuseExtended = c.refuseExtended;
    g_played.refuseBasic = c.refuseBasic;
    // Set only after the constructor returns, so it tells a throw apart from a completed
    // construction.
    bool constructed = false;
    try {
        CKRXWindowsOSInfo os(playedGetVersionEx);
        constructed = true;
        EXPECT_TRUE(os.isWindows7());
    } catch (const CKRXWindowsOSInfoInitNeededException& e) {
        EXPECT_TRUE(e.logged);
        EXPECT_STREQ(L"CKRXWindowsOSInfo construction failed. Cannot call member functions.",
                     e.getRecord().message.get());
    }
    EXPECT_EQ(c.constructed, constructed);
    EXPECT_EQ(c.sizesAsked, g_played.sizesAsked);
    EXPECT_EQ(c.constructed ? 0u : 1u, records().size());
}

INSTANTIATE_TEST_SUITE_P(System, RecordLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Facts gathered alongside ------------------------------------------------

const wchar_t kWindowsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Windows";

class ServicePack : public ::testing::Test {
protected:
    // Fixture member bound to CSDVersion under the Windows control key; the tests set or remove it
    // before constructing.
    systemtest::SavedRegistryValue m_csdVersion{HKEY_LOCAL_MACHINE, kWindowsKey, L"CSDVersion"};
};

// The service pack is the value shifted right by 8 bits: 0x30A gives 3, 0xFF gives 0, and
// 0xFFFFFFFF keeps all its upper bits as 0xFFFFFF.
TEST_F(ServicePack, IsTheHighByteOfCSDVersion) {
    const struct {
        DWORD value;
        long servicePack;
    } kValues[] = {{0x100, 1}, {0x200, 2}, {0x30A, 3}, {0xFF, 0}, {0, 0}, {0xFFFFFFFF, 0xFFFFFF}};
    for (const auto& c : kValues) {
        ASSERT_TRUE(m_csdVersion.setDword(c.value));
        CKRXWindowsOSInfo os;
        EXPECT_EQ(c.servicePack, os.getServicePack()) << std::hex << c.value;
    }
}

// A missing value is an ordinary case: service pack 0 and not a single log record.
TEST_F(ServicePack, MissingValueIsZeroWithoutAMessage) {
    m_csdVersion.remove();
    krxtest::LogCapture capture;
    CKRXWindowsOSInfo os;
    EXPECT_EQ(0, os.getServicePack());
    EXPECT_TRUE(krxtest::LogCapture::records().empty());
}

struct PECase {
    const char* name;
    const wchar_t* drive;  // "KRXDrive"; nullptr: not set
    bool pe;
};

void PrintTo(const PECase& c, std::ostream* os) { *os << c.name; }

// A single space counts as a set drive; an empty string and an unset variable do not.
const PECase kPECases[] = {
    {"DriveSet", L"X:", true},
    {"Blank", L" ", true},
    {"Empty", L"", false},
    {"Unset", nullptr, false},
};

class PreinstallationEnvironment : public ::testing::TestWithParam<PECase> {
protected:
    // Clears the variable so no later test sees a drive left over from a row.
    void TearDown() override { SetEnvironmentVariableW(L"KRXDrive", nullptr); }
};

// isPE and a direct performPECheck must agree for every row.
TEST_P(PreinstallationEnvironment, IsTheKRXDriveVariable) {
    const PECase& c = GetParam();
    SetEnvironmentVariableW(L"KRXDrive", c.drive);
    CKRXWindowsOSInfo os;
    EXPECT_EQ(c.pe, os.isPE());
    EXPECT_EQ(c.pe, os.performPECheck());
}

INSTANTIATE_TEST_SUITE_P(System, PreinstallationEnvironment, ::testing::ValuesIn(kPECases),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected 64-bit value is this prefix's architecture, whatever Windows version it reports.
TEST(OSInfo, PlatformIsTheNativeArchitecture) {
    CKRXWindowsOSInfo os;
    EXPECT_EQ(KRX_PLATFORM_64BIT, os.getPlatform());
}

// The same answer without an object, traced under its own name alone.
TEST(OSInfo, NativePlatformNeedsNoObject) {
    // getNativePlatform is static, so the trace must hold only its entry and exit, with no
    // constructor or destructor records. Its exit carries the platform value as the result code
    // even though the kind is RESULT_BOOL.
    krxtest::LogCapture capture;
    systemtest::TracingOn tracing;
    EXPECT_EQ(KRX_PLATFORM_64BIT, CKRXWindowsOSInfo::getNativePlatform());
    std::vector<std::wstring> traced;
    for (const krxtest::LoggedRecord& r : krxtest::LogCapture::records()) {
        if (r.className != L"CKRXWindowsOSInfo") continue;
        traced.push_back(r.methodName);
        EXPECT_EQ(L"krx_windows_os_info", r.sourceFile);
        if (r.level == KRX_LEVEL_EXIT) {
            EXPECT_EQ(RESULT_BOOL, r.resultKind);
            EXPECT_EQ(static_cast<unsigned long>(KRX_PLATFORM_64BIT), r.resultCode);
        }
    }
    EXPECT_EQ(std::vector<std::wstring>({L"getNativePlatform", L"getNativePlatform"}), traced);
}

// The OS queries' library is the object's for its construction only: one
// left loaded would stay in the process for good.
TEST(OSInfo, ShlwapiIsReleasedAfterTheQueries) {
    // Compared with the starting state rather than with "not loaded", since shlwapi.dll may
    // already be loaded before the test begins.
    const bool loadedBefore = GetModuleHandleW(L"shlwapi.dll") != nullptr;
    {
        CKRXWindowsOSInfo os;
        EXPECT_TRUE(os.isXPOrGreater());
        // Checked while the object is still alive: construction has run its queries and the module
        // state is back where it was.
        EXPECT_EQ(loadedBefore, GetModuleHandleW(L"shlwapi.dll") != nullptr);
        bool answer = false;
        // A query made after construction still succeeds and answers true.
        EXPECT_TRUE(os.performOSQueryFunction(KRX_OS_QUERY_37, answer));
        EXPECT_TRUE(answer);
    }
    EXPECT_EQ(loadedBefore, GetModuleHandleW(L"shlwapi.dll") != nullptr);
}

TEST(OSInfo, OSQueriesAskShlwapisIsOS) {
    CKRXWindowsOSInfo os;
    EXPECT_TRUE(os.isXPOrGreater());
    EXPECT_TRUE(os.getOSQuery37());
    const struct {
        unsigned long query;
        bool answer;
    } kQueries[] = {{KRX_OS_QUERY_XP_OR_GREATER, true}, {1 /* OS_NT */, true}, {30 /* OS_WOW6432 */, false}};
    for (const auto& q : kQueries) {
        // Seeded with the opposite of the expected answer, so a call that writes nothing fails the
        // check.
        bool answer = !q.answer;
        EXPECT_TRUE(os.performOSQueryFunction(q.query, answer)) << q.query;
        EXPECT_EQ(q.answer, answer) << q.query;
    }
}

// --- Tracing -------------------------------------------------------------------

struct TraceStep {
    unsigned long level;
    const wchar_t* method;
    unsigned long kind;
    unsigned long code;
};

// One object through its life: construction, the three version tests in the
// installer's order, the platform, destruction.
const TraceStep kLifeTrace[] = {
    {KRX_LEVEL_ENTRY, L"CKRXWindowsOSInfo", RESULT_BOOL, 0},
    {KRX_LEVEL_ENTRY, L"performPECheck", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"performPECheck", RESULT_LOGICAL, 0},
    {KRX_LEVEL_ENTRY, L"performOSQueryFunction", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"performOSQueryFunction", RESULT_BOOL, 1},
    {KRX_LEVEL_ENTRY, L"performOSQueryFunction", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"performOSQueryFunction", RESULT_BOOL, 1},
    {KRX_LEVEL_EXIT, L"CKRXWindowsOSInfo", RESULT_BOOL, 1},
    {KRX_LEVEL_ENTRY, L"isVista", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"isVista", RESULT_LOGICAL, 0},
    {KRX_LEVEL_ENTRY, L"isXP", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"isXP", RESULT_LOGICAL, 0},
    {KRX_LEVEL_ENTRY, L"isVista", RESULT_BOOL, 0},  // isWindows7
    {KRX_LEVEL_EXIT, L"isVista", RESULT_LOGICAL, 1},
    {KRX_LEVEL_ENTRY, L"getPlatform", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"getPlatform", RESULT_BOOL, 2},
    {KRX_LEVEL_ENTRY, L"~CKRXWindowsOSInfo", RESULT_BOOL, 0},
    {KRX_LEVEL_EXIT, L"~CKRXWindowsOSInfo", RESULT_BOOL, 1},
};

// A separate function so that the object is destroyed, and its destructor traced, before the
// records are read. Construction traces one PE check and two OS queries nested inside the
// constructor's entry and exit.
void lifeOfOneObject() {
    CKRXWindowsOSInfo os;
    os.isVista();
    os.isXP();
    os.isWindows7();
    os.getPlatform();
}

// Records of other classes are dropped; the rest must match kLifeTrace one for one, in order.
TEST(OSInfoTrace, EveryOperationIsTracedUnderItsName) {
    krxtest::LogCapture capture;
    systemtest::TracingOn tracing;
    lifeOfOneObject();
    std::vector<krxtest::LoggedRecord> own;
    for (const krxtest::LoggedRecord& r : krxtest::LogCapture::records())
        if (r.className == L"CKRXWindowsOSInfo") own.push_back(r);
    // ASSERT, so the loop never indexes past kLifeTrace.
    ASSERT_EQ(std::size(kLifeTrace), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(kLifeTrace[i].level, own[i].level) << i;
        EXPECT_EQ(kLifeTrace[i].method, own[i].methodName) << i;
        EXPECT_EQ(kLifeTrace[i].kind, own[i].resultKind) << i;
        EXPECT_EQ(kLifeTrace[i].code, own[i].resultCode) << i;
        EXPECT_EQ(L"krx_windows_os_info", own[i].sourceFile) << i;
    }
}

// The same names in a real diagnostic log, written by a fresh process that
// finds "DynamicLogging" = 1 in the log's configuration.
TEST(OSInfoTrace, NamesReachTheDiagnosticLog) {
    // The logging configuration the probe reads at start. It is deleted before being written so
    // that no value from an earlier run remains.
    const wchar_t kLogs[] = L"SOFTWARE\\Norvik\\Logs";
    const std::wstring logPath = L"C:\\system\\diag\\probe.log";
    // An empty folder, so the log read afterwards holds only this probe's lines.
    krxtest::makeEmptyFolder(L"C:\\system\\diag");
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kLogs);
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogs, L"Logging", 1));
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kLogs, L"TextOutput", logPath));
    // Entry and exit detail only, so each line is one trace record.
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogs, L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT));
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogs, L"DynamicLogging", 1));
    // Restricts logging to this class, which is why every line must match kLine.
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kLogs, L"AllowObjects", L"CKRXWindowsOSInfo"));
    const systemtest::ProbeRun run = systemtest::runProbe({L"osinfo"});
    // Removed before any ASSERT, so a failure does not leave logging switched on for later
    // processes.
    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kLogs);
    ASSERT_TRUE(run.ended);

    // UTF-16LE with a byte-order mark; one record per line.
    const std::vector<unsigned char> bytes = krxtest::readFileBytes(logPath);
    // The first two bytes are the byte-order mark and are skipped by the loop below.
    ASSERT_GE(bytes.size(), 2u);
    std::wstring text;
    // Byte pairs are joined little-endian into wchar_t; an odd last byte is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    // Captures the level and the method name; the tilde admits the destructor. The source file and
    // a line number must follow.
    const std::wregex kLine(L"<(ENTRY|EXIT)> <system_probe> <CKRXWindowsOSInfo::([~A-Za-z]+)> .*<krx_windows_os_info, [0-9]+> ");
    std::vector<std::wstring> traced;
    std::size_t start = 0;
    // Splits on CRLF; any text after the last CRLF is not examined.
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        const std::wstring line = text.substr(start, end - start);
        std::wsmatch match;
        if (std::regex_search(line, match, kLine)) traced.push_back(match[1].str() + L" " + match[2].str());
        else {
            // Narrowed to char for the failure message only.
            ADD_FAILURE() << "unexpected line: " << std::string(line.begin(), line.end());
        }
    }
    // The probe asks isXP, isVista, isWindows7 and getPlatform in this order.
    const std::vector<std::wstring> expected = {
        L"ENTRY CKRXWindowsOSInfo", L"ENTRY performPECheck",        L"EXIT performPECheck",
        L"ENTRY performOSQueryFunction", L"EXIT performOSQueryFunction", L"ENTRY performOSQueryFunction",
        L"EXIT performOSQueryFunction",  L"EXIT CKRXWindowsOSInfo",      L"ENTRY isXP",
        L"EXIT isXP",                    L"ENTRY isVista",               L"EXIT isVista",
        L"ENTRY isVista",                L"EXIT isVista",                L"ENTRY getPlatform",
        L"EXIT getPlatform",             L"ENTRY ~CKRXWindowsOSInfo",    L"EXIT ~CKRXWindowsOSInfo",
    };
    EXPECT_EQ(expected, traced);
}

}  // namespace
