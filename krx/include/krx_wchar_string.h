#pragma once
// CKRXWCharString: the library's only text type, a CKRXBuffer of UTF-16 code
// units that keeps a terminating NUL.
//
// Terms used by every contract below:
// - count (getNumElems): the number of units allocated. It includes the NUL
//   and may exceed the text: some operations leave slack behind the NUL
//   until compact() trims it.
// - valid: the string has a block (non-null pointer, non-zero count). The
//   invalid string is the library's empty string: default construction,
//   assignment of null or "" and every operation that yields no text give
//   it. A valid string of length 0 (first unit NUL) can exist as well.
// - length: the units before the first NUL (the count when a caller has
//   overwritten every NUL through operator[]); 0 for the invalid string.
//   Positions are zero-based unit indexes; nothing knows about surrogates.
// - occurrences of a sub-string are counted from 1, overlapping ones
//   included ('aa' occurs 3 times in 'aaaa'), from the start or the end.
//   Comparison and search are exact and case-sensitive.
//
// Failures: every operation catches what it raises, logs it once and returns
// its failure value (false; the string itself for assignments and +=; the
// invalid string for operations that return a string). Bad arguments are
// logged as CKRXBadArgException "A bad argument was provided ( %s ). %s"
// with the argument name and the reason quoted in each contract; class name
// "CKRXWCharString", method name that of the operation. Out-parameters are
// written only on success. Exceptions leave only the constructors
// (CKRXBufferInitException) and operator[] (CKRXIndexOutOfBoundsException,
// inherited, checked against the count, not the length).
//
// Search operations run in time linear in the two lengths; editing
// operations build their result once.
//
// The parsing and number-conversion operations of this class live in
// krx_wchar_string_parse.cpp; add their declarations to the section marked
// below.

#include "krx_buffer.h"

// Direction in which occurrences are counted (argument parseMode).
enum ParseMode
{
    pmFromStart = 1,
    pmFromEnd = 2
};

// Which occurrences an editing operation affects (argument subStringMode).
enum SubStringMode
{
    ssmAll = 1,    // every occurrence
    ssmOccur = 2,  // only occurrence number ulOccurrance
    ssmNum = 4     // the first ulOccurrance occurrences
};

class CKRXWCharString : public CKRXBuffer<unsigned short>
{
public:
    // --- Construction -----------------------------------------------------
    // Constructors that cannot set up their text throw
    // CKRXBufferInitException ("Unable to initialize CKRXBuffer") after the
    // cause has been logged.

    // The invalid string.
    CKRXWCharString();
    // Deep copy: same count, same units (slack included).
    CKRXWCharString(const CKRXWCharString& other);
    // Takes over other's block; other becomes invalid. Never fails.
    CKRXWCharString(CKRXWCharString&& other) noexcept;
    // As operator=(const wchar_t*).
    CKRXWCharString(const wchar_t* szText);
    // As operator=(const CKRXBuffer<unsigned short>&).
    explicit CKRXWCharString(const CKRXBuffer<unsigned short>& units);
    // As operator=(unit): a one-unit string; NUL gives the invalid string.
    explicit CKRXWCharString(wchar_t unit);
    explicit CKRXWCharString(unsigned short unit);
    // Decimal text of a signed 32-bit value: '8104', '-5', '0',
    // '-2147483648'.
    explicit CKRXWCharString(int iValue);

    // --- Assignment (each returns the string itself) ------------------------

    // An invalid source makes this string invalid; otherwise the count and
    // all units of the source, slack included, are copied.
    CKRXWCharString& operator=(const CKRXWCharString& other);
    CKRXWCharString& operator=(CKRXWCharString&& other) noexcept;
    // Null or "" gives the invalid string; otherwise the text and its NUL in
    // a block of exactly length + 1 units. szText may point into this
    // string's own block.
    CKRXWCharString& operator=(const wchar_t* szText);
    // The units up to the first NUL (all of them when there is none) with
    // one NUL appended, compact. An invalid buffer, or one whose first unit
    // is NUL, gives the invalid string.
    CKRXWCharString& operator=(const CKRXBuffer<unsigned short>& units);
    // A one-unit string (count 2); the NUL unit gives the invalid string.
    CKRXWCharString& operator=(wchar_t unit);
    CKRXWCharString& operator=(unsigned short unit);

