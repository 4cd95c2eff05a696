// The installer's file services run in this process against real files:
// where names resolve to, which library is newer, and replacing a library
// so that the one installed is never lost - kept as its backup, moved back
// when the new one cannot be copied, and restored on request.
#include <windows.h>

#include <string>
#include <vector>

#include "krx_system_library.h"
#include "krx_test_libraries.h"
#include "krx_test_programs.h"
#include "patch_fixture.h"
#include "patch_helper.h"
#include "step_seams.h"

using krxtest::utf16File;

namespace patchtest {
namespace {

const wchar_t kHook[] = L"krxlkw_windows_hook.dll";
const wchar_t kKeyboardHook[] = L"krxlkw_keyboard_hook.dll";
const std::wstring kSourceDir = L"C:\\e2e\\source";

std::wstring text(const CKRXWCharString& s) { return wideText(s); }

std::wstring installed(const std::wstring& name) { return kInstallDir + name; }

std::vector<unsigned char> libraryBytes(const std::wstring& version) {
    return krxtest::readFileBytes(krxtest::testLibraryPath(version));
}

const std::vector<unsigned char> kStale = {'s', 't', 'a', 'l', 'e'};

class PatchServices : public PatchInstallerTest {
protected:
    void SetUp() override {
        PatchInstallerTest::SetUp();
        installProduct();
        krxtest::makeEmptyFolder(kSourceDir);
        m_helper.m_bSilent = 1;
    }

    std::vector<unsigned char> fileBytes(const std::wstring& name) const {
        return krxtest::readFileBytes(installed(name));
    }
    bool exists(const std::wstring& name) const { return krxtest::fileExists(installed(name)); }

    CPatchHelper m_helper;
};

// --- Where names lead ---------------------------------------------------------

struct ResolveCase {
    const char* name;
    const wchar_t* input;
    bool absolute;  // returned unchanged by both
};

const ResolveCase kResolveCases[] = {
    {"InstallerRelative", L"\\krxlkw_windows_hook.dll", false},
    {"ProductRelative", L"krxlkw_windows_hook.dll", false},
    {"DriveAbsolute", L"C:\\elsewhere\\krxlkw_windows_hook.dll", true},
    {"LongPathPrefix", L"\\\\?\\C:\\elsewhere\\krxlkw_windows_hook.dll", true},
    {"DriveSeparatorLaterInTheName", L"lib D:\\krxlkw_windows_hook.dll", true},
    {"UncPathIsRelative", L"\\\\server\\share\\krxlkw_windows_hook.dll", false},
    {"ForwardSlashesAreRelative", L"C:/elsewhere/krxlkw_windows_hook.dll", false},
};

TEST_F(PatchServices, NamesResolveAgainstTheInstallerAndTheInstallFolder) {
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(c.name);
        CKRXWCharString installerPath, productPath;
        ASSERT_TRUE(m_helper.resolveInstallerPath(c.input, installerPath));
        ASSERT_TRUE(m_helper.resolveProductPath(c.input, productPath));
        // The installer's folder is taken without its backslash; the install
        // folder as stored, with its own.
        EXPECT_EQ(c.absolute ? c.input : krxtest::binDir() + c.input, text(installerPath));
        EXPECT_EQ(c.absolute ? c.input : kInstallDir + std::wstring(c.input), text(productPath));
    }
}

TEST_F(PatchServices, AnEmptyNameResolvesToNothing) {
    CKRXWCharString path(L"untouched");
    EXPECT_FALSE(m_helper.resolveInstallerPath(CKRXWCharString(), path));
    EXPECT_EQ(L"untouched", text(path));
}

// A run pins the install folder once its checks have passed: from then on
// names resolve against the folder read then, until it is unpinned; without
// a folder to read nothing is pinned and every name asks again.
struct PinCase {
    const char* name;
    const wchar_t* folderAtPin;  // "InstallPath" when the folder is pinned; null: none
    const wchar_t* folderLater;  // "InstallPath" after that; null: none
    bool pinned;
};

const PinCase kPinCases[] = {
    {"FolderReadAtPinHoldsUntilUnpinned", kInstallDir, L"C:\\elsewhere\\", true},
    {"SameFolderLater", kInstallDir, kInstallDir, true},
    {"NoFolderPinsNothingAndALaterOneIsFound", nullptr, L"C:\\elsewhere\\", false},
    {"NoFolderAtAllLeavesNamesBare", nullptr, nullptr, false},
};

TEST_F(PatchServices, APinnedInstallFolderServesTheRestOfTheRun) {
    for (const PinCase& c : kPinCases) {
        SCOPED_TRACE(c.name);
        auto setFolder = [](const wchar_t* folder) {
            krxtest::deleteRegTree(HKEY_LOCAL_MACHINE, kCurrentKey);
            if (folder) {
                ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kCurrentKey, L"InstallPath", folder));
            }
        };
        auto resolved = [this](const wchar_t* name) {
            CKRXWCharString path;
            EXPECT_TRUE(m_helper.resolveProductPath(name, path));
            return text(path);
        };
        const std::wstring later = c.folderLater ? c.folderLater : L"";
        setFolder(c.folderAtPin);
        EXPECT_EQ(c.pinned, m_helper.pinInstallFolder());
        setFolder(c.folderLater);
        EXPECT_EQ((c.pinned ? std::wstring(c.folderAtPin) : later) + kHook, resolved(kHook));
        EXPECT_EQ(L"D:\\absolute.dll", resolved(L"D:\\absolute.dll"));
        m_helper.unpinInstallFolder();
        EXPECT_EQ(later + kHook, resolved(kHook));
    }
}

