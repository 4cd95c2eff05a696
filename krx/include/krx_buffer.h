#pragma once
// CKRXBuffer<T>: the library's owning array of plain elements.
//
// A buffer is a heap block and its exact element count; there is never any
// spare capacity. It is used with T = unsigned char (byte buffers) and
// T = unsigned short (UTF-16 code units, the base of CKRXWCharString); every
// operation is written once for any T.
//
// Invariant kept by every operation: either getBuffer() is null and
// getNumElems() is 0, or getBuffer() points to exactly getNumElems() elements.
// A buffer is valid when the pointer is non-null and the count non-zero.
//
// Memory: blocks come from and return to the C++ free store (non-throwing
// operator new, operator delete). A fresh block is zero-filled; a block is
// zero-filled again before it is freed, so released memory never keeps old
// contents. An allocation failure is reported as a
// failure (false / empty result), never as a termination.
//
// Failures: every operation except the constructors and operator[] catches
// what it raises, logs it once (library objects unless already logged, any
// other exception as CKRXUnhandledExceptionException with errno) and returns
// its failure value: false, the buffer itself for operator= and operator+=,
// an empty buffer for the conversions. Constructors throw
// CKRXBufferInitException; operator[] throws CKRXIndexOutOfBoundsException.
// A buffer whose operation failed for lack of memory is left empty, never
// half-filled.
//
// Element counts are unsigned 32-bit. Every count computed from two others is
// checked for 32-bit overflow, so no offset or count can make an operation
// touch memory outside its block.
//
// The destructor is not virtual: a buffer, or a string, is never deleted
// through a pointer to a base.

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "krx_catch.h"
#include "krx_exceptions.h"

template <typename T>
class CKRXBuffer
{
    template <typename U> friend class CKRXBuffer;

public:
    // allocate(ulNumElems); 0 gives the empty buffer.
    // Throws CKRXBufferInitException when the block cannot be obtained.
    explicit CKRXBuffer(unsigned long ulNumElems = 0);

    // pSource non-null and ulNumElems non-zero: ulOffset + ulNumElems zeroed
    // elements, with ulNumElems elements of pSource copied to ulOffset.
    // pSource null and ulNumElems non-zero: ulNumElems zeroed elements, the
    // offset ignored. ulNumElems 0: empty.
    // Throws: a library exception raised inside is logged and thrown on
    // unchanged; anything else is logged as CKRXUnhandledExceptionException
    // and replaced by CKRXBufferInitException. An offset + count beyond 32
    // bits is a bad argument.
    CKRXBuffer(const T* pSource, unsigned long ulNumElems, unsigned long ulOffset = 0);

    // Deep copy (same count, same elements). Throws CKRXBufferInitException
    // when the copy cannot be made; the cause has been logged by then.
    CKRXBuffer(const CKRXBuffer& other);

    // Takes over other's block; other is left empty. Never fails.
    CKRXBuffer(CKRXBuffer&& other) noexcept;

    // release(); a failure to free is logged, never thrown.
    ~CKRXBuffer();

    // Releases the current block (fails if that fails), then obtains
    // ulNumElems zeroed elements. 0 leaves the buffer empty and succeeds.
    // On failure (CKRXMemAllocException "m_pBuffer", logged) the buffer is
    // empty and the result false.
    virtual bool allocate(unsigned long ulNumElems);

    // Zero-fills and frees the block. A failure to free would be logged as
    // CMemDestroyFailWarning ("m_pBuffer") and give false; the allocator in
    // use cannot fail to free. In every case the buffer is empty afterwards.
    virtual bool release();

    // New block of ulNumElems elements keeping the first
    // min(ulNumElems, old count) elements; growth adds zeroed elements.
    // The old block is given up before the new one is requested: if that
    // fails the buffer is empty and the result false.
    virtual bool resize(unsigned long ulNumElems);

    // The block (null when empty) and its element count.
    T* getBuffer() { return m_pBuffer; }
    const T* getBuffer() const { return m_pBuffer; }
    unsigned long getNumElems() const { return m_ulNumElems; }

    // Makes this buffer an exact copy of other (same count, same elements).
    // The new block is filled aside and only then replaces the old one, so
    // a copy that cannot be made (CKRXMemAllocException "m_pBuffer", logged)
    // gives false with this buffer unchanged. Copying a buffer onto itself
    // changes nothing (true). This is the copy to use wherever a copy's
    // success matters (krxCopy, krx_copy.h, calls it).
    bool copyFrom(const CKRXBuffer& other);

