#pragma once
// A machine of its own for the restart that a successful run offers: a Wine
// prefix beside the suite's (krx_side_prefix.h), of the suite's machine kind,
// with the product installed, the installer beside the new libraries, and an
// end-session observer - a hidden top-level window that is told
// WM_QUERYENDSESSION and WM_ENDSESSION when a restart is requested there.
#include <memory>
#include <string>
#include <vector>

#include "krx_side_prefix.h"
#include "procedure_fixture.h"

namespace proctest {

// What the observer writes: ready, and then the end of the session.
extern const std::vector<std::string> kObserverReady;
extern const std::vector<std::string> kObserverEndedSession;

// In the side prefix: names without blanks, which pass through its command
// lines unquoted.
extern const std::wstring kSideProductDir;
extern const std::wstring kSideInstallerDir;

class RestartBench : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { m_side.reset(); }

    // The product 8.30.15 with these libraries in the old version in its
    // install folder, the installer from `installer` (a full path in the
    // suite's prefix) beside all four new libraries.
    void installInSidePrefix(const std::wstring& installer, const std::vector<const wchar_t*>& libraries);
    void startObserver();
    // boxclick.exe there, pressing `click` in every box, runs the installer
    // with `arguments` (none when empty); its record.
    krxtest::BoxRun runInstaller(const wchar_t* click, const wchar_t* arguments = L"");

    // The patch log and a library of the product there, as this suite reaches them.
    std::vector<std::wstring> sideLog() const;
    std::wstring sideProduct(const std::wstring& name) const { return m_side->local(kSideProductDir) + name; }

    std::unique_ptr<krxtest::SidePrefix> m_side;
    krxtest::SideRun m_observer;
    std::wstring m_observerLog;
    std::wstring m_clicks;

private:
    std::wstring there(const std::wstring& suitePath) const { return m_side->reach(suitePath); }
    void sideRegistry(const std::vector<std::wstring>& arguments);
};

}  // namespace proctest
