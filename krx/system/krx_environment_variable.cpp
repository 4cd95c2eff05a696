// CKRXEnvironmentVariable: one variable of the process environment.

#include "krx_environment_variable.h"

#include <utility>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_trace.h"

namespace
{
const wchar_t kClassName[] = L"CKRXEnvironmentVariable";
const wchar_t kSourceName[] = L"krx_environment_variable";
}  // namespace

CKRXEnvironmentVariable::CKRXEnvironmentVariable(const CKRXWCharString& name)
{
    // A name that cannot be copied leaves the object without one (the string
    // has logged why); getValue then reports the missing name.
    krxCopy(m_strName, name);
}

CKRXEnvironmentVariable::~CKRXEnvironmentVariable()
{
}

bool CKRXEnvironmentVariable::readInto(unsigned long cchBuffer, CKRXWCharString& text,
                                       unsigned long& cchNeeded) const
{
    CKRXBuffer<unsigned short> units(cchBuffer);
    const DWORD cch = ::GetEnvironmentVariableW(m_strName.getWideBuffer(),
                                                reinterpret_cast<wchar_t*>(units.getBuffer()), cchBuffer);
    // 0: not set, or set to the empty text. cchBuffer or more: the buffer was
    // too small and holds nothing valid; the answer is the size asked for.
    if (cch == 0 || cch >= cchBuffer)
    {
        cchNeeded = cch;
        return false;
    }
    CKRXWCharString read(units);
    if (read.getLength() != cch)
        throw CKRXMemAllocException(L"value", kClassName, L"getValue", KRX_HERE);
    text = std::move(read);
    return true;
}

bool CKRXEnvironmentVariable::getValue(CKRXWCharString& value)
{
    KRX_TRACE_AT(kClassName, L"getValue", kSourceName);
    try
    {
        if (m_strName.getLength() == 0)
            throw CKRXUnknownVariableNameException(kClassName, L"getValue", KRX_HERE);
        CKRXWCharString text;
        unsigned long cchNeeded = 0;
        bool bRead = readInto(KRX_ENVIRONMENT_VALUE_CHARS, text, cchNeeded);
        if (!bRead && cchNeeded > KRX_ENVIRONMENT_VALUE_CHARS)
            bRead = readInto(cchNeeded, text, cchNeeded);
        if (!bRead)
            return KRX_TRACE_BOOL(false);
        value = std::move(text);
        return KRX_TRACE_BOOL(true);
    }
    catch (CKRXLogging& caught)
    {
        krxLogIfNotLogged(caught);
    }
    catch (...)
    {
        KRX_TRACE_BOOL(false);
        throw CKRXUnhandledExceptionException(::GetLastError(), kClassName, L"getValue", KRX_HERE);
    }
    return KRX_TRACE_BOOL(false);
}
