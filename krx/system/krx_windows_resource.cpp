// CKRXWindowsResource: strings from a module's string table. Contracts are
// in krx_windows_resource.h.

#include "krx_windows_resource.h"

#include <utility>

#include "krx_buffer.h"
#include "krx_catch.h"
#include "krx_trace.h"

namespace
{
const wchar_t* const kClassName = L"CKRXWindowsResource";
const wchar_t* const kSourceName = L"krx_windows_resource";
}  // namespace

CKRXWindowsResource::CKRXWindowsResource()
    // The program's own executable, whatever its path: a module handle does
    // not depend on how long the path is.
    : m_hModule(::GetModuleHandleW(nullptr)), m_szLibraryName(), m_bOwnsModule(false)
{
    KRX_TRACE_AT(kClassName, L"Default Constructor", kSourceName);
    KRX_TRACE_BOOL(m_hModule != nullptr);
}

CKRXWindowsResource::~CKRXWindowsResource()
{
    KRX_TRACE_AT(kClassName, L"Destructor", kSourceName);
    if (m_bOwnsModule && m_hModule != nullptr)
        ::FreeLibrary(m_hModule);
    KRX_TRACE_BOOL(true);
}

bool CKRXWindowsResource::loadString(unsigned long ulStringId, CKRXWCharString& szString)
{
    KRX_TRACE_AT(kClassName, L"loadString", kSourceName);
    try
    {
        CKRXBuffer<unsigned short> buffer;
        if (!buffer.allocate(KRX_RESOURCE_STRING_CHARS))
            return KRX_TRACE_BOOL(false);
        wchar_t* pszText = reinterpret_cast<wchar_t*>(buffer.getBuffer());
        const int iLength = ::LoadStringW(m_hModule, static_cast<UINT>(ulStringId), pszText,
                                          static_cast<int>(KRX_RESOURCE_STRING_CHARS));
        if (iLength <= 0)
            throw CKRXLoadStringException(static_cast<int>(ulStringId),
                                          m_szLibraryName.isValid() ? m_szLibraryName.getWideBuffer()
                                                                    : L"Unknown resource DLL",
                                          ::GetLastError(), kClassName, L"loadString", KRX_HERE);
        // The buffer comes zero-filled, so the text always ends in a NUL.
        CKRXWCharString text(buffer);
        if (!text.isValid())
            throw CKRXMemAllocException(L"szString", kClassName, L"loadString", KRX_HERE);
        szString = std::move(text);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}
