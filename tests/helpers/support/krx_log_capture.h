#pragma once
// Collects every record the library logs, so tests can assert which failures
// were reported, with which texts, and how often the writer was asked.
//
// A capture installs the log objects' test sink: while it lives every record
// counts as loggable and is handed to the capture instead of the outputs.
// The list and the sink's settings are process-wide, so one capture at a
// time; a capture restores the previous sink (and the tracing state, when
// it set one) when it ends and leaves the list empty.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_logging.h"

namespace krxtest
{

// One record as the library handed it to the sink.
struct LoggedRecord
{
    unsigned short outputTypes;  // the outputs it was meant for
    CKRXLogRecord record;        // a copy: absent texts stay null
    // The same fields as plain values; an absent text reads as empty.
    unsigned long level;
    std::wstring message;
    std::wstring className;
    std::wstring methodName;
    std::wstring sourceFile;
    unsigned long resultKind;
    unsigned long resultCode;
};

// What a capture does with function tracing while it lives. When it sets a
// state it puts back the one it found; Unchanged leaves tracing to the test.
enum class Tracing
{
    Unchanged,
    Off,
    On
};

class LogCapture
{
public:
    explicit LogCapture(Tracing tracing = Tracing::Unchanged);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Records handed over since the capture began (or the last forget), in order.
    static std::vector<LoggedRecord>& records();
    // Their messages, in order.
    static std::vector<std::wstring> messages();
    // The messages, then forgets them.
    static std::vector<std::wstring> takeMessages();
    static void forget();

    // The answer the sink gives the writer: true (accepted) when a capture
    // begins; false makes every write a refusal.
    static bool& accepting();
    // From now on the sink leaves this last-error value behind after each
    // record, as a real writer (registry reads, file opens) would. Off when
    // a capture begins: the sink then leaves the last error alone.
    static void leaveLastError(DWORD dwError);

private:
    KRXLogSinkForTesting m_pfnPreviousSink = nullptr;
    bool m_bSetsTracing;
    unsigned long m_ulPreviousTracing;
};

// Fixture whose every test runs inside one capture.
class LogCaptureTest : public ::testing::Test
{
protected:
    static std::vector<LoggedRecord>& records() { return LogCapture::records(); }
    static std::vector<std::wstring> messages() { return LogCapture::messages(); }
    // Logged messages since the last call (or the start), then forgotten.
    static std::vector<std::wstring> takeMessages() { return LogCapture::takeMessages(); }
    static void clearLog() { LogCapture::forget(); }

private:
    LogCapture m_capture;
};

// The message the library logs for a bad argument.
std::wstring badArgumentMessage(const std::wstring& argument, const std::wstring& reason);

}  // namespace krxtest
