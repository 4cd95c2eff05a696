// Running out of memory inside the policy: every allocation of an operation
// is made to fail in turn. Each run must end in a plain "no answer" or in
// the right answer - never an escaped exception, a half-copied setting, a
// path with a placeholder left in it, or a lower location's value standing
// in for a higher one's.

#include <string>

#include "../core/alloc_fault.h"
#include "krx_common_policy.h"
#include "policy_fixture.h"

namespace
{

using namespace policytest;

std::wstring text(const CKRXWCharString& s)
{
    return s.isValid() ? std::wstring(s.getWideBuffer()) : std::wstring();
}

// Sweeps act() through its allocations. Each run that answers true must be
// correct(); the run without a failure must answer true.
template <class Prepare, class Act, class Correct>
void sweep(Prepare prepare, Act act, Correct correct)
{
    auto check = [&](const alloc_fault::SweepRun& run) {
        if (!run.bFailedAllocation)
        {
            EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
        }
        if (run.bSucceeded)
        {
            EXPECT_TRUE(correct()) << "allocation " << run.ulSucceeding
                                   << " failed, yet a wrong result was reported as success";
        }
    };
    if (!alloc_fault::sweepAllocationFailures(5000, prepare, act, check))
        ADD_FAILURE() << "the operation never completed";
}

class PolicyAllocTest : public PolicyTest
{
};

// The question product detection asks at start-up, from construction on:
// machine policy says 0, user settings say 1. A policy that lost a location
// or a setting on the way must not answer 1.
TEST_F(PolicyAllocTest, CommonPolicyNeverLetsALowerLocationWin)
{
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 0);
    writeDword(HKEY_CURRENT_USER, L"Software\\Norvik\\KRX Common\\Vaultrix", L"VTXInstall", 1);
    unsigned long ulValue = 0;
    sweep([&] { ulValue = 77; },
          [&] {
              CKRXCommonPolicy policy;
              return policy.getPolicy(1, ulValue, false, CKRXWCharString());
          },
          [&] { return ulValue == 0; });
}

// With nothing stored, the default may answer only once every location was
// asked.
TEST_F(PolicyAllocTest, DefaultAnswersOnlyAfterEveryLocationWasAsked)
{
    writeDword(HKEY_LOCAL_MACHINE, L"Software\\Norvik\\KRX Common\\User Defaults\\Vaultrix", L"FPSwipeResult", 4);
    CKRXCommonPolicy policy;
    unsigned long ulValue = 0;
    sweep([&] { ulValue = 77; }, [&] { return policy.getPolicy(5, ulValue, false, CKRXWCharString()); },
          [&] { return ulValue == 4; });
}

TEST_F(PolicyAllocTest, PathIsWholeOrNotGiven)
{
    CKRXCommonPolicy policy;
    CKRXPolicyDwordSetting setting;
    ASSERT_TRUE(policy.getPolicySetting(1, setting));
    CKRXWCharString path;
    const CKRXWCharString substitution(L"Vaultrix=Salvor");
    sweep([&] { path = L"untouched"; },
          [&] {
              return setting.getValueLocation(path, CKRXPolicySearchPolicy::plUserDefaultsPolicy, substitution);
          },
          [&] {
              bool bWhole = text(path) == L"Software\\Policies\\Norvik\\KRX Common\\User Defaults\\Salvor";
              if (!bWhole)
              {
                  ADD_FAILURE() << "path " << testing::PrintToString(text(path));
              }
              return bWhole;
          });
    EXPECT_EQ(L"Software\\Policies\\Norvik\\KRX Common\\User Defaults\\Salvor", text(path));
}

// A setting handed out, or assigned, is a whole copy or the setting as it
// was before.
TEST_F(PolicyAllocTest, SettingsAreCopiedWholeOrNotAtAll)
{
    CKRXCommonPolicy policy;
    const CKRXPolicyDwordSetting before(L"Before", L"Product", 99, 1, L"0.1", L"Old", L"Sub", 5, false);
    const CKRXPolicyDwordSetting expected(L"Norvik", L"KRX Common", 10, 1, L"1.0", L"PasswordRecoveryEnabled",
                                         L"Salvor", 0, true);
    CKRXPolicyDwordSetting setting;
    auto unchangedOrExpected = [&] { return setting == expected || setting == before; };
    sweep([&] { setting = before; },
          [&] {
              bool bFound = policy.getPolicySetting(10, setting);
              EXPECT_TRUE(unchangedOrExpected()) << "half copied";
              return bFound;
          },
          [&] { return setting == expected; });

    sweep([&] { setting = before; },
          [&] {
              try
              {
                  setting = expected;
                  return true;
              }
              catch (const CKRXMemAllocException&)
              {
                  EXPECT_TRUE(setting == before) << "half assigned";
                  return false;
              }
          },
          [&] { return setting == expected; });
}

// addPolicySetting either adds the whole setting or nothing.
TEST_F(PolicyAllocTest, AddedSettingIsWholeOrAbsent)
{
    const CKRXPolicyStringSetting added(kVendor, kProduct, 5, 1, L"1.0", L"Name", L"Sub", L"default", true, true);
    CKRXProductPolicy* pProduct = nullptr;
    sweep([&] {
              delete pProduct;
              pProduct = new CKRXProductPolicy(CKRXPolicySearchPolicy());
          },
          [&] {
              bool bAdded = pProduct->addPolicySetting(added);
              CKRXPolicyStringSetting found;
              alloc_fault::disarm();
              EXPECT_EQ(bAdded, pProduct->getPolicySetting(5, found));
              EXPECT_TRUE(!bAdded || found == added);
              return bAdded;
          },
          [] { return true; });
    delete pProduct;
}

// Writing: true only when the value is in the registry.
TEST_F(PolicyAllocTest, WriteReportsSuccessOnlyWhenWritten)
{
    const std::wstring kKey = L"Software\\Norvik\\KRX Common\\Vaultrix";
    CKRXCommonPolicy policy;
    CKRXPolicyStringSetting adminUser;
    ASSERT_TRUE(policy.getPolicySetting(3, adminUser));
    const CKRXWCharString value(L"operator");
    const CKRXWCharString noText;
    sweep([&] { removePolicyKeys(); },
          [&] { return adminUser.setPolicy(CKRXPolicySearchPolicy::plMachine, value, true, noText, false); },
          [&] { return readStored(HKEY_LOCAL_MACHINE, kKey, L"AdminUser").isText(REG_SZ, L"operator"); });
}

}  // namespace
