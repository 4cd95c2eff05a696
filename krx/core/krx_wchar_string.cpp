// CKRXWCharString: construction, assignment, comparison, search and editing.
// Contracts are in krx_wchar_string.h.

#include "krx_wchar_string.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "krx_catch.h"
#include "krx_exceptions.h"
#include "krx_trace.h"
#include "krx_unit_matcher.h"

namespace
{

using krx_detail::CPositions;
using krx_detail::CUnitMatcher;

// Names this class in exception reports and trace records.
const wchar_t* const kClassName = L"CKRXWCharString";
// Ceiling for unit counts, the largest 32-bit value. The checks against it are written as
// subtractions, so sums such as n1 + n2 + 1 cannot wrap.
const unsigned long kMaxCount = 0xFFFFFFFFUL;

// Removes the first occurrence of the pattern, again and again, at most
// ulLimit times; an occurrence formed by joining the text around a removed
// one counts as well. One pass over the text: the kept units form a stack
// that remembers the matcher state reached after each unit, so removing a
// match restores the state as if the shortened text had been scanned from
// its start. The remaining units go to kept (a buffer, so that the text is
// wiped when it is freed) and their number to ulKept. False when kept cannot
// be allocated (logged by the buffer).
bool removeFirstOccurrences(const unsigned short* pText, unsigned long ulLength, const unsigned short* pPattern,
                            unsigned long ulPatternLength, unsigned long ulLimit,
                            CKRXBuffer<unsigned short>& kept, unsigned long& ulKept)
{
    // The kept text is never longer than the input, so ulLength units are enough. The caller must
    // pass a pattern of at least one unit, because unit(0) is read for every text unit.
    if (!kept.allocate(ulLength))
        return false;
    CUnitMatcher matcher(pPattern, ulPatternLength, false);
    // states[j] is the number of pattern units matched after kept unit j. It runs in step with
    // pKept and is popped together with it.
    CPositions states(ulLength);
    unsigned short* pKept = kept.getBuffer();
    ulKept = 0;
    unsigned long ulRemoved = 0;
    unsigned long k = 0;
    for (; k < ulLength && ulRemoved < ulLimit; ++k)
    {
        unsigned short c = pText[k];
        // The scan resumes from the state of the top kept unit, not from that of the previous text
        // unit. After a removal the top is the unit before the match, so scanning goes on as if
        // the removed units had never been there.
        unsigned long q = ulKept == 0 ? 0 : states[ulKept - 1];
        while (q > 0 && c != matcher.unit(q))
            q = matcher.border(q - 1);
        if (c == matcher.unit(q))
            ++q;
        pKept[ulKept] = c;
        states[ulKept] = q;
        ++ulKept;
        // A full match pops the pattern's units off the stack. For example, text "aabb" with
        // pattern "ab": at k = 2 the stack "aab" reaches q = 2 and shrinks to "a". At k = 3, 'b'
        // resumes from states[0] = 1, so "ab" matches again and the stack is emptied.
        if (q == ulPatternLength)
        {
            ulKept -= ulPatternLength;
            ++ulRemoved;
        }
    }
    // Once ulLimit removals have been made, the rest of the text is copied without matching, so no
    // more than ulLimit occurrences are ever removed.
    for (; k < ulLength; ++k)
        pKept[ulKept++] = pText[k];
    return true;
}

// Orders two strings: the invalid string first, then by text.
int compareStrings(const CKRXWCharString& a, const CKRXWCharString& b)
{
    // When one or both strings are invalid, subtracting the flags orders them. An invalid a
    // against a valid b gives 0 - 1 = -1. Two invalid strings give 0, which makes them equal.
    if (!a.isValid() || !b.isValid())
        return static_cast<int>(a.isValid()) - static_cast<int>(b.isValid());
    unsigned long ulLengthA = a.getLength();
    unsigned long ulLengthB = b.getLength();
    unsigned long ulCommon = std::min(ulLengthA, ulLengthB);
    const unsigned short* pA = a.getBuffer();
    const unsigned short* pB = b.getBuffer();
    // Units are compared as unsigned 16-bit values, so the order is by code unit and does not
    // follow any locale. A proper prefix sorts first: "ab" comes before "abc".
    for (unsigned long i = 0; i < ulCommon; ++i)
    {
        if (pA[i] != pB[i])
            return pA[i] < pB[i] ? -1 : 1;
    }
    if (ulLengthA == ulLengthB)
        return 0;
    return ulLengthA < ulLengthB ? -1 : 1;
}

}  // namespace

