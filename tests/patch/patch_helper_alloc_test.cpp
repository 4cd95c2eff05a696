// The installer's own operations, run in this process while memory runs out
// at each allocation in turn: a path or text that cannot be built whole must
// end in the operation's failure outcome, never in a wrong answer - a patch
// record found where there is none, a version misread, a log entry cut short.
#include <windows.h>

#include <string>
#include <vector>

#include "../core/alloc_fault.h"
#include "patch_fixture.h"
#include "patch_helper.h"

using krxtest::utf16File;

namespace patchtest {
namespace {

// How many entries the log holds; anything but whole entries fails the test.
size_t wholeEntries(const std::vector<unsigned char>& log, const std::wstring& entry) {
    if (log.empty()) return 0;
    const size_t count = (log.size() - 2) / ((entry.size() + 2) * sizeof(wchar_t));
    EXPECT_EQ(utf16File(std::vector<std::wstring>(count, entry)), log);
    return count;
}

class PatchHelperAllocTest : public PatchInstallerTest {
protected:
    void SetUp() override {
        PatchInstallerTest::SetUp();
        // A log file name without a folder lands in the current directory.
        wchar_t current[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, current);
        m_previousDirectory = current;
        ASSERT_TRUE(SetCurrentDirectoryW(kWorkDir));
    }
    void TearDown() override {
        SetCurrentDirectoryW(m_previousDirectory.c_str());
        PatchInstallerTest::TearDown();
    }

    // Sweeps act() through its allocations; check(run) sees every run.
    template <class Act, class Check>
    static void sweep(Act act, Check check) {
        EXPECT_TRUE(alloc_fault::sweepAllocationFailures(3000, [] {}, act, check)) << "never completed";
    }

private:
    std::wstring m_previousDirectory;
};

TEST_F(PatchHelperAllocTest, PatchRecordIsFoundOnlyWhereItIs) {
    struct Case {
        const char* name;
        bool recorded;
    };
    const Case cases[] = {{"no record", false}, {"recorded", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        installProduct();
        if (c.recorded) recordPatch();
        CPatchHelper helper;
        sweep([&] { return helper.isPatchRecorded(8104); },
              [&](const alloc_fault::SweepRun& run) {
                  if (!run.bFailedAllocation) {
                      EXPECT_EQ(c.recorded, run.bSucceeded) << "the run without a failure";
                  } else if (!c.recorded) {
                      EXPECT_FALSE(run.bSucceeded) << "allocation " << run.ulSucceeding
                                                   << " failed, yet a record was found where there is none";
                  }
              });
    }
}

TEST_F(PatchHelperAllocTest, InstalledVersionIsReadWholeOrNotAtAll) {
    installProduct(L"8.30.15");
    CPatchHelper helper;
    InstalledVersion version;
    sweep(
        [&] {
            version = InstalledVersion();
            return helper.getInstalledVersion(&version);
        },
        [&](const alloc_fault::SweepRun& run) {
            if (!run.bSucceeded) {
                EXPECT_TRUE(run.bFailedAllocation) << "the run without a failure";
                return;
            }
            EXPECT_TRUE(version.text == CKRXWCharString(L"8.30.15")) << "allocation " << run.ulSucceeding;
            EXPECT_EQ(830, version.number) << "allocation " << run.ulSucceeding;
        });
}

// Each run appends at most one entry, and only the whole text: the log
// holds nothing but complete entries. (When memory runs out while the
// install folder is read, the installer cannot tell that from a product that
// is not installed, so such an entry goes to the current directory.)
TEST_F(PatchHelperAllocTest, LogEntriesAreWholeOrDropped) {
    struct Case {
        const char* name;
        bool installed;  // the log lies in the install folder, else in the current directory
    };
    const Case cases[] = {{"installed", true}, {"not installed", false}};
    const std::wstring entry = answered(L"Text of the entry", IDOK);
    const CKRXWCharString title(L"Title");
    const CKRXWCharString text(L"Text of the entry");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        if (c.installed) installProduct();
        CPatchHelper helper;
        helper.m_bSilent = 1;
        size_t entries = 0;
        size_t entriesWhereExpected = 0;
        sweep([&] { return helper.showMessageText(title, text, MB_OK, IDOK) == IDOK; },
              [&](const alloc_fault::SweepRun& run) {
                  SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
                  EXPECT_TRUE(run.bSucceeded);
                  const size_t inInstallFolder = wholeEntries(installLog(), entry);
                  const size_t inWorkFolder = wholeEntries(workLog(), entry);
                  EXPECT_LE(inInstallFolder + inWorkFolder, entries + 1);
                  entries = inInstallFolder + inWorkFolder;
                  const size_t whereExpected = c.installed ? inInstallFolder : inWorkFolder;
                  if (!run.bFailedAllocation) {
                      EXPECT_EQ(entriesWhereExpected + 1, whereExpected) << "the run without a failure";
                  }
                  entriesWhereExpected = whereExpected;
              });
        if (!c.installed) {
            EXPECT_TRUE(installLog().empty());
        }
    }
}

}  // namespace
}  // namespace patchtest
