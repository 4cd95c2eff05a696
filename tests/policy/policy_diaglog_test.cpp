// What an administrator finds in the diagnostic log file when the policy is
// asked for what it cannot answer: the real configuration under
// HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs" and the real UTF-16 file.

#include <string>
#include <vector>

#include "krx_common_policy.h"
#include "krx_test_support.h"
#include "krx_trace.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

// Configuration key the tests own: SetUp writes Logging=1 and TextOutput pointing at kLogFile
// under it, and TearDown deletes the whole tree so the configuration does not outlive the test.
const wchar_t kConfigKey[] = L"SOFTWARE\\Norvik\\Logs";
const wchar_t kFolder[] = L"C:\\policylog";
const wchar_t kLogFile[] = L"C:\\policylog\\diag.log";

class PolicyDiagLogTest : public ::testing::Test
{
protected:
    // Order matters: the policy keys are removed so no stored value can answer, and the folder is
    // emptied so that a log file existing afterwards can only come from this test. The tracing
    // state is saved before being switched off so TearDown can put it back.
    void SetUp() override
    {
        removePolicyKeys();
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kConfigKey);
        krxtest::makeEmptyFolder(kFolder);
        ASSERT_TRUE(krxtest::setRegDword(HKEY_LOCAL_MACHINE, kConfigKey, L"Logging", 1));
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kConfigKey, L"TextOutput", kLogFile));
        m_ulTracing = g_ulKrxTracingState;
        krxSetTracingState(KRX_TRACING_OFF);
    }
    void TearDown() override
    {
        krxSetTracingState(m_ulTracing);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kConfigKey);
        removePolicyKeys();
    }

    // The log's text after its byte-order mark.
    static std::wstring logText()
    {
        const std::vector<unsigned char> bytes = krxtest::readFileBytes(kLogFile);
        std::wstring text;
        // Reads little-endian 16-bit units from index 2 on, skipping the mark. A 6-byte file gives
        // two characters, from bytes 2-3 and 4-5; a seventh, unpaired byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }

private:
    // If an ASSERT in SetUp stops it before the state is saved, TearDown restores this initial
    // value instead.
    unsigned long m_ulTracing = KRX_TRACING_OFF;
};

TEST_F(PolicyDiagLogTest, UnanswerableQuestionsAreWrittenToTheLog)
{
    CKRXCommonPolicy policy;
    unsigned long ulValue = 0;
    EXPECT_FALSE(policy.getPolicy(12, ulValue, false, L""));
    EXPECT_FALSE(policy.getPolicy(3, ulValue, false, L""));
    // The fourth argument is 2 where the common table uses 1; asking this setting for machine
    // policy is expected to fail and log the "not supported" entry below.
    CKRXPolicyDwordSetting otherSource(kVendor, kProduct, 1, 2, L"1.0", L"Name", L"", 0, false);
    EXPECT_FALSE(otherSource.getPolicy(CKRXPolicySearchPolicy::plMachinePolicy, ulValue, false, L""));

    const std::wstring text = logText();
    // Each piece is found as a substring, so the line number after the file name and the order and
    // spacing of entries may vary.
    for (const wchar_t* szPiece : {
             L"<WARNING> <test_policy> <CKRXProductPolicy::getPolicySetting> "
             L"\"Could not find policy setting with ID ( 12 )\" <krx_product_policy.cpp, ",
             L"<WARNING> <test_policy> <CKRXProductPolicy::getPolicySetting> "
             L"\"Could not find policy setting with ID ( 3 )\" <krx_product_policy.cpp, ",
             L"<EXCEPTION_BAD> <test_policy> <CKRXPolicyDwordSetting::getPolicy> "
             L"\"Policy source is not supported.\" <krx_policy_setting.h, ",
         })
        EXPECT_NE(std::wstring::npos, text.find(szPiece)) << testing::PrintToString(std::wstring(szPiece));
}

// The lookup product detection makes when every value is in place writes
// nothing at all.
TEST_F(PolicyDiagLogTest, AnsweredQuestionWritesNothing)
{
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 1);
    CKRXCommonPolicy policy;
    unsigned long ulValue = 0;
    ASSERT_TRUE(policy.getPolicy(1, ulValue, false, L""));
    EXPECT_EQ(1u, ulValue);
    // The folder was emptied in SetUp, so a missing file shows this lookup wrote no log entry.
    EXPECT_FALSE(krxtest::fileExists(kLogFile));
}

}  // namespace