    // copyFrom(other), reported only through the buffer: on failure the
    // buffer is empty. Self-assignment leaves the buffer as it is.
    CKRXBuffer& operator=(const CKRXBuffer& other);

    // Takes over other's block (this buffer's old block is released).
    CKRXBuffer& operator=(CKRXBuffer&& other) noexcept;

    // The element at ulIndex. An index not below the count throws
    // CKRXIndexOutOfBoundsException ("Index out of array bounds") to the
    // caller; nothing else in this class lets an exception out.
    T& operator[](unsigned long ulIndex);
    const T& operator[](unsigned long ulIndex) const;

    // Zero-fills the block; false when there is none.
    bool wipe();

    // Appends all of other's elements (count becomes n + other's count).
    // False if the new block cannot be obtained (buffer then empty) or the
    // combined count would exceed 32 bits (buffer unchanged).
    bool append(const CKRXBuffer& other);

    // As append(other); returns the buffer itself.
    CKRXBuffer& operator+=(const CKRXBuffer& other);

    // Writes other from ulOffset on and makes the count exactly
    // ulOffset + other's count (elements behind the written range are
    // dropped; ulOffset == count appends). ulOffset past the count is a bad
    // argument ("ulOffset", "can't append a buffer at an offset past the
    // bounds of this buffer") and leaves the buffer unchanged. The result is
    // that of write(other, ulOffset, false).
    bool append(const CKRXBuffer& other, unsigned long ulOffset);

    // Copies other to ulOffset without changing the count. An empty other is
    // a bad argument ("buffer", "buffer is of zero size - can't write").
    // When other does not fit: without bGrow a bad argument ("buffer",
    // "buffer + offset will overrun this buffer"), buffer unchanged; with
    // bGrow the result of append(other, ulOffset). A failed grow is reported
    // as CKRXMemoryCopyException.
    bool write(const CKRXBuffer& other, unsigned long ulOffset, bool bGrow);

    // Copies ulNumElems elements from ulOffset into result (result is
    // emptied first; it may be this buffer itself). ulNumElems 0: true,
    // result empty. A range that does not lie inside the buffer is a bad
    // argument ("ulNumElems + ulOffset", "can't read more elements than are
    // in this buffer"): ulNumElems is set to the number of elements that
    // could have been read (0 when ulOffset is past the end) and the result
    // is false. The range test cannot overflow.
    bool read(CKRXBuffer& result, unsigned long ulOffset, unsigned long& ulNumElems) const;

    // As above into caller memory of at least ulNumElems elements. A null
    // pBuffer is a bad argument ("pBuffer", "value is NULL"). pBuffer is
    // written only on success.
    bool read(T* pBuffer, unsigned long ulOffset, unsigned long& ulNumElems) const;

    // The elements as bytes in memory order (for 16-bit units: low byte
    // first), 2 x count bytes for a 16-bit buffer. Empty on failure.
    CKRXBuffer<unsigned char> toByteBuffer() const;

    // The bytes as 16-bit units in memory order, ceil(bytes / 2) units; an
    // odd last byte is completed with a zero high byte. Empty on failure.
    CKRXBuffer<unsigned short> toUnitBuffer() const;

protected:
    T* m_pBuffer;
    unsigned long m_ulNumElems;

    // Exchanges blocks and counts with other (no allocation, cannot fail).
    void swapWith(CKRXBuffer& other) noexcept;

private:
    static T* obtainBlock(unsigned long ulNumElems);
    static bool giveBackBlock(T* pBlock, unsigned long ulNumElems);
    // memcpy with the library's copy check.
    static void copyElements(T* pDest, const T* pSource, unsigned long ulNumElems,
                             const wchar_t* szMethod);
};

// ---------------------------------------------------------------------------
// Implementation

template <typename T>
T* CKRXBuffer<T>::obtainBlock(unsigned long ulNumElems)
{
    // The non-throwing form: running out of memory is a null result that the
    // caller reports, never a termination.
    void* pBlock = ::operator new(static_cast<size_t>(ulNumElems) * sizeof(T), std::nothrow);
    if (pBlock != nullptr)
        std::memset(pBlock, 0, static_cast<size_t>(ulNumElems) * sizeof(T));
    return static_cast<T*>(pBlock);
}

