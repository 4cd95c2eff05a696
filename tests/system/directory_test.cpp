// CKRXDirectory on real folders, files and drives of the Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <ostream>
#include <string>

#include "krx_directory.h"
#include "krx_log_capture.h"
#include "system_fixture.h"

namespace {

// Root of the test tree, deleted and rebuilt around every test.
const std::wstring kRoot = L"C:\\system\\directory";

// INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled out
// before the flag is tested.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Empties each folder depth first before removing it; "." and ".." are skipped so the walk never
// climbs into the folder itself or its parent.
void removeFolderTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) removeFolderTree(child);
            else DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

class DirectoryTest : public krxtest::LogCaptureTest {
protected:
    void SetUp() override {
        // Removes leftovers of an earlier run, so every test starts from the same tree:
        // exists\inner, empty and file.txt.
        removeFolderTree(kRoot);
        krxtest::makeFolder(kRoot + L"\\exists\\inner");
        krxtest::makeFolder(kRoot + L"\\empty");
        ASSERT_TRUE(krxtest::writeFileBytes(kRoot + L"\\file.txt", {'x'}));
        // Drops any records from building the tree, so each test sees only its own.
        clearLog();
    }
    void TearDown() override { removeFolderTree(kRoot); }
};

struct FolderCase {
    const char* name;
    std::wstring path;
    bool folder;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// Folders count with or without a trailing backslash and as a bare drive letter; files, missing
// paths, wildcards, unmapped drives and the empty path do not.
const FolderCase kFolderCases[] = {
    {"DriveRoot", L"C:\\", true},
    {"BareDrive", L"C:", true},
    {"Folder", kRoot + L"\\exists", true},
    {"FolderWithBackslash", kRoot + L"\\exists\\", true},
    {"EmptyFolderWithBackslash", kRoot + L"\\empty\\", true},
    {"File", kRoot + L"\\file.txt", false},
    {"FileWithBackslash", kRoot + L"\\file.txt\\", false},
    {"Missing", kRoot + L"\\missing", false},
    {"MissingWithBackslash", kRoot + L"\\missing\\", false},
    {"BelowMissing", kRoot + L"\\missing\\deeper", false},
    {"Wildcard", kRoot + L"\\ex*", false},
    {"UnmappedDrive", L"R:\\", false},
    {"UnmappedBareDrive", L"R:", false},
    {"Empty", L"", false},
};

class Folders : public DirectoryTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(Folders, AreTellFromFilesAndMissingPaths) {
    const FolderCase& c = GetParam();
    CKRXDirectory directory(c.path.c_str());
    // The check taking a path and the one using the object's own name must agree on every case.
    EXPECT_EQ(c.folder, directory.isValidWindowsDirectory(c.path.c_str()));
    EXPECT_EQ(c.folder, directory.isValidDirectory());
    EXPECT_TRUE(takeMessages().empty()) << "a folder that is not there is no failure";
}

// Each instance is named by the case's name field.
INSTANTIATE_TEST_SUITE_P(System, Folders, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A drive root holds no "." and ".." entries: on an empty drive the search
// inside it finds nothing at all, and the drive is still a folder.
TEST_F(DirectoryTest, EmptyDriveRootIsAFolder) {
    krxtest::makeFolder(kRoot + L"\\emptydrive");
    systemtest::DriveMapping drive(L'Q', kRoot + L"\\emptydrive");
    ASSERT_TRUE(drive.ready()) << "drive Q: could not be mapped";
    WIN32_FIND_DATAW found;
    // Makes sure the mapped drive is really empty, so the check below faces a search that finds
    // nothing at all.
    ASSERT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(L"Q:\\*", &found)) << "the drive is meant to be empty";
    CKRXDirectory directory(L"Q:\\");
    EXPECT_TRUE(directory.isValidDirectory());
    EXPECT_TRUE(directory.isValidWindowsDirectory(L"Q:"));
    EXPECT_FALSE(directory.isValidWindowsDirectory(L"Q:\\missing"));
    // Creating a folder that already exists reports false.
    EXPECT_FALSE(directory.createDirectory()) << "the root exists already";
}

struct CreateCase {
    const char* name;
    std::wstring path;
    bool created;
    std::wstring folderAfter;  // a folder that must exist afterwards (empty: none)
    DWORD lastError;           // checked when nothing could be created (0: not checked)
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.name; }

// A file standing where a folder level should be makes the creation fail with
// ERROR_ALREADY_EXISTS.
const CreateCase kCreateCases[] = {
    {"OneMissingLevel", kRoot + L"\\new", true, kRoot + L"\\new", 0},
    {"TwoMissingLevels", kRoot + L"\\new\\deeper", true, kRoot + L"\\new\\deeper", 0},
    {"TwoMissingLevelsWithBackslash", kRoot + L"\\new\\deeper\\", true, kRoot + L"\\new\\deeper", 0},
    {"BelowAnExistingFolder", kRoot + L"\\exists\\inner\\new", true, kRoot + L"\\exists\\inner\\new", 0},
    {"ExistingFolder", kRoot + L"\\exists", false, L"", 0},
    {"ExistingFolderWithBackslash", kRoot + L"\\exists\\", false, L"", 0},
    {"DriveRoot", L"C:\\", false, L"", 0},
    {"Empty", L"", false, L"", 0},
    {"AFileInTheWay", kRoot + L"\\file.txt\\sub", false, L"", ERROR_ALREADY_EXISTS},
    {"UnmappedDrive", L"R:\\new", false, L"", 0},
};

class Creation : public DirectoryTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(Creation, MakesEveryMissingLevel) {
    const CreateCase& c = GetParam();
    CKRXDirectory directory(c.path.c_str());
    // Clears the last error so that only what this creation sets is compared.
    SetLastError(0);
    EXPECT_EQ(c.created, directory.createDirectory());
    if (c.lastError) {
        EXPECT_EQ(c.lastError, GetLastError());
    }
    if (!c.folderAfter.empty()) {
        EXPECT_TRUE(isFolder(c.folderAfter));
    }
    // isValidDirectory must be true exactly when the folder was created or already existed.
    EXPECT_TRUE(directory.isValidDirectory() == (c.created || isFolder(c.path)));
    // Nothing but the asked folder came into being.
    EXPECT_EQ(c.path.find(kRoot + L"\\new") == 0, isFolder(kRoot + L"\\new"));
    EXPECT_FALSE(isFolder(kRoot + L"\\file.txt\\sub"));
    EXPECT_TRUE(takeMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(System, Creation, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectoryTest, NameCanBeChanged) {
    // An empty name is never a valid folder.
    CKRXDirectory directory(L"");
    EXPECT_FALSE(directory.isValidDirectory());
    EXPECT_TRUE(directory.setDirectoryName((kRoot + L"\\exists").c_str()));
    EXPECT_EQ(CKRXWCharString((kRoot + L"\\exists").c_str()), directory.getDirectoryName());
    EXPECT_TRUE(directory.isValidDirectory());
    // Setting an empty name succeeds and makes the object invalid again.
    EXPECT_TRUE(directory.setDirectoryName(L""));
    EXPECT_FALSE(directory.isValidDirectory());
    EXPECT_TRUE(takeMessages().empty());
}

// Every operation opens a trace under its own name, with the source name of
// the folder class; the tests report a logical result, the rest a boolean one.
TEST_F(DirectoryTest, OperationsAreTraced) {
    // Entry and exit records are kept while this object exists.
    systemtest::TracingOn tracing;
    CKRXDirectory directory((kRoot + L"\\exists").c_str());
    // Only the records count here; the result is not checked.
    directory.isValidDirectory();
    struct Expected {
        unsigned long level;
        const wchar_t* method;
        unsigned long kind;
        unsigned long code;
    };
    // The first two records come from the constructor setting the name; the check on the path runs
    // nested inside isValidDirectory; exit code 1 stands for true, and entries carry kind
    // RESULT_BOOL with code 0.
    const Expected expected[] = {
        {KRX_LEVEL_ENTRY, L"setDirectoryName", RESULT_BOOL, 0},
        {KRX_LEVEL_EXIT, L"setDirectoryName", RESULT_BOOL, 1},
        {KRX_LEVEL_ENTRY, L"isValidDirectory", RESULT_BOOL, 0},
        {KRX_LEVEL_ENTRY, L"isValidWindowsDirectory", RESULT_BOOL, 0},
        {KRX_LEVEL_EXIT, L"isValidWindowsDirectory", RESULT_LOGICAL, 1},
        {KRX_LEVEL_EXIT, L"isValidDirectory", RESULT_LOGICAL, 1},
    };
    const auto& records = krxtest::LogCapture::records();
    // The exact count leaves no room for any other record.
    ASSERT_EQ(std::size(expected), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(expected[i].level, records[i].level) << i;
        EXPECT_EQ(L"CKRXDirectory", records[i].className) << i;
        EXPECT_EQ(expected[i].method, records[i].methodName) << i;
        EXPECT_EQ(L"krx_directory", records[i].sourceFile) << i;
        EXPECT_EQ(expected[i].kind, records[i].resultKind) << i;
        EXPECT_EQ(expected[i].code, records[i].resultCode) << i;
    }
}

}  // namespace
