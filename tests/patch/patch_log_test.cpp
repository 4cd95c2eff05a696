// The patch log and the localized messages, end to end.
#include "patch_fixture.h"
#include "patch_helper.h"

using krxtest::BoxRun;
using krxtest::utf16File;

namespace patchtest {
namespace {

using PatchLog = PatchInstallerTest;

TEST_F(PatchLog, NewFileStartsWithByteOrderMark) {
    installProduct();
    recordPatch();
    run(L"/s");
    std::vector<unsigned char> log = installLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(0xFF, log[0]);
    EXPECT_EQ(0xFE, log[1]);
    EXPECT_EQ(utf16File({answered(kText1170, 1)}), log);
}

TEST_F(PatchLog, ExistingEmptyFileGetsNoByteOrderMark) {
    installProduct();
    recordPatch();
    ASSERT_TRUE(krxtest::writeFileBytes(std::wstring(kInstallDir) + kLogName, {}));
    run(L"/s");
    EXPECT_EQ(utf16File({answered(kText1170, 1)}, false), installLog());
}

TEST_F(PatchLog, EntriesAreAppendedAcrossRuns) {
    installProduct();
    recordPatch();
    std::vector<unsigned char> earlier = utf16File({L"earlier entry"});
    ASSERT_TRUE(krxtest::writeFileBytes(std::wstring(kInstallDir) + kLogName, earlier));

    run(L"/s");
    run(L"");  // the box is answered with OK

    EXPECT_EQ(utf16File({L"earlier entry", answered(kText1170, 1), answered(kText1170, 1)}), installLog());
}

TEST_F(PatchLog, NotInstalledWritesIntoTheCurrentDirectory) {
    run(L"/s");
    EXPECT_EQ(utf16File({answered(kText1180, 1)}), workLog());
    EXPECT_FALSE(krxtest::fileExists(std::wstring(kInstallDir) + kLogName));
}

// Without the product the log goes to the current directory, which others
// may be able to write to: a hard link planted there under the log's name
// (a symbolic link where the platform makes one) is not written through,
// and the file it names stays as it was.  The entry is lost, the run is not.
struct PlantedLinkCase {
    const char* name;
    bool symbolic;
};

const PlantedLinkCase kPlantedLinks[] = {{"HardLink", false}, {"SymbolicLink", true}};

class PlantedLogLink : public PatchInstallerTest, public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedLogLink, IsNotFollowed) {
    const PlantedLinkCase& c = GetParam();
    const std::wstring victim = std::wstring(kWorkDir) + L"\\victim.ini";
    const std::wstring log = std::wstring(kWorkDir) + L"\\" + kLogName;
    const std::vector<unsigned char> victimBytes = {'[', 'k', 'e', 'e', 'p', ']', '\r', '\n'};
    ASSERT_TRUE(krxtest::writeFileBytes(victim, victimBytes));
    const bool planted = c.symbolic ? CreateSymbolicLinkW(log.c_str(), victim.c_str(), 0) != FALSE
                                    : CreateHardLinkW(log.c_str(), victim.c_str(), nullptr) != FALSE;
    const DWORD attributes = GetFileAttributesW(log.c_str());
    if (!planted || attributes == INVALID_FILE_ATTRIBUTES ||
        (c.symbolic && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
        GTEST_SKIP() << "this platform made no such link (Wine 8 answers success for a symbolic link and "
                        "makes nothing)";
    }

    const BoxRun r = run(L"");

    const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, kText1180}};
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(victimBytes, krxtest::readFileBytes(victim));
    EXPECT_EQ(victimBytes, krxtest::readFileBytes(log)) << "the link itself is not written either";
}

