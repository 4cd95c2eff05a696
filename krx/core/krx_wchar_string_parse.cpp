// CKRXWCharString: whitespace, sections and tokens, replacement, digit and
// notation tests, number conversion and byte codes. Contracts are in
// krx_wchar_string.h.

#include "krx_wchar_string.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "krx_catch.h"
#include "krx_dbllist.h"
#include "krx_exceptions.h"
#include "krx_trace.h"
#include "krx_unit_matcher.h"

namespace
{

using krx_detail::CPositions;
using krx_detail::CUnitMatcher;

const wchar_t* const kClassName = L"CKRXWCharString";
// Traced operations name the class's source, as its other traced operations do.
const wchar_t* const kSourceName = L"krx_wchar_string";
const unsigned long kMaxCount = 0xFFFFFFFFUL;

// The unit of each whitespace kind, in the order of the kind bits.
const unsigned short kWhitespaceUnits[] = {0x0020, 0x0009, 0x000C, 0x0007, 0x000A, 0x0008, 0x000D, 0x000B};
const unsigned long kWhitespaceKinds = sizeof(kWhitespaceUnits) / sizeof(kWhitespaceUnits[0]);

// The selected whitespace units (and optionally one extra unit), read once
// from the flags so that scanning a string tests a table, not the flags.
class CWhitespaceSet
{
public:
    explicit CWhitespaceSet(const CKRXFlags& kinds) : m_bHasExtra(false), m_usExtra(0)
    {
        std::memset(m_bSelected, 0, sizeof(m_bSelected));
        for (unsigned long i = 0; i < kWhitespaceKinds; ++i)
        {
            if (kinds.hasFlags(1UL << i))
                m_bSelected[kWhitespaceUnits[i]] = true;
        }
    }
    CWhitespaceSet(const CKRXFlags& kinds, unsigned short usExtra) : CWhitespaceSet(kinds)
    {
        m_bHasExtra = true;
        m_usExtra = usExtra;
    }

