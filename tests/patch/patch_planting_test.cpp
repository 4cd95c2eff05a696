// A library planted beside the installer, or in the folder it is started
// from, is not loaded when the installer shows a message box: the installer
// restricts the library search to the system folder before anything else.
// The same planting in front of a program without that restriction is
// loaded, which shows that the set-up would catch the installer.
#include <windows.h>

#include <string>
#include <vector>

#include "patch_fixture.h"

namespace patchtest {
namespace {

const std::wstring kProgramDir = L"C:\\e2e\\downloads";
const std::wstring kCurrentDir = L"C:\\e2e\\current";
const wchar_t* const kProbes[] = {L"uxtheme.dll", L"dwmapi.dll"};

struct PlantingCase {
    const char* name;
    const wchar_t* program;  // copied from the build into kProgramDir
    bool besideProgram;      // planted beside the program, or in its current folder
    bool loaded;
    const wchar_t* boxTitle;
};

const PlantingCase kPlantingCases[] = {
    {"BesideTheInstaller", L"patch8104.exe", true, false, L"Vaultrix - Lockwell"},
    {"InTheInstallersCurrentFolder", L"patch8104.exe", false, false, L"Vaultrix - Lockwell"},
    {"BesideAnUnprotectedProgram", L"planting_control.exe", true, true, L"planting control"},
};

class Planting : public PatchInstallerTest {};

TEST_F(Planting, NoLibraryPlantedNearTheInstallerIsLoaded) {
    for (const PlantingCase& c : kPlantingCases) {
        SCOPED_TRACE(c.name);
        PatchInstallerTest::SetUp();
        krxtest::makeEmptyFolder(kProgramDir);
        krxtest::makeEmptyFolder(kCurrentDir);
        const std::wstring program = kProgramDir + L"\\" + c.program;
        const std::wstring plantDir = c.besideProgram ? kProgramDir : kCurrentDir;
        ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\" + c.program).c_str(), program.c_str(), FALSE));
        for (const wchar_t* probe : kProbes) {
            ASSERT_TRUE(CopyFileW((krxtest::binDir() + L"\\planted\\" + probe).c_str(),
                                  (plantDir + L"\\" + probe).c_str(), FALSE));
        }

        // The product is not installed: the installer shows its 1180 box.
        krxtest::RunOptions options;
        options.workingDir = kCurrentDir;
        options.environment = {{L"WINEDLLOVERRIDES", L"mscoree,mshtml=;uxtheme,dwmapi=n,b"}};
        const krxtest::BoxRun run = krxtest::runWithBoxClicker(L"\"" + program + L"\"", options);
        ASSERT_TRUE(run.started) << "start error " << run.startError;
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(0u, run.exitCode);
        ASSERT_EQ(1u, run.boxes.size());
        EXPECT_EQ(c.boxTitle, run.boxes[0].first);

        // Wine's message box loads the theming library; a probe reports each
        // load into a file beside itself.
        const std::vector<std::string> loadedBy = krxtest::readLines(plantDir + L"\\uxtheme.dll.loaded.txt");
        const std::vector<std::string> byTheControl = {"C:\\e2e\\downloads\\planting_control.exe"};
        EXPECT_EQ(c.loaded ? byTheControl : std::vector<std::string>{}, loadedBy);
        EXPECT_FALSE(!c.loaded && krxtest::fileExists(plantDir + L"\\dwmapi.dll.loaded.txt"));
    }
}

}  // namespace
}  // namespace patchtest
