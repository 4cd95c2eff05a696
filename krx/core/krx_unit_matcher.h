#pragma once
// CUnitMatcher: linear-time search of UTF-16 units, and CPositions, the
// positions it finds, shared by the sources of CKRXWCharString. Internal to
// the string; not part of the library's interface.

#include <memory>
#include <new>

namespace krx_detail
{

// An array of unit positions (or matcher states) that grows at its end.
// The string's own rather than std::vector: the standard containers' length
// checks bring the C++ library's exception texts, and the string class that
// carries them, into every program that searches a string - a third of the
// shipped installer. Allocation failures throw std::bad_alloc, as the
// containers' do, for the string operations' catch sites.
class CPositions
{
public:
    // ulCount positions, all 0.
    explicit CPositions(unsigned long ulCount = 0) : m_ulCount(ulCount), m_ulCapacity(ulCount)
    {
        if (ulCount != 0)
            m_pPositions.reset(new unsigned long[ulCount]());
    }

    unsigned long size() const { return m_ulCount; }
    unsigned long& operator[](unsigned long i) { return m_pPositions[i]; }
    unsigned long operator[](unsigned long i) const { return m_pPositions[i]; }

    void push_back(unsigned long ulPosition)
    {
        if (m_ulCount == m_ulCapacity)
            grow();
        m_pPositions[m_ulCount++] = ulPosition;
    }

    CPositions(CPositions&&) = default;
    CPositions& operator=(CPositions&&) = default;
    CPositions(const CPositions&) = delete;
    CPositions& operator=(const CPositions&) = delete;

private:
    void grow()
    {
        const unsigned long ulMax = static_cast<unsigned long>(-1) / sizeof(unsigned long);
        if (m_ulCapacity >= ulMax)
            throw std::bad_alloc();
        const unsigned long ulCapacity = m_ulCapacity == 0 ? 16 : (m_ulCapacity > ulMax / 2 ? ulMax : m_ulCapacity * 2);
        std::unique_ptr<unsigned long[]> pGrown(new unsigned long[ulCapacity]);
        for (unsigned long i = 0; i < m_ulCount; ++i)
            pGrown[i] = m_pPositions[i];
        m_pPositions = std::move(pGrown);
        m_ulCapacity = ulCapacity;
    }

    std::unique_ptr<unsigned long[]> m_pPositions;
    unsigned long m_ulCount;
    unsigned long m_ulCapacity;
};

// Knuth-Morris-Pratt search over UTF-16 units, reading pattern and text
// either forwards or backwards, so that occurrences are met in the order in
// which they are counted from the start or from the end. Every occurrence is
// reported, overlapping ones included, in time linear in both lengths.
class CUnitMatcher
{
public:
    CUnitMatcher(const unsigned short* pPattern, unsigned long ulLength, bool bBackwards)
        : m_pPattern(pPattern), m_ulLength(ulLength), m_bBackwards(bBackwards), m_border(ulLength)
    {
        unsigned long q = 0;
        for (unsigned long i = 1; i < m_ulLength; ++i)
        {
            while (q > 0 && unit(i) != unit(q))
                q = m_border[q - 1];
            if (unit(i) == unit(q))
                ++q;
            m_border[i] = q;
        }
    }

    // Calls visit(start) for each occurrence in pText[0, ulTextLength) in
    // scanning order; visit returns false to stop. Needs a pattern of at
    // least one unit.
    template <class Visit>
    void scan(const unsigned short* pText, unsigned long ulTextLength, Visit visit) const
    {
        unsigned long q = 0;
        for (unsigned long k = 0; k < ulTextLength; ++k)
        {
            unsigned short c = m_bBackwards ? pText[ulTextLength - 1 - k] : pText[k];
            while (q > 0 && c != unit(q))
                q = m_border[q - 1];
            if (c == unit(q))
                ++q;
            if (q == m_ulLength)
            {
                unsigned long ulStart = m_bBackwards ? ulTextLength - 1 - k : k + 1 - m_ulLength;
                if (!visit(ulStart))
                    return;
                q = m_border[q - 1];
            }
        }
    }

    // The longest proper border of the first q + 1 pattern units.
    unsigned long border(unsigned long q) const { return m_border[q]; }
    unsigned short unit(unsigned long i) const
    {
        return m_bBackwards ? m_pPattern[m_ulLength - 1 - i] : m_pPattern[i];
    }

private:
    const unsigned short* m_pPattern;
    unsigned long m_ulLength;
    bool m_bBackwards;
    CPositions m_border;
};

}  // namespace krx_detail