// A folder written by hand or by another tool may lack its trailing
// backslash: names are joined to it with one, pinned or not.  An empty
// folder adds nothing, so names stay relative to the current directory.
struct StoredFolderCase {
    const char* name;
    const wchar_t* stored;  // "InstallPath"
    const wchar_t* prefix;  // what names are joined to
};

const StoredFolderCase kStoredFolders[] = {
    {"WithBackslash", L"C:\\e2e\\Vaultrix\\", L"C:\\e2e\\Vaultrix\\"},
    {"WithoutBackslash", L"C:\\e2e\\Vaultrix", L"C:\\e2e\\Vaultrix\\"},
    {"Empty", L"", L""},
};

TEST_F(PatchServices, NamesAreJoinedToTheInstallFolderWithOneBackslash) {
    for (const StoredFolderCase& c : kStoredFolders) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(krxtest::setRegString(HKEY_LOCAL_MACHINE, kCurrentKey, L"InstallPath", c.stored));
        for (bool pinned : {false, true}) {
            if (pinned) m_helper.pinInstallFolder();
            CKRXWCharString path;
            ASSERT_TRUE(m_helper.resolveProductPath(kHook, path));
            EXPECT_EQ(c.prefix + std::wstring(kHook), text(path)) << (pinned ? "pinned" : "asked");
            m_helper.unpinInstallFolder();
        }
    }
}

// --- Versions -----------------------------------------------------------------

TEST_F(PatchServices, FileVersionIsReadFromTheVersionResource) {
    for (const krxtest::TestLibrary& library : krxtest::testLibraries()) {
        SCOPED_TRACE(testing::Message() << library.version.c_str());
        unsigned long first = 0xAAAA, second = 0xBBBB;
        const bool read = m_helper.getFileVersion(krxtest::testLibraryPath(library.version).c_str(), first, second);
        EXPECT_EQ(library.hasVersion, read);
        EXPECT_EQ(library.hasVersion ? library.fileVersionMS : 0xAAAA, first);
        EXPECT_EQ(library.hasVersion ? library.fileVersionLS : 0xBBBB, second);
    }
    unsigned long first = 0xAAAA, second = 0xBBBB;
    EXPECT_FALSE(m_helper.getFileVersion(L"C:\\e2e\\source\\missing.dll", first, second));
    EXPECT_EQ(0xAAAAu, first);
    EXPECT_EQ(0xBBBBu, second);
}

