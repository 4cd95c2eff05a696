// CKRXWinReboot: the shutdown privilege and the request to restart or power
// off. Contracts are in krx_win_reboot.h.

#include "krx_win_reboot.h"

#include "krx_catch.h"
#include "krx_message_box.h"
#include "krx_token_privilege.h"
#include "krx_trace.h"

namespace
{
// Enables the process's shutdown privilege, optionally asks the user, then asks the platform to
// end the session, and afterwards disables the privilege again. token() opens the process token
// once and keeps it in m_hToken. setShutdownPrivilege stores the privilege record it enabled in
// m_tp, and resetShutdownPrivilege reuses that record to disable it. The order of calls matters:
// reset only acts after a successful set. rebootSystem runs doReboot and then always calls reset.
const wchar_t* const kClassName = L"CKRXWinReboot";
const wchar_t* const kSourceName = L"krx_win_reboot";

// Yes lets doReboot go on. Other is a declined answer, which doReboot reports as success. NotAsked
// means the box could not be built or shown.
enum class Answer
{
    Yes,
    Other,
    NotAsked
};

// doReboot's question: a Yes/No box with the caller's caption and text.
Answer askUser(const CKRXWCharString& szCaption, const CKRXWCharString& szText, HWND hOwner)
{
    try
    {
        CKRXMessageBox box(hOwner, szCaption, szText, CKRXFlags(0));
        box.addStyle(CKRXFlags(MB_YESNO));
        // Any setter or show that fails yields NotAsked, so a box that never appeared is not read
        // as the user saying No.
        if (!box.setTitle(szCaption) || !box.setMsg(szText) || !box.showMessageBox())
            return Answer::NotAsked;
        return box.getAnswer() == IDYES ? Answer::Yes : Answer::Other;
    }
    // Exceptions from building the box are logged here and count as a question never asked.
    KRX_CATCH_ALL(::GetLastError())
    return Answer::NotAsked;
}

UINT shutdownFlags(unsigned long ulMode)
{
    // Any mode other than KRX_REBOOT_MODE_POWER_OFF gives a restart. For example,
    // KRX_REBOOT_MODE_RESTART gives EWX_REBOOT | EWX_FORCEIFHUNG.
    return ulMode == KRX_REBOOT_MODE_POWER_OFF ? EWX_POWEROFF | EWX_FORCEIFHUNG : EWX_REBOOT | EWX_FORCEIFHUNG;
}
}  // namespace

CKRXWinReboot::CKRXWinReboot() : m_hToken(), m_tp()
{
    KRX_TRACE_AT(kClassName, L"Default Constructor", kSourceName);
    KRX_TRACE_BOOL(true);
}

CKRXWinReboot::~CKRXWinReboot()
{
    KRX_TRACE_AT(kClassName, L"Destructor", kSourceName);
    m_hToken.reset();
    KRX_TRACE_BOOL(true);
}

// The token is opened once and then cached, so set and reset adjust the same handle. A failure
// throws, naming setShutdownPrivilege as the site.
HANDLE CKRXWinReboot::token()
{
    if (m_hToken.isValid())
        return m_hToken.get();
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &hToken))
        throw CKRXOpenProcessTokenException(L"hProcess", ::GetLastError(), kClassName, L"setShutdownPrivilege",
                                            KRX_HERE);
    // m_hToken takes ownership of the handle from here; the destructor releases it.
    m_hToken.reset(hToken);
    return hToken;
}

bool CKRXWinReboot::setShutdownPrivilege()
{
    KRX_TRACE_AT(kClassName, L"setShutdownPrivilege", kSourceName);
    try
    {
        HANDLE hToken = token();
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (!::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
            throw CKRXLookupPrivilegeValueException(SE_SHUTDOWN_NAME, ::GetLastError(), kClassName,
                                                    L"setShutdownPrivilege", KRX_HERE);
        // The record is kept before the adjustment, so resetShutdownPrivilege has the LUID it
        // needs to disable the privilege.
        m_tp = privileges;
        const unsigned long ulError = krxAdjustTokenPrivileges(hToken, m_tp);
        if (ulError != ERROR_SUCCESS)
            throw CKRXAdjustTokenPrivilegesException(L"m_hToken", ulError, kClassName, L"setShutdownPrivilege",
                                                     KRX_HERE);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXWinReboot::resetShutdownPrivilege()
{
    KRX_TRACE_AT(kClassName, L"setShutdownPrivilege", kSourceName);
    try
    {
        // Without a token the privilege was never enabled here.
        if (m_hToken.isValid() && m_tp.PrivilegeCount == 1)
        {
            // Attributes 0 disables the privilege. The adjustment's result is ignored, and reset
            // reports true whatever happens.
            m_tp.Privileges[0].Attributes = 0;
            krxAdjustTokenPrivileges(m_hToken.get(), m_tp);
        }
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(true);
}

bool CKRXWinReboot::doReboot(unsigned long ulMode, bool bAsk, const CKRXWCharString& szCaption,
                             const CKRXWCharString& szText, HWND hOwner)
{
    KRX_TRACE_AT(kClassName, L"doReboot", kSourceName);
    bool bResult = false;
    try
    {
        // The privilege is enabled before the question, so a process that cannot get it never asks
        // the user.
        bResult = setShutdownPrivilege();
        if (!bResult)
            return KRX_TRACE_BOOL(false);
        if (bAsk)
        {
            const Answer answer = askUser(szCaption, szText, hOwner);
            // No is a complete answer; a question never asked is a failure.
            if (answer != Answer::Yes)
                return KRX_TRACE_BOOL(answer == Answer::Other);
        }
        // A refused request is thrown so the catch site logs it with the last error; bResult stays
        // false.
        bResult = ::ExitWindowsEx(shutdownFlags(ulMode), 0) != FALSE;
        if (!bResult)
            throw CKRXLogException1(L"Unable to request the end of the session", ::GetLastError(), kClassName,
                                    L"doReboot", KRX_HERE);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(bResult);
}

bool CKRXWinReboot::rebootSystem(bool bAsk, const CKRXWCharString& szCaption, const CKRXWCharString& szText,
                                 HWND hOwner)
{
    KRX_TRACE_AT(kClassName, L"rebootSystem", kSourceName);
    const bool bResult = doReboot(KRX_REBOOT_MODE_RESTART, bAsk, szCaption, szText, hOwner);
    // Runs whatever doReboot returned, including a declined question or a failed request.
    resetShutdownPrivilege();
    return KRX_TRACE_BOOL(bResult);
}
