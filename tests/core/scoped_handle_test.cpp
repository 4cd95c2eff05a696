// The scoped handle holder: every handle it is given is released exactly
// once, by its last holder, on every path; each kind knows the value its
// acquiring call answers on failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "krx_scoped_handle.h"
#include "krx_test_support.h"

namespace
{
// --- Release bookkeeping, on a kind that only counts ---------------------------

std::vector<int> g_released;  // handles released, in order

// Handles are small numbers; -1 means "no handle", as INVALID_HANDLE_VALUE does.
struct CountedTraits
{
    // The handle is a plain int, so each case can name its handles 1, 2 and 3 and compare the
    // released ones as a list of numbers.
    typedef int Handle;
    // A holder that is default-built or given -1 holds nothing and releases nothing. The
    // NothingHeldNothingReleased case checks this.
    static Handle invalid() noexcept { return -1; }
    // Closing only records the value in g_released. The order of that list is the order in which
    // the holders released their handles.
    static void close(Handle h) noexcept { g_released.push_back(h); }
};
// Every case in kReleaseCases uses this holder, apart from the two ZeroInvalidHolder objects in
// InvalidValueComesFromTheKind.
typedef CKRXScopedHandle<CountedTraits> CountedHolder;

// The same with 0 for "no handle", as NULL is for process handles.
struct ZeroInvalidTraits
{
    typedef int Handle;
    // With this kind, 0 means no handle and -1 counts as a real handle, the reverse of
    // CountedTraits.
    static Handle invalid() noexcept { return 0; }
    static void close(Handle h) noexcept { g_released.push_back(h); }
};
typedef CKRXScopedHandle<ZeroInvalidTraits> ZeroInvalidHolder;

// A case runs to its end, including the destruction of every holder it built, before its released
// list is compared with g_released.
struct ReleaseCase
{
    const char* name;
    std::function<void()> run;   // works on handles 1, 2 (and 3)
    std::vector<int> released;   // released by the time it is over, in order
};

// The cases run in table order, and g_released is cleared before each one. Checks made inside a
// case therefore see only the releases that case has made so far.
const ReleaseCase kReleaseCases[] = {
    {"ScopeEnd", [] { CountedHolder holder(1); }, {1}},
    {"Unwinding",
     [] {
         // The holder is destroyed while the exception unwinds, before the catch runs. The release
         // of handle 1 is counted on that path.
         try
         {
             CountedHolder holder(1);
             throw std::runtime_error("failed half way");
         }
         catch (const std::runtime_error&)
         {
         }
     },
     {1}},
    {"ResetToAnother",
     [] {
         CountedHolder holder(1);
         // reset(2) releases handle 1 at once, which the next line checks. Handle 2 is released at
         // scope end, giving {1, 2}.
         holder.reset(2);
         EXPECT_EQ(g_released, std::vector<int>{1});
     },
     {1, 2}},
    {"ResetToTheSame",
     [] {
         CountedHolder holder(1);
         // Resetting to the handle already held releases nothing here. If it did, scope end would
         // release handle 1 a second time, giving {1, 1}.
         holder.reset(1);
         EXPECT_TRUE(g_released.empty());
     },
     {1}},
    {"ResetToNothing",
     [] {
         CountedHolder holder(1);
         // reset() with no argument releases handle 1 now and leaves the holder empty, so its
         // destruction adds nothing.
         holder.reset();
         EXPECT_FALSE(holder.isValid());
     },
     {1}},
    {"ReleaseGivesItUp",
     [] {
         CountedHolder holder(1);
         // release() hands the handle back without closing it. Nobody closes handle 1, and the
         // expected list is empty.
         EXPECT_EQ(holder.release(), 1);
         EXPECT_FALSE(holder.isValid());
     },
     {}},
    {"MoveConstruction",
     [] {
         // The source outlives the target, so the release order shows which of the two still owns
         // handle 1.
         CountedHolder source(1);
         {
             CountedHolder target(std::move(source));
             // After the move the source is empty. When it is destroyed at the end of the lambda
             // it adds nothing to the single {1}.
             EXPECT_FALSE(source.isValid());
             EXPECT_EQ(target.get(), 1);
         }
         EXPECT_EQ(g_released, std::vector<int>{1});
     },
     {1}},
    {"MoveAssignmentReleasesTheTargetsOwn",
     [] {
         CountedHolder source(1);
         CountedHolder target(2);
         // The assignment first releases the target's own handle 2. The target then releases
         // handle 1 at scope end, and the empty source adds nothing, giving {2, 1}.
         target = std::move(source);
         EXPECT_EQ(g_released, std::vector<int>{2});
         EXPECT_FALSE(source.isValid());
         EXPECT_EQ(target.get(), 1);
     },
     {2, 1}},
    {"SelfMoveAssignment",
     [] {
         CountedHolder holder(1);
         // alias is the same object as holder, so the next line moves a holder into itself.
         CountedHolder& alias = holder;
         // A self-move keeps the handle: nothing is released here, and handle 1 is released once
         // at scope end.
         holder = std::move(alias);
         EXPECT_TRUE(g_released.empty());
         EXPECT_EQ(holder.get(), 1);
     },
     {1}},
    {"MoveOutOfAFunction",
     [] {
         // The holder comes back by value, and its handle must not be released on the way out of
         // make.
         const auto make = [](int h) { return CountedHolder(h); };
         CountedHolder holder = make(3);
         EXPECT_TRUE(g_released.empty());
     },
     {3}},
    {"NothingHeldNothingReleased",
     [] {
         CountedHolder empty;
         // -1 equals CountedTraits::invalid(), so this holder counts as empty, the same as a
         // default-built one.
         CountedHolder invalid(-1);
         CountedHolder movedFrom(std::move(empty));
         EXPECT_FALSE(empty.isValid());
         EXPECT_FALSE(invalid.isValid());
         EXPECT_FALSE(movedFrom.isValid());
     },
     {}},
    // Zero is a handle for a kind whose "no handle" is -1, and the reverse.
    {"InvalidValueComesFromTheKind",
     [] {
         // Destruction runs in reverse order: none holds nothing, minusOne releases -1, then zero
         // releases 0, giving {-1, 0}. The two temporaries below are empty and add nothing.
         CountedHolder zero(0);
         ZeroInvalidHolder minusOne(-1);
         ZeroInvalidHolder none(0);
         EXPECT_TRUE(zero.isValid());
         EXPECT_TRUE(minusOne.isValid());
         EXPECT_FALSE(none.isValid());
         EXPECT_EQ(ZeroInvalidHolder().get(), 0);
         EXPECT_EQ(CountedHolder().get(), -1);
     },
     {-1, 0}},
};

// The table covers scope end, unwinding, reset, release, move construction, move assignment and
// self-move. A single test reports any case that releases a handle twice, too early or not at all.
TEST(ScopedHandle, ReleasesEachHandleExactlyOnceOnEveryPath)
{
    for (const ReleaseCase& c : kReleaseCases)
    {
        // Without this clearing, the releases of earlier cases would leak into the next
        // comparison.
        g_released.clear();
        c.run();
        // The case name is streamed into the failure message so a failure shows which case failed.
        EXPECT_EQ(g_released, c.released) << c.name;
    }
}

// --- The platform's kinds ---------------------------------------------------------

// Whether h still names an open kernel object of this process.
bool isOpenKernelHandle(HANDLE h)
{
    // GetHandleInformation fails on a value that no longer names an open handle. Only the call's
    // result is used; the flags are ignored.
    DWORD dwFlags = 0;
    return ::GetHandleInformation(h, &dwFlags) != FALSE;
}

std::wstring testFolder()
{
    const std::wstring folder = L"C:\\scoped_handle";
    // Every test that calls testFolder gets the same fixed path, after it has passed through
    // krxtest::makeEmptyFolder.
    krxtest::makeEmptyFolder(folder);
    return folder;
}

HANDLE openExclusively(const std::wstring& path)
{
    // Share mode 0 makes any second open of the same file fail while this handle is open.
    // OPEN_ALWAYS creates the file when it is missing.
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(ScopedHandle, FileIsClosedWhenItsHolderGoes)
{
    const std::wstring path = testFolder() + L"\\held.txt";
    {
        const CKRXScopedFile file(openExclusively(path));
        ASSERT_TRUE(file.isValid());
        // Held without sharing: nobody else gets in.
        const CKRXScopedFile second(openExclusively(path));
        // The second open fails because the first holder is still alive. This shows the file
        // really is held open at this point.
        EXPECT_FALSE(second.isValid());
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // This open can only succeed if the first holder closed its handle when its scope ended.
    const CKRXScopedFile again(openExclusively(path));
    EXPECT_TRUE(again.isValid()) << "the first holder did not close the file";
}

TEST(ScopedHandle, KernelHandlesAreClosedWhenTheirHolderGoes)
{
    // Each case opens a different kind of kernel object, and all of them go through the same
    // CKRXScopedKernelHandle.
    const struct
    {
        const char* name;
        std::function<HANDLE()> open;
    } kCases[] = {
        {"Process",
         [] { return ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ::GetCurrentProcessId()); }},
        {"Token",
         [] {
             HANDLE hToken = nullptr;
             // OpenProcessToken answers with a BOOL, so failure is mapped to nullptr. The holder
             // then sees the value OpenProcess would give on failure.
             return ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken) ? hToken : nullptr;
         }},
        {"File", [] { return openExclusively(testFolder() + L"\\kernel.txt"); }},
    };
    for (const auto& c : kCases)
    {
        // The raw value is kept outside the holder's scope so it can still be probed after the
        // holder has closed it.
        HANDLE hSeen = nullptr;
        {
            CKRXScopedKernelHandle holder(c.open());
            ASSERT_TRUE(holder.isValid()) << c.name;
            hSeen = holder.get();
            EXPECT_TRUE(isOpenKernelHandle(hSeen)) << c.name;
        }
        EXPECT_FALSE(isOpenKernelHandle(hSeen)) << c.name << " is still open";
    }
}

TEST(ScopedHandle, RegistryKeyIsClosedWhenItsHolderGoes)
{
    HKEY hKey = nullptr;
    // The key is opened as a raw HKEY so that its value can still be tried after the holder has
    // closed it.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &hKey), ERROR_SUCCESS);
    {
        const CKRXScopedRegKey key(hKey);
        ASSERT_TRUE(key.isValid());
        EXPECT_EQ(::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    // Once the holder is gone, the same HKEY value is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(::RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
}

TEST(ScopedHandle, LibraryIsFreedWhenItsHolderGoes)
{
    const wchar_t* const kLibrary = L"cabinet.dll";  // not used by this program otherwise
    // The library must not be loaded beforehand. Otherwise an earlier reference would keep it
    // loaded after the holder frees its own.
    ASSERT_EQ(::GetModuleHandleW(kLibrary), nullptr);
    {
        const CKRXScopedModule library(::LoadLibraryW(kLibrary));
        ASSERT_TRUE(library.isValid());
        // The module handle returned by LoadLibraryW is the one GetModuleHandleW reports while the
        // holder lives.
        EXPECT_EQ(::GetModuleHandleW(kLibrary), library.get());
    }
    // GetModuleHandleW returns null only once the holder's reference has been dropped.
    EXPECT_EQ(::GetModuleHandleW(kLibrary), nullptr) << "the holder's reference was not dropped";
}

TEST(ScopedHandle, FindHandleWalksAndEnds)
{
    const std::wstring folder = testFolder();
    // OPEN_ALWAYS creates found.txt, and the holder keeps it open for the whole search.
    const CKRXScopedFile file(openExclusively(folder + L"\\found.txt"));
    ASSERT_TRUE(file.isValid());
    WIN32_FIND_DATAW data = {};
    const CKRXScopedFind search(::FindFirstFileW((folder + L"\\*.txt").c_str(), &data));
    ASSERT_TRUE(search.isValid());
    EXPECT_EQ(std::wstring(data.cFileName), L"found.txt");
    // The test expects found.txt to be the only match, so the next step of the walk reports
    // ERROR_NO_MORE_FILES.
    EXPECT_FALSE(::FindNextFileW(search.get(), &data));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
}

// Each acquiring call's failure answer reads as "no handle" for its kind, and
// the current process's pseudo-handle, which equals INVALID_HANDLE_VALUE, is
// a handle for the kernel kind.
TEST(ScopedHandle, EachKindKnowsItsFailureValue)
{
    const std::wstring folder = testFolder();
    // The folder named "missing" does not exist, so opening a file inside it with OPEN_EXISTING
    // fails.
    const std::wstring missing = folder + L"\\missing\\none.txt";

    const CKRXScopedFile file(::CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(file.isValid()) << "CreateFileW";

    WIN32_FIND_DATAW data = {};
    const CKRXScopedFind search(::FindFirstFileW((folder + L"\\*.none").c_str(), &data));
    EXPECT_EQ(search.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(search.isValid()) << "FindFirstFileW";

    // No process is expected to have this id, so OpenProcess returns null, which the kernel kind
    // must read as no handle.
    const CKRXScopedKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0xFFFFFFF0));
    EXPECT_EQ(process.get(), nullptr);
    EXPECT_FALSE(process.isValid()) << "OpenProcess";

    HKEY hKey = nullptr;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\NoSuchVendor\\NoSuchKey", 0, KEY_READ, &hKey),
              ERROR_SUCCESS);
    // The holder is given whatever hKey holds after the failed open, and that value must read as
    // no handle.
    const CKRXScopedRegKey key(hKey);
    EXPECT_FALSE(key.isValid()) << "RegOpenKeyExW";

    const CKRXScopedModule library(::LoadLibraryW(L"no_such_library_here.dll"));
    EXPECT_EQ(library.get(), nullptr);
    EXPECT_FALSE(library.isValid()) << "LoadLibraryW";

    // The pseudo-handle has the same value as INVALID_HANDLE_VALUE, but the kernel kind still has
    // to count it as held.
    CKRXScopedKernelHandle self(::GetCurrentProcess());
    EXPECT_TRUE(self.isValid()) << "the current process's pseudo-handle";
    // release() returns the pseudo-handle without closing it and leaves the holder empty.
    EXPECT_EQ(self.release(), INVALID_HANDLE_VALUE);
    // The same value is the failure answer of CreateFileW, so the file kind reads it as no handle.
    EXPECT_FALSE(CKRXScopedFile(::GetCurrentProcess()).isValid());
}
}  // namespace
