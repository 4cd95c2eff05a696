// Token privileges. Contracts are in krx_token_privilege.h.

#include "krx_token_privilege.h"

#include "krx_catch.h"
#include "krx_scoped_handle.h"
#include "krx_trace.h"

namespace
{

const wchar_t* const kClassName = L"CKRXWindowsProcess";
const wchar_t* const kMethodName = L"setPrivilege";

// The process token opened for one call. A failed close is logged and
// otherwise ignored: the privilege change has happened by then.
struct CLocalTokenTraits : CKRXKernelHandleTraits
{
    static void close(Handle hToken) noexcept
    {
        if (::CloseHandle(hToken))
            return;
        try
        {
            CCloseHandleWarning(L"hLocalToken", ::GetLastError(), kClassName, kMethodName, KRX_HERE);
        }
        KRX_CATCH_ALL(::GetLastError())
    }
};

typedef CKRXScopedHandle<CLocalTokenTraits> CLocalToken;

// The current process's own token with the access the adjustment needs.
HANDLE openOwnToken()
{
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &hToken))
        throw CKRXOpenProcessTokenException(L"GetCurrentProcess()", ::GetLastError(), kClassName, kMethodName,
                                            KRX_HERE);
    return hToken;
}

}  // namespace

unsigned long krxAdjustTokenPrivileges(HANDLE hToken, TOKEN_PRIVILEGES& privileges)
{
    // A successful call leaves either ERROR_SUCCESS or ERROR_NOT_ALL_ASSIGNED
    // behind; clearing first makes the answer independent of what was there.
    ::SetLastError(ERROR_SUCCESS);
    const BOOL bAnswered = ::AdjustTokenPrivileges(hToken, FALSE, &privileges, 0, nullptr, nullptr);
    unsigned long ulError = ::GetLastError();
    if (!bAnswered && ulError == ERROR_SUCCESS)
        ulError = ERROR_GEN_FAILURE;
    ::SetLastError(ulError);
    return ulError;
}

bool krxSetTokenPrivilege(const wchar_t* szPrivilege, bool bEnable, HANDLE* phToken)
{
    KRX_TRACE_AT(kClassName, kMethodName, L"krx_windowsprocess");
    try
    {
        // Declared before any throw, so a locally opened token is closed on
        // every path out; a caller's token is never held here.
        CLocalToken localToken;
        HANDLE hToken = phToken != nullptr ? *phToken : nullptr;
        if (hToken == nullptr)
        {
            localToken.reset(openOwnToken());
            hToken = localToken.get();
        }

        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = bEnable ? SE_PRIVILEGE_ENABLED : 0;
        // No name is no privilege; it is not handed to the platform at all.
        if (szPrivilege == nullptr || *szPrivilege == L'\0')
        {
            ::SetLastError(ERROR_NO_SUCH_PRIVILEGE);
            throw CKRXLookupPrivilegeValueException(szPrivilege, ERROR_NO_SUCH_PRIVILEGE, kClassName, kMethodName,
                                                    KRX_HERE);
        }
        if (!::LookupPrivilegeValueW(nullptr, szPrivilege, &privileges.Privileges[0].Luid))
            throw CKRXLookupPrivilegeValueException(szPrivilege, ::GetLastError(), kClassName, kMethodName,
                                                    KRX_HERE);

        const unsigned long ulError = krxAdjustTokenPrivileges(hToken, privileges);
        if (ulError != ERROR_SUCCESS)
            throw CKRXAdjustTokenPrivilegesException(L"hToken", ulError, kClassName, kMethodName, KRX_HERE);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}