INSTANTIATE_TEST_SUITE_P(PatchLog, PlantedLogLink, ::testing::ValuesIn(kPlantedLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchLog, UnwritableLogLosesTheEntryButNotTheRun) {
    installProduct();
    recordPatch();
    // A folder in the log file's place: the entry cannot be written.
    ASSERT_TRUE(CreateDirectoryW((std::wstring(kInstallDir) + kLogName).c_str(), nullptr));
    BoxRun r = run(L"");
    EXPECT_EQ(1u, r.boxes.size());
    RemoveDirectoryW((std::wstring(kInstallDir) + kLogName).c_str());
}

// Another run may be writing its last entry when this one writes, or someone
// may be reading the log: an entry waits a moment for a log that another
// handle keeps from sharing, instead of being lost.
TEST_F(PatchLog, AnEntryWaitsForALogHeldByAnotherHandle) {
    installProduct();
    const std::wstring path = std::wstring(kInstallDir) + kLogName;
    const HANDLE hHeld = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHeld);
    struct Closer {
        static DWORD WINAPI afterAWhile(void* hFile) {
            Sleep(300);
            CloseHandle(static_cast<HANDLE>(hFile));
            return 0;
        }
    };
    const HANDLE hThread = CreateThread(nullptr, 0, &Closer::afterAWhile, hHeld, 0, nullptr);
    ASSERT_NE(nullptr, hThread);

    CPatchHelper helper;
    helper.writeLog(L"entry");

    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    // The file was there (empty) already: no byte-order mark.
    EXPECT_EQ(utf16File({L"entry"}, false), installLog());
}

TEST_F(PatchLog, AnswerOfTheBoxIsLogged) {
    installProduct();
    recordPatch();
    krxtest::RunOptions options;
    options.clicks = L"ok";
    BoxRun r = run(L"", options);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_EQ(utf16File({answered(kText1170, IDOK)}), installLog());
}

// Texts come from the string table in the language that the environment selects.
struct LanguageCase {
    const char* name;
    const wchar_t* locale;
    const wchar_t* title;
    const wchar_t* text1180;
};

const LanguageCase kLanguages[] = {
    {"English", L"en_US.UTF-8", L"Vaultrix - Lockwell", L"Vaultrix - Lockwell is not installed on this computer."},
    {"German", L"de_DE.UTF-8", L"Vaultrix - Lockwell", L"Vaultrix - Lockwell ist auf diesem Computer nicht installiert."},
    {"French", L"fr_FR.UTF-8", L"Vaultrix - Lockwell", L"Vaultrix - Lockwell n'est pas installé sur cet ordinateur."},
    {"BrazilianPortuguese", L"pt_BR.UTF-8", L"Vaultrix-Lockwell", L"O Vaultrix - Lockwell não está instalado neste computador."},
    {"Korean", L"ko_KR.UTF-8", L"Vaultrix - Lockwell", L"이 컴퓨터에 Vaultrix-Lockwell이(가) 설치되어 있지 않습니다."},
    {"SimplifiedChinese", L"zh_CN.UTF-8", L"Vaultrix - Lockwell", L"此计算机上未安装 Vaultrix - Lockwell。"},
    {"TraditionalChinese", L"zh_TW.UTF-8", L"Vaultrix - Lockwell", L"這台電腦未安裝 Vaultrix - Lockwell。"},
    {"Japanese", L"ja_JP.UTF-8", L"Vaultrix - Lockwell", L"Vaultrix - Lockwell はこのコンピューターにインストールされていません。"},
};

class Languages : public PatchInstallerTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Languages, BoxAndLogUseTheSelectedLanguage) {
    const LanguageCase& c = GetParam();
    krxtest::RunOptions options;
    options.environment = {{L"LC_ALL", c.locale}};
    BoxRun r = run(L"", options);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_EQ(c.title, r.boxes[0].first);
    EXPECT_EQ(c.text1180, r.boxes[0].second);
    EXPECT_EQ(utf16File({answered(c.text1180, 1)}), workLog());
}

INSTANTIATE_TEST_SUITE_P(Patch, Languages, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PatchLog, GermanSilentRunLogsGermanText) {
    installProduct();
    recordPatch();
    krxtest::RunOptions options;
    options.environment = {{L"LC_ALL", L"de_DE.UTF-8"}};
    run(L"/s", options);
    EXPECT_EQ(utf16File({answered(L"Dieser Patch wurde auf diesem Computer bereits installiert.", 1)}),
              installLog());
}

}  // namespace
}  // namespace patchtest
