// probe_report.h: how the probe programs (msgbox_probe, privilege_probe) tell
// a test what happened.  Everything goes as UTF-8 lines into one report file,
// opened and closed for each line so that every line is on disk even if the
// process is ended from outside:
//   "record<TAB>LEVEL<TAB>CODE<TAB>CLASS<TAB>METHOD<TAB>MESSAGE"
//                   each record the library logs, while the capture is on
//                   (LEVEL and CODE in decimal)
//   "result<TAB>0|1"  the operation's answer
//   "answer<TAB>N"    the answer a message box holds afterwards
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "krx_logging.h"

namespace probe {

inline std::wstring& reportPath() {
    static std::wstring s_path;
    return s_path;
}

inline std::string utf8(const wchar_t* text) {
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &s[0], n, nullptr, nullptr);
    return s;
}

inline void reportLine(const std::string& line) {
    FILE* f = _wfopen(reportPath().c_str(), L"ab");
    if (!f) return;
    fputs(line.c_str(), f);
    fputc('\n', f);
    fclose(f);
}

inline void report(const char* name, long value) {
    reportLine(std::string(name) + "\t" + std::to_string(value));
}

// The library's test sink: every record counts as written and goes into the
// report instead of the diagnostic log.  Keeps the last-error value.
inline bool captureRecord(unsigned short, const CKRXLogRecord& record) {
    const DWORD saved = GetLastError();
    reportLine("record\t" + std::to_string(record.level) + "\t" + std::to_string(record.resultCode) + "\t" +
               utf8(record.className.get()) + "\t" + utf8(record.methodName.get()) + "\t" +
               utf8(record.message.get()));
    SetLastError(saved);
    return true;
}

inline void startCapture() { krxSetLogSinkForTesting(&captureRecord); }

}  // namespace probe