// What the patch makes of the new library against the installed one.
struct CompareCase {
    const char* name;
    const wchar_t* newVersion;        // a test library, or null for a missing file
    const wchar_t* installedVersion;  // likewise
    int expected;
};

const CompareCase kCompareCases[] = {
    {"Newer", L"8.30.8104.1", L"8.30.15.0", 1},
    {"Same", L"8.30.8104.1", L"8.30.8104.1", 0},
    {"Older", L"8.30.15.0", L"8.30.8104.1", -1},
    {"NewerInTheLastPartOnly", L"8.30.8104.2", L"8.30.8104.1", 1},
    {"FirstWordDecidesBeforeTheSecond", L"8.31.0.0", L"8.30.8104.1", 1},
    {"OlderFirstWordWithLargerSecond", L"8.30.8104.1", L"8.31.0.0", -1},
    {"SecondWordWithTopBitIsLarger", L"8.30.40000.0", L"8.30.8104.1", 1},
    {"SecondWordWithTopBitInstalled", L"8.30.8104.1", L"8.30.40000.0", -1},
    {"FirstWordWithTopBitIsLarger", L"40000.0.0.0", L"8.30.8104.1", 1},
    {"FirstWordWithTopBitInstalled", L"8.30.8104.1", L"40000.0.0.0", -1},
    {"ZeroFirstWordIsStillAVersion", L"0.0.0.1", L"8.30.8104.1", -1},
    {"NewAtZeroZero", L"0.0.0.0", L"8.30.15.0", 2},
    {"InstalledAtZeroZero", L"8.30.8104.1", L"0.0.0.0", 2},
    {"NewWithoutVersion", L"none", L"8.30.15.0", 2},
    {"InstalledWithoutVersion", L"8.30.8104.1", L"none", 2},
    {"InstalledMissing", L"8.30.8104.1", nullptr, 2},
    {"NewMissing", nullptr, L"8.30.15.0", 2},
};

TEST_F(PatchServices, VersionsCompareAsUnsignedWordsFirstWordFirst) {
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(installed(kHook).c_str());
        if (c.installedVersion) {
            ASSERT_TRUE(krxtest::copyTestLibrary(c.installedVersion, installed(kHook)));
        }
        const std::wstring newPath =
            c.newVersion ? krxtest::testLibraryPath(c.newVersion) : kSourceDir + L"\\missing.dll";
        EXPECT_EQ(c.expected, m_helper.compareFileVersions(newPath.c_str(), kHook));
    }
}

// Nothing planted beside the installer or in the current directory can
// stand in for the library that reads version resources.
TEST_F(PatchServices, VersionResourcesAreReadThroughTheSystemFoldersLibrary) {
    const CKRXScopedModule version(loadVersionLibrary());
    ASSERT_TRUE(version.isValid());
    EXPECT_TRUE(krxIsSystemFolderModule(version.get()));
    CKRXWCharString path, systemFolder;
    ASSERT_TRUE(krxGetModulePath(version.get(), path));
    ASSERT_TRUE(krxGetSystemFolder(systemFolder));
    EXPECT_EQ(0, lstrcmpiW((text(systemFolder) + L"\\version.dll").c_str(), text(path).c_str())) << text(path);
}

// --- Replacing a library -------------------------------------------------------

TEST_F(PatchServices, ReplacementKeepsTheInstalledLibraryAsItsOnlyBackup) {
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kHook)));
    // A backup from an earlier replacement gives way to the library replaced now.
    ASSERT_TRUE(krxtest::writeFileBytes(installed(kHook) + L".bak", kStale));

    EXPECT_TRUE(m_helper.replaceFile(krxtest::testLibraryPath(L"8.30.8104.1").c_str(), kHook));

    EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kHook));
    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(std::wstring(kHook) + L".bak"));
    EXPECT_FALSE(krxtest::fileExists(installed(kLogName))) << "a replacement that works logs nothing";
    EXPECT_EQ(1u, m_helper.getReplacedCount());
}