template <typename T>
bool CKRXBuffer<T>::giveBackBlock(T* pBlock, unsigned long ulNumElems)
{
    // SecureZeroMemory is not removed by the optimiser although the block
    // is never read again. Freeing itself cannot fail.
    SecureZeroMemory(pBlock, static_cast<SIZE_T>(ulNumElems) * sizeof(T));
    ::operator delete(pBlock);
    return true;
}

template <typename T>
void CKRXBuffer<T>::copyElements(T* pDest, const T* pSource, unsigned long ulNumElems,
                                 const wchar_t* szMethod)
{
    if (ulNumElems == 0)
        return;
    // memmove: source and destination may be the same block (write of a
    // buffer into itself).
    if (std::memmove(pDest, pSource, static_cast<size_t>(ulNumElems) * sizeof(T)) != pDest)
        throw CKRXMemoryCopyException(errno, L"CKRXBuffer", szMethod, KRX_HERE);
}

template <typename T>
void CKRXBuffer<T>::swapWith(CKRXBuffer& other) noexcept
{
    T* pBuffer = m_pBuffer;
    unsigned long ulNumElems = m_ulNumElems;
    m_pBuffer = other.m_pBuffer;
    m_ulNumElems = other.m_ulNumElems;
    other.m_pBuffer = pBuffer;
    other.m_ulNumElems = ulNumElems;
}

template <typename T>
CKRXBuffer<T>::CKRXBuffer(unsigned long ulNumElems) : m_pBuffer(nullptr), m_ulNumElems(0)
{
    if (!allocate(ulNumElems))
        throw CKRXBufferInitException(L"CKRXBuffer", L"CKRXBuffer", KRX_HERE, true);
}

template <typename T>
CKRXBuffer<T>::CKRXBuffer(const T* pSource, unsigned long ulNumElems, unsigned long ulOffset)
    : m_pBuffer(nullptr), m_ulNumElems(0)
{
    if (ulNumElems == 0)
        return;
    if (pSource == nullptr)
        ulOffset = 0;
    try
    {
        if (ulOffset > 0xFFFFFFFFUL - ulNumElems)
            throw CKRXBadArgException(L"ulOffset", L"offset + count exceeds the largest buffer",
                                      L"CKRXBuffer", L"CKRXBuffer", KRX_HERE);
        if (allocate(ulOffset + ulNumElems))
        {
            if (pSource != nullptr)
                copyElements(m_pBuffer + ulOffset, pSource, ulNumElems, L"CKRXBuffer");
            return;
        }
    }
    // No destructor runs for an object whose constructor throws: the block
    // is given back here.
    catch (CKRXLogging& caught)
    {
        release();
        krxLogIfNotLogged(caught);
        throw;
    }
    catch (...)
    {
        release();
        krxReportUnhandledException(static_cast<unsigned long>(errno), KRX_HERE);
        throw CKRXBufferInitException(L"CKRXBuffer", L"CKRXBuffer", KRX_HERE, true);
    }
    throw CKRXBufferInitException(L"CKRXBuffer", L"CKRXBuffer", KRX_HERE, true);
}

template <typename T>
CKRXBuffer<T>::CKRXBuffer(const CKRXBuffer& other) : m_pBuffer(nullptr), m_ulNumElems(0)
{
    if (!copyFrom(other))
        throw CKRXBufferInitException(L"CKRXBuffer", L"CKRXBuffer", KRX_HERE, true);
}

template <typename T>
CKRXBuffer<T>::CKRXBuffer(CKRXBuffer&& other) noexcept : m_pBuffer(nullptr), m_ulNumElems(0)
{
    swapWith(other);
}

template <typename T>
CKRXBuffer<T>::~CKRXBuffer()
{
    release();
}

