// log_capture.h - collects the records the library logs while it lives.
//
// Installs the log objects' test sink (which makes every record loggable and
// hands it here instead of to the outputs) and, on request, turns function
// tracing on. Both are restored on destruction. One capture at a time.
#pragma once

#include <string>
#include <vector>

#include "krx_logging.h"
#include "krx_trace.h"

namespace log_capture
{

struct Record
{
    unsigned long level;
    std::wstring message;
    std::wstring className;
    std::wstring methodName;
    std::wstring sourceFile;
    unsigned long resultKind;
    unsigned long resultCode;
};

class LogCapture
{
public:
    explicit LogCapture(bool bTracing = false) : m_ulPreviousTracing(g_ulKrxTracingState)
    {
        records().clear();
        m_pfnPreviousSink = krxSetLogSinkForTesting(&collect);
        krxSetTracingState(bTracing ? KRX_TRACING_ON : KRX_TRACING_OFF);
    }
    ~LogCapture()
    {
        krxSetTracingState(m_ulPreviousTracing);
        krxSetLogSinkForTesting(m_pfnPreviousSink);
        records().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Record>& taken() const { return records(); }
    void forget() { records().clear(); }

private:
    static std::vector<Record>& records()
    {
        static std::vector<Record> s_records;
        return s_records;
    }
    static std::wstring text(const CKRXLogString& s) { return s.isNull() ? std::wstring() : s.get(); }
    static bool collect(unsigned short /*outputTypes*/, const CKRXLogRecord& record)
    {
        records().push_back(Record{record.level, text(record.message), text(record.className),
                                           text(record.methodName), text(record.sourceFile),
                                           record.resultKind, record.resultCode});
        return true;
    }

    unsigned long m_ulPreviousTracing;
    KRXLogSinkForTesting m_pfnPreviousSink;
};

}  // namespace log_capture
