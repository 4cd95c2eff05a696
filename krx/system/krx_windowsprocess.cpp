// CKRXWindowsProcess: token privileges of the current process. Contracts are
// in krx_windowsprocess.h; the work is krxSetTokenPrivilege
// (krx_token_privilege.h), shared with the registry key.

#include "krx_windowsprocess.h"

#include "krx_token_privilege.h"
#include "krx_trace.h"

namespace
{
const wchar_t* const kClassName = L"CKRXWindowsProcess";
const wchar_t* const kSourceName = L"krx_windowsprocess";
}  // namespace

CKRXWindowsProcess::CKRXWindowsProcess()
{
    KRX_TRACE_AT(kClassName, L"Constructor", kSourceName);
    KRX_TRACE_BOOL(true);
}

CKRXWindowsProcess::~CKRXWindowsProcess()
{
    KRX_TRACE_AT(kClassName, L"Destructor ~CKRXWindowsProcess", kSourceName);
    KRX_TRACE_BOOL(true);
}

bool CKRXWindowsProcess::setPrivilege(const CKRXWCharString& szPrivilege, bool bEnable, HANDLE* phToken)
{
    // Traced by krxSetTokenPrivilege under this operation's name.
    return krxSetTokenPrivilege(szPrivilege.getWideBuffer(), bEnable, phToken);
}