TEST_F(PatchServices, AMissingDestinationIsCreatedWithoutABackup) {
    struct Case {
        const char* name;
        bool staleBackup;
    };
    for (const Case& c : {Case{"NoBackupBefore", false}, Case{"StaleBackupStays", true}}) {
        SCOPED_TRACE(c.name);
        PatchServices::SetUp();
        if (c.staleBackup) {
            ASSERT_TRUE(krxtest::writeFileBytes(installed(kHook) + L".bak", kStale));
        }

        EXPECT_TRUE(m_helper.replaceFile(krxtest::testLibraryPath(L"8.30.8104.1").c_str(), kHook));

        EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kHook));
        EXPECT_EQ(c.staleBackup ? kStale : std::vector<unsigned char>{}, fileBytes(std::wstring(kHook) + L".bak"));
        EXPECT_EQ(c.staleBackup, exists(std::wstring(kHook) + L".bak"));
    }
}

TEST_F(PatchServices, SourceAndDestinationNamesResolveAsThePatchGivesThem) {
    // A source beside the installer (here: beside this program), a
    // destination named by the source's file name.
    const std::wstring source = kSourceDir + L"\\" + kKeyboardHook;
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.8104.2", source));
    EXPECT_TRUE(m_helper.replaceFile(source.c_str(), CKRXWCharString()));
    EXPECT_EQ(libraryBytes(L"8.30.8104.2"), fileBytes(kKeyboardHook));

    EXPECT_TRUE(m_helper.replaceFile(L"\\testlib_8_30_8104_1.dll", kHook));
    EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kHook));
}

// A replacement that fails leaves the product with the library it had.
struct FailureCase {
    const char* name;
    bool installedBefore;  // the destination holds 8.30.15.0
    bool staleBackup;      // an earlier backup lies beside it
    enum Held { hNothing, hSource, hDestination, hBackup } held;  // held open by another process
    bool sourceExists;
    bool intruder;     // a file appears under the library's name once it was backed up
    bool restoreLine;  // a backup was made, and moved back
};

const FailureCase kFailureCases[] = {
    // The new library cannot be read: nothing is touched, since the copy
    // is written before the installed library is moved.
    {"SourceHeld", true, false, FailureCase::hSource, true, false, false},
    {"SourceHeldOverStaleBackup", true, true, FailureCase::hSource, true, false, false},
    {"SourceMissing", true, false, FailureCase::hNothing, false, false, false},
    // Nothing was there and nothing is made: there is nothing to restore, and
    // an earlier backup is not taken for the library.
    {"SourceMissingNothingInstalled", false, false, FailureCase::hNothing, false, false, false},
    {"SourceMissingNothingInstalledStaleBackup", false, true, FailureCase::hNothing, false, false, false},
    // The installed library cannot be moved to its backup: it stays untouched.
    {"DestinationHeld", true, true, FailureCase::hDestination, true, false, false},
    {"BackupHeld", true, true, FailureCase::hBackup, true, false, false},
    // The new library cannot be moved into its place after the backup was
    // made (it never replaces a file that was not backed up): the backup
    // is moved back at once.
    {"PlaceTakenAfterTheBackup", true, false, FailureCase::hNothing, true, true, true},
};

