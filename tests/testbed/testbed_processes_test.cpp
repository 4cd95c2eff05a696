// The stand-in for the product's process, the process scan by image path, the
// file holder and the empty start-up program behave as the coming end-to-end
// tests need them to, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "krx_test_programs.h"
#include "krx_test_support.h"

namespace {

const wchar_t kInstallDir[] = L"C:\\testbed\\Vaultrix Lockwell";

std::wstring lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

TEST(StandIn, StartedFromAFolderIsFoundByItsExactPathAndEndsWhenTerminated) {
    krxtest::makeEmptyFolder(kInstallDir);
    const std::wstring image = std::wstring(kInstallDir) + L"\\lockwell.exe";
    krxtest::ChildProcess standIn = krxtest::startStandIn(kInstallDir);
    ASSERT_TRUE(standIn.started());
    EXPECT_EQ(image, krxtest::processImagePath(standIn.handle()));
    EXPECT_EQ(std::vector<DWORD>{standIn.id()}, krxtest::processesWithImage(image));
    // The scan compares paths exactly, as the installer does.
    EXPECT_TRUE(krxtest::processesWithImage(lowered(image)).empty());

    ASSERT_TRUE(TerminateProcess(standIn.handle(), 0));
    DWORD code = 99;
    ASSERT_TRUE(standIn.wait(10000, code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(krxtest::processesWithImage(image).empty());
}

// Wine reports the image path of a process (QueryFullProcessImageNameW) in
// the spelling it was started with, except that it turns a short (8.3) form
// into the long one, gives names of 8.3 shape ("TESTBED", "LOCKWELL.EXE")
// their spelling on disk, writes the drive letter in upper case (as Windows
// does) and writes backslashes.  Other letter case of a longer name stays,
// and then the path misses the exact install path.
struct Spelling {
    const char* name;
    const wchar_t* startedAs;  // null: the short (8.3) form of the image path
    const wchar_t* reported;
};

const Spelling kSpellings[] = {
    {"OtherCaseOfALongName", L"C:\\testbed\\VAULTRIX lockwell\\lockwell.exe",
     L"C:\\testbed\\VAULTRIX lockwell\\lockwell.exe"},
    {"LowerCaseDrive", L"c:\\testbed\\Vaultrix Lockwell\\lockwell.exe",
     L"C:\\testbed\\Vaultrix Lockwell\\lockwell.exe"},
    {"OtherCaseOfShortShapedNames", L"C:\\TESTBED\\Vaultrix Lockwell\\LockWell.EXE",
     L"C:\\testbed\\Vaultrix Lockwell\\lockwell.exe"},
    {"ShortForm", nullptr, L"C:\\testbed\\Vaultrix Lockwell\\lockwell.exe"},
    {"ForwardSlashes", L"C:/testbed/Vaultrix Lockwell/lockwell.exe", L"C:\\testbed\\Vaultrix Lockwell\\lockwell.exe"},
};

void PrintTo(const Spelling& spelling, std::ostream* os) { *os << spelling.name; }

class StandInSpelling : public ::testing::TestWithParam<Spelling> {};

TEST_P(StandInSpelling, IsReportedAsWineSpellsIt) {
    const Spelling& spelling = GetParam();
    krxtest::makeEmptyFolder(kInstallDir);
    const std::wstring image = std::wstring(kInstallDir) + L"\\lockwell.exe";
    ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", image));
    wchar_t shortPath[MAX_PATH] = {};
    if (!spelling.startedAs) {
        ASSERT_NE(0u, GetShortPathNameW(image.c_str(), shortPath, MAX_PATH));
        ASSERT_NE(image, shortPath);
    }
    const std::wstring startedAs = spelling.startedAs ? spelling.startedAs : shortPath;

    krxtest::ChildProcess standIn = krxtest::startProgram(startedAs, L"30");
    ASSERT_TRUE(standIn.started()) << startedAs.c_str();
    EXPECT_EQ(spelling.reported, krxtest::processImagePath(standIn.handle()));
    const std::vector<DWORD> found = krxtest::processesWithImage(image);
    if (image == spelling.reported) {
        EXPECT_EQ(std::vector<DWORD>{standIn.id()}, found);
    } else {
        EXPECT_TRUE(found.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Testbed, StandInSpelling, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// Wine keeps one name for a program file that runs in several processes:
// the spelling of the first of them, reported for every later one as well
// (Windows reports each process's own).  Tests that start one file under two
// spellings at once see both processes under the first spelling.
TEST(StandIn, OneFileInTwoProcessesIsReportedInTheFirstSpellingUnderWine) {
    krxtest::makeEmptyFolder(kInstallDir);
    const std::wstring image = std::wstring(kInstallDir) + L"\\lockwell.exe";
    const std::wstring otherCase = L"C:\\testbed\\VAULTRIX LOCKWELL\\lockwell.exe";
    ASSERT_TRUE(krxtest::copyFromBin(L"standin_lockwell.exe", image));
    krxtest::ChildProcess first = krxtest::startProgram(otherCase, L"30");
    ASSERT_TRUE(first.started());
    krxtest::ChildProcess second = krxtest::startProgram(image, L"30");
    ASSERT_TRUE(second.started());
    EXPECT_EQ(otherCase, krxtest::processImagePath(first.handle()));
    EXPECT_EQ(otherCase, krxtest::processImagePath(second.handle()));
}

TEST(StandIn, EndsByItselfAfterItsTime) {
    krxtest::makeEmptyFolder(kInstallDir);
    krxtest::ChildProcess standIn = krxtest::startStandIn(kInstallDir, 1);
    ASSERT_TRUE(standIn.started());
    DWORD code = 99;
    ASSERT_TRUE(standIn.wait(15000, code));
    EXPECT_EQ(3u, code);
}

// What the installer does to a library file, tried on a held file.
struct FileOperation {
    const char* name;
    std::function<BOOL(const std::wstring& held, const std::wstring& other)> apply;
    DWORD errorWhileHeld;
};

void PrintTo(const FileOperation& operation, std::ostream* os) { *os << operation.name; }

const FileOperation kFileOperations[] = {
    {"CopyFileOnto", [](const std::wstring& held, const std::wstring& other) {
         return CopyFileW(other.c_str(), held.c_str(), FALSE);
     }, ERROR_SHARING_VIOLATION},
    {"CopyFileFrom", [](const std::wstring& held, const std::wstring& other) {
         return CopyFileW(held.c_str(), other.c_str(), FALSE);
     }, ERROR_SHARING_VIOLATION},
    {"MoveToBackup", [](const std::wstring& held, const std::wstring&) {
         return MoveFileExW(held.c_str(), (held + L".bak").c_str(), MOVEFILE_REPLACE_EXISTING);
     }, ERROR_SHARING_VIOLATION},
    // Wine answers a rename over the held file with "access denied".
    {"MoveOnto", [](const std::wstring& held, const std::wstring& other) {
         return MoveFileExW(other.c_str(), held.c_str(), MOVEFILE_REPLACE_EXISTING);
     }, ERROR_ACCESS_DENIED},
    {"Delete", [](const std::wstring& held, const std::wstring&) { return DeleteFileW(held.c_str()); },
     ERROR_SHARING_VIOLATION},
};

class HeldFile : public ::testing::TestWithParam<FileOperation> {
protected:
    void SetUp() override {
        krxtest::makeEmptyFolder(m_folder);
        ASSERT_TRUE(krxtest::writeFileBytes(m_held, {'h', 'e', 'l', 'd'}));
        ASSERT_TRUE(krxtest::writeFileBytes(m_other, {'n', 'e', 'w'}));
    }
    const std::wstring m_folder = L"C:\\testbed\\held";
    const std::wstring m_held = m_folder + L"\\krxlkw_windows_hook_x64.dll";
    const std::wstring m_other = m_folder + L"\\other.dll";
};

TEST_P(HeldFile, FailsWithASharingViolationUntilReleased) {
    krxtest::FileHolder holder(m_held);
    ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
    SetLastError(0);
    EXPECT_FALSE(GetParam().apply(m_held, m_other));
    EXPECT_EQ(GetParam().errorWhileHeld, GetLastError());
    // Not even a reader gets in while it is held.
    EXPECT_TRUE(krxtest::readFileBytes(m_held).empty());

    EXPECT_TRUE(holder.release());
    EXPECT_FALSE(holder.holding());
    EXPECT_EQ((std::vector<unsigned char>{'h', 'e', 'l', 'd'}), krxtest::readFileBytes(m_held));
    EXPECT_TRUE(GetParam().apply(m_held, m_other)) << "error " << GetLastError();
}

INSTANTIATE_TEST_SUITE_P(Testbed, HeldFile, ::testing::ValuesIn(kFileOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileHolder, AMissingFileIsNotHeld) {
    krxtest::makeEmptyFolder(L"C:\\testbed\\held");
    krxtest::FileHolder holder(L"C:\\testbed\\held\\missing.dll");
    EXPECT_FALSE(holder.holding());
    DWORD code = 99;
    ASSERT_TRUE(holder.exitCode(code));
    EXPECT_EQ(3u, code);
    EXPECT_FALSE(holder.release());
}

TEST(FileHolder, LetsGoByItselfAfterItsTime) {
    const std::wstring file = L"C:\\testbed\\held\\brief.dll";
    krxtest::makeEmptyFolder(L"C:\\testbed\\held");
    ASSERT_TRUE(krxtest::writeFileBytes(file, {'x'}));
    krxtest::FileHolder holder(file, 1);
    ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
    DWORD code = 99;
    for (int i = 0; i < 150 && !holder.exitCode(code); ++i) Sleep(100);
    EXPECT_EQ(1u, code);
    EXPECT_TRUE(DeleteFileW(file.c_str()));
}

// The form for shell scripts: a marker file instead of named events.
class MarkedHolder : public ::testing::Test {
protected:
    void SetUp() override {
        krxtest::makeEmptyFolder(m_folder);
        ASSERT_TRUE(krxtest::writeFileBytes(m_held, {'o', 'l', 'd'}));
        ASSERT_TRUE(krxtest::writeFileBytes(m_other, {'n', 'e', 'w'}));
    }
    krxtest::ChildProcess start(const std::wstring& file, DWORD seconds) {
        return krxtest::startProgram(krxtest::binDir() + L"\\fileholder.exe",
                                     L"\"" + file + L"\" --while \"" + m_marker + L"\" " + std::to_wstring(seconds));
    }
    bool markerAppears() const {
        for (int i = 0; i < 100; ++i, Sleep(100))
            if (krxtest::fileExists(m_marker)) return true;
        return false;
    }
    const std::wstring m_folder = L"C:\\testbed\\marked";
    const std::wstring m_held = m_folder + L"\\krxlkw_keyboard_hook.dll";
    const std::wstring m_other = m_folder + L"\\other.dll";
    const std::wstring m_marker = m_folder + L"\\holding";
};

TEST_F(MarkedHolder, HoldsTheFileWhileTheMarkerExists) {
    krxtest::ChildProcess holder = start(m_held, 60);
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(markerAppears());
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(m_other.c_str(), m_held.c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    Sleep(300);
    EXPECT_TRUE(holder.running()) << "let go while the marker was still there";

    ASSERT_TRUE(DeleteFileW(m_marker.c_str()));
    DWORD code = 99;
    ASSERT_TRUE(holder.wait(10000, code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(CopyFileW(m_other.c_str(), m_held.c_str(), FALSE)) << "error " << GetLastError();
}

TEST_F(MarkedHolder, RemovesTheMarkerWhenItsTimeIsUp) {
    krxtest::ChildProcess holder = start(m_held, 1);
    ASSERT_TRUE(holder.started());
    DWORD code = 99;
    ASSERT_TRUE(holder.wait(15000, code));
    EXPECT_EQ(1u, code);
    EXPECT_FALSE(krxtest::fileExists(m_marker));
    EXPECT_TRUE(CopyFileW(m_other.c_str(), m_held.c_str(), FALSE)) << "error " << GetLastError();
}

TEST_F(MarkedHolder, AMissingFileIsNotHeldAndNoMarkerIsMade) {
    // The holder ends at once here, so it is started and waited for directly.
    std::wstring commandLine = L"\"" + krxtest::binDir() + L"\\fileholder.exe\" \"" + m_folder +
                               L"\\missing.dll\" --while \"" + m_marker + L"\" 60";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    krxtest::ChildProcess holder(process.hProcess, process.dwProcessId);
    CloseHandle(process.hThread);
    DWORD code = 99;
    ASSERT_TRUE(holder.wait(10000, code));
    EXPECT_EQ(3u, code);
    EXPECT_FALSE(krxtest::fileExists(m_marker));
}

WORD subsystemOf(const std::wstring& path) {
    const std::vector<unsigned char> bytes = krxtest::readFileBytes(path);
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > bytes.size()) return 0;
    return reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew)->OptionalHeader.Subsystem;
}

TEST(EmptyGui, IsAGuiProgramLikeTheInstallerThatEndsAtOnceWithZero) {
    const std::wstring program = krxtest::binDir() + L"\\empty_gui.exe";
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, subsystemOf(program));
    EXPECT_EQ(subsystemOf(krxtest::binDir() + L"\\patch8104.exe"), subsystemOf(program));
    const krxtest::BoxRun run = krxtest::runWithBoxClicker(L"\"" + program + L"\"", {});
    EXPECT_TRUE(run.started) << "start error " << run.startError;
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(0u, run.exitCode);
}

}  // namespace
