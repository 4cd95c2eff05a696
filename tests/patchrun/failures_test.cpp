// A run of the procedure that cannot finish leaves the product as it found
// it: the libraries it had replaced are put back from their backups, latest
// first, no record is written, no restart is offered, and a later run
// applies the patch.  A run that cannot even start (a library missing beside
// the installer) stops nothing and touches nothing.
#include "procedure_fixture.h"

namespace proctest {
namespace {

const std::vector<std::pair<std::wstring, std::wstring>> kFailureBox = {{kTitle, kText1200}};

std::wstring failedUpdate(const std::wstring& path) { return L"Failed to update file " + path; }

// Expects the patch applied by the run just made: every library of the
// 64-bit branch is the new one, the record is there, the log ends with the
// silent restart question.
void expectApplied(const std::vector<std::wstring>& log) {
    for (const std::wstring& path : {inProduct(kWindowsHook64), inProduct(kKeyboardHook64),
                                     in32BitFolder(kWindowsHook), in32BitFolder(kKeyboardHook)})
        EXPECT_EQ(kNewVersion, versionOf(path)) << path.c_str();
    EXPECT_TRUE(recordExists());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(answered(kText1160, IDNO), log.back());
}

struct HeldCase {
    const char* name;
    std::wstring held;                     // held open without sharing during the run
    std::wstring failed;                   // the library whose replacement fails
    bool backedUp;                         // its backup was made, and is moved back at once
    std::vector<std::wstring> replacedBefore;  // replaced earlier in the run, latest first
};

const HeldCase kHeldCases[] = {
    {"FirstLibrary", inProduct(kWindowsHook64), inProduct(kWindowsHook64), false, {}},
    {"SecondLibrary", inProduct(kKeyboardHook64), inProduct(kKeyboardHook64), false,
     {inProduct(kWindowsHook64)}},
    {"Last32BitLibrary", in32BitFolder(kKeyboardHook), in32BitFolder(kKeyboardHook), false,
     {in32BitFolder(kWindowsHook), inProduct(kKeyboardHook64), inProduct(kWindowsHook64)}},
    // The new library cannot be read: it is copied before the installed one
    // is touched, so there is no backup to move back.
    {"SourceOfThe32BitWindowHook", std::wstring(kInstallerDir) + L"\\" + kWindowsHook, in32BitFolder(kWindowsHook),
     false, {inProduct(kKeyboardHook64), inProduct(kWindowsHook64)}},
};

class FailedCopies : public ProcedureTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(FailedCopies, PutEveryLibraryBackAndARerunCompletes) {
    const HeldCase& c = GetParam();
    installWithLibraries();
    const Files before = productFiles();
    krxtest::FileHolder holder(c.held);
    ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    const krxtest::BoxRun failed = run(L"");

    EXPECT_EQ(kFailureBox, failed.boxes) << "no restart question";
    std::vector<std::wstring> expected =
        joined(fullScan(processes), {answered(kText1200, IDOK), failedUpdate(c.failed)});
    if (c.backedUp) expected = joined(expected, restoredEntries({c.failed}));
    expected = joined(expected, restoredEntries(c.replacedBefore));
    EXPECT_EQ(krxtest::utf16File(expected), installLog());
    ASSERT_TRUE(holder.release());
    EXPECT_EQ(before, productFiles()) << "every library as it was, no backup left";
    EXPECT_FALSE(recordExists());

    EXPECT_TRUE(run(L"/s").boxes.empty());
    expectApplied(productLog());
}

INSTANTIATE_TEST_SUITE_P(Procedure, FailedCopies, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read-only package makes read-only copies, which Windows would neither
// remove nor let a backup be moved over.  Here the 32-bit folder is gone, so
// the third library cannot be copied: the run removes the keyboard hook it
// installed where there was none and moves the window hook's backup back.
TEST_F(ProcedureTest, AFailedRunFromAReadOnlyPackageUndoesEveryLibrary) {
    installWithLibraries();
    ASSERT_TRUE(DeleteFileW(inProduct(kKeyboardHook64).c_str()));
    krxtest::makeEmptyFolder(withoutBackslash(k32BitDir));
    ASSERT_TRUE(RemoveDirectoryW(withoutBackslash(k32BitDir).c_str()));
    for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook}) {
        const std::wstring source = std::wstring(kInstallerDir) + L"\\" + name;
        ASSERT_TRUE(SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    const Files before = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    EXPECT_TRUE(run(L"/s").boxes.empty());

    EXPECT_EQ(krxtest::utf16File(joined(
                  fullScan(processes),
                  {answered(kText1200, IDOK), failedUpdate(in32BitFolder(kWindowsHook)),
                   L"Removed file " + inProduct(kKeyboardHook64) + L", which did not exist before the patch",
                   restoredEntries({inProduct(kWindowsHook64)}).front()})),
              installLog());
    EXPECT_EQ(before, productFiles()) << "every library as it was, the keyboard hook absent again";
    EXPECT_FALSE(recordExists());

    krxtest::makeFolder(withoutBackslash(k32BitDir));
    EXPECT_TRUE(run(L"/s").boxes.empty());
    expectApplied(productLog());
}

// Every library must lie beside the installer before the product's process
// is stopped: stopping it costs its user whatever was not saved.
struct MissingCase {
    const char* name;
    const wchar_t* missing;
    bool folder;  // a folder of the library's name lies in its place
};

const MissingCase kMissingCases[] = {
    {"FirstLibrary", kWindowsHook64, false},
    {"Last32BitLibrary", kKeyboardHook, false},
    {"FolderInPlaceOfTheLast32BitLibrary", kKeyboardHook, true},
};

class MissingLibraries : public ProcedureTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingLibraries, StopNothingAndTouchNothing) {
    const MissingCase& c = GetParam();
    installWithLibraries();
    provideLibrary(c.missing, L"");
    if (c.folder) {
        ASSERT_TRUE(CreateDirectoryW((std::wstring(kInstallerDir) + L"\\" + c.missing).c_str(), nullptr));
    }
    krxtest::ChildProcess product = krxtest::startStandIn(withoutBackslash(kProductDir));
    ASSERT_TRUE(product.started());
    const Files before = productFiles();

