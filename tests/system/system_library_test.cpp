// Libraries of the system folder loaded at run time: from the system folder
// only, whatever lies beside the program, in its current folder, or is loaded
// under the same name already.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "krx_system_library.h"
#include "system_fixture.h"

namespace {

using systemtest::samePath;
using systemtest::systemFolder;

std::wstring pathOf(HMODULE module) {
    CKRXWCharString path;
    return krxGetModulePath(module, path) ? std::wstring(path.getWideBuffer()) : std::wstring();
}

struct ModeCase {
    const char* name;
    KRXSystemLoadMode mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const ModeCase kModes[] = {
    {"Automatic", slmAutomatic},
    {"SearchSystemFolder", slmSearchSystemFolder},
    {"FullPath", slmFullPath},
};

class LoadModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(LoadModes, LoadTheSystemFoldersFile) {
    for (const wchar_t* name : {L"shlwapi.dll", L"version.dll", L"SHLWAPI.DLL", L"kernel32.dll"}) {
        const CKRXScopedModule module(krxLoadSystemLibrary(name, GetParam().mode));
        ASSERT_TRUE(module.isValid()) << name << " error " << GetLastError();
        EXPECT_TRUE(samePath(systemFolder() + L"\\" + name, pathOf(module.get())));
        EXPECT_TRUE(krxIsSystemFolderModule(module.get()));
    }
}

TEST_P(LoadModes, RefuseAMissingLibrary) {
    SetLastError(0);
    const CKRXScopedModule module(krxLoadSystemLibrary(L"krx_no_such_library.dll", GetParam().mode));
    EXPECT_FALSE(module.isValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

// A library of that name already loaded from another folder: a bare name
// hands that module out, whatever the search flags say. It must not come
// back; the system folder's file is loaded beside it.
TEST_P(LoadModes, PassOverAModuleOfTheSameNameFromElsewhere) {
    const std::wstring planted = L"C:\\system\\planted\\dwmapi.dll";
    krxtest::makeFolder(L"C:\\system\\planted");
    ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\planted\\dwmapi.dll").c_str(), planted.c_str(), FALSE));
    HMODULE foreign = LoadLibraryW(planted.c_str());
    ASSERT_NE(nullptr, foreign);
    EXPECT_FALSE(krxIsSystemFolderModule(foreign));
    HMODULE byBareName = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_EQ(foreign, byBareName) << "the platform no longer hands out the loaded module for a bare name";
    if (byBareName) FreeLibrary(byBareName);

    {
        const CKRXScopedModule module(krxLoadSystemLibrary(L"dwmapi.dll", GetParam().mode));
        ASSERT_TRUE(module.isValid()) << GetLastError();
        EXPECT_NE(foreign, module.get());
        EXPECT_TRUE(samePath(systemFolder() + L"\\dwmapi.dll", pathOf(module.get())));
    }
    FreeLibrary(foreign);
}

INSTANTIATE_TEST_SUITE_P(System, LoadModes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemLibrary, TakesOnlyABareFileName) {
    const wchar_t* const kNames[] = {
        nullptr,
        L"",
        L"C:\\windows\\system32\\shlwapi.dll",
        L"system32\\shlwapi.dll",
        L"..\\shlwapi.dll",
        L".\\shlwapi.dll",
        L"./shlwapi.dll",
        L"C:shlwapi.dll",
        L"shlwapi.dll:stream",
        L"\\\\server\\share\\shlwapi.dll",
    };
    for (const wchar_t* name : kNames) {
        SetLastError(0);
        const CKRXScopedModule module(krxLoadSystemLibrary(name));
        EXPECT_FALSE(module.isValid()) << (name ? name : L"(null)");
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    }
    const CKRXScopedModule module(krxLoadSystemLibrary(L"shlwapi.dll", static_cast<KRXSystemLoadMode>(7)));
    EXPECT_FALSE(module.isValid());
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(SystemLibrary, ModulePathsAndTheSystemFolder) {
    CKRXWCharString folder;
    ASSERT_TRUE(krxGetSystemFolder(folder));
    EXPECT_EQ(systemFolder(), folder.getWideBuffer());

    const std::wstring program = krxtest::binDir() + L"\\test_system.exe";
    EXPECT_TRUE(samePath(program, pathOf(GetModuleHandleW(nullptr))));
    EXPECT_FALSE(krxIsSystemFolderModule(GetModuleHandleW(nullptr)));
    EXPECT_TRUE(krxIsSystemFolderModule(GetModuleHandleW(L"kernel32.dll")));

    CKRXWCharString path(L"untouched");
    EXPECT_FALSE(krxGetModulePath(nullptr, path));
    EXPECT_EQ(CKRXWCharString(L"untouched"), path);
    EXPECT_FALSE(krxIsSystemFolderModule(nullptr));
}

// --- Planting, end to end ------------------------------------------------------
// A probe named shlwapi.dll, which reports every process that loads it, is
// planted beside a copy of system_probe.exe or in its current folder; Wine is
// told to prefer a native shlwapi.dll wherever it finds one. The operating-
// system class must still ask the system's IsOS.

struct PlantingCase {
    const char* name;
    bool besideProgram;  // planted beside the program, or in its current folder only
    bool preload;        // the planted copy is loaded (by its path) before the code under test runs
    bool naive;          // control: a plain LoadLibraryW("shlwapi.dll") instead of the library
};

void PrintTo(const PlantingCase& c, std::ostream* os) { *os << c.name; }

const PlantingCase kPlantingCases[] = {
    {"BesideProgram", true, false, false},
    {"InCurrentFolder", false, false, false},
    {"AlreadyLoadedFromBesideProgram", true, true, false},
    {"PlainLoadTakesThePlantedCopy", true, false, true},
};

class Planting : public ::testing::TestWithParam<PlantingCase> {
protected:
    void SetUp() override {
        krxtest::makeEmptyFolder(m_programDir);
        krxtest::makeEmptyFolder(m_currentDir);
        ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\system_probe.exe").c_str(), m_program.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\planted\\shlwapi.dll").c_str(), planted().c_str(), FALSE));
    }

    std::wstring planted() const {
        return (GetParam().besideProgram ? m_programDir : m_currentDir) + L"\\shlwapi.dll";
    }

    const std::wstring m_programDir = L"C:\\system\\planting\\program";
    const std::wstring m_currentDir = L"C:\\system\\planting\\current";
    const std::wstring m_program = m_programDir + L"\\system_probe.exe";
};

TEST_P(Planting, SystemCopyIsUsedWhateverLiesAround) {
    const PlantingCase& c = GetParam();
    systemtest::ProbeOptions options;
    options.program = m_program;
    options.workingDir = m_currentDir;
    options.unixEnvironment = {{L"WINEDLLOVERRIDES", L"mscoree,mshtml=;shlwapi=n,b"}};
    std::vector<std::wstring> arguments = {c.naive ? L"naive" : L"osinfo"};
    if (c.preload) arguments.insert(arguments.end(), {L"--preload", planted()});
    const systemtest::ProbeRun run = systemtest::runProbe(arguments, options);
    ASSERT_TRUE(run.ended);

    const std::vector<std::string> loads = krxtest::readLines(planted() + L".loaded.txt");
    if (c.naive) {
        // The planting works: a plain load takes the planted copy.
        EXPECT_TRUE(samePath(planted(), run["shlwapi"])) << std::string(run["shlwapi"].begin(), run["shlwapi"].end());
        EXPECT_EQ(1u, loads.size());
        return;
    }
    EXPECT_TRUE(samePath(systemFolder() + L"\\shlwapi.dll", run["shlwapi"]));
    if (c.preload) {
        EXPECT_TRUE(samePath(planted(), run["preloaded"]));
    }
    EXPECT_EQ(c.preload ? 1u : 0u, loads.size()) << "the planted copy was loaded by the code under test";
    // The planted copy has no IsOS: had it been asked, both queries would be false.
    EXPECT_EQ(L"1", run["isWindows7"]);
    EXPECT_EQ(L"1", run["xpOrGreater"]);
    EXPECT_EQ(L"1", run["query37"]);
}

INSTANTIATE_TEST_SUITE_P(System, Planting, ::testing::ValuesIn(kPlantingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
