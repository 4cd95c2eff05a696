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
// krx_wchar_string_parse.cpp (declared in the section marked below).

#include "krx_buffer.h"
#include "krx_flags.h"

class CKRXWCharString;
template <class T>
class CKRXObjNode;
template <class N, class T>
class CKRXDblList;
// The list of strings that parseToList fills (krx_dbllist.h).
typedef CKRXDblList<CKRXObjNode<CKRXWCharString>, CKRXWCharString> CKRXWCharStringList;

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

// Where whitespace is trimmed (a CKRXFlags of these bits, argument sides).
// stripWhitespace with both bits also strips inside the string.
enum WhitespaceSide
{
    wsLeading = 1,
    wsTrailing = 2
};

// Which units count as whitespace (a CKRXFlags of these bits, argument
// kinds). No other unit is ever whitespace.
enum WhitespaceKind
{
    wkSpace = 0x01,           // 0x0020
    wkTab = 0x02,             // 0x0009
    wkFormFeed = 0x04,        // 0x000C
    wkBell = 0x08,            // 0x0007
    wkLineFeed = 0x10,        // 0x000A
    wkBackspace = 0x20,       // 0x0008
    wkCarriageReturn = 0x40,  // 0x000D
    wkVerticalTab = 0x80,     // 0x000B
    wkAll = 0xFF
};

// Number systems of the conversions (argument asNumberSystem).
enum NumberSystem
{
    nsHex = 1,  // digits 0-9 A-F; marker "0x" in front or "h" at the end
    nsBin = 2,  // digits 0 1;     marker "0b" in front or "b" at the end
    nsOct = 4,  // digits 0-7;     marker "0o" in front or "o" at the end
    nsDec = 8   // digits 0-9, an optional leading "-"; no marker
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
    // all units of the source, slack included, are copied. On failure (no
    // memory) the string is invalid; use copyFrom where that matters.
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

    // The copy of operator=(const CKRXWCharString&) with a result: true when
    // this string is a copy of other (the invalid string for an invalid
    // other); false when the copy could not be made (logged), this string
    // then unchanged. Copying a string onto itself changes nothing (true).
    bool copyFrom(const CKRXWCharString& other);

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
    // operator+= with a result: true when other was appended (or had nothing
    // to append), false when it could not be (logged; no memory leaves this
    // string invalid, a joined text too long for a count leaves it
    // unchanged). Texts such as paths that must not lose a part are built
    // with this:
    //   if (!path.copyFrom(root) || !path.appendString(L"\\Patch\\")) ...
    bool appendString(const CKRXWCharString& other);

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
    //
    // Unless a contract says otherwise these operations are not traced and
    // log only the bad arguments they name; messages raised by the search and
    // editing operations they use (find, extract, ...) are logged there.

    // Constructors, number to text. Digits are upper case; width (0 = none)
    // pads with "0" or keeps only the least significant usWidth digits
    // (255, nsBin, width 4: '1111'); bPrefix puts "0x", "0b" or "0o" in
    // front. nsDec ignores width and prefix and writes the value as a signed
    // 32-bit number (2^31 and above come out negative). Another system is a
    // bad argument ("asNumberSystem", "mode isn't supported, must be
    // hex,bin,or oct"); then, like any failure, CKRXBufferInitException.
    CKRXWCharString(unsigned long ulValue, NumberSystem asNumberSystem, unsigned short usWidth = 0,
                    bool bPrefix = false);

    // Position of the first (pmFromStart) or last (pmFromEnd) unit that is
    // not one of the selected kinds. False, ulPos untouched, for the invalid
    // string, length 0, nothing but whitespace, or another mode. No messages.
    bool findNonWhitespace(const CKRXFlags& kinds, ParseMode parseMode, unsigned long& ulPos) const;

    // Removes, at the selected sides, the run of units that are unit or a
    // selected kind. The end is cut by writing NULs (the count stays, the
    // cut units become slack); the start by a compact copy. Trimmed at its
    // end down to nothing the string stays valid with length 0; trimmed only
    // at its start down to nothing it becomes invalid. False for the invalid
    // string (or when the copy cannot be made).
    bool trim(wchar_t unit, const CKRXFlags& sides, const CKRXFlags& kinds);

    // Deletes the selected kinds from the leading run (wsLeading), the
    // trailing run (wsTrailing) and, with both bits, from inside the string
    // as well. The result is compact. A string made only of selected kinds
    // becomes the valid string of length 0 when any side is set. True, and
    // nothing changes, for the invalid string and when sides or kinds is 0.
    // False only when the result cannot be built.
    bool stripWhitespace(const CKRXFlags& sides, const CKRXFlags& kinds);

