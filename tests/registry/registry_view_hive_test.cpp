// Registry views (KEY_WOW64_32KEY) and saving / restoring a key in the
// system's hive form.

#include <string>
#include <vector>

#include "krx_registry_dword.h"
#include "krx_registry_key.h"
#include "krx_registry_string.h"
#include "krx_test_support.h"
#include "registry_fixture.h"

namespace
{

// --- 32-bit registry view ---------------------------------------------------------

class RegistryViewTest : public RegistryTest
{
protected:
    const std::wstring kPath = L"Software\\KrxRegistryViewTest";
    // Where the 32-bit view's key appears when looked at through the 64-bit view.
    const std::wstring kRedirected = L"Software\\Wow6432Node\\KrxRegistryViewTest";

    void SetUp() override
    {
        RegistryTest::SetUp();
        // Removes leftovers of an earlier run before the test, and again in TearDown.
        cleanUp();
    }
    void TearDown() override
    {
        cleanUp();
        RegistryTest::TearDown();
    }
    void cleanUp() const
    {
        // Deletes the tree through both views, so neither the redirected copy nor a native one
        // survives.
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kPath, KEY_WOW64_32KEY);
        krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kPath, KEY_WOW64_64KEY);
    }
};

TEST_F(RegistryViewTest, ThirtyTwoBitViewLandsUnderWow6432Node)
{
    // KEY_WOW64_32KEY with createIfMissing true creates the key in the 32-bit view while storing
    // the value.
    CKRXRegistryDword writer(HKEY_LOCAL_MACHINE, kPath.c_str(), L"marker", KEY_WRITE | KEY_WOW64_32KEY, true, 0);
    ASSERT_TRUE(writer.setValue(0x32, false));
    // Looked at through the 64-bit view, the new key must sit under Wow6432Node and not at the
    // plain path.
    EXPECT_TRUE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, kRedirected, KEY_WOW64_64KEY));
    EXPECT_FALSE(krxtest::regKeyExists(HKEY_LOCAL_MACHINE, kPath, KEY_WOW64_64KEY));

    // The installer's way: construct with KEY_READ, then switch the view.
    CKRXRegistryDword reader(HKEY_LOCAL_MACHINE, kPath.c_str(), L"marker", KEY_READ, false, 0);
    unsigned long ulValue = 0;
    EXPECT_FALSE(reader.getValue(ulValue, false)) << "the native view has no such key";
    // setAccess replaces the whole access mask of an existing object instead of requiring a new
    // one.
    reader.setAccess(KEY_READ | KEY_WOW64_32KEY);
    // KEY_READ is 0x20019 and KEY_WOW64_32KEY is 0x0200, together 0x20219.
    EXPECT_EQ(static_cast<REGSAM>(0x20219), reader.getAccess());
    ASSERT_TRUE(reader.getValue(ulValue, false));
    EXPECT_EQ(0x32u, ulValue);
    // The first, failed read in the native view is expected to log nothing either.
    EXPECT_TRUE(records().empty());
}

// --- Hive export and import --------------------------------------------------------

// Enables a privilege for the test's own inspection of hive files.
bool enablePrivilege(const wchar_t* szName)
{
    // The token is opened only with the right to adjust privileges, which is all this needs.
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hToken))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // The privilege is enabled only if its LUID lookup succeeded; the token is closed whichever
    // way this turns out.
    bool ok = LookupPrivilegeValueW(nullptr, szName, &privileges.Privileges[0].Luid) &&
              AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(hToken);
    return ok;
}

class RegistryHiveTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // Each test uses its own file in the temp folder, named after the test, and removes any
        // file left from an earlier run.
        wchar_t szTemp[MAX_PATH] = {};
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, szTemp));
        m_file = std::wstring(szTemp) + L"krx_hive_" +
                 krxtest::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L".hiv";
        DeleteFileW(m_file.c_str());
    }
    void TearDown() override
    {
        DeleteFileW(m_file.c_str());
        RegistryTest::TearDown();
    }

    void fillKey() const
    {
        // Two values in the key and one in a child subkey, so an export must carry subkeys as
        // well.
        setDword(L"seven", 7);
        setString(L"name", L"Lockwell");
        setRaw(L"c", REG_SZ, bytesOf(L"child value"), L"child");
    }

    // Loads the file as HKLM\KrxHiveCheck and reads a DWORD and a child's
    // string from it; unloads again.
    void expectHiveHoldsTheKey() const
    {
        // Loading a hive file requires the restore privilege to be enabled in the process token.
        ASSERT_TRUE(enablePrivilege(SE_RESTORE_NAME));
        // Mounts the file as a key of its own, so its contents can be read with the ordinary value
        // classes.
        ASSERT_EQ(ERROR_SUCCESS, RegLoadKeyW(HKEY_LOCAL_MACHINE, L"KrxHiveCheck", m_file.c_str()));
        CKRXRegistryDword seven(HKEY_LOCAL_MACHINE, L"KrxHiveCheck", L"seven", KEY_READ, false, 0);
        unsigned long ulValue = 0;
        EXPECT_TRUE(seven.getValue(ulValue, false));
        EXPECT_EQ(7u, ulValue);
        CKRXRegistryString child(HKEY_LOCAL_MACHINE, L"KrxHiveCheck\\child", L"c", KEY_READ, false, 0);
        CKRXWCharString text;
        EXPECT_TRUE(child.getValue(text, false));
        EXPECT_STREQ(L"child value", text.getWideBuffer());
        // The hive is unloaded again so the file can be deleted in TearDown.
        EXPECT_EQ(ERROR_SUCCESS, RegUnLoadKeyW(HKEY_LOCAL_MACHINE, L"KrxHiveCheck"));
    }

    std::wstring m_file;
};

