/*
 * Installs collect as the library's test log sink for the life of a LogCapture, copying each
 * record into one process-wide list with its texts as plain strings. Shared settings decide what
 * the sink answers and which last-error value it leaves. The constructor clears the list and
 * settings before installing the sink; the destructor restores the previous sink and tracing
 * state, then clears both again.
 */
#include "krx_log_capture.h"

#include "krx_trace.h"

namespace krxtest
{
namespace
{
struct SinkSettings
{
    bool bAccept = true;
    bool bLeaveLastError = false;
    DWORD dwLastError = 0;
};

SinkSettings& settings()
{
    static SinkSettings s_settings;
    return s_settings;
}

// A null log string becomes an empty wstring, so tests compare texts without null checks.
std::wstring plain(const CKRXLogString& s)
{
    return s.isNull() ? std::wstring() : std::wstring(s.get());
}

bool collect(unsigned short outputTypes, const CKRXLogRecord& record)
{
    LogCapture::records().push_back(LoggedRecord{outputTypes, record, record.level, plain(record.message),
                                                 plain(record.className), plain(record.methodName),
                                                 plain(record.sourceFile), record.resultKind, record.resultCode});
    // Set after the record is stored, so the writer sees this value rather than whatever copying
    // the record left behind.
    if (settings().bLeaveLastError)
        ::SetLastError(settings().dwLastError);
    return settings().bAccept;
}
}  // namespace

LogCapture::LogCapture(Tracing tracing)
    : m_bSetsTracing(tracing != Tracing::Unchanged), m_ulPreviousTracing(g_ulKrxTracingState)
{
    records().clear();
    settings() = SinkSettings();
    m_pfnPreviousSink = krxSetLogSinkForTesting(&collect);
    if (m_bSetsTracing)
        krxSetTracingState(tracing == Tracing::On ? KRX_TRACING_ON : KRX_TRACING_OFF);
}

LogCapture::~LogCapture()
{
    if (m_bSetsTracing)
        krxSetTracingState(m_ulPreviousTracing);
    krxSetLogSinkForTesting(m_pfnPreviousSink);
    records().clear();
    settings() = SinkSettings();
}

std::vector<LoggedRecord>& LogCapture::records()
{
    static std::vector<LoggedRecord> s_records;
    return s_records;
}

std::vector<std::wstring> LogCapture::messages()
{
    std::vector<std::wstring> texts;
    for (const LoggedRecord& record : records())
        texts.push_back(record.message);
    return texts;
}

std::vector<std::wstring> LogCapture::takeMessages()
{
    // Copied before forget clears the list, so the returned texts survive.
    std::vector<std::wstring> texts = messages();
    forget();
    return texts;
}

void LogCapture::forget()
{
    records().clear();
}

bool& LogCapture::accepting()
{
    return settings().bAccept;
}

void LogCapture::leaveLastError(DWORD dwError)
{
    settings().bLeaveLastError = true;
    settings().dwLastError = dwError;
}

std::wstring badArgumentMessage(const std::wstring& argument, const std::wstring& reason)
{
    return L"A bad argument was provided ( " + argument + L" ). " + reason;
}

}  // namespace krxtest