    // In place. pmFromStart: keeps the text from occurrence ulOccurrance of
    // delimiter on (just after it with bRemoveDelimiter); pmFromEnd: keeps
    // the text up to occurrence ulOccurrance counted from the end (just
    // before it with bRemoveDelimiter). Nothing kept gives the invalid string
    // (true). False, unchanged, for the invalid string, another mode or an
    // occurrence that does not exist (find's messages apply).
    bool cropAt(const CKRXWCharString& delimiter, unsigned long ulOccurrance, ParseMode parseMode,
                bool bRemoveDelimiter);

    // result = the text before occurrence ulOccurrance of delimiter from the
    // start (pmFromStart) or after occurrence ulOccurrance from the end
    // (pmFromEnd); bIncludeDelimiter keeps the delimiter at the cut. No text
    // gives the invalid string (true). 'C:\dir\file.dll' with "\", 1,
    // pmFromEnd: 'file.dll'. False for the invalid string or a missing
    // occurrence; an invalid or empty delimiter ("subString", "must contain
    // a string") and another mode ("parseMode", "invalid parse mode") are
    // bad arguments. This string is unchanged.
    bool getSection(CKRXWCharString& result, const CKRXWCharString& delimiter, unsigned long ulOccurrance,
                    ParseMode parseMode, bool bIncludeDelimiter) const;

    // result = the text between occurrence ulStartOccurrence of
    // startDelimiter counted from the start and occurrence ulEndOccurrence of
    // endDelimiter counted from the end, with each delimiter only if its flag
    // is set. Nothing between gives the invalid string (true). False when
    // either occurrence does not exist; an end before the start is extract's
    // bad argument ("ulStartPos").
    bool extractBetween(CKRXWCharString& result, const CKRXWCharString& startDelimiter,
                        unsigned long ulStartOccurrence, const CKRXWCharString& endDelimiter,
                        unsigned long ulEndOccurrence, bool bIncludeStart, bool bIncludeEnd) const;

    // Token number ulOccurrance (from 1), then stripWhitespace(sides, kinds)
    // on it. pmFromStart: the tokens separated by separator ('8.30.15' on
    // ".": '8', '30', '15'). pmFromEnd: the text between separators
    // ulOccurrance and ulOccurrance + 1 ('x"a"y"b"z' on '"': 'a', 'y', 'b').
    // Without any separator token 1 is the whole string in either mode. An
    // empty token (adjacent separators) is the invalid string with true.
    // False without a message when this string or separator is invalid or
    // the token does not exist (except that find reports an occurrence
    // number above the length, which pmFromEnd can ask for); ulOccurrance 0
    // is a bad argument ("ulOccurrance", "ulOccurrance must be greater than
    // 0"). This string is unchanged.
    bool parse(CKRXWCharString& token, const CKRXWCharString& separator, unsigned long ulOccurrance,
               ParseMode parseMode, const CKRXFlags& sides = CKRXFlags(0),
               const CKRXFlags& kinds = CKRXFlags(0)) const;

    // Every token of parse, in order, into list (cleared first): pmFromStart
    // numbers token u as u - 1; pmFromEnd takes the tokens between separators
    // 1 and 2, 3 and 4, ... numbered 0, 1, ... True when the list holds at
    // least one token. False without a message, the list untouched, when
    // this string or separator is invalid; a node that cannot be added (or
    // whose copy of the token failed) leaves the list empty (false). Ends
    // silently after the last token. Linear in the length of this string.
    bool parseToList(CKRXWCharStringList& list, const CKRXWCharString& separator, ParseMode parseMode,
                     const CKRXFlags& sides = CKRXFlags(0), const CKRXFlags& kinds = CKRXFlags(0)) const;

    // In place, one pass from the start over the original text: the
    // occurrences of oldString are replaced by newString (an invalid or empty
    // newString deletes them); inserted text is never searched again, and an
    // occurrence that overlaps one already replaced is skipped. ssmAll: every
    // occurrence; ssmNum: the first ulOccurrance; ssmOccur: occurrence
    // ulOccurrance as counted by find. With n the number of occurrences
    // (overlapping ones included; 0: false, no message). Bad arguments: an
    // invalid or empty oldString ("oldString", "string is invalid");
    // ("ulOccurrance") ssmOccur / ssmNum with 0 ("ssmOccur mode requires
    // ulOccurrance to be greater than 0", "ssmNum mode requires ulOccurrance
    // to be greater than 0"), ssmOccur above n ("occurrance is out of
    // bounds"), ssmNum above the number that can be replaced ("there aren't
    // enough strings to accommodate ulOccurrance"); another mode
    // ("subStringMode", "invalid mode"). On failure the string is unchanged.
    // False for the invalid string. Linear in the lengths.
    bool replace(const CKRXWCharString& oldString, const CKRXWCharString& newString, unsigned long ulOccurrance,
                 SubStringMode subStringMode);