TEST_F(PatchServices, AFailedReplacementLeavesTheInstalledLibrary) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.name);
        PatchServices::SetUp();
        const std::wstring source = kSourceDir + L"\\" + kHook;
        const std::wstring destination = installed(kHook), backup = destination + L".bak";
        if (c.sourceExists) {
            ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.8104.1", source));
        }
        if (c.installedBefore) {
            ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", destination));
        }
        if (c.staleBackup) {
            ASSERT_TRUE(krxtest::writeFileBytes(backup, kStale));
        }
        const std::wstring heldPath = c.held == FailureCase::hSource        ? source
                                      : c.held == FailureCase::hDestination ? destination
                                      : c.held == FailureCase::hBackup      ? backup
                                                                            : std::wstring();
        StepHook intrude([&](PatchStep step) {
            if (c.intruder && step == psFileMoved && !krxtest::fileExists(destination))
                krxtest::writeFileBytes(destination, kStale);
        });
        bool replaced = true;
        if (heldPath.empty()) {
            replaced = m_helper.replaceFile(source.c_str(), kHook);
        } else {
            krxtest::FileHolder holder(heldPath);
            ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
            replaced = m_helper.replaceFile(source.c_str(), kHook);
            ASSERT_TRUE(holder.release());
        }

        EXPECT_FALSE(replaced);
        EXPECT_EQ(c.installedBefore ? libraryBytes(L"8.30.15.0") : std::vector<unsigned char>{},
                  krxtest::readFileBytes(destination));
        EXPECT_EQ(c.installedBefore, krxtest::fileExists(destination));
        // A backup moved back is gone; an earlier one that was not replaced stays.
        const bool backupRemains = c.staleBackup && !c.restoreLine;
        EXPECT_EQ(backupRemains, krxtest::fileExists(backup));
        if (backupRemains) {
            EXPECT_EQ(kStale, krxtest::readFileBytes(backup));
        }
        EXPECT_FALSE(krxtest::fileExists(destination + L".8104.tmp")) << "no temporary copy left";

        std::vector<std::wstring> lines = {answered(kText1200, IDOK), L"Failed to update file " + destination};
        if (c.restoreLine) lines.push_back(L"Restored file " + destination + L" from " + backup);
        EXPECT_EQ(utf16File(lines), installLog());
        EXPECT_EQ(0u, m_helper.getReplacedCount()) << "a failed replacement is not recorded";
    }
}

// The failure as the user sees it: message 1200 in a box (answered OK), or
// only in the log when silent; the library is untouched either way.  The
// "Failed to update file" text exists in English and Chinese only: in
// German its line is empty.
struct ShownFailureCase {
    const char* name;
    bool silent;
    const wchar_t* locale;
    const wchar_t* text1200;
    const wchar_t* failedUpdate;  // the 1121 text before the path; null: an empty line
};

const ShownFailureCase kShownFailureCases[] = {
    {"Interactive", false, L"en_US.UTF-8", L"An unknown exception occurred, the patch installation failed.",
     L"Failed to update file "},
    {"Silent", true, L"en_US.UTF-8", L"An unknown exception occurred, the patch installation failed.",
     L"Failed to update file "},
    {"GermanInteractive", false, L"de_DE.UTF-8",
     L"Ein unbekannter Fehler ist aufgetreten. Die Installation des Patches ist fehlgeschlagen.", nullptr},
};

TEST_F(PatchServices, AFailedReplacementShowsMessage1200UnlessSilent) {
    for (const ShownFailureCase& c : kShownFailureCases) {
        SCOPED_TRACE(c.name);
        PatchServices::SetUp();
        const std::wstring destination = installed(kHook);
        ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", destination));
        const std::wstring missingSource = kSourceDir + L"\\" + kHook;

        krxtest::RunOptions options;
        options.environment = {{L"LC_ALL", c.locale}};
        const krxtest::BoxRun run = krxtest::runWithBoxClicker(
            L"\"" + krxtest::binDir() + L"\\replace_probe.exe\"" + (c.silent ? L" /s" : L"") + L" \"" +
                missingSource + L"\" " + kHook,
            options);
        ASSERT_TRUE(run.started) << "start error " << run.startError;
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(1u, run.exitCode) << "not replaced";
        const std::vector<std::pair<std::wstring, std::wstring>> box = {{kTitle, c.text1200}};
        EXPECT_EQ(c.silent ? decltype(box){} : box, run.boxes);
        EXPECT_EQ(utf16File({answered(c.text1200, IDOK), c.failedUpdate ? c.failedUpdate + destination : L""}),
                  installLog());
        EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
        EXPECT_FALSE(exists(std::wstring(kHook) + L".bak"));
    }
}

