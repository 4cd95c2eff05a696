// CKRXSystemInfo::getStoragePath with the machine's shared data folder as
// Wine's shell names it, redirected through the registry where a case needs
// another one.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_systeminfo.h"
#include "system_fixture.h"

namespace {

// Key under HKEY_LOCAL_MACHINE whose "Common AppData" value is rewritten when a case needs the
// shared data folder to be a folder of its own.
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// True only for an existing directory: a missing path gives INVALID_FILE_ATTRIBUTES, and a plain
// file lacks the directory bit.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One row of the parameterised test. A null path means getStoragePath must return false and leave
// its argument alone. A null message means nothing may be logged.
struct StorageCase {
    const char* name;
    const wchar_t* sharedFolder;  // "Common AppData" for the shell; nullptr: the prefix's own
    long index;
    const wchar_t* path;          // expected path; nullptr: false
    const wchar_t* message;       // the one message logged (nullptr: none)
    unsigned long code;           // its result code
};

// gtest prints a parameter through this overload, so failures name the case instead of dumping its
// bytes.
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.name; }

// In the SharedFolderMissing row, 0x80070002 read as a signed 32-bit number is -2147024894, the
// figure the message prints. The two bad-argument rows use 2 and -1, one past each end of the
// accepted 0 and 1.
const StorageCase kStorageCases[] = {
    {"Norvik", nullptr, KRX_VENDOR_FOLDER_NORVIK, L"C:\\ProgramData\\Norvik\\", nullptr, 0},
    {"Morrow", nullptr, KRX_VENDOR_FOLDER_MORROW, L"C:\\ProgramData\\Morrow\\", nullptr, 0},
    {"OtherSharedFolder", L"C:\\system\\Data", KRX_VENDOR_FOLDER_NORVIK, L"C:\\system\\Data\\Norvik\\", nullptr, 0},
    // A drive root ends with its own backslash; it is not doubled.
    {"SharedFolderIsADriveRoot", L"C:\\", KRX_VENDOR_FOLDER_MORROW, L"C:\\Morrow\\", nullptr, 0},
    {"SharedFolderMissing", L"C:\\system\\Missing\\Data", KRX_VENDOR_FOLDER_NORVIK, nullptr,
     L"Unable to obtain Windows shell folder path for folder ( \"SHGetFolderPath( CSIDL_COMMON_APPDATA ) "
     L"failed\" ).  Shell folder error -2147024894.",
     0x80070002},
    {"UnknownVendorFolder", nullptr, 2, nullptr, L"A bad argument was provided ( lVendorFolder ). must be 0 (Norvik) or 1 (Morrow)", 0},
    {"NegativeVendorFolder", nullptr, -1, nullptr, L"A bad argument was provided ( lVendorFolder ). must be 0 (Norvik) or 1 (Morrow)", 0},
};

class StoragePaths : public krxtest::LogCaptureTest, public ::testing::WithParamInterface<StorageCase> {
protected:
    // The vendor folders are removed first so that the isFolder check proves getStoragePath
    // created them. RemoveDirectoryW only removes empty folders, which is why
    // ExistingVendorFolderIsKept deletes its file at the end.
    void SetUp() override {
        krxtest::makeFolder(L"C:\\system\\Data");
        for (const wchar_t* folder : {L"C:\\ProgramData\\Norvik", L"C:\\ProgramData\\Morrow", L"C:\\system\\Data\\Norvik",
                                      L"C:\\Morrow"})
            RemoveDirectoryW(folder);
    }
    // Fixture member bound to the machine's "Common AppData" value; rows with a sharedFolder write
    // it through setString before the call.
    systemtest::SavedRegistryValue m_sharedFolder{HKEY_LOCAL_MACHINE, kShellFolders, L"Common AppData"};
};

TEST_P(StoragePaths, AreTheVendorFolderBelowTheSharedDataFolder) {
    const StorageCase& c = GetParam();
    if (c.sharedFolder) {
        // ASSERT, because if the value is not written the path would be the prefix's own and the
        // row would test the wrong case.
        ASSERT_TRUE(m_sharedFolder.setString(c.sharedFolder));
    }
    // Drops whatever setup logged, so only getStoragePath's own records are counted.
    clearLog();
    CKRXSystemInfo storage(c.index);
    // Seeded with a marker so a failing call can be seen to leave the output unchanged.
    CKRXWCharString path(L"untouched");
    EXPECT_EQ(c.path != nullptr, storage.getStoragePath(path));
    EXPECT_EQ(CKRXWCharString(c.path ? c.path : L"untouched"), path);
    if (c.path) {
        EXPECT_TRUE(isFolder(c.path)) << "the vendor folder is created";
    }
    if (c.message) {
        // Exactly one record is required; a second message on the failure path fails here, before
        // records()[0] is read.
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(c.message, records()[0].message);
        EXPECT_EQ(c.code, records()[0].resultCode);
        EXPECT_EQ(L"CKRXSystemInfo", records()[0].className);
        EXPECT_EQ(L"getStoragePath", records()[0].methodName);
    } else {
        EXPECT_TRUE(records().empty());
    }
}

