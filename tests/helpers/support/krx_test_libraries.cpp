/*
 * Builds the list of test libraries once from testlib_versions.inc. Each entry gives a dotted
 * version string, a file name and the two fixed-version words, and the library without a version
 * resource comes last. Lookups match the exact version string and resolve the file in the folder
 * of the test executables; readFileVersion reads a file's fixed version through the version API.
 */
#include "krx_test_libraries.h"

#include "krx_test_support.h"

namespace krxtest {
namespace {

// For example, 8, 30, 8104, 1 gives "8.30.8104.1", "testlib_8_30_8104_1.dll", MS = MAKELONG(30, 8)
// = 0x0008001E and LS = MAKELONG(1, 8104) = 0x1FA80001.
TestLibrary versioned(WORD major, WORD minor, WORD build, WORD revision) {
    const std::wstring parts[] = {std::to_wstring(major), std::to_wstring(minor), std::to_wstring(build),
                                  std::to_wstring(revision)};
    return {parts[0] + L"." + parts[1] + L"." + parts[2] + L"." + parts[3],
            L"testlib_" + parts[0] + L"_" + parts[1] + L"_" + parts[2] + L"_" + parts[3] + L".dll", true,
            MAKELONG(minor, major), MAKELONG(revision, build)};
}

std::vector<TestLibrary> builtLibraries() {
    // Each KRX_TESTLIB line of the include expands to one versioned call followed by a comma.
    std::vector<TestLibrary> libraries = {
#define KRX_TESTLIB(a, b, c, d) versioned(a, b, c, d),
#include "testlib_versions.inc"
#undef KRX_TESTLIB
    };
    libraries.push_back({L"none", L"testlib_noversion.dll", false, 0, 0});
    return libraries;
}

}  // namespace

const std::vector<TestLibrary>& testLibraries() {
    // The list is built on the first call; later calls return the same vector.
    static const std::vector<TestLibrary> libraries = builtLibraries();
    return libraries;
}

std::wstring testLibraryPath(const std::wstring& version) {
    for (const TestLibrary& library : testLibraries())
        if (library.version == version) return binDir() + L"\\" + library.fileName;
    return {};
}

bool copyTestLibrary(const std::wstring& version, const std::wstring& destination) {
    const std::wstring source = testLibraryPath(version);
    return !source.empty() && CopyFileW(source.c_str(), destination.c_str(), FALSE);
}

bool readFileVersion(const std::wstring& path, DWORD& fileVersionMS, DWORD& fileVersionLS) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return false;
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // A root block of length 0 is treated the same as a file without version information.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length == 0) return false;
    fileVersionMS = info->dwFileVersionMS;
    fileVersionLS = info->dwFileVersionLS;
    return true;
}

}  // namespace krxtest