// --- Construction ---------------------------------------------------------

CKRXWCharString::CKRXWCharString() : CKRXBuffer<unsigned short>()
{
}

CKRXWCharString::CKRXWCharString(const CKRXWCharString& other) : CKRXBuffer<unsigned short>(other)
{
}

CKRXWCharString::CKRXWCharString(CKRXWCharString&& other) noexcept
    : CKRXBuffer<unsigned short>(static_cast<CKRXBuffer<unsigned short>&&>(other))
{
}

// A null or empty text leaves the string released, as assignUnits does for zero units. Only a
// failed assignment throws.
CKRXWCharString::CKRXWCharString(const wchar_t* szText) : CKRXBuffer<unsigned short>()
{
    if (!assignText(szText))
        throw CKRXBufferInitException(kClassName, L"CKRXWCharString", KRX_HERE, true);
}

// Only the units before the first NUL, or all units if there is no NUL, are taken over.
CKRXWCharString::CKRXWCharString(const CKRXBuffer<unsigned short>& units) : CKRXBuffer<unsigned short>()
{
    if (!assignBuffer(units))
        throw CKRXBufferInitException(kClassName, L"CKRXWCharString", KRX_HERE, true);
}

// Forwards to the unsigned short constructor, so both unit types behave the same.
CKRXWCharString::CKRXWCharString(wchar_t unit) : CKRXWCharString(static_cast<unsigned short>(unit))
{
}

// Unit 0 gives the released string rather than a one-unit string that holds a NUL.
CKRXWCharString::CKRXWCharString(unsigned short unit) : CKRXBuffer<unsigned short>()
{
    if (unit != 0 && !assignUnits(&unit, 1))
        throw CKRXBufferInitException(kClassName, L"CKRXWCharString", KRX_HERE, true);
}

// The number is formatted as decimal digits into a local array and then copied in like any other
// text.
CKRXWCharString::CKRXWCharString(int iValue) : CKRXBuffer<unsigned short>()
{
    wchar_t szDigits[KRX_DECIMAL_BUFFER_CHARS];
    krxFormatDecimal(iValue, szDigits);
    if (!assignText(szDigits))
        throw CKRXBufferInitException(kClassName, L"CKRXWCharString", KRX_HERE, true);
}

// --- Assignment -----------------------------------------------------------

