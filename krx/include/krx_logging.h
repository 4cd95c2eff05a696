#pragma once
// Root of the log-object hierarchy (the library's exceptions and warnings) and
// the seam to the diagnostic log that decides about and writes their records.
//
//   CKRXLogging          abstract root: flags and output mask
//   CKRXRecordLog        + one CKRXLogRecord and the frame every log() runs
//   CKRXDetailedLog      detailed line with its site; usable alone to log a line
//                        (CKRXSimpleLog, krx_simple_log.h, is the other one)
//   CKRXLogException1    root of every exception (krx_exceptions.h)
//   CKRXLogWarning       root of every warning   (krx_exceptions.h)
//
// Contract shared by every class here: constructing, logging, copying and
// destroying never throws and never changes the thread's last-error value.

#include <cstddef>
#include <initializer_list>

#include "krx_log_record.h"

// Source position of the code that expands it: the wide file name (no
// directory) and the line, as two arguments. Used at every throw site:
//   throw CKRXMemAllocException(L"m_pBuffer", L"CKRXBuffer", L"allocate", KRX_HERE);
#define KRX_WIDEN_(x) L##x
#define KRX_WIDEN(x) KRX_WIDEN_(x)
#define KRX_HERE KRX_WIDEN(__FILE_NAME__), __LINE__

// Size, in characters including the terminator, of the buffer a message is
// formatted into. Longer results are cut to KRX_MESSAGE_BUFFER_CHARS - 1.
const std::size_t KRX_MESSAGE_BUFFER_CHARS = 1024;

// The output-type bit of the text log file; every object in the library uses it.
const unsigned short KRX_OUTPUT_TEXT = 0x01;

// One argument of a message format: a wide string for "%s" (null prints as
// "Unknown") or a signed integer for "%d".
class CKRXFormatArg
{
public:
    CKRXFormatArg(const wchar_t* psz) : m_bText(true), m_psz(psz), m_i(0) {}
    CKRXFormatArg(int i) : m_bText(false), m_psz(nullptr), m_i(i) {}

    bool isText() const { return m_bText; }
    const wchar_t* text() const { return m_psz; }
    int number() const { return m_i; }

private:
    bool m_bText;
    const wchar_t* m_psz;
    int m_i;
};

// Formats pszFormat into pszBuffer (cchBuffer characters including the NUL)
// in the manner of wsprintfW, restricted to what message formats use:
// "%s" takes the next argument as a wide string (null or a non-text argument
// prints "Unknown"), "%d" the next as a signed decimal integer (a text
// argument prints 0; see krxFormatDecimal), "%%" prints "%"; anything else
// is copied as it stands, a missing argument counts as null. The result is cut where the buffer ends
// and is always NUL-terminated (cchBuffer > 0); nothing is written past
// cchBuffer. Returns the number of characters written, without the NUL.
std::size_t krxFormatMessage(wchar_t* pszBuffer, std::size_t cchBuffer, const wchar_t* pszFormat,
                             std::initializer_list<CKRXFormatArg> args);

// Characters of the longest 32-bit signed number in decimal, "-2147483648",
// with the terminator.
const std::size_t KRX_DECIMAL_BUFFER_CHARS = 12;

// The decimal text of lValue (a 32-bit value on this platform): "-" first
// when negative, no leading zeros, "0" for zero; the smallest value prints
// too. Written NUL-terminated into szText; returns its length (1 to 11).
std::size_t krxFormatDecimal(long lValue, wchar_t (&szText)[KRX_DECIMAL_BUFFER_CHARS]);

class CKRXLogging;

// ---------------------------------------------------------------------------
// The diagnostic log as the log objects see it. Both classes are stateless;
// every log object holds one of each. The configuration is read from the
// registry for every decision (krx_log_config.h); the text output and the
// rotation are described in krx_log_output.h.
// ---------------------------------------------------------------------------

