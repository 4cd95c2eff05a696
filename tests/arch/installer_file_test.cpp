// The installer file of the build under test: a program of its own
// architecture, with a manifest that names that architecture (Windows
// refuses to start a program whose manifest names another one), importing
// only libraries that Windows loads from its known-library list.
#include "arch_fixture.h"
#include "krx_pe_file.h"

namespace archtest {
namespace {

std::wstring installerUnderTest() { return installerBuildDir() + L"\\patch8104.exe"; }

std::string manifestOf(const std::wstring& program) {
    HMODULE file = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!file) return "";
    std::string manifest;
    if (HRSRC res = FindResourceW(file, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(file, res)));
        if (data) manifest.assign(data, SizeofResource(file, res));
    }
    FreeLibrary(file);
    return manifest;
}

TEST(InstallerFile, IsOfItsBuildsArchitectureAndImportsOnlyKnownLibraries) {
    const krxtest::PeFile pe(krxtest::readFileBytes(installerUnderTest()));
    ASSERT_TRUE(pe.valid());
    const bool b32Bit = installerBuild() == L"x86";
    EXPECT_EQ(b32Bit ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64, pe.machine());

    const std::string manifest = manifestOf(installerUnderTest());
    EXPECT_NE(std::string::npos,
              manifest.find(b32Bit ? "processorArchitecture=\"x86\"" : "processorArchitecture=\"amd64\""))
        << manifest;
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));

    const std::vector<std::string> loaded = krxtest::importedLibraries(pe);
    EXPECT_FALSE(loaded.empty());
    EXPECT_EQ(std::vector<std::string>{}, krxtest::unknownLibraries(loaded)) << krxtest::joinedNames(loaded);
    EXPECT_EQ(std::vector<std::string>{}, krxtest::unknownLibraries(krxtest::delayedLibraries(pe)));
}

}  // namespace
}  // namespace archtest