    const krxtest::BoxRun r = run(L"");

    EXPECT_EQ(kFailureBox, r.boxes);
    EXPECT_EQ(krxtest::utf16File({answered(kText1200, IDOK),
                                  L"Failed to find file " + std::wstring(kInstallerDir) + L"\\" + c.missing}),
              installLog());
    EXPECT_TRUE(product.running());
    EXPECT_EQ(before, productFiles());
    EXPECT_FALSE(recordExists());
}

INSTANTIATE_TEST_SUITE_P(Procedure, MissingLibraries, ::testing::ValuesIn(kMissingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A patch without its record would be taken for one not applied, by the next
// run and by a deployment script: when the record cannot be written the run
// fails as a whole.  A volatile "Patch" key cannot hold the (non-volatile)
// record key.
TEST_F(ProcedureTest, ARecordThatCannotBeWrittenFailsTheRunAndPutsEveryLibraryBack) {
    installWithLibraries();
    const std::wstring patchKey = std::wstring(kCurrentKey) + L"\\Patch";
    HKEY volatileKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, patchKey.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_WRITE, nullptr, &volatileKey, nullptr));
    RegCloseKey(volatileKey);
    const Files before = productFiles();
    const std::vector<krxtest::ProcessEntry> processes = krxtest::openableProcesses();

    const krxtest::BoxRun failed = run(L"");

    EXPECT_EQ(kFailureBox, failed.boxes) << "no restart question";
    EXPECT_EQ(krxtest::utf16File(joined(
                  joined(fullScan(processes), {answered(kText1200, IDOK), L"Failed to write the patch record"}),
                  restoredEntries({in32BitFolder(kKeyboardHook), in32BitFolder(kWindowsHook),
                                   inProduct(kKeyboardHook64), inProduct(kWindowsHook64)}))),
              installLog());
    EXPECT_EQ(before, productFiles());
    EXPECT_FALSE(recordExists());

    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, patchKey);
    EXPECT_TRUE(run(L"/s").boxes.empty());
    expectApplied(productLog());
}

// Once applied, the patch is not applied again: the record says so.  A
// product with every new library and the originals as backups but no record
// (a run cut short just before it, or a record removed by hand) gets its
// record again, without a library touched or its process stopped.
TEST_F(ProcedureTest, ARerunAfterSuccessChangesNothing) {
    installWithLibraries();
    run(L"/s");
    expectApplied(productLog());
    const Files patched = productFiles();
    const std::vector<unsigned char> firstLog = installLog();

    run(L"/s");
    EXPECT_EQ(joined(logEntries(firstLog), {answered(kText1170, IDOK)}), productLog());
    EXPECT_EQ(patched, productFiles());

    krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, std::wstring(kCurrentKey) + L"\\Patch");
    krxtest::ChildProcess product = krxtest::startStandIn(withoutBackslash(kProductDir));
    ASSERT_TRUE(product.started());
    const std::vector<unsigned char> secondLog = installLog();
    krxtest::RunOptions answerNo;
    answerNo.clicks = L"no";

    const krxtest::BoxRun r = run(L"", answerNo);

    const std::vector<std::pair<std::wstring, std::wstring>> boxes = {{kTitle, kText1160}};
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(joined(logEntries(secondLog), {answered(kText1160, IDNO)}), productLog());
    EXPECT_TRUE(product.running());
    Files withProduct = patched;
    withProduct[inProduct(L"lockwell.exe")] = krxtest::readFileBytes(inProduct(L"lockwell.exe"));
    EXPECT_EQ(withProduct, productFiles());
    EXPECT_TRUE(recordExists());
}

}  // namespace
}  // namespace proctest
