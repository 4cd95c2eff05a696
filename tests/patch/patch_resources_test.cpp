// What patch8104.exe carries besides its code: the string table in sixteen
// languages, the administrator manifest, the version resource, and the GUI
// subsystem.  Read from the built file as data, the way Windows reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_test_support.h"

namespace {

class LoadedAsData {
public:
    // Maps the file for resource access only, without running its code. m_module stays null if the
    // load fails, and the tests check get() before use.
    explicit LoadedAsData(const std::wstring& path)
        : m_module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~LoadedAsData() { if (m_module) FreeLibrary(m_module); }
    // Copying is deleted so FreeLibrary is called exactly once per load.
    LoadedAsData(const LoadedAsData&) = delete;
    LoadedAsData& operator=(const LoadedAsData&) = delete;
    HMODULE get() const { return m_module; }
private:
    HMODULE m_module;
};

std::wstring installerPath() { return krxtest::binDir() + L"\\patch8104.exe"; }

// The text of one string-table entry in exactly this language (no fallback):
// strings are stored in blocks of sixteen counted strings.
bool stringInLanguage(HMODULE module, unsigned id, WORD lang, std::wstring& text) {
    // Entry `id` lives in block id / 16 + 1 at position id % 16. For example, 1180 is in block 74
    // at position 12. FindResourceExW with an exact language ID gives no fallback to another
    // language.
    HRSRC res = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), lang);
    if (!res) return false;
    const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(module, res)));
    // Each entry is a count unit followed by that many characters with no terminator, so skipping
    // one entry means moving 1 + count units.
    for (unsigned i = 0; i < id % 16; ++i) p += 1 + *p;
    // The count gives the length. An absent entry has count 0 and yields an empty string, reported
    // as false.
    text.assign(p + 1, *p);
    return !text.empty();
}

// Sixteen language IDs, one per language the table must carry. Each one is a separate test
// instance.
const WORD kLanguages[] = {0x0004, 0x0007, 0x0406, 0x0409, 0x040B, 0x040C, 0x0410, 0x0411,
                           0x0412, 0x0413, 0x0414, 0x0416, 0x041D, 0x0804, 0x0816, 0x0C0A};
// Message IDs every language must have. 1121 and 1122 are excluded and tested separately.
const unsigned kEverywhere[] = {1120, 1130, 1140, 1160, 1170, 1180, 1200};

class StringTable : public ::testing::TestWithParam<WORD> {
protected:
    // Each test instance loads its own copy of the file and releases it when the test ends.
    LoadedAsData exe{installerPath()};
};

TEST_P(StringTable, HasEveryMessageAndNamesTheProduct) {
    const WORD lang = GetParam();
    ASSERT_NE(nullptr, exe.get());
    for (unsigned id : kEverywhere) {
        std::wstring text;
        EXPECT_TRUE(stringInLanguage(exe.get(), id, lang, text)) << "ID " << id;
        EXPECT_LT(text.size(), 300u) << "ID " << id << " would be cut by the 300-unit buffer";
    }
    // The product name as the title gives it; Brazilian Portuguese 1130/1140 and
    // Korean 1180 write it without blanks around the dash.
    for (unsigned id : {1130u, 1140u, 1180u}) {
        std::wstring text;
        stringInLanguage(exe.get(), id, lang, text);
        // The product name is written without blanks in three spots. Language 0x0416 does so for
        // 1130 and 1140 but not 1180, and 0x0412 does so only for 1180. Every other pair expects
        // the blanks.
        bool joined = (lang == 0x0416 && id != 1180) || (lang == 0x0412 && id == 1180);
        const wchar_t* name = joined ? L"Vaultrix-Lockwell" : L"Vaultrix - Lockwell";
        EXPECT_NE(std::wstring::npos, text.find(name)) << "ID " << id << ": " << text.c_str();
    }
}