    // --- State ----------------------------------------------------------------

    bool isValid() const { return m_pBuffer != nullptr && m_ulNumElems != 0; }
    // Units before the first NUL, never more than the count; 0 when invalid.
    unsigned long getLength() const;
    // The units as the platform's wide text (NUL-terminated while no caller
    // overwrote the NUL); null for the invalid string. Same block as
    // getBuffer(); invalid after any operation that changes the string.
    const wchar_t* getWideBuffer() const { return reinterpret_cast<const wchar_t*>(m_pBuffer); }
    wchar_t* getWideBuffer() { return reinterpret_cast<wchar_t*>(m_pBuffer); }

    // --- Comparison -------------------------------------------------------------

    // Two invalid strings are equal; invalid and valid are unequal; two
    // valid strings are equal when their texts (up to the length) are. Slack
    // is ignored.
    bool operator==(const CKRXWCharString& other) const;
    bool operator!=(const CKRXWCharString& other) const;
    // A total order consistent with ==: the invalid string first, then
    // valid strings by their texts, unit by unit, a proper prefix before the
    // longer text.
    bool operator<(const CKRXWCharString& other) const;
    bool operator<=(const CKRXWCharString& other) const;
    bool operator>(const CKRXWCharString& other) const;
    bool operator>=(const CKRXWCharString& other) const;

    // --- Concatenation ----------------------------------------------------------

    // Nothing happens when other has length 0 or is invalid. Otherwise the
    // count becomes this length + other's count: other's units, its slack
    // included, are written from this string's NUL on. other may be this
    // string itself. On failure (no memory) the string is invalid.
    CKRXWCharString& operator+=(const CKRXWCharString& other);
    // A copy of this string with other appended as by +=; the invalid string
    // plus x is a copy of x. The invalid string on failure.
    CKRXWCharString operator+(const CKRXWCharString& other) const;

    // --- Search -----------------------------------------------------------------

    // Start of occurrence ulOccurrance of subString counted in parseMode's
    // direction. False without a message when either string is invalid or
    // subString is longer than this string. Bad arguments, in this order:
    // ulOccurrance above this length ("ulOccurrance", "value is impossible
    // since it is larger than the length of this string"); ulOccurrance 0
    // ("ulOccurrance", "value must be greater than 0"). Another mode, or no
    // such occurrence: false without a message. A valid sub-string of length
    // 0 occurs before every unit: occurrence k is at k - 1 from the start
    // and at length - k + 1 from the end.
    bool find(const CKRXWCharString& subString, unsigned long ulOccurrance, ParseMode parseMode,
              unsigned long& ulPos) const;
    // Number of occurrences, overlapping ones included, never more than this
    // length. 0 when either string is invalid or nothing is found. No
    // messages.
    unsigned long getNumOccurrences(const CKRXWCharString& subString) const;
    // The number, counted in parseMode's direction, of the occurrence that
    // starts at ulPos. False when this string is invalid, no counted
    // occurrence starts there, or parseMode is neither mode. No messages.
    bool getOccurrenceAt(const CKRXWCharString& subString, unsigned long ulPos, ParseMode parseMode,
                         unsigned long& ulOccurrance) const;
    // The number of occurrence ulOccurrance (counted in parseMode's
    // direction) counted in the other direction. False when this string is
    // invalid or the occurrence does not exist (find's messages apply). An
    // invalid or empty subString ("subString", "must contain a string") or
    // another mode ("parseMode", "invalid parse mode") is a bad argument.
    bool getOppositeOccurrence(const CKRXWCharString& subString, unsigned long ulOccurrance,
                               ParseMode parseMode, unsigned long& ulResult) const;
    // find(subString, 1, pmFromStart) succeeds (case-sensitive).
    bool contains(const CKRXWCharString& subString) const;
    // The first occurrence of s from the start is at 0. Traced.
    bool beginsWith(const CKRXWCharString& s) const;
    // The first occurrence of s from the end starts at length - length of s.
    // Traced.
    bool endsWith(const CKRXWCharString& s) const;

    // --- Editing ----------------------------------------------------------------