// The lambda names each instance after its row, for example System/StoragePaths/Morrow.
INSTANTIATE_TEST_SUITE_P(System, StoragePaths, ::testing::ValuesIn(kStorageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder already holds a file. The call must return the same path and leave that file's one
// byte intact, so an existing folder is neither recreated nor emptied.
TEST(StoragePath, ExistingVendorFolderIsKept) {
    krxtest::makeFolder(L"C:\\ProgramData\\Norvik");
    ASSERT_TRUE(krxtest::writeFileBytes(L"C:\\ProgramData\\Norvik\\kept.txt", {'k'}));
    CKRXSystemInfo storage(KRX_VENDOR_FOLDER_NORVIK);
    CKRXWCharString path;
    EXPECT_TRUE(storage.getStoragePath(path));
    EXPECT_EQ(CKRXWCharString(L"C:\\ProgramData\\Norvik\\"), path);
    EXPECT_EQ(std::vector<unsigned char>{'k'}, krxtest::readFileBytes(L"C:\\ProgramData\\Norvik\\kept.txt"));
    // Leaves the folder empty so a later SetUp can remove it.
    DeleteFileW(L"C:\\ProgramData\\Norvik\\kept.txt");
}

// Two calls are made, one valid and one with vendor index 5. The filter keeps only entry and exit
// records of this class, so the second call's bad-argument message does not count. Entry records
// carry 0 and exit records the boolean result, here 1 then 0.
TEST(StoragePath, IsTracedWithABooleanResult) {
    krxtest::LogCapture capture;
    systemtest::TracingOn tracing;
    CKRXWCharString path;
    EXPECT_TRUE(CKRXSystemInfo(KRX_VENDOR_FOLDER_NORVIK).getStoragePath(path));
    EXPECT_FALSE(CKRXSystemInfo(5).getStoragePath(path));
    std::vector<std::wstring> traced;
    for (const krxtest::LoggedRecord& r : krxtest::LogCapture::records()) {
        if (r.className != L"CKRXSystemInfo" || (r.level != KRX_LEVEL_ENTRY && r.level != KRX_LEVEL_EXIT)) continue;
        EXPECT_EQ(L"getStoragePath", r.methodName);
        EXPECT_EQ(L"krx_systeminfo", r.sourceFile);
        EXPECT_EQ(static_cast<unsigned long>(RESULT_BOOL), r.resultKind);
        traced.push_back((r.level == KRX_LEVEL_ENTRY ? L"ENTRY " : L"EXIT ") + std::to_wstring(r.resultCode));
    }
    const std::vector<std::wstring> expected = {L"ENTRY 0", L"EXIT 1", L"ENTRY 0", L"EXIT 0"};
    EXPECT_EQ(expected, traced);
}

struct ReasonCase {
    unsigned long code;
    const wchar_t* reason;
};

// Codes 1 and 0x80004005 give the path reason, and 0x80070057 gives the folder reason. Any other
// code is printed as a signed decimal: 0x80000000 becomes -2147483648, while 0x7FFFFFFF stays
// 2147483647.
TEST(StoragePath, FailureReasonFollowsTheShellsCode) {
    const ReasonCase kReasons[] = {
        {1, L"Path does not exist."},
        {0x80004005, L"Path does not exist."},
        {0x80070057, L"Shell folder does not exist."},
        {0x80070002, L"Shell folder error -2147024894."},
        {0, L"Shell folder error 0."},
        {2, L"Shell folder error 2."},
        {0x7FFFFFFF, L"Shell folder error 2147483647."},
        {0x80000000, L"Shell folder error -2147483648."},
    };
    for (const ReasonCase& c : kReasons) {
        // The function receives only the buffer, so it is sized by the library's constant.
        wchar_t reason[KRX_SHELL_FOLDER_REASON_CHARS];
        krxShellFolderFailureReason(static_cast<HRESULT>(c.code), reason);
        EXPECT_STREQ(c.reason, reason) << std::hex << c.code;
    }
}

}  // namespace
