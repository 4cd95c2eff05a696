// The test libraries carry exactly the versions the bench says they carry, as
// the installer reads them, also after being copied under a product name.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "krx_test_libraries.h"
#include "krx_test_support.h"

namespace krxtest {
// Defined in krxtest so gtest finds it by argument-dependent lookup for TestLibrary. It prints the
// version with each character narrowed to char.
void PrintTo(const TestLibrary& library, std::ostream* os) {
    for (wchar_t c : library.version) *os << static_cast<char>(c);
}
}  // namespace krxtest

namespace {

using krxtest::TestLibrary;

class TestLibraryVersion : public ::testing::TestWithParam<TestLibrary> {};

TEST_P(TestLibraryVersion, ReadsAsListed) {
    const TestLibrary& library = GetParam();
    // testLibraryPath maps a listed version to its library file.
    const std::wstring path = krxtest::testLibraryPath(library.version);
    ASSERT_TRUE(krxtest::fileExists(path)) << library.fileName.c_str();
    // A sentinel in both words shows whether readFileVersion wrote them.
    DWORD ms = 0xDEADBEEF, ls = 0xDEADBEEF;
    ASSERT_EQ(library.hasVersion, krxtest::readFileVersion(path, ms, ls));
    if (library.hasVersion) {
        EXPECT_EQ(library.fileVersionMS, ms);
        EXPECT_EQ(library.fileVersionLS, ls);
    } else {
        DWORD handle = 0;
        // A size of 0 confirms, independently of readFileVersion, that the file has no version
        // resource.
        EXPECT_EQ(0u, GetFileVersionInfoSizeW(path.c_str(), &handle));
        EXPECT_EQ(0xDEADBEEFu, ms) << "words written without a version";
    }
}

// Dots become underscores because gtest names allow only letters, digits and underscores, so
// 8.30.8104.1 runs as 8_30_8104_1.
INSTANTIATE_TEST_SUITE_P(Testbed, TestLibraryVersion, ::testing::ValuesIn(krxtest::testLibraries()),
                         [](const auto& info) {
                             std::wstring v = info.param.version;
                             std::string name;
                             for (wchar_t c : v) name += c == L'.' ? '_' : static_cast<char>(c);
                             return name;
                         });

// The list's words, worked out by hand for the versions the coming tests lean
// on: the new libraries, a zero version, and top bits set in either word.
struct KnownWords {
    const wchar_t* version;
    DWORD ms;
    DWORD ls;
};

// Each word holds two 16-bit parts, high part first. 8.30.8104.1 gives 0x0008001E (8, 30) and
// 0x1FA80001 (8104 is 0x1FA8, then 1). 40000 is 0x9C40, which sets the top bit of its word.
const KnownWords kKnownWords[] = {
    {L"8.30.8104.1", 0x0008001E, 0x1FA80001}, {L"8.30.15.0", 0x0008001E, 0x000F0000},
    {L"0.0.0.0", 0x00000000, 0x00000000},     {L"0.0.0.1", 0x00000000, 0x00000001},
    {L"40000.0.0.0", 0x9C400000, 0x00000000}, {L"8.30.40000.0", 0x0008001E, 0x9C400000},
};

TEST(TestLibraries, KnownVersionsHaveTheirWords) {
    for (const KnownWords& known : kKnownWords) {
        DWORD ms = 0, ls = 0;
        ASSERT_TRUE(krxtest::readFileVersion(krxtest::testLibraryPath(known.version), ms, ls)) << known.version;
        EXPECT_EQ(known.ms, ms) << known.version;
        EXPECT_EQ(known.ls, ls) << known.version;
    }
}

// Each destination receives one version and then another, and must end byte-for-byte equal to the
// second, so a copy overwrites what was there. "none" names the listed library that has no
// version.
TEST(TestLibraries, CopiedUnderProductNamesKeepTheirVersionAndReplaceWhatWasThere) {
    const std::wstring folder = L"C:\\testbed\\libraries";
    krxtest::makeEmptyFolder(folder);
    const struct {
        const wchar_t* name;
        const wchar_t* before;
        const wchar_t* after;
    } copies[] = {
        {L"krxlkw_windows_hook.dll", L"8.30.15.0", L"8.30.8104.1"},
        {L"krxlkw_keyboard_hook.dll", L"none", L"8.30.8104.1"},
        {L"krxlkw_windows_hook_x64.dll", L"8.30.8104.1", L"0.0.0.0"},
        {L"krxlkw_keyboard_hook_x64.dll", L"8.30.8104.2", L"none"},
    };
    for (const auto& copy : copies) {
        const std::wstring destination = folder + L"\\" + copy.name;
        ASSERT_TRUE(krxtest::copyTestLibrary(copy.before, destination)) << copy.name;
        ASSERT_TRUE(krxtest::copyTestLibrary(copy.after, destination)) << copy.name;
        EXPECT_EQ(krxtest::readFileBytes(krxtest::testLibraryPath(copy.after)), krxtest::readFileBytes(destination))
            << copy.name;
    }
    // A version not in the list has no path, and copying it fails without creating the
    // destination.
    EXPECT_TRUE(krxtest::testLibraryPath(L"1.2.3.4").empty());
    EXPECT_FALSE(krxtest::copyTestLibrary(L"1.2.3.4", folder + L"\\unknown.dll"));
    EXPECT_FALSE(krxtest::fileExists(folder + L"\\unknown.dll"));
}

}  // namespace
