// Which libraries patch8104.exe makes Windows load before any of its code
// runs. The installer runs elevated from whatever folder it was saved to, and
// Windows looks for an imported library in the program's own folder first
// unless the library is on its known-library list (KnownDLLs), which is
// always loaded from the system folder: any other import would let a file
// planted beside the installer run as administrator. So every import, plain
// or delayed, must be a Windows 7 known library. Read from the built file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "krx_pe_file.h"
#include "krx_test_support.h"

namespace {

using krxtest::PeFile;

struct ProgramCase {
    const char* name;
    const wchar_t* build;  // "x64" or "x86": whose program is read
    const wchar_t* file;
    WORD machine;
    std::vector<std::string> mustLoad;        // seen in the import directory
    std::vector<std::string> unknownLoaded;   // imports outside the known list
    std::vector<std::string> unknownDelayed;  // delayed imports outside the known list
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kInstallerImports = {"kernel32.dll", "user32.dll", "advapi32.dll"};
const std::vector<std::string> kProbeImports = {"kernel32.dll", "version.dll"};

// Both builds of the installer; the probe of each build shows that both
// kinds of import are found and refused in its file layout.
const ProgramCase kPrograms[] = {
    {"Installer", L"x64", L"patch8104.exe", IMAGE_FILE_MACHINE_AMD64, kInstallerImports, {}, {}},
    {"Installer32Bit", L"x86", L"patch8104.exe", IMAGE_FILE_MACHINE_I386, kInstallerImports, {}, {}},
    {"Probe", L"x64", L"imports_probe.exe", IMAGE_FILE_MACHINE_AMD64, kProbeImports, {"version.dll"},
     {"uxtheme.dll"}},
    {"Probe32Bit", L"x86", L"imports_probe.exe", IMAGE_FILE_MACHINE_I386, kProbeImports, {"version.dll"},
     {"uxtheme.dll"}},
};

class ProgramImports : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramImports, LoadOnlyKnownLibraries) {
    const ProgramCase& c = GetParam();
    const std::wstring path = krxtest::buildBinDir(c.build) + L"\\" + c.file;
    ASSERT_TRUE(krxtest::fileExists(path)) << "not built: the 32-bit programs come from scripts/build";
    const PeFile pe(krxtest::readFileBytes(path));
    ASSERT_TRUE(pe.valid());
    EXPECT_EQ(c.machine, pe.machine());

    const std::vector<std::string> loaded = krxtest::importedLibraries(pe);
    std::vector<std::string> loadedLower;
    for (const std::string& name : loaded) loadedLower.push_back(krxtest::lowerCase(name));
    for (const std::string& name : c.mustLoad)
        EXPECT_NE(loadedLower.end(), std::find(loadedLower.begin(), loadedLower.end(), name))
            << name << " is not among " << krxtest::joinedNames(loaded);

    EXPECT_EQ(c.unknownLoaded, krxtest::unknownLibraries(loaded)) << "imports: " << krxtest::joinedNames(loaded);
    const std::vector<std::string> delayed = krxtest::delayedLibraries(pe);
    EXPECT_EQ(c.unknownDelayed, krxtest::unknownLibraries(delayed))
        << "delayed imports: " << krxtest::joinedNames(delayed);
}

INSTANTIATE_TEST_SUITE_P(Patch, ProgramImports, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> sortedImports(const wchar_t* file) {
    const PeFile pe(krxtest::readFileBytes(krxtest::binDir() + L"\\" + file));
    std::vector<std::string> names;
    if (!pe.valid()) return names;
    for (const std::string& name : krxtest::importedLibraries(pe)) names.push_back(krxtest::lowerCase(name));
    std::sort(names.begin(), names.end());
    return names;
}

// The start-up benchmark weighs the installer against an empty program that
// imports the same libraries, so that their start-up is not taken for the
// installer's own work: the two lists must stay the same.
TEST(EmptyGuiImports, ImportsWhatTheInstallerImports) {
    const std::vector<std::string> installer = sortedImports(L"patch8104.exe");
    ASSERT_FALSE(installer.empty());
    EXPECT_EQ(installer, sortedImports(L"empty_gui_imports.exe"));
}

TEST(KnownLibraries, TakeOnlyBareNamesOfTheWindows7List) {
    const struct {
        const char* name;
        bool known;
    } kCases[] = {
        {"KERNEL32.dll", true},   {"msvcrt.dll", true},        {"ADVAPI32.DLL", true},
        {"SHLWAPI.dll", true},    {"psapi.dll", true},         {"VERSION.dll", false},
        {"uxtheme.dll", false},   {"dwmapi.dll", false},       {"comctl32.dll", false},
        {"kernel32", false},      {".\\kernel32.dll", false},  {"kernel32.dll.dll", false},
        {"api-ms-win-core-synch-l1-2-0.dll", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.known, krxtest::isKnownLibrary(c.name)) << c.name;
}

}  // namespace
