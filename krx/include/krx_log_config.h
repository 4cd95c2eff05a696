#pragma once
// Where the diagnostic log's configuration lives and how its values read.
//
// Every value sits under HKEY_LOCAL_MACHINE "SOFTWARE\Norvik\Logs"; the key
// is opened with KEY_READ for each read and closed again, so a change made
// by an administrator applies to the next record (only the tracing values
// are read once per process, krx_trace.h). Without the key nothing is
// logged and nothing is reported.
//
//   "Logging"         REG_DWORD  master switch, on when the low byte is non-zero
//   "LogDetail"       REG_DWORD  detail mask (low 16 bits), default 27
//   "TextOutput"      REG_SZ     full path of the text log (at most 127 characters)
//   "AllowObjects"    REG_SZ     only classes named in it are logged
//   "ExcludeObjects"  REG_SZ     classes named in it are not logged
//   <module name>     REG_SZ     per-module override "outputTypes,detailMask,unused"
//   "DynamicLogging"  REG_DWORD  ENTRY/EXIT tracing when exactly 1
//   "MaxLogFileNum"   REG_DWORD  rotated files kept, default 1
//   "MaxLogFileSize"  REG_DWORD  rotation threshold in KB, default 10240

// The configuration key below HKEY_LOCAL_MACHINE.
extern const wchar_t* const KRX_LOG_CONFIG_KEY;

// Detail mask used when "LogDetail" is absent: CRITICAL, EXCEPTION_BAD,
// ERROR and WARNING.
const unsigned short KRX_DEFAULT_LOG_DETAIL = 27;

// Detail-mask bits that restrict EXIT records to failures. Once any of them
// is set, EXIT records of a kind whose bit is not set are not logged at all.
enum : unsigned short
{
    KRX_DETAIL_EXIT_ERROR_CODE = 0x1000,  // RESULT_ERROR_CODE: only a non-zero code
    KRX_DETAIL_EXIT_BOOL       = 0x2000,  // RESULT_BOOL: only false (low byte zero)
    KRX_DETAIL_EXIT_LOGICAL    = 0x4000   // RESULT_LOGICAL: only false (low byte zero)
};

// Output-type bits (the outputTypes mask of every log object).
enum : unsigned short
{
    KRX_OUTPUT_XML     = 0x02,  // accepted, writes nothing, reports failure
    KRX_OUTPUT_SERVER  = 0x04,  // likewise
    KRX_OUTPUT_HTML    = 0x08,  // likewise (served by the XML output)
    KRX_OUTPUT_NONE    = 0x10,  // no output object at all
    KRX_OUTPUT_UNKNOWN = 0x20   // accepted, writes nothing, reports failure
};

// Read sizes, in bytes, of the configuration's string values (terminator
// included). A value that does not fit counts as absent.
const unsigned long KRX_LOG_TEXT_OUTPUT_BYTES = 256;
const unsigned long KRX_LOG_OBJECT_LIST_BYTES = 1024;
const unsigned long KRX_LOG_MODULE_VALUE_BYTES = 260;

// A program whose full path has this many characters or more is not
// loggable: its records get no module name and are never written.
const unsigned long KRX_LOG_MODULE_PATH_CHARS = 128;

// Reads the DWORD value szValueName. True and ulValue set when it exists;
// false, ulValue untouched, when the key or the value is missing, the value
// holds more than 4 bytes or cannot be read. Keeps the last-error value.
bool krxReadLogDword(const wchar_t* szValueName, unsigned long& ulValue);

// Reads the string value szValueName into pszText (cbSize bytes, at most
// KRX_LOG_OBJECT_LIST_BYTES are used). True when it exists and fits with its
// terminator (the text is then always NUL-terminated, even when the stored
// data was not); otherwise false and pszText untouched. The value's type is
// not checked. Keeps the last-error value.
bool krxReadLogString(const wchar_t* szValueName, wchar_t* pszText, unsigned long cbSize);
