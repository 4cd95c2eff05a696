// CKRXMessageBox: what an object holds before any box, copies that cannot
// be made, caption and text from the program's string table, and real boxes
// shown by a probe program under Xvfb and answered by the box clicker - the
// answer kept, the notice logged, in the diagnostic log too.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../core/alloc_fault.h"
#include "../diaglog/diaglog_fixture.h"
#include "krx_log_capture.h"
#include "krx_message_box.h"
#include "krx_test_support.h"
#include "reboot_fixture.h"
#include "reboot_strings.h"

namespace {

// The fixture captures log records, so clearLog, messages and records see only what the code under
// test wrote.
class MessageBoxTest : public krxtest::LogCaptureTest {};

// Maps an invalid text to an empty one, so an absent text and an empty text read the same in the
// assertions below.
std::wstring text(const CKRXWCharString& s) { return s.isValid() ? s.getWideBuffer() : L""; }

TEST_F(MessageBoxTest, HoldsItsSettingsAndAnswersTwoBeforeAnyBox) {
    // An arbitrary handle value that is only stored; the test checks that getOwner hands it back
    // unchanged.
    const HWND someWindow = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10020));
    const struct {
        HWND owner;
        const wchar_t* title;
        const wchar_t* message;
        unsigned long style;
    } cases[] = {
        {nullptr, L"Restart", L"Restart now?", MB_YESNO},
        {someWindow, L"", L"", 0},
        {nullptr, L"Caption only", nullptr, MB_OKCANCEL | MB_ICONWARNING},
    };
    for (const auto& c : cases) {
        CKRXMessageBox box(c.owner, CKRXWCharString(c.title), CKRXWCharString(c.message), CKRXFlags(c.style));
        // Before any box is shown, each object answers 2, whatever its settings.
        EXPECT_EQ(2, box.getAnswer());
        EXPECT_EQ(c.title, text(box.getTitle()));
        // The third case passes a null message, which must read back as an empty text.
        EXPECT_EQ(c.message ? c.message : L"", text(box.getMsg()));
        EXPECT_EQ(c.style, box.getStyle().getFlags());
        EXPECT_EQ(c.owner, box.getOwner());
        // addStyle adds bits with OR: MB_OKCANCEL | MB_ICONWARNING plus MB_YESNO keeps all three
        // bits, and the MB_YESNO case stays MB_YESNO.
        box.addStyle(CKRXFlags(MB_YESNO));
        EXPECT_EQ(c.style | MB_YESNO, box.getStyle().getFlags());
    }
    // Construction, the accessors and addStyle write no log record.
    EXPECT_TRUE(records().empty());
}

TEST_F(MessageBoxTest, ConstructorThatCannotCopyThrowsTheInitException) {
    const CKRXWCharString title(L"Restart");
    const CKRXWCharString message(L"Restart now?");
    // Every allocation of the construction in turn fails until one
    // construction needs no more than were let through.
    unsigned long ulSucceeding = 0;
    // ulSucceeding counts the allocations let through before one fails: with 0 the first copy
    // fails, with 1 the second, and with 2 construction succeeds. The cap of 20 stops a
    // construction that never succeeds from looping forever.
    for (;; ++ulSucceeding) {
        ASSERT_LT(ulSucceeding, 20u);
        clearLog();
        bool bThrew = false;
        // The optional lets the object be built inside the try block and still be read after it.
        std::optional<CKRXMessageBox> box;
        {
            // The fault scope ends before any assertion, so the test's own allocations in
            // messages() and the comparisons are never refused.
            alloc_fault::Scope fault(ulSucceeding);
            try {
                box.emplace(nullptr, title, message, CKRXFlags(MB_YESNO));
            } catch (const CKRXMessageBoxInitException&) {
                bThrew = true;
            }
        }
        if (!bThrew) {
            EXPECT_EQ(L"Restart", text(box->getTitle()));
            EXPECT_EQ(L"Restart now?", text(box->getMsg()));
            break;
        }
        SCOPED_TRACE(ulSucceeding);
        // This confirms that an allocation really was refused, so the exception came from the
        // fault and not from something else.
        EXPECT_TRUE(alloc_fault::failed());
        const std::vector<std::wstring> logged = messages();
        ASSERT_FALSE(logged.empty());
        // Each failed construction must log this message as its last record, naming the class.
        EXPECT_EQ(L"Unable to initialize message box", logged.back());
        EXPECT_EQ(L"CKRXMessageBox", records().back().className);
    }
    EXPECT_EQ(2u, ulSucceeding) << "one allocation for each of the two copies";
}

