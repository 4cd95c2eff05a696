// The library's diagnostic log is configured once for the machine, under
// HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs" in its own registry view: a
// 32-bit installer on a 64-bit machine follows the configuration the 64-bit
// one follows, and ignores one kept in the 32-bit view only.
#include "arch_fixture.h"
#include "krx_logging.h"

namespace archtest {
namespace {

const wchar_t kLogsKey[] = L"SOFTWARE\\Norvik\\Logs";
const wchar_t kDiagnosticLog[] = L"C:\\e2e\\work\\diagnostic.log";

bool holdsText(const std::vector<unsigned char>& bytes, const std::wstring& text) {
    const std::wstring all(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return all.find(text) != std::wstring::npos;
}

struct ConfigCase {
    const char* name;
    REGSAM view;  // where the configuration is kept
    bool only64BitMachine;
    bool followed;
};

const ConfigCase kConfigCases[] = {
    {"InTheMachinesView", KEY_WOW64_64KEY, false, true},
    {"In32BitViewOnly", KEY_WOW64_32KEY, true, false},
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class DiagnosticLogConfiguration : public ArchTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(DiagnosticLogConfiguration, IsTheMachinesForEveryBuild) {
    const ConfigCase& c = GetParam();
    if (c.only64BitMachine && !is64BitMachine()) GTEST_SKIP() << "a 32-bit machine has one view";
    installForMachine();
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogsKey, L"Logging", 1, c.view));
    ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogsKey, L"DynamicLogging", 1, c.view));
    ASSERT_TRUE(
        krxtest::setRegDword(HKEY_LOCAL_MACHINE, kLogsKey, L"LogDetail", KRX_LEVEL_ENTRY | KRX_LEVEL_EXIT, c.view));
    ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kLogsKey, L"TextOutput", kDiagnosticLog, c.view));

    run(L"/s");

    const std::vector<std::wstring> entries = productLog();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(answered(kText1160, IDNO), entries.back());
    const std::vector<unsigned char> traced = krxtest::readFileBytes(kDiagnosticLog);
    EXPECT_EQ(c.followed, holdsText(traced, L"CKRXWindowsOSInfo")) << "the operating system's questions traced";
}

INSTANTIATE_TEST_SUITE_P(Arch, DiagnosticLogConfiguration, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace archtest
