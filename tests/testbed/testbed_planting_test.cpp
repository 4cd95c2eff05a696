// The planting probes, tried on a program that shows a message box: a probe
// beside the program is loaded in place of the system library unless the
// program restricted its library search to the system folder first; a probe
// in the current folder only is not loaded (the system folder is searched
// before it).  Native libraries before built-in ones, so that a planted copy
// is taken wherever it is found first.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "krx_test_support.h"

namespace {

const wchar_t kProbes[][12] = {L"uxtheme.dll", L"dwmapi.dll"};

struct PlantingCase {
    const char* name;
    bool besideProgram;  // planted beside the program, or in its current folder only
    bool protect;        // the program calls SetDefaultDllDirectories first
    bool loaded;
};

const PlantingCase kPlantingCases[] = {
    {"BesideProgram", true, false, true},
    {"BesideProtectedProgram", true, true, false},
    {"InCurrentFolder", false, false, false},
    {"InCurrentFolderOfProtectedProgram", false, true, false},
};

void PrintTo(const PlantingCase& c, std::ostream* os) { *os << c.name; }

class Planting : public ::testing::TestWithParam<PlantingCase> {
protected:
    void SetUp() override {
        krxtest::makeEmptyFolder(m_programDir);
        krxtest::makeEmptyFolder(m_currentDir);
        ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\planting_control.exe").c_str(), m_program.c_str(), FALSE));
        for (const wchar_t* probe : kProbes) {
            ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\planted\\" + probe).c_str(),
                                  (plantDir() + L"\\" + probe).c_str(), FALSE));
        }
    }

    const std::wstring& plantDir() const { return GetParam().besideProgram ? m_programDir : m_currentDir; }

    // The lines a probe wrote into the folder it was planted in.
    std::vector<std::string> markerLines(const wchar_t* probe) const {
        return krxtest::readLines(plantDir() + L"\\" + probe + L".loaded.txt");
    }

    const std::wstring m_programDir = L"C:\\testbed\\planting\\program";
    const std::wstring m_currentDir = L"C:\\testbed\\planting\\current";
    const std::wstring m_program = m_programDir + L"\\planting_control.exe";
};

TEST_P(Planting, ProbeIsLoadedOnlyFromTheProgramsFolderWithoutProtection) {
    const PlantingCase& c = GetParam();
    krxtest::RunOptions options;
    options.workingDir = m_currentDir;
    options.environment = {{L"WINEDLLOVERRIDES", L"mscoree,mshtml=;uxtheme,dwmapi=n,b"}};
    const krxtest::BoxRun run =
        krxtest::runWithBoxClicker(L"\"" + m_program + L"\"" + (c.protect ? L" --protect" : L""), options);
    ASSERT_TRUE(run.started) << "start error " << run.startError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(L"planting control", run.boxes[0].first);

    // A message box makes Wine load uxtheme.dll (not dwmapi.dll, which a probe
    // would report the same way if it were loaded).
    const std::vector<std::string> expected = {"C:\\testbed\\planting\\program\\planting_control.exe"};
    EXPECT_EQ(c.loaded ? expected : std::vector<std::string>{}, markerLines(L"uxtheme.dll"));
    for (const std::string& line : markerLines(L"dwmapi.dll")) EXPECT_TRUE(c.loaded && line == expected[0]) << line;
}

INSTANTIATE_TEST_SUITE_P(Testbed, Planting, ::testing::ValuesIn(kPlantingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
