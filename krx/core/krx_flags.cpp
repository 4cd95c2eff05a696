// krx_flags.cpp - CKRXFlags: a 32-bit set of option bits.
#include "krx_flags.h"

#include "krx_trace.h"

CKRXFlags::CKRXFlags(unsigned long ulFlags) : m_ulFlags(ulFlags)
{
    KRX_TRACE_AT(L"CKRXFlags", L"CKRXFlags", L"krx_flags");
    KRX_TRACE_BOOL(true);
}

CKRXFlags& CKRXFlags::operator=(const CKRXFlags& other)
{
    KRX_TRACE_AT(L"CKRXFlags", L"operator=", L"krx_flags");
    m_ulFlags = other.m_ulFlags;
    KRX_TRACE_BOOL(true);
    return *this;
}

bool CKRXFlags::operator!=(const CKRXFlags& other) const
{
    KRX_TRACE_AT(L"CKRXFlags", L"operator!=", L"krx_flags");
    return KRX_TRACE_LOGICAL(m_ulFlags != other.m_ulFlags);
}

bool CKRXFlags::hasFlags(unsigned long ulFlags) const
{
    KRX_TRACE_AT(L"CKRXFlags", L"hasFlags", L"krx_flags");
    return KRX_TRACE_LOGICAL((m_ulFlags & ulFlags) == ulFlags);
}

bool CKRXFlags::getIndex(unsigned long ulFlag, unsigned long& ulIndex) const
{
    KRX_TRACE_AT(L"CKRXFlags", L"getIndex", L"krx_flags");
    if (!hasFlags(ulFlag))
        return KRX_TRACE_BOOL(false);

    // Halve until one bit is left: the number of halvings is the position of
    // the highest bit. Only ulFlag == 0 runs out without one.
    unsigned long ulValue = m_ulFlags & ulFlag;
    unsigned long ulPosition = 0;
    while (ulValue > 1)
    {
        ulValue >>= 1;
        ++ulPosition;
    }
    if (ulValue != 1)
        return KRX_TRACE_BOOL(false);

    ulIndex = ulPosition;
    return KRX_TRACE_BOOL(true);
}