// A package on a CD, a mounted image or an archive that keeps attributes
// brings read-only libraries, and a copy takes the attribute along: what is
// installed is made writable, so that the next patch and this run's own undo
// can replace or remove it.  The backup keeps the attributes the library
// had, and the undo gives them back.
struct AttributeCase {
    const char* name;
    DWORD source;           // attributes of the new library
    bool installedBefore;   // a library 8.30.15.0 was installed
    DWORD installed;        // its attributes
};

const AttributeCase kAttributeCases[] = {
    {"ReadOnlySourceOverAWritableLibrary", FILE_ATTRIBUTE_READONLY, true, FILE_ATTRIBUTE_NORMAL},
    {"ReadOnlySourceOverAReadOnlyLibrary", FILE_ATTRIBUTE_READONLY, true, FILE_ATTRIBUTE_READONLY},
    {"ReadOnlySourceWhereNoLibraryWas", FILE_ATTRIBUTE_READONLY, false, 0},
    {"WritableSourceOverAReadOnlyLibrary", FILE_ATTRIBUTE_NORMAL, true, FILE_ATTRIBUTE_READONLY},
};

TEST_F(PatchServices, InstalledLibrariesAreWritableAndBackupsKeepTheLibrarysAttributes) {
    for (const AttributeCase& c : kAttributeCases) {
        SCOPED_TRACE(c.name);
        PatchServices::SetUp();
        const std::wstring source = kSourceDir + L"\\" + kHook;
        const std::wstring destination = installed(kHook), backup = destination + L".bak";
        ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.8104.1", source));
        ASSERT_TRUE(SetFileAttributesW(source.c_str(), c.source));
        if (c.installedBefore) {
            ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", destination));
            ASSERT_TRUE(SetFileAttributesW(destination.c_str(), c.installed));
        }
        const DWORD before = GetFileAttributesW(destination.c_str());

        ASSERT_TRUE(m_helper.replaceFile(source.c_str(), kHook));

        EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kHook));
        EXPECT_EQ(0u, GetFileAttributesW(destination.c_str()) & FILE_ATTRIBUTE_READONLY);
        if (c.installedBefore) {
            EXPECT_EQ(before, GetFileAttributesW(backup.c_str()));
        }

        EXPECT_TRUE(m_helper.restoreReplacedFiles());

        EXPECT_EQ(before, GetFileAttributesW(destination.c_str()));
        EXPECT_EQ(c.installedBefore ? libraryBytes(L"8.30.15.0") : std::vector<unsigned char>{},
                  fileBytes(kHook));
        EXPECT_FALSE(krxtest::fileExists(backup));
        SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// --- What an interrupted run left --------------------------------------------------

// What lies at the library's place, its backup's and its temporary copy's
// before a run looks at it, and what the run makes of it.  A version is a
// test library's, "none" one without a version resource (a half-written
// copy), "" no file.
struct LeftoverCase {
    const char* name;
    const wchar_t* library;
    const wchar_t* backup;
    bool temporaryCopy;
    bool folderInThePlace;  // a folder lies under the library's name: the backup cannot go back
    bool restored;          // the backup is moved back under the library's name
};

const LeftoverCase kLeftoverCases[] = {
    {"NothingLeft", L"8.30.15.0", L"", false, false, false},
    {"TemporaryCopy", L"8.30.15.0", L"", true, false, false},
    {"WholeLibraryAndBackup", L"8.30.8104.1", L"8.30.15.0", false, false, false},
    // Cut off between the two renames of a replacement: the backup is the
    // installed library.
    {"LibraryMissingBackupWhole", L"", L"8.30.15.0", true, false, true},
    // A half-written copy under the name (as an older installer left it):
    // the whole backup is the installed library, never the other way round.
    {"LibraryHalfWrittenBackupWhole", L"none", L"8.30.15.0", false, false, true},
    {"NeitherWhole", L"", L"none", false, false, false},
    {"NoLibraryNoBackup", L"", L"", true, false, false},
    // The backup cannot be moved back: the run must stop, touching nothing.
    {"BackupCannotGoBack", L"", L"8.30.15.0", false, true, false},
};

