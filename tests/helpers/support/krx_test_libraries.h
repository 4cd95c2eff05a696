#pragma once
// The test libraries with version resources that the build makes
// (testlib_<a>_<b>_<c>_<d>.dll and testlib_noversion.dll beside the test
// executables), for copying under the names of the product's hook libraries.
#include <windows.h>

#include <string>
#include <vector>

namespace krxtest {

struct TestLibrary {
    std::wstring version;   // "8.30.8104.1", or "none" for the library without a version resource
    std::wstring fileName;  // "testlib_8_30_8104_1.dll", "testlib_noversion.dll"
    bool hasVersion;
    DWORD fileVersionMS;    // major << 16 | minor (0 without a version resource)
    DWORD fileVersionLS;    // build << 16 | revision
};

// Every test library the build makes, the one without a version resource last.
const std::vector<TestLibrary>& testLibraries();

// Full path of the test library with this version ("8.30.8104.1", "none");
// empty for a version that is not built.
std::wstring testLibraryPath(const std::wstring& version);

// Copies the test library with this version to `destination` (a full path,
// for example an install folder's krxlkw_windows_hook_x64.dll), overwriting;
// false for a version that is not built or a failed copy.
bool copyTestLibrary(const std::wstring& version, const std::wstring& destination);

// The two words of the file's fixed version information, read the way the
// installer reads them (GetFileVersionInfoSizeW, GetFileVersionInfoW,
// VerQueryValueW of "\"); false, words untouched, when the file has none.
bool readFileVersion(const std::wstring& path, DWORD& fileVersionMS, DWORD& fileVersionLS);

}  // namespace krxtest