TEST_F(MessageBoxTest, CaptionOrTextThatCannotBeCopiedLeavesTheOldOne) {
    CKRXMessageBox box(nullptr, CKRXWCharString(L"old title"), CKRXWCharString(L"old text"), CKRXFlags(0));
    const CKRXWCharString replacement(L"new");
    const struct {
        const char* label;
        // Member pointers let the same checks run once for the caption and once for the text.
        bool (CKRXMessageBox::*setter)(const CKRXWCharString&);
        const CKRXWCharString& (CKRXMessageBox::*getter)() const;
        const wchar_t* old;
    } setters[] = {
        {"setTitle", &CKRXMessageBox::setTitle, &CKRXMessageBox::getTitle, L"old title"},
        {"setMsg", &CKRXMessageBox::setMsg, &CKRXMessageBox::getMsg, L"old text"},
    };
    for (const auto& s : setters) {
        SCOPED_TRACE(s.label);
        bool bSet = true;
        {
            // A scope of 0 refuses the very first allocation, so the setter must report false and
            // keep the old text.
            alloc_fault::Scope fault(0);
            bSet = (box.*s.setter)(replacement);
        }
        EXPECT_FALSE(bSet);
        EXPECT_EQ(s.old, text((box.*s.getter)()));
        EXPECT_TRUE((box.*s.setter)(replacement));
        EXPECT_EQ(L"new", text((box.*s.getter)()));
        // A default-constructed text is accepted and reads back as empty.
        EXPECT_TRUE((box.*s.setter)(CKRXWCharString()));
        EXPECT_EQ(L"", text((box.*s.getter)())) << "an empty text is a text";
    }
}

// For a known string-table id the setter returns true and takes the table's text. For a missing id
// it returns false, keeps "old" and writes exactly one failure record.
TEST_F(MessageBoxTest, CaptionAndTextFromTheStringTable) {
    const struct {
        const char* label;
        bool (CKRXMessageBox::*setter)(unsigned long);
        const CKRXWCharString& (CKRXMessageBox::*getter)() const;
        unsigned long id;
        bool expected;
        const wchar_t* after;
    } cases[] = {
        {"caption", &CKRXMessageBox::setTitle, &CKRXMessageBox::getTitle, KRX_TEST_STRING_CAPTION, true,
         L"Restart required"},
        {"text", &CKRXMessageBox::setMsg, &CKRXMessageBox::getMsg, KRX_TEST_STRING_QUESTION, true,
         L"The machine must restart to finish. Restart now?"},
        {"missing caption", &CKRXMessageBox::setTitle, &CKRXMessageBox::getTitle, KRX_TEST_STRING_MISSING_FAR,
         false, L"old"},
        {"missing text", &CKRXMessageBox::setMsg, &CKRXMessageBox::getMsg, KRX_TEST_STRING_MISSING_NEAR, false,
         L"old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log is cleared on each pass, so failureRecords counts only this case's records.
        clearLog();
        CKRXMessageBox box(nullptr, CKRXWCharString(L"old"), CKRXWCharString(L"old"), CKRXFlags(0));
        EXPECT_EQ(c.expected, (box.*c.setter)(c.id));
        EXPECT_EQ(c.after, text((box.*c.getter)()));
        EXPECT_EQ(c.expected ? 0u : 1u, reboottest::failureRecords().size());
    }
}

// --- Real boxes ------------------------------------------------------------------

// One run of msgbox_probe under the box clicker: the boxes it showed and
// its report.
struct ShownBox {
    krxtest::BoxRun run;
    reboottest::ProbeReport report;
};

// Runs msgbox_probe with a quoted probe path and report path, optional flags, then the style as a
// decimal number and the quoted caption and text. The box clicker presses the button named by
// click. The report file is deleted first, so a report left over from an earlier run is never
// read.
ShownBox showBox(unsigned long style, const std::wstring& title, const std::wstring& message,
                 const std::wstring& click, bool capture, const std::wstring& owner = L"") {
    const std::wstring report = reboottest::freshReportFile(L"report");
    std::wstring commandLine = L"\"" + reboottest::probe(L"msgbox_probe.exe") + L"\" \"" + report + L"\"";
    // Tests that read records from the report pass capture; the diagnostic-log test leaves it off
    // and reads the log file instead.
    if (capture) commandLine += L" --capture";
    if (!owner.empty()) commandLine += L" --owner " + owner;
    commandLine += L" " + std::to_wstring(style) + L" \"" + title + L"\" \"" + message + L"\"";
    krxtest::RunOptions options;
    options.clicks = click;
    ShownBox shown;
    // The box clicker records each box's caption and text while it answers the box, and the report
    // is read only after the run has ended.
    shown.run = krxtest::runWithBoxClicker(commandLine, options);
    shown.report = reboottest::readProbeReport(report);
    return shown;
}

TEST(MessageBoxShownTest, AnswerOfTheBoxIsKeptAndTheBoxIsNoted) {
    const struct {
        const char* label;
        unsigned long style;
        const wchar_t* click;
        long answer;
    } cases[] = {
        {"Yes of Yes/No", MB_YESNO, L"yes", IDYES},
        {"No of Yes/No", MB_YESNO, L"no", IDNO},
        {"OK", MB_OK, L"ok", IDOK},
        {"Retry of Retry/Cancel", MB_RETRYCANCEL | MB_ICONQUESTION, L"4", IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Caption and text are built from the case label, so each run's box is distinct and the
        // boxes list can be compared exactly.
        const std::wstring title = L"Probe " + krxtest::fromUtf8(c.label);
        const std::wstring message = L"Shall the probe go on? (" + krxtest::fromUtf8(c.label) + L")";
        const ShownBox shown = showBox(c.style, title, message, c.click, true);
        ASSERT_TRUE(shown.run.started) << "start error " << shown.run.startError;
        EXPECT_FALSE(shown.run.timedOut);
        EXPECT_EQ(0u, shown.run.exitCode);
        const std::vector<std::pair<std::wstring, std::wstring>> expectedBoxes = {{title, message}};
        // Exactly one box must have appeared, with this caption and this text.
        EXPECT_EQ(expectedBoxes, shown.run.boxes);
        EXPECT_EQ(1, shown.report.result);
        // The stored answer must be the id of the button that was clicked.
        EXPECT_EQ(c.answer, shown.report.answer);

        ASSERT_EQ(1u, shown.report.records.size());
        const reboottest::ProbeRecord& note = shown.report.records[0];
        EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_NOTIFICATION), note.level);
        EXPECT_EQ(L"Message Box displayed: " + message, note.message);
        // The notice carries code 0, and only the displayed text follows its fixed prefix.
        EXPECT_EQ(0u, note.code);
        EXPECT_EQ(L"", note.className) << "a notice names no reporting class";
    }
}