TEST_F(PatchServices, WhatAnInterruptedRunLeftIsTakenUp) {
    for (const LeftoverCase& c : kLeftoverCases) {
        SCOPED_TRACE(c.name);
        PatchServices::SetUp();
        const std::wstring library = installed(kHook), backup = library + L".bak", copy = library + L".8104.tmp";
        for (const auto& file : {std::make_pair(library, c.library), std::make_pair(backup, c.backup)}) {
            if (*file.second) {
                ASSERT_TRUE(krxtest::copyTestLibrary(file.second, file.first));
            }
        }
        if (c.temporaryCopy) {
            ASSERT_TRUE(krxtest::writeFileBytes(copy, kStale));
        }
        if (c.folderInThePlace) {
            ASSERT_TRUE(CreateDirectoryW(library.c_str(), nullptr));
        }
        const std::vector<unsigned char> libraryBefore = krxtest::readFileBytes(library);
        const std::vector<unsigned char> backupBefore = krxtest::readFileBytes(backup);

        CKRXWCharString failure;
        const bool recovered = m_helper.recoverLibrary(kHook, failure);

        EXPECT_EQ(!c.folderInThePlace, recovered);
        EXPECT_FALSE(krxtest::fileExists(copy)) << "a temporary copy of ours goes";
        std::vector<std::wstring> lines;
        if (c.temporaryCopy) lines.push_back(L"Removed file " + copy + L", left by an interrupted run");
        if (c.restored) {
            EXPECT_EQ(backupBefore, krxtest::readFileBytes(library));
            EXPECT_FALSE(krxtest::fileExists(backup));
            lines.push_back(L"Restored file " + library + L" from " + backup);
        } else {
            EXPECT_EQ(libraryBefore, krxtest::readFileBytes(library));
            EXPECT_EQ(*c.library != 0 || c.folderInThePlace, krxtest::fileExists(library));
            EXPECT_EQ(backupBefore, krxtest::readFileBytes(backup));
        }
        EXPECT_EQ(lines.empty() ? std::vector<unsigned char>{} : utf16File(lines), installLog());
        EXPECT_EQ(c.folderInThePlace ? L"Failed to restore file " + library + L" from " + backup : std::wstring(),
                  text(failure));
        if (c.folderInThePlace) RemoveDirectoryW(library.c_str());
    }
}

// --- Undoing the replacements of a run -------------------------------------------

TEST_F(PatchServices, ReplacementsAreUndoneLatestFirst) {
    const std::wstring kThird = L"krxlkw_windows_hook_x64.dll";
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kHook)));
    ASSERT_TRUE(krxtest::copyTestLibrary(L"none", installed(kThird)));
    // The keyboard hook was not installed; an old backup of it lies there.
    ASSERT_TRUE(krxtest::writeFileBytes(installed(kKeyboardHook) + L".bak", kStale));
    const CKRXWCharString newLibrary(krxtest::testLibraryPath(L"8.30.8104.1").c_str());
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kHook));
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kKeyboardHook));
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kThird.c_str()));
    EXPECT_EQ(3u, m_helper.getReplacedCount());

    EXPECT_TRUE(m_helper.restoreReplacedFiles());

    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
    EXPECT_EQ(libraryBytes(L"none"), fileBytes(kThird));
    EXPECT_FALSE(exists(kKeyboardHook));
    EXPECT_FALSE(exists(std::wstring(kHook) + L".bak"));
    EXPECT_FALSE(exists(kThird + L".bak"));
    EXPECT_EQ(kStale, fileBytes(std::wstring(kKeyboardHook) + L".bak")) << "an earlier backup is no restore";
    EXPECT_EQ(utf16File({L"Restored file " + installed(kThird) + L" from " + installed(kThird) + L".bak",
                         L"Removed file " + installed(kKeyboardHook) + L", which did not exist before the patch",
                         L"Restored file " + installed(kHook) + L" from " + installed(kHook) + L".bak"}),
              installLog());
    EXPECT_EQ(0u, m_helper.getReplacedCount());

    // Undone once: a second call has nothing left to do.
    EXPECT_TRUE(m_helper.restoreReplacedFiles());
    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
}