template <typename T>
bool CKRXBuffer<T>::allocate(unsigned long ulNumElems)
{
    try
    {
        if (!release())
            return false;
        if (ulNumElems == 0)
            return true;
        T* pBlock = obtainBlock(ulNumElems);
        if (pBlock == nullptr)
            throw CKRXMemAllocException(L"m_pBuffer", L"CKRXBuffer", L"allocate", KRX_HERE);
        m_pBuffer = pBlock;
        m_ulNumElems = ulNumElems;
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::release()
{
    T* pBlock = m_pBuffer;
    unsigned long ulNumElems = m_ulNumElems;
    m_pBuffer = nullptr;
    m_ulNumElems = 0;
    if (pBlock == nullptr || giveBackBlock(pBlock, ulNumElems))
        return true;
    try
    {
        // Constructing the warning logs it; it is not thrown.
        CMemDestroyFailWarning(L"m_pBuffer", L"CKRXBuffer", L"release", KRX_HERE);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::resize(unsigned long ulNumElems)
{
    try
    {
        // The old block moves into a holder that wipes and frees it on every
        // path; this buffer stays empty until the new block exists.
        CKRXBuffer old;
        old.swapWith(*this);
        if (!allocate(ulNumElems))
            return false;
        unsigned long ulKeep = old.m_ulNumElems < ulNumElems ? old.m_ulNumElems : ulNumElems;
        copyElements(m_pBuffer, old.m_pBuffer, ulKeep, L"resize");
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::copyFrom(const CKRXBuffer& other)
{
    if (&other == this)
        return true;
    try
    {
        CKRXBuffer copy;
        if (!copy.allocate(other.m_ulNumElems))
            return false;
        copyElements(copy.m_pBuffer, other.m_pBuffer, other.m_ulNumElems, L"operator=");
        // copy now holds the old block and wipes and frees it on leaving.
        swapWith(copy);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
CKRXBuffer<T>& CKRXBuffer<T>::operator=(const CKRXBuffer& other)
{
    if (!copyFrom(other))
        release();
    return *this;
}

template <typename T>
CKRXBuffer<T>& CKRXBuffer<T>::operator=(CKRXBuffer&& other) noexcept
{
    if (&other != this)
    {
        // other's destructor releases (wipes and frees) our old block.
        swapWith(other);
        other.release();
    }
    return *this;
}

template <typename T>
T& CKRXBuffer<T>::operator[](unsigned long ulIndex)
{
    if (ulIndex >= m_ulNumElems)
        throw CKRXIndexOutOfBoundsException(L"CKRXBuffer", L"operator[]", KRX_HERE);
    return m_pBuffer[ulIndex];
}

template <typename T>
const T& CKRXBuffer<T>::operator[](unsigned long ulIndex) const
{
    if (ulIndex >= m_ulNumElems)
        throw CKRXIndexOutOfBoundsException(L"CKRXBuffer", L"operator[]", KRX_HERE);
    return m_pBuffer[ulIndex];
}

template <typename T>
bool CKRXBuffer<T>::wipe()
{
    if (m_pBuffer == nullptr)
        return false;
    SecureZeroMemory(m_pBuffer, static_cast<SIZE_T>(m_ulNumElems) * sizeof(T));
    return true;
}

template <typename T>
bool CKRXBuffer<T>::append(const CKRXBuffer& other)
{
    try
    {
        // Appending a buffer to itself: its elements must survive the resize.
        CKRXBuffer selfCopy;
        const CKRXBuffer* pSource = &other;
        if (pSource == this)
        {
            if (!selfCopy.copyFrom(other))
                return false;
            pSource = &selfCopy;
        }
        unsigned long ulOld = m_ulNumElems;
        if (pSource->m_ulNumElems > 0xFFFFFFFFUL - ulOld)
            throw CKRXBadArgException(L"buffer", L"appending would exceed the largest buffer",
                                      L"CKRXBuffer", L"append", KRX_HERE);
        if (!resize(ulOld + pSource->m_ulNumElems))
            return false;
        copyElements(m_pBuffer + ulOld, pSource->m_pBuffer, pSource->m_ulNumElems, L"append");
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
CKRXBuffer<T>& CKRXBuffer<T>::operator+=(const CKRXBuffer& other)
{
    append(other);
    return *this;
}

template <typename T>
bool CKRXBuffer<T>::append(const CKRXBuffer& other, unsigned long ulOffset)
{
    try
    {
        if (ulOffset > m_ulNumElems)
            throw CKRXBadArgException(L"ulOffset",
                                      L"can't append a buffer at an offset past the bounds of this buffer",
                                      L"CKRXBuffer", L"append", KRX_HERE);
        CKRXBuffer selfCopy;
        const CKRXBuffer* pSource = &other;
        if (pSource == this)
        {
            if (!selfCopy.copyFrom(other))
                return false;
            pSource = &selfCopy;
        }
        if (pSource->m_ulNumElems > 0xFFFFFFFFUL - ulOffset)
            throw CKRXBadArgException(L"buffer", L"appending would exceed the largest buffer",
                                      L"CKRXBuffer", L"append", KRX_HERE);
        if (!resize(ulOffset + pSource->m_ulNumElems))
            return false;
        return write(*pSource, ulOffset, false);
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::write(const CKRXBuffer& other, unsigned long ulOffset, bool bGrow)
{
    try
    {
        if (other.m_ulNumElems == 0)
            throw CKRXBadArgException(L"buffer", L"buffer is of zero size - can't write",
                                      L"CKRXBuffer", L"write", KRX_HERE);
        // Written as a subtraction so that a huge offset cannot wrap round.
        bool bFits = ulOffset <= m_ulNumElems && other.m_ulNumElems <= m_ulNumElems - ulOffset;
        if (bFits)
        {
            copyElements(m_pBuffer + ulOffset, other.m_pBuffer, other.m_ulNumElems, L"write");
            return true;
        }
        if (!bGrow)
            throw CKRXBadArgException(L"buffer", L"buffer + offset will overrun this buffer",
                                      L"CKRXBuffer", L"write", KRX_HERE);
        if (!append(other, ulOffset))
            throw CKRXMemoryCopyException(errno, L"CKRXBuffer", L"write", KRX_HERE);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::read(CKRXBuffer& result, unsigned long ulOffset, unsigned long& ulNumElems) const
{
    try
    {
        if (&result != this)
            result.release();
        CKRXBuffer taken;
        if (ulNumElems != 0)
        {
            // Compared without forming ulOffset + ulNumElems, which could
            // wrap round and let the copy leave the block.
            bool bInside = ulOffset <= m_ulNumElems && ulNumElems <= m_ulNumElems - ulOffset;
            if (!bInside)
            {
                ulNumElems = ulOffset <= m_ulNumElems ? m_ulNumElems - ulOffset : 0;
                if (&result == this)
                    result.release();
                throw CKRXBadArgException(L"ulNumElems + ulOffset",
                                          L"can't read more elements than are in this buffer",
                                          L"CKRXBuffer", L"read", KRX_HERE);
            }
            if (!taken.allocate(ulNumElems))
            {
                result.release();
                return false;
            }
            copyElements(taken.m_pBuffer, m_pBuffer + ulOffset, ulNumElems, L"read");
        }
        // When result is this buffer, taken now holds the old block and
        // wipes and frees it on leaving.
        result.swapWith(taken);
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
bool CKRXBuffer<T>::read(T* pBuffer, unsigned long ulOffset, unsigned long& ulNumElems) const
{
    try
    {
        if (pBuffer == nullptr)
            throw CKRXBadArgException(L"pBuffer", L"value is NULL", L"CKRXBuffer", L"read", KRX_HERE);
        CKRXBuffer taken;
        if (!read(taken, ulOffset, ulNumElems))
            return false;
        copyElements(pBuffer, taken.m_pBuffer, ulNumElems, L"read");
        return true;
    }
    KRX_CATCH_ALL(errno)
    return false;
}

template <typename T>
CKRXBuffer<unsigned char> CKRXBuffer<T>::toByteBuffer() const
{
    CKRXBuffer<unsigned char> bytes;
    try
    {
        unsigned long long ullBytes = static_cast<unsigned long long>(m_ulNumElems) * sizeof(T);
        if (ullBytes > 0xFFFFFFFFULL)
            throw CKRXBadArgException(L"this", L"too many elements for a byte buffer",
                                      L"CKRXBuffer", L"toByteBuffer", KRX_HERE);
        if (bytes.allocate(static_cast<unsigned long>(ullBytes)) && ullBytes != 0)
            std::memcpy(bytes.m_pBuffer, m_pBuffer, static_cast<size_t>(ullBytes));
    }
    KRX_CATCH_ALL(errno)
    return bytes;
}

template <typename T>
CKRXBuffer<unsigned short> CKRXBuffer<T>::toUnitBuffer() const
{
    CKRXBuffer<unsigned short> units;
    try
    {
        unsigned long long ullBytes = static_cast<unsigned long long>(m_ulNumElems) * sizeof(T);
        unsigned long long ullUnits = (ullBytes + 1) / 2;
        if (ullUnits > 0xFFFFFFFFULL)
            throw CKRXBadArgException(L"this", L"too many elements for a unit buffer",
                                      L"CKRXBuffer", L"toUnitBuffer", KRX_HERE);
        // The fresh block is zeroed, which completes an odd last byte.
        if (units.allocate(static_cast<unsigned long>(ullUnits)) && ullBytes != 0)
            std::memcpy(units.m_pBuffer, m_pBuffer, static_cast<size_t>(ullBytes));
    }
    KRX_CATCH_ALL(errno)
    return units;
}