    bool matches(unsigned short unit) const
    {
        return (unit < kTableSize && m_bSelected[unit]) || (m_bHasExtra && unit == m_usExtra);
    }

private:
    static const unsigned short kTableSize = 0x21;  // every whitespace unit is below 0x21
    bool m_bSelected[kTableSize];
    bool m_bHasExtra;
    unsigned short m_usExtra;
};

// Position of the first (from the start) or last unit of p[0, ulLength)
// that is not whitespace.
bool findNonWhitespaceIn(const unsigned short* p, unsigned long ulLength, const CWhitespaceSet& whitespace,
                         bool bFromStart, unsigned long& ulPos)
{
    for (unsigned long k = 0; k < ulLength; ++k)
    {
        unsigned long i = bFromStart ? k : ulLength - 1 - k;
        if (!whitespace.matches(p[i]))
        {
            ulPos = i;
            return true;
        }
    }
    return false;
}

// Start of every occurrence of the pattern in the text, overlapping ones
// included, in ascending order. The pattern has at least one unit.
CPositions occurrencePositions(const unsigned short* pText, unsigned long ulLength,
                                               const unsigned short* pPattern, unsigned long ulPatternLength)
{
    CPositions positions;
    if (ulPatternLength == 0 || ulPatternLength > ulLength)
        return positions;
    CUnitMatcher matcher(pPattern, ulPatternLength, false);
    matcher.scan(pText, ulLength, [&](unsigned long ulStart) {
        positions.push_back(ulStart);
        return true;
    });
    return positions;
}

// --- Digits and notations -----------------------------------------------------

unsigned short lowerUnit(unsigned short unit)
{
    return unit >= L'A' && unit <= L'Z' ? static_cast<unsigned short>(unit - L'A' + L'a') : unit;
}

bool isDecimalUnit(unsigned short unit)
{
    return unit >= L'0' && unit <= L'9';
}

// Value of a digit of the number system, or -1.
int digitValue(unsigned short unit, NumberSystem system)
{
    unsigned short c = lowerUnit(unit);
    int value = -1;
    if (isDecimalUnit(c))
        value = c - L'0';
    else if (c >= L'a' && c <= L'f')
        value = 10 + (c - L'a');
    switch (system)
    {
    case nsBin:
        return value >= 0 && value < 2 ? value : -1;
    case nsOct:
        return value >= 0 && value < 8 ? value : -1;
    case nsHex:
        return value;
    default:
        return value >= 0 && value < 10 ? value : -1;
    }
}

bool allDigits(const unsigned short* p, unsigned long ulLength, NumberSystem system)
{
    for (unsigned long i = 0; i < ulLength; ++i)
    {
        if (digitValue(p[i], system) < 0)
            return false;
    }
    return true;
}

enum MarkerPlace
{
    mpNone,
    mpPrefix,  // "0b", "0o", "0x": the first two units
    mpSuffix   // "b", "o", "h": the last unit
};

// Where the marker of the number system stands in p[0, ulLength), when the
// text is that system's notation: exactly one marker (any case), at least one
// other unit and all other units digits of the system; the marker is the
// prefix when it follows a leading "0" as unit 1, otherwise it must be last.
// Hex text has either "x" (prefix only) or "h" (suffix only), not both. A
// marker after any other first digit ('1b01') is no prefix: taking it for one
// would silently drop that digit.
MarkerPlace notationMarker(const unsigned short* p, unsigned long ulLength, NumberSystem system)
{
    if (ulLength < 2)
        return mpNone;
    unsigned short prefixMarker = system == nsBin ? L'b' : system == nsOct ? L'o' : L'x';
    unsigned short suffixMarker = system == nsHex ? L'h' : prefixMarker;
    unsigned long ulMarkers = 0;
    unsigned long ulMarkerPos = 0;
    for (unsigned long i = 0; i < ulLength; ++i)
    {
        unsigned short c = lowerUnit(p[i]);
        if (c == prefixMarker || c == suffixMarker)
        {
            ++ulMarkers;
            ulMarkerPos = i;
        }
        else if (digitValue(c, system) < 0)
        {
            return mpNone;
        }
    }
    if (ulMarkers != 1)
        return mpNone;
    unsigned short marker = lowerUnit(p[ulMarkerPos]);
    if (marker == prefixMarker && ulMarkerPos == 1 && p[0] == L'0')
        return mpPrefix;
    if (marker == suffixMarker && ulMarkerPos == ulLength - 1)
        return mpSuffix;
    return mpNone;
}

// Reads the digits of p[0, ulLength) in a number system (hex, bin or oct),
// plain or written with that system's marker. False for anything else;
// throws CKRXBadArgException when the value cannot fit 32 bits.
bool readMarkedNumber(const unsigned short* p, unsigned long ulLength, NumberSystem system, unsigned long& ulValue)
{
    // Blank text is not a number (only the marker alone reads as 0).
    if (ulLength == 0)
        return false;
    unsigned long ulFirst = 0;
    unsigned long ulEnd = ulLength;
    if (!allDigits(p, ulLength, system))
    {
        MarkerPlace place = notationMarker(p, ulLength, system);
        if (place == mpNone)
            return false;
        if (place == mpPrefix)
            ulFirst = 2;
        else
            ulEnd = ulLength - 1;
    }
    unsigned long ulDigits = ulEnd - ulFirst;
    unsigned long long ullValue = 0;
    if (system == nsHex)
    {
        if (ulDigits > 8)
            throw CKRXBadArgException(L"this string",
                                      L"too many hex digits in string - will overflow unsigned long value",
                                      kClassName, L"getAsNumber", KRX_HERE);
    }
    else if (system == nsBin)
    {
        if (ulDigits > 32)
            throw CKRXBadArgException(L"this",
                                      L"too many binary digits in string - will overflow unsigned long value",
                                      kClassName, L"getAsNumber", KRX_HERE);
    }
    unsigned long ulBase = system == nsHex ? 16 : system == nsBin ? 2 : 8;
    // At most 12 octal digits are summed (36 bits), so this cannot wrap.
    bool bOctalTooLong = system == nsOct && ulDigits > 12;
    for (unsigned long i = ulFirst; i < ulEnd && !bOctalTooLong; ++i)
        ullValue = ullValue * ulBase + static_cast<unsigned long long>(digitValue(p[i], system));
    if (bOctalTooLong || ullValue > 0xFFFFFFFFULL)
        throw CKRXBadArgException(L"this string",
                                  L"too many octal digits in string - will overflow unsigned long value",
                                  kClassName, L"getAsNumber", KRX_HERE);
    ulValue = static_cast<unsigned long>(ullValue);
    return true;
}

// An optional leading "-" and at least one decimal digit, read as a signed
// 32-bit number that saturates at its limits, given as its two's complement.
bool readDecimalNumber(const unsigned short* p, unsigned long ulLength, unsigned long& ulValue)
{
    bool bNegative = ulLength > 0 && p[0] == L'-';
    unsigned long ulFirst = bNegative ? 1 : 0;
    if (ulFirst >= ulLength)
        return false;
    const unsigned long long ullLimit = bNegative ? 0x80000000ULL : 0x7FFFFFFFULL;
    unsigned long long ullMagnitude = 0;
    for (unsigned long i = ulFirst; i < ulLength; ++i)
    {
        if (!isDecimalUnit(p[i]))
            return false;
        if (ullMagnitude < ullLimit)
            ullMagnitude = ullMagnitude * 10 + (p[i] - L'0');
    }
    if (ullMagnitude > ullLimit)
        ullMagnitude = ullLimit;
    unsigned long ulMagnitude = static_cast<unsigned long>(ullMagnitude);
    ulValue = bNegative ? 0UL - ulMagnitude : ulMagnitude;
    return true;
}

bool isNumberSystem(NumberSystem system)
{
    return system == nsHex || system == nsBin || system == nsOct || system == nsDec;
}

const wchar_t kHexDigits[] = L"0123456789ABCDEF";

}  // namespace