// Reads the diagnostic log's configuration for each decision. Every
// operation here keeps the last-error value and never throws.
class CKRXLoggingConfiguration
{
public:
    // Decides whether record is to be written:
    // - sets object.detailMask to 0, and false while "Logging" is absent or off;
    // - a record without a module name gets the running program's file name
    //   (no folder, no extension); false when that cannot be had or the
    //   program's full path has 128 characters or more
    //   (KRX_LOG_MODULE_PATH_CHARS, krx_log_config.h);
    // - a record that arrived with a module name and for which a string value
    //   of that name exists ("outputTypes,detailMask,unused", decimal) takes
    //   object.outputTypes and object.detailMask from it and is loggable;
    // - otherwise detailMask = "LogDetail" (default KRX_DEFAULT_LOG_DETAIL)
    //   and the level must be in it; EXIT records are further restricted by
    //   the KRX_DETAIL_EXIT_* bits.
    bool isLoggable(CKRXLogging& object, CKRXLogRecord& record) const;

    // Object filter on the reporting class; a null or empty name is allowed.
    // With "AllowObjects" present only names occurring in it pass; else with
    // "ExcludeObjects" present names occurring in it are refused.
    bool isObjectAllowed(const wchar_t* szClassName) const;

    // The master switch: "Logging" present with a non-zero low byte.
    bool isLoggingEnabled() const;

    // Output-type lookup: reads the configuration value naming the output of
    // usType (0x01 "TextOutput", 0x02 "XMLOutput", 0x04 "ServerOutput",
    // 0x08 "HTMLOutput", 0x20 "UnknownOutput") into pszText, cbSize bytes.
    // 0x10 answers true without reading or writing anything; any other
    // type, an absent value or one that does not fit gives false, and
    // pszText is written only on success.
    bool getOutputTypeValue(unsigned short usType, wchar_t* pszText, unsigned long cbSize) const;
};

// Hands records to the outputs selected by an output mask. The outputs are
// visited in the order 0x01, 0x02, 0x08, 0x04, 0x20; the answer is that of
// the last one visited (false when none is). Never throws.
class CKRXLoggingOutput
{
public:
    // Detailed line of a CKRXDetailedLog (and everything derived from it).
    // May fill record.outputPath.
    bool writeDetailed(unsigned short outputTypes, CKRXLogRecord& record) const;

    // Short line of a CKRXSimpleLog. May fill record.outputPath.
    bool writeSimple(unsigned short outputTypes, CKRXLogRecord& record) const;
};

// While one record is being decided on or written, the logging machinery
// refuses any record raised from inside it (a failing platform or registry
// call reported through a log object), so it can never recurse. Held by
// every log() for its whole run. Single-threaded, like the library.
class CKRXLogReentryGuard
{
public:
    CKRXLogReentryGuard() : m_bOwner(!s_bBusy) { s_bBusy = true; }
    ~CKRXLogReentryGuard()
    {
        if (m_bOwner)
            s_bBusy = false;
    }
    // False when this guard was taken while another was already held: the
    // record must then be dropped.
    bool entered() const { return m_bOwner; }

    CKRXLogReentryGuard(const CKRXLogReentryGuard&) = delete;
    CKRXLogReentryGuard& operator=(const CKRXLogReentryGuard&) = delete;

private:
    bool m_bOwner;
    static bool s_bBusy;
};

// --- Test hook (test code only) --------------------------------------------
// While a sink is installed the decision says "loggable" for every record,
// the object filter allows every class, the master switch reads as on, and
// both writers hand each record to the sink instead of the outputs; the
// sink's answer is the writer's answer. A sink that throws counts as a
// refusal. Returns the previously installed sink; pass nullptr to remove.
// Without a sink (the normal case) the registry configuration decides.
typedef bool (*KRXLogSinkForTesting)(unsigned short outputTypes, const CKRXLogRecord& record);
KRXLogSinkForTesting krxSetLogSinkForTesting(KRXLogSinkForTesting pfnSink);
// The installed sink, or nullptr.
KRXLogSinkForTesting krxLogSinkForTesting();