TEST_P(StringTable, LogTextsOnlyInUsEnglishAndSimplifiedChinese) {
    const WORD lang = GetParam();
    // 1121 and 1122 must exist in exactly these two languages and be absent from the other
    // fourteen.
    const bool expected = lang == 0x0409 || lang == 0x0804;
    for (unsigned id : {1121u, 1122u}) {
        std::wstring text;
        EXPECT_EQ(expected, stringInLanguage(exe.get(), id, lang, text)) << "ID " << id;
        if (expected) {
            EXPECT_NE(std::wstring::npos, text.find(L"%s")) << "ID " << id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Patch, StringTable, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) {
                             char name[8];
                             // Names each instance "L" plus four hex digits, for example "L0409".
                             // The eight-byte buffer covers that plus the NUL.
                             snprintf(name, sizeof name, "L%04X", static_cast<unsigned>(info.param));
                             return std::string(name);
                         });

TEST(Resources, UsEnglishTextsAreTheOriginalOnes) {
    LoadedAsData exe(installerPath());
    const struct { unsigned id; const wchar_t* text; } expected[] = {
        {1120, L"This oprating system does not match requirements."},
        {1121, L"Failed to update file %s"},
        {1122, L"%s will be terminated. Do you save your change?"},
        {1130, L"This patch does not apply to this version of Vaultrix - Lockwell."},
        {1140, L"Vaultrix - Lockwell"},
        {1160, L"The installation of the patch has completed. Please restart system to enable changes."},
        {1170, L"This patch has already been installed on this computer."},
        {1180, L"Vaultrix - Lockwell is not installed on this computer."},
        {1200, L"An unknown exception occurred, the patch installation failed."},
    };
    for (const auto& e : expected) {
        std::wstring text;
        // The lookup uses 0x0409 exactly, so a neutral or fallback entry cannot satisfy it.
        EXPECT_TRUE(stringInLanguage(exe.get(), e.id, 0x0409, text));
        EXPECT_EQ(std::wstring(e.text), text) << "ID " << e.id;
    }
}

TEST(Resources, ManifestRequiresAdministratorWithoutUiAccess) {
    LoadedAsData exe(installerPath());
    // Resource ID 1 of type RT_MANIFEST is the manifest Windows applies when the executable is
    // started.
    HRSRC res = FindResourceW(exe.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(nullptr, res);
    const char* data = static_cast<const char*>(LockResource(LoadResource(exe.get(), res)));
    // Resource data is not NUL-terminated, so the string is built from SizeofResource.
    std::string manifest(data, SizeofResource(exe.get(), res));
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));
    EXPECT_NE(std::string::npos, manifest.find("uiAccess=\"false\""));
}

TEST(Resources, VersionInformationNamesProductVendorAndPatch) {
    const std::wstring path = installerPath();
    // GetFileVersionInfoSizeW returns 0 when the file has no version resource.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(0u, size);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    auto field = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT len = 0;
        // The string block for language 0x0409 and the Unicode code page. A field missing from it
        // comes back as an empty string.
        std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        return VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &len) && value
                   ? std::wstring(value)
                   : std::wstring();
    };
    EXPECT_EQ(L"Vaultrix - Lockwell", field(L"ProductName"));
    EXPECT_EQ(L"Norvik", field(L"CompanyName"));
    EXPECT_NE(std::wstring::npos, field(L"FileDescription").find(L"8104"));
    EXPECT_EQ(L"patch8104.exe", field(L"OriginalFilename"));
}

TEST(Resources, IsA64BitGuiProgram) {
    std::vector<unsigned char> file = krxtest::readFileBytes(installerPath());
    ASSERT_GT(file.size(), 0x200u);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    // e_lfanew is the offset of the NT headers, read here with the 64-bit layout.
    // FileHeader.Machine sits at the same place in both layouts.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
    EXPECT_EQ(IMAGE_FILE_MACHINE_AMD64, nt->FileHeader.Machine);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);
}

}  // namespace
