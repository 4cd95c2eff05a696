// Replacing and restoring libraries while memory runs out at each allocation
// in turn: whatever fails, the library that was installed is never lost - it
// is either in place or in its backup beside the new one, and a replacement
// that reports success is recorded so that it can be undone.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/alloc_fault.h"
#include "krx_test_libraries.h"
#include "patch_fixture.h"
#include "patch_helper.h"

namespace patchtest {
namespace {

const std::wstring kOld = L"8.30.15.0";
const std::wstring kNew = L"8.30.8104.1";

std::vector<unsigned char> libraryBytes(const std::wstring& version) {
    return krxtest::readFileBytes(krxtest::testLibraryPath(version));
}

// Absolute names, so that only the replacement's own allocations are swept.
std::wstring destination(const wchar_t* name) { return kInstallDir + std::wstring(name); }

class ServicesAllocTest : public PatchInstallerTest {
protected:
    void SetUp() override {
        PatchInstallerTest::SetUp();
        installProduct();
    }

    // A fresh helper and the installed libraries, before each run.
    void prepare(const std::vector<const wchar_t*>& names) {
        m_helper = std::make_unique<CPatchHelper>();
        m_helper->m_bSilent = 1;
        krxtest::makeEmptyFolder(std::wstring(kInstallDir).substr(0, wcslen(kInstallDir) - 1));
        for (const wchar_t* name : names) ASSERT_TRUE(krxtest::copyTestLibrary(kOld, destination(name)));
    }

    // The library is either as it was - the installed one, or none when
    // `installed` is false - without a backup, or the new one with the
    // installed one, if there was one, as its backup.
    static void expectKeptOrReplaced(const wchar_t* name, bool replaced, bool installed = true) {
        SCOPED_TRACE(testing::Message() << "library " << name);
        const std::wstring path = destination(name);
        if (replaced || installed) {
            EXPECT_EQ(libraryBytes(replaced ? kNew : kOld), krxtest::readFileBytes(path));
        } else {
            EXPECT_FALSE(krxtest::fileExists(path)) << "the new library was left without a record";
        }
        const bool backedUp = replaced && installed;
        EXPECT_EQ(backedUp, krxtest::fileExists(path + L".bak"));
        if (backedUp) {
            EXPECT_EQ(libraryBytes(kOld), krxtest::readFileBytes(path + L".bak"));
        }
    }

    std::unique_ptr<CPatchHelper> m_helper;
};

const wchar_t kHook[] = L"krxlkw_windows_hook.dll";
const wchar_t kKeyboardHook[] = L"krxlkw_keyboard_hook.dll";

// The destination is an installed library, or none: a library that was not
// there before and whose replacement could not be recorded is removed again.
TEST_F(ServicesAllocTest, AReplacementIsWholeAndRecordedOrUndone) {
    const CKRXWCharString source(krxtest::testLibraryPath(kNew).c_str());
    const CKRXWCharString target(destination(kHook).c_str());
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "installed destination" : "missing destination");
        std::vector<const wchar_t*> names;
        if (installed) names.push_back(kHook);
        EXPECT_TRUE(alloc_fault::sweepAllocationFailures(
            3000, [&] { prepare(names); },
            [&] { return m_helper->replaceFile(source, target); },
            [&](const alloc_fault::SweepRun& run) {
                SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
                if (!run.bFailedAllocation) {
                    EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
                }
                expectKeptOrReplaced(kHook, run.bSucceeded, installed);
                EXPECT_EQ(run.bSucceeded ? 1u : 0u, m_helper->getReplacedCount());
            }))
            << "never completed";
    }
}

TEST_F(ServicesAllocTest, RestoringLeavesEachLibraryRestoredOrReplaced) {
    const CKRXWCharString source(krxtest::testLibraryPath(kNew).c_str());
    EXPECT_TRUE(alloc_fault::sweepAllocationFailures(
        3000,
        [&] {
            prepare({kHook, kKeyboardHook});
            ASSERT_TRUE(m_helper->replaceFile(source, destination(kHook).c_str()));
            ASSERT_TRUE(m_helper->replaceFile(source, destination(kKeyboardHook).c_str()));
        },
        [&] { return m_helper->restoreReplacedFiles(); },
        [&](const alloc_fault::SweepRun& run) {
            SCOPED_TRACE(testing::Message() << "allocation " << run.ulSucceeding);
            if (!run.bFailedAllocation) {
                EXPECT_TRUE(run.bSucceeded) << "the run without a failure";
            }
            for (const wchar_t* name : {kHook, kKeyboardHook}) {
                const bool restored = !krxtest::fileExists(destination(name) + L".bak");
                if (run.bSucceeded) {
                    EXPECT_TRUE(restored) << "reported as restored";
                }
                expectKeptOrReplaced(name, !restored);
            }
        }))
        << "never completed";
}

}  // namespace
}  // namespace patchtest