bool CKRXWCharString::assignUnits(const unsigned short* p1, unsigned long n1, const unsigned short* p2,
                                  unsigned long n2)
{
    // Sets the string to the units of p1 followed by those of p2. Every failure returns false and
    // leaves the old text in place.
    try
    {
        // Zero units release the block rather than allocating one that holds only a terminator.
        if (n1 == 0 && n2 == 0)
        {
            release();
            return true;
        }
        // Because n1 < kMaxCount is tested first, kMaxCount - n1 cannot underflow. For example, n1
        // = 0xFFFFFFF0 with n2 = 0x20 would wrap to 0x10 as a sum, but it is caught here.
        if (n1 >= kMaxCount || n2 >= kMaxCount - n1)
            throw CKRXBadArgException(L"this", L"text is too long for a string", kClassName,
                                      L"assignUnits", KRX_HERE);
        // Built aside first: the pieces may lie in the block being replaced.
        CKRXBuffer<unsigned short> block;
        // One unit more than the text, which leaves room for the terminator.
        if (!block.allocate(n1 + n2 + 1))
            return false;
        if (n1 != 0)
            std::memcpy(block.getBuffer(), p1, n1 * sizeof(unsigned short));
        if (n2 != 0)
            std::memcpy(block.getBuffer() + n1, p2, n2 * sizeof(unsigned short));
        // The old block moves into block and is freed when block goes out of scope, after the
        // copy. This is why callers such as deleteRange may pass pieces of m_pBuffer.
        swapWith(block);
        return true;
    }
    // Exceptions thrown above, including the too-long one, are caught here and become a false
    // return.
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::assignText(const wchar_t* szText)
{
    // A null pointer is treated as empty text.
    if (szText == nullptr)
        return assignUnits(nullptr, 0);
    // wchar_t is the 16-bit UTF-16 unit on this platform.
    static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t expected");
    size_t cchText = std::wcslen(szText);
    // A length that cannot be held as a count fails without touching the string.
    if (cchText >= kMaxCount)
        return false;
    return assignUnits(reinterpret_cast<const unsigned short*>(szText), static_cast<unsigned long>(cchText));
}

bool CKRXWCharString::assignBuffer(const CKRXBuffer<unsigned short>& units)
{
    // A buffer without a block counts as zero units. For example, a five-unit buffer "ab\0cd"
    // assigns "ab".
    const unsigned short* pUnits = units.getBuffer();
    unsigned long ulCount = pUnits == nullptr ? 0 : units.getNumElems();
    unsigned long ulLength = 0;
    while (ulLength < ulCount && pUnits[ulLength] != 0)
        ++ulLength;
    return assignUnits(pUnits, ulLength);
}

bool CKRXWCharString::copyFrom(const CKRXWCharString& other)
{
    // An invalid string has no block: its copy is the invalid string.
    return CKRXBuffer<unsigned short>::copyFrom(other);
}

// When the copy fails, the string is released, so it does not keep its previous text.
CKRXWCharString& CKRXWCharString::operator=(const CKRXWCharString& other)
{
    if (!copyFrom(other))
        release();
    return *this;
}

// Takes over the other string's block through the buffer's move assignment.
CKRXWCharString& CKRXWCharString::operator=(CKRXWCharString&& other) noexcept
{
    CKRXBuffer<unsigned short>::operator=(static_cast<CKRXBuffer<unsigned short>&&>(other));
    return *this;
}

// The success of the assignment is not reported. On failure the string keeps its previous text.
CKRXWCharString& CKRXWCharString::operator=(const wchar_t* szText)
{
    assignText(szText);
    return *this;
}

// The units are cut at the first NUL, as in assignBuffer.
CKRXWCharString& CKRXWCharString::operator=(const CKRXBuffer<unsigned short>& units)
{
    assignBuffer(units);
    return *this;
}

CKRXWCharString& CKRXWCharString::operator=(wchar_t unit)
{
    return operator=(static_cast<unsigned short>(unit));
}

// Unit 0 assigns zero units, which releases the string, as the constructor does.
CKRXWCharString& CKRXWCharString::operator=(unsigned short unit)
{
    assignUnits(&unit, unit == 0 ? 0 : 1);
    return *this;
}

// --- State and comparison -------------------------------------------------

unsigned long CKRXWCharString::getLength() const
{
    // An invalid string reports length 0, the same as an empty one; only isValid tells them apart.
    if (!isValid())
        return 0;
    // Bounded by the count: a caller may have overwritten the NUL.
    unsigned long ulLength = 0;
    while (ulLength < m_ulNumElems && m_pBuffer[ulLength] != 0)
        ++ulLength;
    return ulLength;
}

bool CKRXWCharString::operator==(const CKRXWCharString& other) const
{
    // Two invalid strings are equal, and an invalid string never equals a valid one. This matches
    // the order that compareStrings gives.
    if (!isValid() || !other.isValid())
        return isValid() == other.isValid();
    // Only the units before each string's terminator are compared. Anything stored after the NUL
    // is ignored.
    unsigned long ulLength = getLength();
    return ulLength == other.getLength() &&
           std::memcmp(m_pBuffer, other.m_pBuffer, ulLength * sizeof(unsigned short)) == 0;
}

bool CKRXWCharString::operator!=(const CKRXWCharString& other) const
{
    return !(*this == other);
}

bool CKRXWCharString::operator<(const CKRXWCharString& other) const
{
    return compareStrings(*this, other) < 0;
}

bool CKRXWCharString::operator<=(const CKRXWCharString& other) const
{
    return compareStrings(*this, other) <= 0;
}

bool CKRXWCharString::operator>(const CKRXWCharString& other) const
{
    return compareStrings(*this, other) > 0;
}

bool CKRXWCharString::operator>=(const CKRXWCharString& other) const
{
    return compareStrings(*this, other) >= 0;
}

// --- Concatenation --------------------------------------------------------

bool CKRXWCharString::appendString(const CKRXWCharString& other)
{
    try
    {
        // An empty or invalid other needs no work and succeeds, even when this string is invalid.
        if (other.getLength() == 0)
            return true;
        // Appending the string to itself: its units must survive the resize.
        CKRXWCharString selfCopy;
        const CKRXWCharString* pOther = &other;
        if (pOther == this)
        {
            if (!selfCopy.copyFrom(other))
                return false;
            pOther = &selfCopy;
        }
        unsigned long ulLength = getLength();
        // The whole count of other is copied, not just its length, so other's terminator comes
        // along and ends the joined text. For example, "ab" plus "cd" (count 3) resizes to 5 units
        // and gives "abcd\0".
        unsigned long ulOtherCount = pOther->m_ulNumElems;
        // The check is written as a subtraction so that ulLength + ulOtherCount cannot wrap before
        // it is tested.
        if (ulOtherCount > kMaxCount - ulLength)
            throw CKRXBadArgException(L"other", L"the joined text is too long for a string", kClassName,
                                      L"operator+=", KRX_HERE);
        if (!resize(ulLength + ulOtherCount))
            return false;
        std::memcpy(m_pBuffer + ulLength, pOther->m_pBuffer, ulOtherCount * sizeof(unsigned short));
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

CKRXWCharString& CKRXWCharString::operator+=(const CKRXWCharString& other)
{
    appendString(other);
    return *this;
}

CKRXWCharString CKRXWCharString::operator+(const CKRXWCharString& other) const
{
    // When either step fails, the result is released rather than left as a partial join.
    CKRXWCharString joined;
    if (!joined.copyFrom(*this) || !joined.appendString(other))
        joined.release();
    return joined;
}

// --- Search ---------------------------------------------------------------

bool CKRXWCharString::matchesAt(const CKRXWCharString& subString, unsigned long ulSubLength,
                                unsigned long ulPos, unsigned long ulLength) const
{
    // The bounds tests come before memcmp and in this order, so ulLength - ulPos cannot wrap. For
    // example, ulPos = 5 with ulLength = 3 fails the first test.
    return ulPos <= ulLength && ulSubLength <= ulLength - ulPos &&
           std::memcmp(m_pBuffer + ulPos, subString.m_pBuffer, ulSubLength * sizeof(unsigned short)) == 0;
}

bool CKRXWCharString::find(const CKRXWCharString& subString, unsigned long ulOccurrance,
                           ParseMode parseMode, unsigned long& ulPos) const
{
    try
    {
        // An invalid string or sub-string gives false without throwing.
        if (!isValid() || !subString.isValid())
            return false;
        unsigned long ulLength = getLength();
        unsigned long ulSubLength = subString.getLength();
        // A sub-string longer than the text fails before the occurrence number is checked.
        if (ulSubLength > ulLength)
            return false;
        // Both argument errors below are thrown and caught by this method, so callers see only
        // false.
        if (ulOccurrance > ulLength)
            throw CKRXBadArgException(L"ulOccurrance",
                                      L"value is impossible since it is larger than the length of this string",
                                      kClassName, L"find", KRX_HERE);
        if (ulOccurrance == 0)
            throw CKRXBadArgException(L"ulOccurrance", L"value must be greater than 0", kClassName, L"find",
                                      KRX_HERE);
        if (parseMode != pmFromStart && parseMode != pmFromEnd)
            return false;
        // For an empty sub-string and a length of 3, occurrences 1..3 give positions 0..2 from the
        // start and positions 3..1 from the end.
        if (ulSubLength == 0)
        {
            // An empty text matches before every unit (and, from the end,
            // at the NUL); ulOccurrance <= length keeps this in range.
            ulPos = parseMode == pmFromStart ? ulOccurrance - 1 : ulLength - ulOccurrance + 1;
            return true;
        }
        bool bFound = false;
        unsigned long ulSeen = 0;
        // From the end, the text is scanned backwards, but the reported start is still the forward
        // index of the occurrence's first unit. For example, "abab" with "ab", first occurrence
        // from the end, gives 2.
        CUnitMatcher matcher(subString.m_pBuffer, ulSubLength, parseMode == pmFromEnd);
        matcher.scan(m_pBuffer, ulLength, [&](unsigned long ulStart) {
            // Overlapping occurrences count too: "aaa" with "aa", occurrence 2, gives position 1.
            if (++ulSeen != ulOccurrance)
                return true;
            ulPos = ulStart;
            bFound = true;
            return false;
        });
        return bFound;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

unsigned long CKRXWCharString::getNumOccurrences(const CKRXWCharString& subString) const
{
    try
    {
        // An invalid string or sub-string has no occurrences.
        if (!isValid() || !subString.isValid())
            return 0;
        unsigned long ulLength = getLength();
        unsigned long ulSubLength = subString.getLength();
        if (ulSubLength > ulLength)
            return 0;
        // Occurrences are counted up to the length; only an empty
        // sub-string (length + 1 places) reaches that bound.
        if (ulSubLength == 0)
            return ulLength;
        unsigned long ulCount = 0;
        CUnitMatcher matcher(subString.m_pBuffer, ulSubLength, false);
        // Overlapping matches are all counted: "aaaa" holds "aa" three times.
        matcher.scan(m_pBuffer, ulLength, [&](unsigned long) {
            ++ulCount;
            return true;
        });
        return ulCount;
    }
    KRX_CATCH_ALL(errno)
    return 0;
}

bool CKRXWCharString::getOccurrenceAt(const CKRXWCharString& subString, unsigned long ulPos,
                                      ParseMode parseMode, unsigned long& ulOccurrance) const
{
    try
    {
        // There must be at least one occurrence. This also rules out an invalid sub-string, and an
        // empty sub-string in an empty text, whose count is 0.
        if (!isValid() || getNumOccurrences(subString) == 0)
            return false;
        if (parseMode != pmFromStart && parseMode != pmFromEnd)
            return false;
        unsigned long ulLength = getLength();
        unsigned long ulSubLength = subString.getLength();
        bool bFromStart = parseMode == pmFromStart;
        if (ulSubLength == 0)
        {
            // The counted empty occurrences: 0 .. length-1 from the start,
            // length .. 1 from the end.
            if (bFromStart ? ulPos >= ulLength : (ulPos == 0 || ulPos > ulLength))
                return false;
            // For a length of 3 counted from the end, position 3 is occurrence 1 and position 1 is
            // occurrence 3.
            ulOccurrance = bFromStart ? ulPos + 1 : ulLength - ulPos + 1;
            return true;
        }
        // ulPos must be the start of a real occurrence. Otherwise the scan below would never stop
        // at it.
        if (!matchesAt(subString, ulSubLength, ulPos, ulLength))
            return false;
        // The occurrences met before ulPos in the counting direction.
        unsigned long ulBefore = 0;
        CUnitMatcher matcher(subString.m_pBuffer, ulSubLength, !bFromStart);
        // The scan runs in the counting direction and stops at ulPos. For example, "abab" with
        // "ab" from the end meets position 2 first, so position 0 is occurrence 2.
        matcher.scan(m_pBuffer, ulLength, [&](unsigned long ulStart) {
            if (ulStart == ulPos)
                return false;
            ++ulBefore;
            return true;
        });
        ulOccurrance = ulBefore + 1;
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::getOppositeOccurrence(const CKRXWCharString& subString, unsigned long ulOccurrance,
                                            ParseMode parseMode, unsigned long& ulResult) const
{
    try
    {
        // Turns an occurrence number counted from one end into the number of the same occurrence
        // counted from the other end.
        if (!isValid())
            return false;
        if (!subString.isValid() || subString.getLength() == 0)
            throw CKRXBadArgException(L"subString", L"must contain a string", kClassName,
                                      L"getOppositeOccurrence", KRX_HERE);
        if (parseMode != pmFromStart && parseMode != pmFromEnd)
            throw CKRXBadArgException(L"parseMode", L"invalid parse mode", kClassName, L"getOppositeOccurrence",
                                      KRX_HERE);
        ParseMode opposite = parseMode == pmFromStart ? pmFromEnd : pmFromStart;
        unsigned long ulPos = 0;
        // When find rejects ulOccurrance (0 or greater than the length), it catches its own
        // exception and returns false, and that false is passed on here. For example, "ababab"
        // with "ab", occurrence 1 from the start, is position 0, which is occurrence 3 from the
        // end.
        if (!find(subString, ulOccurrance, parseMode, ulPos))
            return false;
        return getOccurrenceAt(subString, ulPos, opposite, ulResult);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::contains(const CKRXWCharString& subString) const
{
    // An empty sub-string is found in any non-empty valid string. In an empty string, occurrence 1
    // exceeds length 0, so find fails.
    unsigned long ulPos = 0;
    return find(subString, 1, pmFromStart, ulPos);
}

bool CKRXWCharString::beginsWith(const CKRXWCharString& s) const
{
    KRX_TRACE_AT(kClassName, L"beginsWith", L"krx_wchar_string");
    unsigned long ulPos = 0;
    // The first occurrence from the start must lie at position 0.
    bool bBegins = find(s, 1, pmFromStart, ulPos) && ulPos == 0;
    return KRX_TRACE_LOGICAL(bBegins);
}

bool CKRXWCharString::endsWith(const CKRXWCharString& s) const
{
    KRX_TRACE_AT(kClassName, L"endsWith", L"krx_wchar_string");
    unsigned long ulPos = 0;
    // A successful find means s is not longer than this string.
    bool bEnds = find(s, 1, pmFromEnd, ulPos) && ulPos == getLength() - s.getLength();
    return KRX_TRACE_LOGICAL(bEnds);
}

// --- Editing --------------------------------------------------------------

bool CKRXWCharString::toLower()
{
    if (!isValid())
        return false;
    unsigned long ulLength = getLength();
    for (unsigned long i = 0; i < ulLength; ++i)
    {
        // Only the ASCII letters A to Z are changed. All other units, including non-ASCII
        // capitals, stay as they are.
        if (m_pBuffer[i] >= L'A' && m_pBuffer[i] <= L'Z')
            m_pBuffer[i] = static_cast<unsigned short>(m_pBuffer[i] - L'A' + L'a');
    }
    return true;
}

bool CKRXWCharString::reverse()
{
    if (!isValid())
        return false;
    // Only the units before the terminator are reversed; the terminator stays where it is.
    std::reverse(m_pBuffer, m_pBuffer + getLength());
    return true;
}

bool CKRXWCharString::dropUnits(unsigned long n, bool bFromEnd, CKRXWCharString& result) const
{
    try
    {
        unsigned long ulLength = getLength();
        CKRXWCharString remaining;
        // n = 0 copies the whole string, and n < length keeps length - n units. For n >= length,
        // remaining stays default-constructed.
        if (n == 0)
        {
            if (!remaining.copyFrom(*this))
                return false;
        }
        else if (n < ulLength)
        {
            // From the end, the first units are kept; from the start, n units are skipped. For
            // example, "hello" with n = 2 gives "hel" or "llo".
            const unsigned short* pKept = bFromEnd ? m_pBuffer : m_pBuffer + n;
            if (!remaining.assignUnits(pKept, ulLength - n))
                return false;
        }
        // result is replaced only on success, and its old block is freed along with remaining.
        result.swapWith(remaining);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

CKRXWCharString CKRXWCharString::withoutLast(unsigned long n) const
{
    CKRXWCharString result;
    // On failure the result stays default-constructed.
    dropUnits(n, true, result);
    return result;
}

CKRXWCharString CKRXWCharString::withoutFirst(unsigned long n) const
{
    CKRXWCharString result;
    dropUnits(n, false, result);
    return result;
}

bool CKRXWCharString::removeLast(unsigned long n)
{
    CKRXWCharString result;
    // The shortened text is built in a separate string and swapped in, so a failure leaves this
    // string unchanged.
    if (!dropUnits(n, true, result))
        return false;
    swapWith(result);
    return true;
}

bool CKRXWCharString::removeFirst(unsigned long n)
{
    CKRXWCharString result;
    if (!dropUnits(n, false, result))
        return false;
    swapWith(result);
    return true;
}

bool CKRXWCharString::compact()
{
    if (!isValid())
        return false;
    unsigned long ulLength = getLength();
    // An empty string gives up its block entirely.
    if (ulLength == 0)
        return release();
    // The block already holds exactly the text and one terminator.
    if (m_ulNumElems == ulLength + 1)
        return true;
    // Also restores a NUL that a caller overwrote (length == count).
    return resize(ulLength + 1);
}

bool CKRXWCharString::insert(const CKRXWCharString& string, unsigned long ulPos)
{
    try
    {
        // An invalid string can only take an insertion at position 0, which then becomes a copy of
        // string.
        if (!isValid() && ulPos != 0)
            return false;
        if (!string.isValid())
            throw CKRXBadArgException(L"string", L"can't insert an invalid string", kClassName, L"insert",
                                      KRX_HERE);
        unsigned long ulLength = getLength();
        // ulPos may equal the length; that case appends.
        if (ulPos > ulLength)
            throw CKRXBadArgException(L"ulPos", L"position is out of string bounds", kClassName, L"insert",
                                      KRX_HERE);
        // Position 0 of an empty string is excluded here and takes the ulPos == 0 path instead.
        if (ulPos == ulLength && ulPos != 0)
            return appendString(string);
        // Built aside from results that report failure, so that a part
        // missing for lack of memory cannot pass for an empty one.
        CKRXWCharString joined;
        if (ulPos == 0)
        {
            if (!joined.copyFrom(string) || !joined.appendString(*this))
                return false;
        }
        else
        {
            CKRXWCharString right;
            // joined gets the first ulPos units and right gets the rest. For example, inserting
            // "XY" into "abcd" at 1 gives "a" + "XY" + "bcd" = "aXYbcd".
            if (!dropUnits(ulLength - ulPos, true, joined) || !dropUnits(ulPos, false, right) ||
                !joined.appendString(string) || !joined.appendString(right))
                return false;
        }
        swapWith(joined);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::deleteRange(unsigned long ulStartPos, unsigned long ulEndPos, bool bDeleteStart,
                                  bool bDeleteEnd)
{
    try
    {
        if (!isValid())
            return false;
        unsigned long ulLength = getLength();
        // Both positions must lie inside the text and must differ.
        if (ulStartPos >= ulLength)
            throw CKRXBadArgException(L"ulStartPos", L"start position is past the end of the string", kClassName,
                                      L"deleteRange", KRX_HERE);
        if (ulEndPos >= ulLength)
            throw CKRXBadArgException(L"ulEndPos", L"end position is past the end of the string", kClassName,
                                      L"deleteRange", KRX_HERE);
        if (ulStartPos == ulEndPos)
            throw CKRXBadArgException(L"ulEndPos & ulStartPos", L"start and end positions can't be equal",
                                      kClassName, L"deleteRange", KRX_HERE);
        if (ulStartPos < ulEndPos)
        {
            // Keep 0..start and end..length-1.
            unsigned long ulLeft = bDeleteStart ? ulStartPos : ulStartPos + 1;
            unsigned long ulRightStart = bDeleteEnd ? ulEndPos + 1 : ulEndPos;
            // Both pieces point into this string's own block. assignUnits builds the new block
            // aside before freeing the old one.
            return assignUnits(m_pBuffer, ulLeft, m_pBuffer + ulRightStart, ulLength - ulRightStart);
        }
        // Wrapped range: keep end..start.
        unsigned long ulFirst = bDeleteEnd ? ulEndPos + 1 : ulEndPos;
        unsigned long ulPastLast = bDeleteStart ? ulStartPos : ulStartPos + 1;
        return assignUnits(m_pBuffer + ulFirst, ulPastLast - ulFirst);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::extract(CKRXWCharString& result, unsigned long ulStartPos, unsigned long ulEndPos,
                              bool bIncludeStart, bool bIncludeEnd) const
{
    try
    {
        // A start after the end is refused. A wrapped range belongs to deleteRange.
        if (ulEndPos < ulStartPos)
            throw CKRXBadArgException(L"ulStartPos",
                                      L"start position can't be greater than end position - use extractOutside( ) "
                                      L"or deleteRange( ) instead",
                                      kClassName, L"extract", KRX_HERE);
        CKRXWCharString extracted;
        if (ulStartPos == ulEndPos)
        {
            // A single position is taken when either flag includes it. With neither flag set, the
            // result is empty.
            if (bIncludeStart || bIncludeEnd)
            {
                // Checked against the count: throws past the block.
                unsigned short unit = (*this)[ulStartPos];
                // A NUL at that position gives an empty result rather than a string that holds a
                // NUL.
                if (unit != 0 && !extracted.assignUnits(&unit, 1))
                    return false;
            }
        }
        else
        {
            // Deleting the wrapped range end..start leaves start..end.
            if (!extracted.copyFrom(*this) ||
                !extracted.deleteRange(ulEndPos, ulStartPos, !bIncludeEnd, !bIncludeStart))
                return false;
        }
        // result is replaced only on success.
        result.swapWith(extracted);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

bool CKRXWCharString::remove(const CKRXWCharString& subString, unsigned long ulOccurrance,
                             SubStringMode subStringMode)
{
    try
    {
        if (!isValid())
            return false;
        // All occurrences are counted, overlapping ones included. With none, the method fails and
        // the string is unchanged.
        unsigned long ulFound = getNumOccurrences(subString);
        if (ulFound == 0)
            return false;
        unsigned long ulPasses = 0;
        // The counted total becomes the limit on repeated removals.
        if (subStringMode == ssmAll)
        {
            ulPasses = ulFound;
        }
        else if (subStringMode == ssmOccur || subStringMode == ssmNum)
        {
            if (ulOccurrance == 0)
                throw CKRXBadArgException(L"ulOccurrance",
                                          subStringMode == ssmOccur
                                              ? L"ssmOccur mode requires ulOccurrance to be greater than 0"
                                              : L"ssmNum mode requires ulOccurrance to be greater than 0",
                                          kClassName, L"remove", KRX_HERE);
            if (ulFound < ulOccurrance)
                throw CKRXBadArgException(L"ulOccurrance",
                                          L"there aren't enough strings to accommodate ulOccurrance", kClassName,
                                          L"remove", KRX_HERE);
            // ssmNum removes the first ulOccurrance occurrences one after another; ssmOccur
            // removes only the ulOccurrance-th one.
            ulPasses = subStringMode == ssmNum ? ulOccurrance : 1;
        }
        else
        {
            throw CKRXBadArgException(L"subStringMode", L"invalid mode", kClassName, L"remove", KRX_HERE);
        }

        unsigned long ulLength = getLength();
        unsigned long ulSubLength = subString.getLength();
        // An empty sub-string is found everywhere and removes nothing.
        if (ulSubLength == 0)
            return compact();
        // The ulOccurrance-th occurrence from the start is cut out by joining the units before and
        // after it. Overlapping occurrences count when numbering.
        if (subStringMode == ssmOccur)
        {
            unsigned long ulPos = 0;
            if (!find(subString, ulOccurrance, pmFromStart, ulPos))
                return false;
            unsigned long ulRest = ulPos + ulSubLength;
            // For "abcab" with "ab" and occurrence 2, the match is at 3 and the rest starts at 5,
            // so the result is "abc".
            return assignUnits(m_pBuffer, ulPos, m_pBuffer + ulRest, ulLength - ulRest);
        }
        CKRXBuffer<unsigned short> kept;
        unsigned long ulKept = 0;
        // Text newly joined by a removal can match again. For "aabb" with "ab" and ssmAll, one
        // occurrence is counted, so one removal is made and "ab" remains.
        if (!removeFirstOccurrences(m_pBuffer, ulLength, subString.m_pBuffer, ulSubLength, ulPasses, kept, ulKept))
            return false;
        // When no units are left, the string is released.
        return assignUnits(kept.getBuffer(), ulKept);
    }
    KRX_CATCH_ALL(errno)
    return false;
}
