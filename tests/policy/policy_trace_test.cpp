// With dynamic logging on, the policy's operations trace themselves under
// their class, operation and source names.

#include <string>

#include "krx_common_policy.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

// An empty subclass so these cases run under their own suite name; registry and log setup come
// from PolicyTest.
class PolicyTraceTest : public PolicyTest
{
};

// Whether the records hold the ENTRY and, later, the EXIT of this operation
// with this boolean result.
bool traced(const std::wstring& className, const std::wstring& methodName, const std::wstring& source,
            unsigned long ulResult)
{
    // bEntry latches on the first matching ENTRY and is never reset, so an EXIT counts only once
    // some earlier ENTRY of the same class, operation and source has been seen. The pairing is not
    // per call: with ENTRY, EXIT 1, ENTRY, EXIT 0, a search for result 0 skips the first EXIT and
    // matches the second.
    bool bEntry = false;
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
    {
        if (record.className != className || record.methodName != methodName || record.sourceFile != source)
            continue;
        if (record.level == KRX_LEVEL_ENTRY)
            bEntry = true;
        else if (record.level == KRX_LEVEL_EXIT && bEntry && record.resultCode == ulResult)
            return true;
    }
    // Also false when no records were captured at all.
    return false;
}

TEST_F(PolicyTraceTest, OperationsTraceEntryAndExitWithTheirResult)
{
    // The capture is created before the policy object, so the constructor's own ENTRY and EXIT
    // records are collected too.
    krxtest::LogCapture capture(krxtest::Tracing::On);
    // With VTXInstall planted under the user-settings key, policy 1 answers true. The readPolicy
    // rows below expect at least one read reporting prAbsent and at least one reporting prFound.
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 1);
    CKRXCommonPolicy policy;
    unsigned long ulValue = 0;
    ASSERT_TRUE(policy.getPolicy(1, ulValue, true, L""));
    // Policy 12 is asked so the getPolicy and getPolicySetting EXIT records with result 0 exist
    // alongside those with result 1.
    EXPECT_FALSE(policy.getPolicy(12, ulValue, true, L""));

    const struct
    {
        const wchar_t* className;
        const wchar_t* methodName;
        const wchar_t* source;
        unsigned long ulResult;
    } kTraces[] = {
        {L"CKRXCommonPolicy", L"CKRXCommonPolicy", L"krx_common_policy", 1},
        {L"CKRXPolicyADSearchPolicy", L"CKRXPolicyADSearchPolicy", L"krx_policy_ad_search_policy", 1},
        {L"CKRXPolicySearchPolicy", L"addPolicy", L"krx_policy_search_policy", 1},
        {L"CKRXProductPolicy", L"CKRXProductPolicy", L"krx_product_policy", 1},
        {L"CKRXProductPolicy", L"addPolicySetting", L"krx_product_policy", 1},
        {L"CKRXPolicyDwordSetting", L"CKRXPolicyDwordSetting", L"krx_policy_dword_setting", 1},
        {L"CKRXPolicyStringSetting", L"CKRXPolicyStringSetting", L"krx_policy_string_setting", 1},
        {L"CKRXProductPolicy", L"getPolicy", L"krx_product_policy", 1},
        {L"CKRXProductPolicy", L"getPolicy", L"krx_product_policy", 0},
        {L"CKRXProductPolicy", L"getPolicySetting", L"krx_product_policy", 1},
        {L"CKRXProductPolicy", L"getPolicySetting", L"krx_product_policy", 0},
        {L"CKRXPolicySetting", L"readPolicy", L"krx_policy_setting", prAbsent},
        {L"CKRXPolicySetting", L"readPolicy", L"krx_policy_setting", prFound},
    };
    // Each row is checked on its own, and the message names the missing class, operation and
    // result.
    for (const auto& t : kTraces)
        EXPECT_TRUE(traced(t.className, t.methodName, t.source, t.ulResult))
            << testing::PrintToString(std::wstring(t.className)) << "::"
            << testing::PrintToString(std::wstring(t.methodName)) << " -> " << t.ulResult;
}

TEST_F(PolicyTraceTest, NothingIsTracedWhileTracingIsOff)
{
    // With tracing off, not even the ENTRY and EXIT of a successful call are recorded, so the
    // captured list stays empty.
    krxtest::LogCapture capture(krxtest::Tracing::Off);
    CKRXCommonPolicy policy;
    unsigned long ulValue = 0;
    ASSERT_TRUE(policy.getPolicy(1, ulValue, false, L""));
    EXPECT_TRUE(krxtest::LogCapture::records().empty());
}

}  // namespace
