/*
 * A separate Wine prefix for each restart test, built in order. SetUp creates the prefix and fresh
 * observer and click files in the suite's temp folder. installInSidePrefix writes the product,
 * installer and libraries through the prefix's local paths, and the registry through reg.exe run
 * inside it. startObserver blocks until the observer window reports it is ready. runInstaller then
 * drives the installer under boxclick.exe, and its record and sideLog show what happened. The
 * suite reaches the prefix's files through local(). there() turns suite paths into ones the
 * prefix's programs can open.
 */
#include "restart_bench.h"

namespace proctest {

const std::vector<std::string> kObserverReady = {"ready"};
const std::vector<std::string> kObserverEndedSession = {"ready", "WM_QUERYENDSESSION 0x0 0x0",
                                                        "WM_ENDSESSION 0x1 0x0"};
const std::wstring kSideProductDir = L"C:\\e2e\\Vaultrix\\";
const std::wstring kSideInstallerDir = L"C:\\e2e\\installer\\";

namespace {

std::wstring bin(const wchar_t* name) { return krxtest::binDir() + L"\\" + name; }

// One fixed name for each purpose, deleted first, so a previous test's lines cannot satisfy
// waitForLine or readBoxRecord.
std::wstring freshFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"restart-bench-" + name + L".txt";
    DeleteFileW(path.c_str());
    return path;
}

}  // namespace

void RestartBench::SetUp() {
    m_side = std::make_unique<krxtest::SidePrefix>(L"restart");
    ASSERT_TRUE(m_side->ready());
    m_observerLog = freshFile(L"observer");
    m_clicks = freshFile(L"clicks");
}

// reg.exe of a prefix with 32-bit Wine is the 32-bit one: the view is named
// (a 32-bit Windows has one view and takes the name too).
void RestartBench::sideRegistry(const std::vector<std::wstring>& arguments) {
    std::vector<std::wstring> commandLine = {L"reg", L"add"};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    // /f overwrites an existing value without the prompt that would stall a run with no one to
    // answer it.
    commandLine.push_back(L"/reg:64");
    commandLine.push_back(L"/f");
    DWORD code = 99;
    ASSERT_TRUE(m_side->run(commandLine, 60000, code));
    ASSERT_EQ(0u, code);
}

void RestartBench::installInSidePrefix(const std::wstring& installer, const std::vector<const wchar_t*>& libraries) {
    const std::wstring productDir = m_side->local(kSideProductDir);
    const std::wstring installerDir = m_side->local(kSideInstallerDir);
    krxtest::makeFolder(withoutBackslash(productDir));
    krxtest::makeFolder(withoutBackslash(installerDir));
    // Only the listed libraries are installed, in the old version. The installer folder always
    // gets all four new ones.
    for (const wchar_t* name : libraries) ASSERT_TRUE(krxtest::copyTestLibrary(kOldVersion, productDir + name));
    for (const wchar_t* name : {kWindowsHook64, kKeyboardHook64, kWindowsHook, kKeyboardHook})
        ASSERT_TRUE(krxtest::copyTestLibrary(kNewVersion, installerDir + name));
    ASSERT_TRUE(CopyFileW(installer.c_str(), (installerDir + L"patch8104.exe").c_str(), FALSE));
    sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"Version", L"/d", L"8.30.15"});
    // The prefix's own path is stored, not the suite's local one, because the installer reads it
    // from inside the prefix.
    sideRegistry({L"HKLM\\Software\\Norvik\\Vaultrix", L"/v", L"InstallPath", L"/d", kSideProductDir});
    sideRegistry({L"HKLM\\Software\\Policies\\Norvik\\KRX Common\\Vaultrix", L"/v", L"VTXInstall", L"/t",
                  L"REG_DWORD", L"/d", L"1"});
}

void RestartBench::startObserver() {
    m_observer = m_side->start({there(bin(L"endsession_observer.exe")), there(m_observerLog), L"90"});
    // Fails after 30 s without the "ready" line. Without that line, a restart request could arrive
    // before the window exists.
    ASSERT_TRUE(krxtest::waitForLine(m_observerLog, "ready", 30000));
}

krxtest::BoxRun RestartBench::runInstaller(const wchar_t* click, const wchar_t* arguments) {
    std::vector<std::wstring> commandLine = {there(bin(L"boxclick.exe")), L"--out", there(m_clicks), L"--click",
                                             click, L"--", kSideInstallerDir + L"patch8104.exe"};
    if (*arguments) commandLine.push_back(arguments);
    DWORD code = 99;
    // boxclick's exit code is not checked. Only a finish within 60 s is expected, and the outcome
    // comes from the click record.
    EXPECT_TRUE(m_side->run(commandLine, 60000, code));
    return krxtest::readBoxRecord(m_clicks);
}

std::vector<std::wstring> RestartBench::sideLog() const {
    return logEntries(krxtest::readFileBytes(m_side->local(kSideProductDir) + kLogName));
}

}  // namespace proctest
