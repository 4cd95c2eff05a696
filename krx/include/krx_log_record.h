#pragma once
// The log record every log object carries, the level bits and the result kinds.

#include <cstddef>

// Level: a 32-bit value with exactly one of these bits set. The bit decides
// filtering by the detail mask and the printed name. (Prefixed because
// <windows.h> defines ERROR as a macro.)
enum : unsigned long
{
    KRX_LEVEL_CRITICAL      = 0x001,
    KRX_LEVEL_EXCEPTION_BAD = 0x002,  // every exception
    KRX_LEVEL_EXCEPTION_OK  = 0x004,
    KRX_LEVEL_ERROR         = 0x008,
    KRX_LEVEL_WARNING       = 0x010,  // every warning
    KRX_LEVEL_DEBUG         = 0x020,
    KRX_LEVEL_INFORMATION   = 0x040,
    KRX_LEVEL_NOTIFICATION  = 0x080,
    KRX_LEVEL_ENTRY         = 0x100,  // function trace, on entry
    KRX_LEVEL_EXIT          = 0x200,  // function trace, on exit
    KRX_LEVEL_SUCCESS       = 0x400,
    KRX_LEVEL_FAILURE       = 0x800
};

// Printed name of a level: "CRITICAL", "EXCEPTION_BAD", ... "FAILURE";
// "UNSPECIFIED" for any value that is not exactly one of the bits above.
// Never null.
const wchar_t* krxLevelName(unsigned long ulLevel);

// How a record's result code reads.
enum KRXResultKind : unsigned long
{
    RESULT_ERROR_CODE  = 0,  // system/runtime error; 0 and 0xFFFFFFFF mean "no code"
    RESULT_BOOL        = 1,  // boolean outcome, low byte non-zero = passed
    RESULT_LOGICAL     = 2,  // comparison or logical test, low byte non-zero = passed
    RESULT_RETURN_CODE = 3   // a return value, always printed
};

// Result code that stands for "no code".
const unsigned long KRX_NO_RESULT_CODE = 0xFFFFFFFFUL;

// Whether psz is null or the empty string: in a record both mean "no text".
inline bool krxIsEmptyText(const wchar_t* psz)
{
    return psz == nullptr || *psz == L'\0';
}

// One owned, NUL-terminated wide string of a record, or null.
// Setting frees the previous copy first; setting from null or from an empty
// string leaves it null; a copy that cannot be allocated leaves it null too
// (the record stays usable). Never throws. Copies are deep.
class CKRXLogString
{
public:
    CKRXLogString() : m_psz(nullptr) {}
    explicit CKRXLogString(const wchar_t* psz) : m_psz(nullptr) { set(psz); }
    CKRXLogString(const CKRXLogString& other) : m_psz(nullptr) { set(other.m_psz); }
    CKRXLogString& operator=(const CKRXLogString& other);
    ~CKRXLogString() { clear(); }

    // Replaces the text with a private copy of psz (null/empty -> null).
    void set(const wchar_t* psz);
    // Frees the text; the string is null afterwards.
    void clear();

    // The text, or null. Valid until the next set/clear/assignment.
    const wchar_t* get() const { return m_psz; }
    bool isNull() const { return m_psz == nullptr; }

private:
    wchar_t* m_psz;
};

// The description of one logged event. A plain structure: the fields are read
// and filled by the log objects and by the diagnostic log. Copying copies every
// string; destruction frees them.
struct CKRXLogRecord
{
    unsigned long level = 0;                          // one KRX_LEVEL_* bit
    CKRXLogString message;                            // final text after formatting
    CKRXLogString moduleName;                         // filled by the first logging decision
    CKRXLogString outputPath;                         // filled by the first text write
    unsigned long resultKind = RESULT_ERROR_CODE;     // a KRXResultKind
    unsigned long resultCode = KRX_NO_RESULT_CODE;
    CKRXLogString className;                          // reporting class (object filter)
    CKRXLogString methodName;                         // reporting operation
    CKRXLogString sourceFile;                         // source-file literal of the reporter
    int line = 0;                                     // 0 = none

    // Frees every string (all become null); scalar fields stay as they are.
    void clearStrings();
};
