#pragma once
// CUnitMatcher: linear-time search of UTF-16 units, shared by the sources of
// CKRXWCharString. Internal to the string; not part of the library's
// interface.

#include <vector>

namespace krx_detail
{

// Knuth-Morris-Pratt search over UTF-16 units, reading pattern and text
// either forwards or backwards, so that occurrences are met in the order in
// which they are counted from the start or from the end. Every occurrence is
// reported, overlapping ones included, in time linear in both lengths.
class CUnitMatcher
{
public:
    CUnitMatcher(const unsigned short* pPattern, unsigned long ulLength, bool bBackwards)
        : m_pPattern(pPattern), m_ulLength(ulLength), m_bBackwards(bBackwards), m_border(ulLength, 0)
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
    std::vector<unsigned long> m_border;
};

}  // namespace krx_detail