    // Maps A-Z to a-z, nothing else. False only for the invalid string.
    bool toLower();
    // Reverses the units before the NUL. False only for the invalid string.
    bool reverse();
    // Copy without the last / first n units, compact. n = 0 gives an
    // unchanged copy (slack included); n at or above a non-zero length gives
    // the invalid string.
    CKRXWCharString withoutLast(unsigned long n) const;
    CKRXWCharString withoutFirst(unsigned long n) const;
    // The same, in place; true also when the string became invalid, false
    // only when the copy could not be made.
    bool removeLast(unsigned long n);
    bool removeFirst(unsigned long n);
    // Trims the count to length + 1. False for the invalid string; length 0
    // makes the string invalid (true).
    bool compact();
    // Inserts a copy of string before ulPos (0 = in front, length = at the
    // end). This string invalid and ulPos not 0: false without a message; an
    // invalid string accepts insertion at 0 and becomes a copy of string.
    // Bad arguments: invalid string ("string", "can't insert an invalid
    // string"); ulPos above the length ("ulPos", "position is out of string
    // bounds"). string may be this string itself.
    bool insert(const CKRXWCharString& string, unsigned long ulPos);
    // Deletes from ulStartPos forward to ulEndPos, wrapping past the end when
    // ulEndPos < ulStartPos: for start < end the units strictly between go;
    // for start > end everything after start and before end goes. The
    // flags delete the start and the end unit too. The result is compact;
    // nothing left gives the invalid string. False for the invalid string.
    // Bad arguments: start at or past the length ("ulStartPos", "start
    // position is past the end of the string"); end likewise ("ulEndPos",
    // "end position is past the end of the string"); equal positions
    // ("ulEndPos & ulStartPos", "start and end positions can't be equal").
    bool deleteRange(unsigned long ulStartPos, unsigned long ulEndPos, bool bDeleteStart,
                     bool bDeleteEnd);
    // result = the units from ulStartPos to ulEndPos, each end unit only if
    // its flag is set; this string is unchanged. ulEndPos < ulStartPos is a
    // bad argument ("ulStartPos", "start position can't be greater than end
    // position - use extractOutside( ) or deleteRange( ) instead"); for
    // start < end the checks of deleteRange(end, start, ...) apply (names
    // exchanged). Equal positions: the unit there (index checked against the
    // count) if either flag is set, else the invalid string; true.
    bool extract(CKRXWCharString& result, unsigned long ulStartPos, unsigned long ulEndPos,
                 bool bIncludeStart, bool bIncludeEnd) const;
    // Deletes occurrences of subString, then compacts (nothing left: the
    // invalid string). With n the number of occurrences (0: false, no
    // message): ssmAll removes the first occurrence n times (occurrences
    // formed by a removal count too), ssmNum ulOccurrance times, ssmOccur
    // removes occurrence ulOccurrance once. False for the invalid string.
    // Bad arguments ("ulOccurrance"): ssmOccur/ssmNum with 0 ("ssmOccur mode
    // requires ulOccurrance to be greater than 0", "ssmNum mode requires
    // ulOccurrance to be greater than 0"); either with ulOccurrance above n
    // ("there aren't enough strings to accommodate ulOccurrance"); another
    // mode ("subStringMode", "invalid mode").
    bool remove(const CKRXWCharString& subString, unsigned long ulOccurrance,
                SubStringMode subStringMode);

    // --- Parsing and number conversion (krx_wchar_string_parse.cpp) ---------

private:
    // Makes this string exactly the n1 units at p1, then the n2 units at p2,
    // then a NUL (count n1 + n2 + 1); no units make it invalid. The pieces
    // may lie in this string's own block. False, with the string unchanged,
    // when the new block cannot be obtained (logged).
    bool assignUnits(const unsigned short* p1, unsigned long n1,
                     const unsigned short* p2 = nullptr, unsigned long n2 = 0);
    // operator=(const wchar_t*) / operator=(buffer) with a result.
    bool assignText(const wchar_t* szText);
    bool assignBuffer(const CKRXBuffer<unsigned short>& units);
    // operator+= with a result.
    bool appendString(const CKRXWCharString& other);
    // withoutLast / withoutFirst with a result.
    bool dropUnits(unsigned long n, bool bFromEnd, CKRXWCharString& result) const;
    // Whether subString occurs at ulPos (lengths already known).
    bool matchesAt(const CKRXWCharString& subString, unsigned long ulSubLength, unsigned long ulPos,
                   unsigned long ulLength) const;
};
