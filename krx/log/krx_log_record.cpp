// Log record strings and level names.

#include "krx_log_record.h"

#include <cstdlib>
#include <cwchar>

// Maps one level constant to its printable name; any value that is not exactly one of the twelve
// levels, such as zero or several levels together, reads as "UNSPECIFIED".
const wchar_t* krxLevelName(unsigned long ulLevel)
{
    switch (ulLevel)
    {
    case KRX_LEVEL_CRITICAL:      return L"CRITICAL";
    case KRX_LEVEL_EXCEPTION_BAD: return L"EXCEPTION_BAD";
    case KRX_LEVEL_EXCEPTION_OK:  return L"EXCEPTION_OK";
    case KRX_LEVEL_ERROR:         return L"ERROR";
    case KRX_LEVEL_WARNING:       return L"WARNING";
    case KRX_LEVEL_DEBUG:         return L"DEBUG";
    case KRX_LEVEL_INFORMATION:   return L"INFORMATION";
    case KRX_LEVEL_NOTIFICATION:  return L"NOTIFICATION";
    case KRX_LEVEL_ENTRY:         return L"ENTRY";
    case KRX_LEVEL_EXIT:          return L"EXIT";
    case KRX_LEVEL_SUCCESS:       return L"SUCCESS";
    case KRX_LEVEL_FAILURE:       return L"FAILURE";
    default:                      return L"UNSPECIFIED";
    }
}

// Copies through set, so assigning a string to itself returns at once without copying.
CKRXLogString& CKRXLogString::operator=(const CKRXLogString& other)
{
    set(other.m_psz);
    return *this;
}

void CKRXLogString::set(const wchar_t* psz)
{
    // The same pointer is already held, so there is nothing to copy or free.
    if (psz == m_psz)
        return;
    // Copy before freeing: psz may point into the text being replaced.
    wchar_t* pszCopy = nullptr;
    // Empty text, or a copy that cannot be allocated, still frees the old text and leaves the
    // string null, which callers such as fillModuleName check with isNull.
    if (!krxIsEmptyText(psz))
    {
        const std::size_t cch = std::wcslen(psz) + 1;
        pszCopy = static_cast<wchar_t*>(std::malloc(cch * sizeof(wchar_t)));
        if (pszCopy != nullptr)
            std::wmemcpy(pszCopy, psz, cch);
    }
    clear();
    m_psz = pszCopy;
}

void CKRXLogString::clear()
{
    std::free(m_psz);
    m_psz = nullptr;
}

// Frees the text of all six strings; the record's other fields keep their values.
void CKRXLogRecord::clearStrings()
{
    message.clear();
    moduleName.clear();
    outputPath.clear();
    className.clear();
    methodName.clear();
    sourceFile.clear();
}