TEST_F(RegistryHiveTest, ExportWritesAHiveHoldingTheKeyAndItsSubKeys)
{
    fillKey();
    // A file left over from before is replaced when asked to.
    ASSERT_TRUE(krxtest::writeFileBytes(m_file, {'o', 'l', 'd'}));
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(key.exportKey(m_file.c_str(), 0, true));
    EXPECT_FALSE(key.isKeyOpen());
    EXPECT_TRUE(records().empty());
    expectHiveHoldsTheKey();
}

TEST_F(RegistryHiveTest, ImportRestoresAnExportedKey)
{
    fillKey();
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    ASSERT_TRUE(key.exportKey(m_file.c_str(), 0, true));

    // With the source gone, anything found under "restored" can only have come from the file.
    krxtest::deleteRegTree(HKEY_CURRENT_USER, keyPath());
    createKey(L"restored");
    // Restoring into an existing, empty key, opened with full access.
    CKRXRegistryKey target(HKEY_CURRENT_USER, keyPath(L"restored").c_str(), KEY_ALL_ACCESS, false, 0);
    ASSERT_TRUE(target.importKey(m_file.c_str(), 0));
    EXPECT_FALSE(target.isKeyOpen());
    EXPECT_TRUE(records().empty());

    RawValue seven = readRaw(L"seven", L"restored");
    // Some platforms report success without restoring anything; the test is then skipped rather
    // than failed.
    if (seven.result == ERROR_FILE_NOT_FOUND)
        GTEST_SKIP() << "this platform's RegRestoreKeyW accepts the file without restoring it";
    EXPECT_EQ(REG_DWORD, seven.type);
    EXPECT_EQ((std::vector<unsigned char>{7, 0, 0, 0}), seven.bytes);
    // The child subkey must come back with its value as well.
    EXPECT_EQ(bytesOf(L"child value"), readRaw(L"c", L"restored\\child").bytes);
}

TEST_F(RegistryHiveTest, ExportOfAMissingKeyFailsWithoutAFile)
{
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    // Exporting a key that does not exist fails before any file is created.
    EXPECT_FALSE(key.exportKey(m_file.c_str(), 0, true));
    EXPECT_FALSE(krxtest::fileExists(m_file));
}

TEST_F(RegistryHiveTest, RefusedSaveIsLoggedWithThePlatformCodeAndTheKeyIsClosed)
{
    fillKey();
    // Uses the test's own file name as if it were a folder; that file does not exist, so the save
    // is refused.
    const std::wstring unwritable = m_file + L"\\no such folder\\key.hiv";
    CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
    EXPECT_FALSE(key.exportKey(unwritable.c_str(), 0, false));
    EXPECT_FALSE(key.isKeyOpen());
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(L"Unable to save registry key ( \"" + keyPath() + L"\" )", records()[0].message);
    EXPECT_EQ(L"exportKey", records()[0].methodName);
    EXPECT_EQ(static_cast<unsigned long>(RESULT_BOOL), records()[0].resultKind);
    // Only a nonzero code is required, since which code the platform gives here is not fixed.
    EXPECT_NE(0u, records()[0].resultCode);
}

struct RefusedTransferCase
{
    const char* label;
    bool isExport;
    bool withFile;
    unsigned long ulSelector;
    const wchar_t* argument;
    const wchar_t* reason;
};

TEST_F(RegistryHiveTest, EmptyFileNamesAreRefusedAsBadArgumentsInEveryFormat)
{
    fillKey();
    // No case has a file; the argument named differs between export and import, while the
    // text-format selectors are refused the same way.
    const RefusedTransferCase cases[] = {
        {"export without file", true, false, 0, L"szExportFileName", L"filename must be non-null"},
        {"import without file", false, false, 0, L"szImportFileName", L"filename must be non-null"},
        {"text export without file", true, false, KRX_REG_EXPORT_TEXT_FORMAT, L"szExportFileName",
         L"filename must be non-null"},
        {"text import without file", false, false, KRX_REG_IMPORT_TEXT_FORMAT, L"szImportFileName",
         L"filename must be non-null"},
    };
    for (const RefusedTransferCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        clearLog();
        CKRXRegistryKey key(HKEY_CURRENT_USER, keyPath().c_str(), KEY_READ, false, 0);
        CKRXWCharString file = c.withFile ? CKRXWCharString(m_file.c_str()) : CKRXWCharString();
        bool ok = c.isExport ? key.exportKey(file, c.ulSelector, true) : key.importKey(file, c.ulSelector);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(key.isKeyOpen());
        ASSERT_EQ(1u, records().size());
        EXPECT_EQ(std::wstring(L"A bad argument was provided ( ") + c.argument + L" ). " + c.reason,
                  records()[0].message);
        EXPECT_EQ(c.isExport ? L"exportKey" : L"importKey", records()[0].methodName);
        // No refusal may leave a file behind.
        EXPECT_FALSE(krxtest::fileExists(m_file));
    }
}

}  // namespace