// ---------------------------------------------------------------------------
// The hierarchy.
// ---------------------------------------------------------------------------

class CKRXLogging
{
public:
    virtual ~CKRXLogging() = default;

    // Writes the object's record if the diagnostic log allows it; true when an
    // output accepted it (and then logged is set). Never throws.
    virtual bool log() = 0;

    bool logOnDestroy;            // write the record again on destruction
    unsigned short outputTypes;   // outputs that receive the record (1 = text log)
    unsigned short detailMask;    // mask the last logging decision used; 0 at construction
    bool logged;                  // an output has accepted the record; only goes false -> true

protected:
    CKRXLogging(unsigned short usOutputTypes, bool bLogOnDestroy)
        : logOnDestroy(bLogOnDestroy), outputTypes(usOutputTypes), detailMask(0), logged(false) {}
    // Copies the flags as they are; copying never logs.
    CKRXLogging(const CKRXLogging&) = default;
    CKRXLogging& operator=(const CKRXLogging&) = default;

    CKRXLoggingOutput m_output;               // stateless output dispatcher
    CKRXLoggingConfiguration m_configuration; // stateless configuration reader
};

// A log object that owns one record. Holds what the detailed and the simple
// object do alike: copying and releasing the record without touching the
// last-error value, and the frame of log(). Each concrete class names its
// writer (and whether the object filter applies) in its own log(), and
// calls that log() from its own destructor when logOnDestroy is set: from
// here a virtual call would no longer reach it.
class CKRXRecordLog : public CKRXLogging
{
public:
    const CKRXLogRecord& getRecord() const { return m_record; }

protected:
    CKRXRecordLog(unsigned short usOutputTypes, bool bLogOnDestroy)
        : CKRXLogging(usOutputTypes, bLogOnDestroy) {}
    // Deep copy of the record and copy of every flag (logged included).
    // Never logs; keeps the last-error value.
    CKRXRecordLog(const CKRXRecordLog& other);
    CKRXRecordLog& operator=(const CKRXRecordLog& other);
    // Frees the record's strings; keeps the last-error value.
    ~CKRXRecordLog() override;

    // A writer of CKRXLoggingOutput: puts the record on the outputs selected
    // by outputTypes and answers whether one accepted it.
    typedef bool (CKRXLoggingOutput::*RecordWriter)(unsigned short outputTypes,
                                                     CKRXLogRecord& record) const;
    // Whether the object filter (on the record's className) is consulted
    // between the decision and the writer.
    enum class ObjectFilter { ByClassName, None };

    // The body of every log(): drops the record at once while another one is
    // being decided on or written (CKRXLogReentryGuard); otherwise asks the
    // decision (which sets detailMask and may fill moduleName), then the
    // object filter if asked for, then pfnWrite with outputTypes. Sets logged
    // and answers true only when an output accepted the record; a refusal or
    // anything thrown inside gives false and leaves logged as it was. Keeps
    // the last-error value; never throws.
    bool logRecord(RecordWriter pfnWrite, ObjectFilter filter);

    CKRXLogRecord m_record;
};

// Where a record is reported from. Every pointer may be null; empty strings
// are stored as null.
struct CKRXLogSite
{
    const wchar_t* className;
    const wchar_t* methodName;
    const wchar_t* sourceFile;
    int line;
};

class CKRXDetailedLog : public CKRXRecordLog
{
public:
    // A log line without throwing anything: the record gets level, szMessage
    // (taken as it is, not formatted), the result code and kind and the site.
    // With bLogNow the record is offered to the diagnostic log at once.
    CKRXDetailedLog(unsigned long ulLevel, const wchar_t* szMessage,
                    unsigned long ulResultCode, unsigned long ulResultKind,
                    const wchar_t* szClassName, const wchar_t* szMethodName,
                    const wchar_t* szSourceFile, int iLine,
                    unsigned short usOutputTypes = KRX_OUTPUT_TEXT, bool bLogNow = true,
                    bool bLogOnDestroy = false);