TEST_F(PatchServices, WithNothingReplacedNothingIsRestored) {
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kHook)));
    ASSERT_TRUE(krxtest::writeFileBytes(installed(kHook) + L".bak", kStale));
    EXPECT_TRUE(m_helper.restoreReplacedFiles());
    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
    EXPECT_EQ(kStale, fileBytes(std::wstring(kHook) + L".bak"));
    EXPECT_FALSE(krxtest::fileExists(installed(kLogName)));
}

// A restore that cannot be done is logged, keeps the backup, and does not
// stop the others.
TEST_F(PatchServices, AFailedRestoreKeepsItsBackupAndTheOthersGoOn) {
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kHook)));
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kKeyboardHook)));
    const CKRXWCharString newLibrary(krxtest::testLibraryPath(L"8.30.8104.1").c_str());
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kHook));
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kKeyboardHook));
    {
        krxtest::FileHolder holder(installed(kKeyboardHook));
        ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
        EXPECT_FALSE(m_helper.restoreReplacedFiles());
        ASSERT_TRUE(holder.release());
    }
    EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kKeyboardHook));
    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(std::wstring(kKeyboardHook) + L".bak"));
    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
    EXPECT_EQ(utf16File({L"Failed to restore file " + installed(kKeyboardHook) + L" from " +
                             installed(kKeyboardHook) + L".bak",
                         L"Restored file " + installed(kHook) + L" from " + installed(kHook) + L".bak"}),
              installLog());
}

// Windows neither removes a read-only file nor moves another one over it:
// the undo clears the attribute of what it removes or replaces.
TEST_F(PatchServices, LibrariesMadeReadOnlyAfterTheirReplacementAreUndoneToo) {
    ASSERT_TRUE(krxtest::copyTestLibrary(L"8.30.15.0", installed(kHook)));
    const CKRXWCharString newLibrary(krxtest::testLibraryPath(L"8.30.8104.1").c_str());
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kHook));
    ASSERT_TRUE(m_helper.replaceFile(newLibrary, kKeyboardHook));
    for (const wchar_t* name : {kHook, kKeyboardHook}) {
        ASSERT_TRUE(SetFileAttributesW(installed(name).c_str(), FILE_ATTRIBUTE_READONLY));
    }

    EXPECT_TRUE(m_helper.restoreReplacedFiles());

    EXPECT_EQ(libraryBytes(L"8.30.15.0"), fileBytes(kHook));
    EXPECT_FALSE(exists(kKeyboardHook));
    EXPECT_EQ(utf16File({L"Removed file " + installed(kKeyboardHook) + L", which did not exist before the patch",
                         L"Restored file " + installed(kHook) + L" from " + installed(kHook) + L".bak"}),
              installLog());
}

TEST_F(PatchServices, AFileThatCannotBeRemovedIsLoggedAndLeft) {
    ASSERT_TRUE(m_helper.replaceFile(krxtest::testLibraryPath(L"8.30.8104.1").c_str(), kHook));
    {
        krxtest::FileHolder holder(installed(kHook));
        ASSERT_TRUE(holder.holding()) << holder.whyNotHolding();
        EXPECT_FALSE(m_helper.restoreReplacedFiles());
        ASSERT_TRUE(holder.release());
    }
    EXPECT_EQ(libraryBytes(L"8.30.8104.1"), fileBytes(kHook));
    EXPECT_EQ(utf16File({L"Failed to remove file " + installed(kHook)}), installLog());
}

}  // namespace
}  // namespace patchtest