// --- Whitespace ---------------------------------------------------------------

bool CKRXWCharString::findNonWhitespace(const CKRXFlags& kinds, ParseMode parseMode, unsigned long& ulPos) const
{
    try
    {
        if (!isValid() || (parseMode != pmFromStart && parseMode != pmFromEnd))
            return false;
        CWhitespaceSet whitespace(kinds);
        return findNonWhitespaceIn(m_pBuffer, getLength(), whitespace, parseMode == pmFromStart, ulPos);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::trim(wchar_t unit, const CKRXFlags& sides, const CKRXFlags& kinds)
{
    try
    {
        if (!isValid())
            return false;
        CWhitespaceSet trimmed(kinds, static_cast<unsigned short>(unit));
        unsigned long ulLength = getLength();
        if (sides.hasFlags(wsTrailing))
        {
            // Cut in place: the units become slack behind the new NUL.
            for (unsigned long i = ulLength; i > 0 && trimmed.matches(m_pBuffer[i - 1]); --i)
                m_pBuffer[i - 1] = 0;
        }
        if (sides.hasFlags(wsLeading))
        {
            unsigned long ulCount = 0;
            while (ulCount < ulLength && m_pBuffer[ulCount] != 0 && trimmed.matches(m_pBuffer[ulCount]))
                ++ulCount;
            if (ulCount != 0)
                return removeFirst(ulCount);
        }
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::stripWhitespace(const CKRXFlags& sides, const CKRXFlags& kinds)
{
    try
    {
        if (!isValid() || !(sides != CKRXFlags(0)) || !(kinds != CKRXFlags(0)))
            return true;
        bool bLeading = sides.hasFlags(wsLeading);
        bool bTrailing = sides.hasFlags(wsTrailing);
        if (!bLeading && !bTrailing)
            return true;
        CWhitespaceSet whitespace(kinds);
        unsigned long ulLength = getLength();
        unsigned long ulFirst = 0;
        unsigned long ulLast = 0;
        if (!findNonWhitespaceIn(m_pBuffer, ulLength, whitespace, true, ulFirst))
        {
            if (ulLength == 0)
                return true;
            // Nothing but whitespace: the leading run (and the trailing run)
            // is the whole string, so stripping either side leaves no text.
            CKRXBuffer<unsigned short> empty;
            if (!empty.allocate(1))
                return false;
            swapWith(empty);
            return true;
        }
        findNonWhitespaceIn(m_pBuffer, ulLength, whitespace, false, ulLast);
        bool bInner = bLeading && bTrailing;
        // A compact string with nothing to strip stays as it is.
        bool bChanges = (bLeading && ulFirst != 0) || (bTrailing && ulLast != ulLength - 1) ||
                        m_ulNumElems != ulLength + 1;
        for (unsigned long i = ulFirst; bInner && !bChanges && i <= ulLast; ++i)
            bChanges = whitespace.matches(m_pBuffer[i]);
        if (!bChanges)
            return true;

        CKRXBuffer<unsigned short> kept;
        if (!kept.allocate(ulLength + 1))
            return false;
        unsigned short* pKept = kept.getBuffer();
        unsigned long ulKept = 0;
        if (!bLeading)
        {
            std::memcpy(pKept, m_pBuffer, ulFirst * sizeof(unsigned short));
            ulKept = ulFirst;
        }
        for (unsigned long i = ulFirst; i <= ulLast; ++i)
        {
            if (!bInner || !whitespace.matches(m_pBuffer[i]))
                pKept[ulKept++] = m_pBuffer[i];
        }
        if (!bTrailing)
        {
            unsigned long ulTail = ulLength - 1 - ulLast;
            std::memcpy(pKept + ulKept, m_pBuffer + ulLast + 1, ulTail * sizeof(unsigned short));
            ulKept += ulTail;
        }
        return assignUnits(pKept, ulKept);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// --- Sections -------------------------------------------------------------------

bool CKRXWCharString::cropAt(const CKRXWCharString& delimiter, unsigned long ulOccurrance, ParseMode parseMode,
                             bool bRemoveDelimiter)
{
    try
    {
        if (!isValid() || (parseMode != pmFromStart && parseMode != pmFromEnd))
            return false;
        unsigned long ulPos = 0;
        if (!find(delimiter, ulOccurrance, parseMode, ulPos))
            return false;
        unsigned long ulLength = getLength();
        unsigned long ulDelimiterLength = delimiter.getLength();
        if (parseMode == pmFromStart)
            return removeFirst(bRemoveDelimiter ? ulPos + ulDelimiterLength : ulPos);
        return removeLast(bRemoveDelimiter ? ulLength - ulPos : ulLength - ulDelimiterLength - ulPos);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::getSection(CKRXWCharString& result, const CKRXWCharString& delimiter,
                                 unsigned long ulOccurrance, ParseMode parseMode, bool bIncludeDelimiter) const
{
    try
    {
        if (!isValid())
            return false;
        // The same delimiter counted from the other end, where the crop
        // counts: the cut falls on exactly the occurrence asked for.
        unsigned long ulOpposite = 0;
        if (!getOppositeOccurrence(delimiter, ulOccurrance, parseMode, ulOpposite))
            return false;
        CKRXWCharString section(*this);
        ParseMode cropMode = parseMode == pmFromStart ? pmFromEnd : pmFromStart;
        if (!section.cropAt(delimiter, ulOpposite, cropMode, !bIncludeDelimiter))
            return false;
        result.swapWith(section);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::extractBetween(CKRXWCharString& result, const CKRXWCharString& startDelimiter,
                                     unsigned long ulStartOccurrence, const CKRXWCharString& endDelimiter,
                                     unsigned long ulEndOccurrence, bool bIncludeStart, bool bIncludeEnd) const
{
    try
    {
        unsigned long ulStart = 0;
        unsigned long ulEnd = 0;
        if (!find(startDelimiter, ulStartOccurrence, pmFromStart, ulStart) ||
            !find(endDelimiter, ulEndOccurrence, pmFromEnd, ulEnd))
            return false;
        // Without its flag, a delimiter's outer unit is the excluded end of
        // the range, so the range holds exactly the text between them.
        unsigned long ulFrom = bIncludeStart ? ulStart : ulStart + startDelimiter.getLength() - 1;
        unsigned long ulTo = bIncludeEnd ? ulEnd + endDelimiter.getLength() - 1 : ulEnd;
        return extract(result, ulFrom, ulTo, bIncludeStart, bIncludeEnd);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// --- Tokens ---------------------------------------------------------------------

bool CKRXWCharString::parseToken(CKRXWCharString& token, const CKRXWCharString& separator,
                                 unsigned long ulOccurrance, ParseMode parseMode) const
{
    // Counted here rather than with getNumOccurrences, whose 0 on a failure
    // (no memory) would pass for "no separator" and give the whole string.
    // An empty separator occurs before every unit, as getNumOccurrences counts.
    unsigned long ulSeparatorLength = separator.getLength();
    unsigned long ulSeparators =
        ulSeparatorLength == 0
            ? getLength()
            : static_cast<unsigned long>(
                  occurrencePositions(m_pBuffer, getLength(), separator.m_pBuffer, ulSeparatorLength).size());
    if (ulSeparators < ulOccurrance - 1)
        return false;
    if (ulSeparators == 0)
    {
        return token.copyFrom(*this);
    }
    unsigned long ulOpposite = 0;
    if (parseMode == pmFromStart)
    {
        if (ulOccurrance == 1)
            return getSection(token, separator, 1, pmFromStart, false);
        if (ulOccurrance == ulSeparators + 1)
            return getSection(token, separator, 1, pmFromEnd, false);
        return getOppositeOccurrence(separator, ulOccurrance, pmFromStart, ulOpposite) &&
               extractBetween(token, separator, ulOccurrance - 1, separator, ulOpposite, false, false);
    }
    if (parseMode == pmFromEnd)
    {
        return getOppositeOccurrence(separator, ulOccurrance + 1, pmFromStart, ulOpposite) &&
               extractBetween(token, separator, ulOccurrance, separator, ulOpposite, false, false);
    }
    return false;
}

bool CKRXWCharString::parse(CKRXWCharString& token, const CKRXWCharString& separator, unsigned long ulOccurrance,
                            ParseMode parseMode, const CKRXFlags& sides, const CKRXFlags& kinds) const
{
    try
    {
        if (!isValid() || !separator.isValid())
            return false;
        if (ulOccurrance == 0)
            throw CKRXBadArgException(L"ulOccurrance", L"ulOccurrance must be greater than 0", kClassName, L"parse",
                                      KRX_HERE);
        CKRXWCharString found;
        if (!parseToken(found, separator, ulOccurrance, parseMode) || !found.stripWhitespace(sides, kinds))
            return false;
        token.swapWith(found);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::parseToList(CKRXWCharStringList& list, const CKRXWCharString& separator,
                                  ParseMode parseMode, const CKRXFlags& sides, const CKRXFlags& kinds) const
{
    try
    {
        if (!isValid() || !separator.isValid())
            return false;
        list.clear();
        unsigned long ulLength = getLength();
        unsigned long ulSeparatorLength = separator.getLength();
        bool bFromEnd = parseMode == pmFromEnd;
        // The tokens are those of parse(u) for u = 1, 2, ... (pmFromEnd: 1,
        // 3, 5, ...) up to the first that fails. They are cut here from one
        // list of separator positions instead of searching the string again
        // for each token.
        CPositions positions =
            occurrencePositions(m_pBuffer, ulLength, separator.m_pBuffer, ulSeparatorLength);
        unsigned long ulSeparators = positions.size();
        bool bPlain = ulSeparatorLength != 0 && (parseMode == pmFromStart || bFromEnd);
        // A token that cannot be built (no memory) empties the list: a
        // shortened list must not pass for the whole.
        bool bFailed = false;
        for (unsigned long u = 1; !bFailed; u += bFromEnd ? 2 : 1)
        {
            CKRXWCharString token;
            if (!bPlain)
            {
                // Modes and separators without tokens: parse decides.
                if (!parse(token, separator, u, parseMode, sides, kinds))
                    break;
            }
            else if (ulSeparators == 0)
            {
                if (u != 1)
                    break;
                bFailed = !token.copyFrom(*this) || !token.stripWhitespace(sides, kinds);
            }
            else
            {
                // The token lies between separators u - 1 and u (pmFromEnd: u
                // and u + 1); the first and last reach the string's ends.
                unsigned long ulBefore = bFromEnd ? u : u - 1;
                if (ulBefore >= ulSeparators + (bFromEnd ? 0 : 1))
                    break;
                unsigned long ulBegin = ulBefore == 0 ? 0 : positions[ulBefore - 1] + ulSeparatorLength;
                unsigned long ulEnd = ulBefore == ulSeparators ? ulLength : positions[ulBefore];
                if (ulEnd + 1 < ulBegin)
                {
                    // Separators that overlap by more than one unit: the
                    // token has no defined range and parse reports why.
                    if (!parse(token, separator, u, parseMode, sides, kinds))
                        break;
                }
                else
                {
                    bFailed = (ulEnd > ulBegin && !token.assignUnits(m_pBuffer + ulBegin, ulEnd - ulBegin)) ||
                              !token.stripWhitespace(sides, kinds);
                }
            }
            int nId = static_cast<int>(bFromEnd ? (u - 1) / 2 : u - 1);
            // The node's copy of the token is checked: a token it could not
            // copy fails the add.
            bFailed = bFailed || !list.add(token, nId);
        }
        if (bFailed)
            list.clear();
        return list.getCount() != 0;
    }
    KRX_CATCH_ALL(errno)
    list.clear();
    return false;
}

// --- Replacement ----------------------------------------------------------------

bool CKRXWCharString::replace(const CKRXWCharString& oldString, const CKRXWCharString& newString,
                              unsigned long ulOccurrance, SubStringMode subStringMode)
{
    try
    {
        if (!isValid())
            return false;
        unsigned long ulOldLength = oldString.getLength();
        if (ulOldLength == 0)
            throw CKRXBadArgException(L"oldString", L"string is invalid", kClassName, L"replace", KRX_HERE);
        unsigned long ulLength = getLength();
        CPositions positions = occurrencePositions(m_pBuffer, ulLength, oldString.m_pBuffer, ulOldLength);
        unsigned long ulFound = positions.size();
        if (ulFound == 0)
            return false;
        if (subStringMode == ssmOccur || subStringMode == ssmNum)
        {
            if (ulOccurrance == 0)
                throw CKRXBadArgException(L"ulOccurrance",
                                          subStringMode == ssmOccur
                                              ? L"ssmOccur mode requires ulOccurrance to be greater than 0"
                                              : L"ssmNum mode requires ulOccurrance to be greater than 0",
                                          kClassName, L"replace", KRX_HERE);
            if (ulFound < ulOccurrance)
                throw CKRXBadArgException(L"ulOccurrance",
                                          subStringMode == ssmOccur
                                              ? L"occurrance is out of bounds"
                                              : L"there aren't enough strings to accommodate ulOccurrance",
                                          kClassName, L"replace", KRX_HERE);
        }
        else if (subStringMode != ssmAll)
        {
            throw CKRXBadArgException(L"subStringMode", L"invalid mode", kClassName, L"replace", KRX_HERE);
        }

        // The occurrences replaced, in ascending order. ssmAll and ssmNum
        // take them from the start, skipping any that overlaps one taken.
        CPositions replaced;
        if (subStringMode == ssmOccur)
        {
            replaced.push_back(positions[ulOccurrance - 1]);
        }
        else
        {
            unsigned long ulLimit = subStringMode == ssmNum ? ulOccurrance : ulFound;
            unsigned long ulNextFree = 0;
            for (unsigned long i = 0; i < ulFound && replaced.size() < ulLimit; ++i)
            {
                if (positions[i] < ulNextFree)
                    continue;
                replaced.push_back(positions[i]);
                ulNextFree = positions[i] + ulOldLength;
            }
            // Overlaps can leave fewer than asked for; ssmAll takes what there is.
            if (subStringMode == ssmNum && replaced.size() < ulLimit)
                throw CKRXBadArgException(L"ulOccurrance", L"there aren't enough strings to accommodate ulOccurrance",
                                          kClassName, L"replace", KRX_HERE);
        }

        unsigned long ulNewLength = newString.getLength();
        unsigned long long ullResult = static_cast<unsigned long long>(ulLength) +
                                       static_cast<unsigned long long>(replaced.size()) * ulNewLength -
                                       static_cast<unsigned long long>(replaced.size()) * ulOldLength;
        if (ullResult >= kMaxCount)
            throw CKRXBadArgException(L"newString", L"the replaced text is too long for a string", kClassName,
                                      L"replace", KRX_HERE);
        CKRXBuffer<unsigned short> built;
        if (!built.allocate(static_cast<unsigned long>(ullResult) + 1))
            return false;
        unsigned short* pOut = built.getBuffer();
        unsigned long ulCopied = 0;
        for (unsigned long i = 0; i < replaced.size(); ++i)
        {
            const unsigned long ulPos = replaced[i];
            std::memcpy(pOut, m_pBuffer + ulCopied, (ulPos - ulCopied) * sizeof(unsigned short));
            pOut += ulPos - ulCopied;
            if (ulNewLength != 0)
                std::memcpy(pOut, newString.m_pBuffer, ulNewLength * sizeof(unsigned short));
            pOut += ulNewLength;
            ulCopied = ulPos + ulOldLength;
        }
        std::memcpy(pOut, m_pBuffer + ulCopied, (ulLength - ulCopied) * sizeof(unsigned short));
        if (ullResult == 0)
            return release();
        swapWith(built);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// --- Digit and notation tests ---------------------------------------------------

bool CKRXWCharString::isBinaryDigits() const
{
    return isValid() && allDigits(m_pBuffer, getLength(), nsBin);
}

bool CKRXWCharString::isHexDigits() const
{
    return isValid() && allDigits(m_pBuffer, getLength(), nsHex);
}

bool CKRXWCharString::isOctalDigits() const
{
    return isValid() && allDigits(m_pBuffer, getLength(), nsOct);
}

bool CKRXWCharString::isNumeric(bool bAllowNegative, bool bAllowDecimalPoint) const
{
    unsigned long ulLength = getLength();
    if (ulLength == 0)
        return false;
    bool bPointSeen = false;
    for (unsigned long i = 0; i < ulLength; ++i)
    {
        unsigned short c = m_pBuffer[i];
        if (isDecimalUnit(c))
            continue;
        if (c == L'-' && i == 0 && bAllowNegative)
            continue;
        if (c == L'.' && bAllowDecimalPoint && !bPointSeen && i != 0 && i != ulLength - 1)
        {
            bPointSeen = true;
            continue;
        }
        return false;
    }
    return true;
}

bool CKRXWCharString::isBinaryNotation() const
{
    return notationMarker(m_pBuffer, getLength(), nsBin) != mpNone;
}

bool CKRXWCharString::isOctalNotation() const
{
    return notationMarker(m_pBuffer, getLength(), nsOct) != mpNone;
}

bool CKRXWCharString::isHexNotation() const
{
    return notationMarker(m_pBuffer, getLength(), nsHex) != mpNone;
}

bool CKRXWCharString::removeNumberSystemMarker()
{
    const NumberSystem systems[] = {nsBin, nsOct, nsHex};
    unsigned long ulLength = getLength();
    for (NumberSystem system : systems)
    {
        MarkerPlace place = notationMarker(m_pBuffer, ulLength, system);
        if (place == mpPrefix)
            return removeFirst(2);
        if (place == mpSuffix)
            return removeLast(1);
    }
    return false;
}

// --- Numbers --------------------------------------------------------------------

bool CKRXWCharString::getAsNumber(unsigned long& ulValue, NumberSystem asNumberSystem) const
{
    try
    {
        if (!isValid() || !isNumberSystem(asNumberSystem))
            return false;
        // The whitespace around the number is skipped in place rather than
        // trimmed from a copy: with no memory needed, false always means
        // "not such a number", never "no memory".
        CWhitespaceSet whitespace{CKRXFlags(wkAll)};
        unsigned long ulLength = getLength();
        unsigned long ulFirst = 0;
        unsigned long ulLast = 0;
        unsigned long ulUnits = 0;
        if (findNonWhitespaceIn(m_pBuffer, ulLength, whitespace, true, ulFirst))
        {
            findNonWhitespaceIn(m_pBuffer, ulLength, whitespace, false, ulLast);
            ulUnits = ulLast - ulFirst + 1;
        }
        const unsigned short* pNumber = m_pBuffer + ulFirst;
        unsigned long ulRead = 0;
        bool bRead = asNumberSystem == nsDec ? readDecimalNumber(pNumber, ulUnits, ulRead)
                                             : readMarkedNumber(pNumber, ulUnits, asNumberSystem, ulRead);
        if (bRead)
            ulValue = ulRead;
        return bRead;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

CKRXWCharString::CKRXWCharString(unsigned long ulValue, NumberSystem asNumberSystem, unsigned short usWidth,
                                 bool bPrefix)
    : CKRXBuffer<unsigned short>()
{
    if (!assignNumber(ulValue, asNumberSystem, usWidth, bPrefix))
        throw CKRXBufferInitException(kClassName, L"CKRXWCharString", KRX_HERE, true);
}

bool CKRXWCharString::assignNumber(unsigned long ulValue, NumberSystem asNumberSystem, unsigned short usWidth,
                                   bool bPrefix)
{
    try
    {
        if (asNumberSystem == nsDec)
        {
            CKRXWCharString decimal(static_cast<int>(ulValue));
            swapWith(decimal);
            return true;
        }
        unsigned long ulBits = asNumberSystem == nsHex ? 4 : asNumberSystem == nsBin ? 1 : asNumberSystem == nsOct ? 3 : 0;
        if (ulBits == 0)
            throw CKRXBadArgException(L"asNumberSystem", L"mode isn't supported, must be hex,bin,or oct", kClassName,
                                      L"CKRXWCharString", KRX_HERE);
        // Least significant digit first; 32 binary digits at most.
        unsigned short digits[32];
        unsigned long ulDigits = 0;
        unsigned long ulRest = ulValue;
        do
        {
            digits[ulDigits++] = kHexDigits[ulRest & ((1UL << ulBits) - 1)];
            ulRest >>= ulBits;
        } while (ulRest != 0);
        unsigned long ulShown = usWidth != 0 ? usWidth : ulDigits;
        unsigned long ulPrefix = bPrefix ? 2 : 0;
        CKRXBuffer<unsigned short> text;
        if (!text.allocate(ulPrefix + ulShown + 1))
            return false;
        unsigned short* pText = text.getBuffer();
        if (bPrefix)
        {
            pText[0] = L'0';
            pText[1] = asNumberSystem == nsHex ? L'x' : asNumberSystem == nsBin ? L'b' : L'o';
        }
        // Most significant shown digit first; beyond the digits, "0".
        for (unsigned long i = 0; i < ulShown; ++i)
        {
            unsigned long ulDigit = ulShown - 1 - i;
            pText[ulPrefix + i] = ulDigit < ulDigits ? digits[ulDigit] : L'0';
        }
        swapWith(text);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

// --- Byte codes -----------------------------------------------------------------

CKRXWCharString CKRXWCharString::getAsciiCodeString() const
{
    KRX_TRACE_AT(kClassName, L"getAsciiCodeString", kSourceName);
    CKRXWCharString codes;
    bool bDone = false;
    try
    {
        if (isValid())
        {
            // Two digits per byte and one blank between bytes.
            unsigned long long ullBytes = static_cast<unsigned long long>(m_ulNumElems) * 2;
            if (ullBytes * 3 - 1 >= kMaxCount)
                throw CKRXBadArgException(L"this", L"too many units for a byte-code string", kClassName,
                                          L"getAsciiCodeString", KRX_HERE);
            CKRXBuffer<unsigned short> text;
            if (text.allocate(static_cast<unsigned long>(ullBytes * 3)))
            {
                unsigned short* pOut = text.getBuffer();
                for (unsigned long i = 0; i < m_ulNumElems; ++i)
                {
                    const unsigned char bytes[2] = {static_cast<unsigned char>(m_pBuffer[i] & 0xFF),
                                                    static_cast<unsigned char>(m_pBuffer[i] >> 8)};
                    for (unsigned char byte : bytes)
                    {
                        if (pOut != text.getBuffer())
                            *pOut++ = L' ';
                        *pOut++ = kHexDigits[byte >> 4];
                        *pOut++ = kHexDigits[byte & 0x0F];
                    }
                }
                // The last unit of the block stays NUL.
                codes.swapWith(text);
                bDone = true;
            }
        }
    }
    KRX_CATCH_ALL(errno)
    KRX_TRACE_BOOL(bDone);
    return codes;
}

CKRXBuffer<unsigned char> CKRXWCharString::getBufferFromAsciiCodeString() const
{
    KRX_TRACE_AT(kClassName, L"getBufferFromAsciiCodeString", kSourceName);
    CKRXBuffer<unsigned char> bytes;
    bool bDone = false;
    try
    {
        if (isValid())
        {
            unsigned long ulLength = getLength();
            unsigned long ulPairs = ulLength < 2 ? 0 : (ulLength - 2) / 3 + 1;
            CKRXBuffer<unsigned char> decoded;
            if (ulPairs != 0 && !decoded.allocate(ulPairs))
                throw CKRXMemAllocException(L"bytes", kClassName, L"getBufferFromAsciiCodeString", KRX_HERE);
            unsigned char* pOut = decoded.getBuffer();
            for (unsigned long i = 0; i + 1 < ulLength; i += 3)
            {
                int high = digitValue(m_pBuffer[i], nsHex);
                int low = digitValue(m_pBuffer[i + 1], nsHex);
                unsigned long ulValue = 0;
                if (high >= 0 && low >= 0)
                {
                    ulValue = static_cast<unsigned long>(high * 16 + low);
                }
                else
                {
                    // Anything but two hex digits is read as getAsNumber
                    // reads it ('0x', ' 4'); text that is no number fails.
                    CKRXWCharString pair;
                    if (!pair.assignUnits(m_pBuffer + i, 2) || !pair.getAsNumber(ulValue, nsHex))
                        throw CKRXBadArgException(L"this string", L"byte code is not hexadecimal", kClassName,
                                                  L"getBufferFromAsciiCodeString", KRX_HERE);
                }
                *pOut++ = static_cast<unsigned char>(ulValue & 0xFF);
            }
            bDone = true;
            if (ulPairs * 3 < ulLength && ulLength - ulPairs * 3 == 1)
            {
                // A single unit left over is no pair: reported as the range
                // error that cutting a pair from it is.
                CKRXWCharString rest(m_pBuffer[ulLength - 1]);
                CKRXWCharString pair;
                rest.extract(pair, 0, 1, true, true);
                bDone = false;
            }
            bytes = std::move(decoded);
        }
    }
    KRX_CATCH_ALL(errno)
    KRX_TRACE_BOOL(bDone);
    return bytes;
}