TEST(MessageBoxShownTest, BoxThatCannotBeShownKeepsTheAnswerAndNotesNothing) {
    // An owner that is no window: the platform shows nothing.
    const ShownBox shown = showBox(MB_YESNO, L"Never", L"Never shown", L"yes", true, L"0x7FFF0");
    ASSERT_TRUE(shown.run.started) << "start error " << shown.run.startError;
    EXPECT_FALSE(shown.run.timedOut);
    // The expectations below hold only if nothing was shown, so a platform that shows a box anyway
    // skips the test.
    if (!shown.run.boxes.empty())
        GTEST_SKIP() << "this platform shows a box for an owner that is no window";
    // With no box, the probe's result is 0 and the answer stays at 2, the value it has before any
    // box.
    EXPECT_EQ(0, shown.report.result);
    EXPECT_EQ(2, shown.report.answer);
    // The one record is an EXCEPTION_BAD from showMessageBox, not the notice that a shown box
    // writes.
    ASSERT_EQ(1u, shown.report.records.size());
    EXPECT_EQ(static_cast<unsigned long>(KRX_LEVEL_EXCEPTION_BAD), shown.report.records[0].level);
    EXPECT_EQ(L"Unable to display message box", shown.report.records[0].message);
    EXPECT_EQ(L"showMessageBox", shown.report.records[0].methodName);
}

// The diagnostic log as an administrator configures it.
class MessageBoxDiagnosticLogTest : public DiagLogTest {};

TEST_F(MessageBoxDiagnosticLogTest, NoticeReachesTheLogWhenItsLevelIsConfigured) {
    const struct {
        const char* label;
        bool detailWithNotification;
    } cases[] = {{"default detail", false}, {"detail with NOTIFICATION", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log file is deleted first, so lines() returns only what this case's probe wrote.
        DeleteFileW(logPath().c_str());
        // LogDetail gets the NOTIFICATION level bit added with OR; the default case leaves the
        // value unset.
        if (c.detailWithNotification) setDword(L"LogDetail", 0x1B | KRX_LEVEL_NOTIFICATION);
        const ShownBox shown = showBox(MB_YESNO, L"Logged probe", L"Restart now?", L"yes", false);
        ASSERT_TRUE(shown.run.started) << "start error " << shown.run.startError;
        // Both cases expect the same answer, so the log setting never changes what the box
        // returns.
        EXPECT_EQ(6, shown.report.answer);
        std::vector<std::wstring> logged;
        // afterTime strips each line's leading time, so the rest can be compared as exact text.
        for (const std::wstring& line : lines()) logged.push_back(afterTime(line));
        if (!c.detailWithNotification) {
            // Without the NOTIFICATION level configured, the answered box must leave the log
            // empty.
            EXPECT_TRUE(logged.empty());
            continue;
        }
        // One line: the level tag, the program name in angle brackets, the quoted notice and a
        // trailing space.
        const std::vector<std::wstring> expected = {L"<NOTIFICATION> <msgbox_probe> \"Message Box displayed: Restart now?\" "};
        EXPECT_EQ(expected, logged);
    }
}

}  // namespace