    // Character classes over the units before the NUL: false for the invalid
    // string, true for a valid string of length 0.
    bool isBinaryDigits() const;  // 0 1
    bool isHexDigits() const;     // 0-9 A-F a-f
    bool isOctalDigits() const;   // 0-7
    // Decimal digits, "-" as unit 0 when bAllowNegative (a lone "-" passes),
    // one "." neither first nor last when bAllowDecimalPoint. False for
    // length 0 and the invalid string.
    bool isNumeric(bool bAllowNegative, bool bAllowDecimalPoint) const;

    // Numbers written with their marker, either case: exactly one marker,
    // the rest digits of the system, the marker either last ('101b', '17o',
    // 'FFh') or as the prefix "0b", "0o", "0x" ('0b101'). Hex allows only
    // one of "x" and "h". The prefix alone ('0x') is notation; the marker
    // alone is not.
    bool isBinaryNotation() const;
    bool isOctalNotation() const;
    bool isHexNotation() const;
    // Removes the marker of the first notation that matches, tried binary,
    // octal, hex: the prefix (two units) or the last unit. False, unchanged,
    // when none matches. Note that '1b' is binary notation: to read hex text
    // use getAsNumber, which looks only for the marker of its own system.
    bool removeNumberSystemMarker();

    // Text to number. Leading and trailing blanks and the eight whitespace
    // kinds are ignored. nsHex, nsBin, nsOct: the digits of the system,
    // plain or with that system's marker (the marker alone reads as 0);
    // nsDec: an optional leading "-" and at least one digit, read as a
    // signed 32-bit number that saturates at 2147483647 / -2147483648 and
    // is stored as its two's complement ('-1': 4294967295). False, ulValue
    // untouched, for the invalid string, text that is not such a number
    // (no message) or another system (no message); the text is read in
    // place, so running out of memory is never a reason. Values that do not fit
    // 32 bits are bad arguments: more than 8 hex digits ("this string", "too
    // many hex digits in string - will overflow unsigned long value"), more
    // than 32 binary digits ("this", "too many binary digits in string -
    // will overflow unsigned long value"), more than 12 octal digits or an
    // octal value above 0xFFFFFFFF ("this string", "too many octal digits in
    // string - will overflow unsigned long value").
    bool getAsNumber(unsigned long& ulValue, NumberSystem asNumberSystem) const;

    // The whole block (the count's units: text, NUL and slack) as bytes, low
    // byte first, each as two upper-case hex digits, joined by single
    // blanks: 'AB' (count 3) gives '41 00 42 00 00 00'. The invalid string
    // for the invalid string or when memory runs out. Traced, with success
    // as a boolean result.
    CKRXWCharString getAsciiCodeString() const;

    // The reverse: one byte per pair of units, pairs taken every three units
    // (the unit after a pair is a separator of any kind); each pair is read
    // as by getAsNumber(nsHex). A pair that is not hexadecimal is a bad
    // argument ("this string", "byte code is not hexadecimal") and gives the
    // empty buffer. A single unit left over ends the decoding (logged as
    // extract's range error, "ulStartPos"); the bytes before it are kept.
    // The empty buffer for the invalid string. Traced, with success as a
    // boolean result.
    CKRXBuffer<unsigned char> getBufferFromAsciiCodeString() const;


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
    // withoutLast / withoutFirst with a result.
    bool dropUnits(unsigned long n, bool bFromEnd, CKRXWCharString& result) const;
    // Whether subString occurs at ulPos (lengths already known).
    bool matchesAt(const CKRXWCharString& subString, unsigned long ulSubLength, unsigned long ulPos,
                   unsigned long ulLength) const;
    // parse with the token built aside (written to token only on success).
    bool parseToken(CKRXWCharString& token, const CKRXWCharString& separator, unsigned long ulOccurrance,
                    ParseMode parseMode) const;
    // Reads the marker-free digits of a number system into ulValue.
    bool readDigits(unsigned long& ulValue, NumberSystem asNumberSystem) const;
    // Writes the text of ulValue in asNumberSystem into this string.
    bool assignNumber(unsigned long ulValue, NumberSystem asNumberSystem, unsigned short usWidth, bool bPrefix);
};
