// Running out of memory inside product detection: every allocation of a
// question, from the product's construction on, is made to fail in turn.
// Each run must end in the right answer or in none - never in an answer
// from a later location or view, or from a version misread as a lower one.

#include <functional>
#include <string>

#include "../core/alloc_fault.h"
#include "krx_product_vtx.h"
#include "product_fixture.h"

namespace
{

using namespace producttest;

const long kAny = KRX_DONT_CARE;

class ProductAllocTest : public ProductTest
{
protected:
    // One question, asked of a product constructed for it. right: the answer
    // of a run without failure; correct(): whether what the question handed
    // out is right (asked after a run that answered true).
    struct Question
    {
        const char* name;
        std::function<bool(CKRXProduct_VTX&)> ask;
        bool right;
        std::function<bool()> correct;
    };

    static void sweepQuestions(const std::vector<Question>& questions, const std::function<void()>& reset)
    {
        for (const Question& q : questions)
        {
            SCOPED_TRACE(q.name);
            auto act = [&] {
                CKRXProduct_VTX product;
                return q.ask(product);
            };
            auto check = [&](const alloc_fault::SweepRun& run) {
                if (!run.bFailedAllocation)
                {
                    EXPECT_EQ(q.right, run.bSucceeded) << "the run without a failure";
                }
                if (run.bSucceeded)
                {
                    EXPECT_TRUE(q.right && q.correct())
                        << "allocation " << run.ulSucceeding << " failed, yet a wrong answer was given";
                }
            };
            EXPECT_TRUE(alloc_fault::sweepAllocationFailures(5000, reset, act, check)) << "never completed";
        }
    }
};

// Each later location and view holds other values, so an answer taken from
// one of them in place of the native view of the current location shows.
TEST_F(ProductAllocTest, ItemsComeFromTheirFirstPlaceOrNotAtAll)
{
    plant({{kCurrentKey, 0, L"Version", L"8.30.1.2"}, {kCurrentKey, 0, L"InstallPath", L"C:\\Current\\"},
           {kCurrentKey, KEY_WOW64_32KEY, L"Version", L"8.29"},
           {kCurrentKey, KEY_WOW64_32KEY, L"InstallPath", L"C:\\Wow\\"},
           {kLegacyKey, 0, L"Version", L"9.1"}, {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}});
    setVTXInstall(1);
    CKRXWCharString out;
    long lVersion[4] = {0, 0, 0, 0};
    auto reset = [&] {
        out = L"untouched";
        for (long& element : lVersion)
            element = 0;
    };
    auto outIs = [&](const wchar_t* expected) { return [&out, expected] { return text(out) == expected; }; };
    const std::vector<Question> questions = {
        {"registry location", [&](CKRXProduct_VTX& p) { return p.getRegistryLocation(out); }, true,
         outIs(kCurrentKey)},
        {"install directory", [&](CKRXProduct_VTX& p) { return p.getInstallDirectory(out); }, true,
         outIs(L"C:\\Current\\")},
        {"version string", [&](CKRXProduct_VTX& p) { return p.getProductVersion(out); }, true, outIs(L"8.30.1.2")},
        {"version numbers",
         [&](CKRXProduct_VTX& p) { return p.getProductVersion(lVersion[0], lVersion[1], lVersion[2], lVersion[3]); },
         true, [&] { return lVersion[0] == 8 && lVersion[1] == 30 && lVersion[2] == 1 && lVersion[3] == 2; }},
        {"8.30.1.2 or later", [](CKRXProduct_VTX& p) { return p.isCoreInstalled(8, 30, 1, 2); }, true,
         [] { return true; }},
        {"8.30.1.3 or later", [](CKRXProduct_VTX& p) { return p.isInstalled(8, 30, 1, 3); }, false,
         [] { return false; }},
        {"9 or later", [](CKRXProduct_VTX& p) { return p.isInstalled(9, kAny, kAny, kAny); }, false,
         [] { return false; }},
    };
    sweepQuestions(questions, reset);
}

// Version 8.30 without the product's confirmation is not installed: a major
// version misread as 0 would skip the confirmation and answer true.
TEST_F(ProductAllocTest, UnconfirmedVersionIsNeverTakenAsInstalled)
{
    installVersion(L"8.30");
    setVTXInstall(0);
    setVTXInstall(1, HKEY_CURRENT_USER, kUserSettingsKey);
    const std::vector<Question> questions = {
        {"installed in any version", [](CKRXProduct_VTX& p) { return p.isInstalled(kAny, kAny, kAny, kAny); },
         false, [] { return false; }},
    };
    sweepQuestions(questions, [] {});
}

// An assignment is whole or leaves the record as it was.
TEST_F(ProductAllocTest, RecordsAreAssignedWholeOrNotAtAll)
{
    const CKRXProductRegistryInfo before(L"Software\\Before", L"OldVersion", L"OldPath");
    const CKRXProductRegistryInfo source(L"Software\\Corvel Morrow\\Securon", L"Version", L"InstallPath");
    CKRXProductRegistryInfo record(before);
    auto act = [&] {
        try
        {
            record = source;
            return true;
        }
        catch (const CKRXMemAllocException&)
        {
            EXPECT_TRUE(record == before) << "half assigned";
            return false;
        }
    };
    auto check = [&](const alloc_fault::SweepRun& run) {
        if (run.bSucceeded)
        {
            EXPECT_TRUE(record == source);
        }
    };
    EXPECT_TRUE(alloc_fault::sweepAllocationFailures(5000, [&] { record = before; }, act, check));
}

}  // namespace
