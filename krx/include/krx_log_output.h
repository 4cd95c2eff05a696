#pragma once
// The outputs of the diagnostic log. Only the text output writes anything;
// the others accept a record and report failure. CKRXLoggingOutput
// (krx_logging.h) picks them by output-type bit.
//
// Text log file ("TextOutput", UTF-16LE): opened, appended to and closed for
// every line, shared for reading and writing; a file that has to be created
// starts with the byte-order mark FF FE. One line per record, assembled in
// KRX_LOG_LINE_CHARS characters including the terminator; a longer line is
// cut and still ends with CR LF.
//
// Detailed line, pieces in order, each only under its condition:
//   "<Sat Dec 12 15:20:25 2026>: "        local time, always
//   "<EXCEPTION_BAD> "                     level name, always
//   "<test_diaglog> "                      module name, always
//   "<Class::method> "                     "<Class> " / "<::method> " when one is missing
//   "\"message\" "                         when there is a message
//   result: kind 0 "<Error: 0x%08x> " (code neither 0 nor 0xFFFFFFFF);
//           kind 1, EXIT only: "<Passed>" (code non-zero) or "<Failed>";
//           kind 2, EXIT only: "<Passed>" or "<Failed Logical Result> ";
//           kind 3 "<Return Code: 0x%08x> "
//   "<file.cpp, 42> "                      "<file.cpp>" / "<42> " when one is missing;
//                                          only the part after the last backslash
//   CR LF
// Simple line (CKRXSimpleLog): time, level, module, message and result
// pieces, a false kind-2 result printed as "<Failed Comparison>".
//
// After each detailed line its bytes are added to g_ulKrxLogBytesWritten;
// when both maxima (krx_trace.h) are non-zero and that count / 1024 exceeds
// "MaxLogFileSize", the log rotates: path.(i) moves to path.(i+1) from the
// highest kept number down (never beyond "MaxLogFileNum"), the log moves to
// path.1 (each replacing what is there, failures ignored), the rotation
// count grows by one and the byte count restarts at 0.

#include <cstddef>

#include "krx_log_record.h"

// Size, in characters including the terminator, of one assembled log line.
const std::size_t KRX_LOG_LINE_CHARS = 1024;

// The text log file.
class CKRXLoggingOutputText
{
public:
    // Appends the detailed line of record to the file record.outputPath,
    // first filling that from "TextOutput" when it is null. False, nothing
    // written, when there is no "TextOutput", the path does not start with a
    // drive letter and a colon or has no folder part, or the file cannot be
    // opened or written. Creates the file's folder (one level) if needed.
    // Counts the line's bytes and rotates as described above.
    virtual bool writeDetailed(CKRXLogRecord& record) const;

    // Appends the simple line of record. Like writeDetailed, but any path is
    // tried (a folder part is created when there is one) and neither the
    // byte count nor rotation is touched.
    virtual bool writeSimple(CKRXLogRecord& record) const;
};

// XML and HTML outputs: accept a record, write nothing, report failure.
class CKRXLoggingOutputXML
{
public:
    virtual bool write(CKRXLogRecord& /*record*/) const { return false; }
};

// Server output: accepts a record, writes nothing, reports failure.
class CKRXLoggingOutputServer
{
public:
    virtual bool write(CKRXLogRecord& /*record*/) const { return false; }
};

// Output of an unknown kind: accepts a record, writes nothing, reports failure.
class CKRXLoggingOutputUnknown
{
public:
    virtual bool write(CKRXLogRecord& /*record*/) const { return false; }
};