    // Deep copy of the record and copy of every flag (logged included). Never logs.
    CKRXDetailedLog(const CKRXDetailedLog& other) = default;
    CKRXDetailedLog& operator=(const CKRXDetailedLog& other) = default;

    // If logOnDestroy is set, does what log() does (whether or not the record
    // was written before); then frees the record.
    ~CKRXDetailedLog() override;

    // Offers the record to the diagnostic log once more (decision, object
    // filter on className, detailed writer with outputTypes), whatever
    // logged says; sets logged when an output accepted it. Returns whether
    // one did; false when the decision says no. Keeps the last-error value.
    bool log() override;

protected:
    // For the concrete classes: level, message format and its arguments,
    // result code and kind, site and options. When args is not empty the
    // format is filled in (krxFormatMessage, KRX_MESSAGE_BUFFER_CHARS);
    // without arguments the text is kept as it is.
    CKRXDetailedLog(unsigned long ulLevel, const wchar_t* szFormat,
                    std::initializer_list<CKRXFormatArg> args,
                    unsigned long ulResultCode, unsigned long ulResultKind,
                    const CKRXLogSite& site,
                    unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy);

private:
    void initialize(unsigned long ulLevel, const wchar_t* szFormat,
                    std::initializer_list<CKRXFormatArg> args,
                    unsigned long ulResultCode, unsigned long ulResultKind,
                    const CKRXLogSite& site, bool bLogNow);
};

// A detailed log object whose level is fixed by its class: the constructors
// the two roots below share. Result kind of the direct form: RESULT_ERROR_CODE.
template <unsigned long ulFixedLevel>
class CKRXFixedLevelLog : public CKRXDetailedLog
{
public:
    // Thrown or logged directly where no concrete class fits: szMessage as
    // it is, ulResultCode of kind RESULT_ERROR_CODE.
    CKRXFixedLevelLog(const wchar_t* szMessage, unsigned long ulResultCode,
                      const wchar_t* szClassName, const wchar_t* szMethodName,
                      const wchar_t* szSourceFile, int iLine,
                      unsigned short usOutputTypes = KRX_OUTPUT_TEXT, bool bLogNow = true,
                      bool bLogOnDestroy = false)
        : CKRXDetailedLog(ulFixedLevel, szMessage, ulResultCode, RESULT_ERROR_CODE,
                          szClassName, szMethodName, szSourceFile, iLine,
                          usOutputTypes, bLogNow, bLogOnDestroy) {}

protected:
    // For the concrete classes: as the matching CKRXDetailedLog constructor.
    CKRXFixedLevelLog(const wchar_t* szFormat, std::initializer_list<CKRXFormatArg> args,
                      unsigned long ulResultCode, unsigned long ulResultKind,
                      const CKRXLogSite& site,
                      unsigned short usOutputTypes, bool bLogNow, bool bLogOnDestroy)
        : CKRXDetailedLog(ulFixedLevel, szFormat, args, ulResultCode, ulResultKind,
                          site, usOutputTypes, bLogNow, bLogOnDestroy) {}
};

// Root of every exception: level EXCEPTION_BAD.
class CKRXLogException1 : public CKRXFixedLevelLog<KRX_LEVEL_EXCEPTION_BAD>
{
public:
    using CKRXFixedLevelLog::CKRXFixedLevelLog;
};

// Root of every warning: level WARNING.
class CKRXLogWarning : public CKRXFixedLevelLog<KRX_LEVEL_WARNING>
{
public:
    using CKRXFixedLevelLog::CKRXFixedLevelLog;
};
