// CKRXMessageBox: a modal message box and its answer. Contracts are in
// krx_message_box.h.

#include "krx_message_box.h"

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_simple_log.h"
#include "krx_trace.h"
#include "krx_windows_resource.h"

namespace
{
const wchar_t* const kClassName = L"CKRXMessageBox";
const wchar_t* const kSourceName = L"krx_message_box";

// What the platform is shown for a text: never null.
const wchar_t* shownText(const CKRXWCharString& text)
{
    return text.isValid() ? text.getWideBuffer() : L"";
}

// The NOTIFICATION record of a box that was shown.
void noteDisplayed(const CKRXWCharString& message)
{
    wchar_t szNote[KRX_MESSAGE_BUFFER_CHARS];
    krxFormatMessage(szNote, KRX_MESSAGE_BUFFER_CHARS, L"Message Box displayed: %s", {shownText(message)});
    CKRXSimpleLog(KRX_LEVEL_NOTIFICATION, szNote);
}
}  // namespace

CKRXMessageBox::CKRXMessageBox(HWND hOwner, const CKRXWCharString& szTitle, const CKRXWCharString& szMessage,
                               const CKRXFlags& style)
    : m_iAnswer(KRX_MESSAGE_BOX_NO_ANSWER), m_szMessage(), m_szTitle(), m_style(style), m_hOwner(hOwner)
{
    KRX_TRACE_AT(kClassName, L"Constructor", kSourceName);
    // The copies catch and log their own failures.
    const bool bCopied = krxCopy(m_szMessage, szMessage) && krxCopy(m_szTitle, szTitle);
    KRX_TRACE_BOOL(bCopied);
    if (!bCopied)
        throw CKRXMessageBoxInitException(::GetLastError(), kClassName, L"CKRXMessageBox", KRX_HERE);
}

CKRXMessageBox::~CKRXMessageBox()
{
    KRX_TRACE_AT(kClassName, L"Destructor", kSourceName);
    KRX_TRACE_BOOL(true);
}

bool CKRXMessageBox::showMessageBox()
{
    KRX_TRACE_AT(kClassName, L"showMessageBox", kSourceName);
    try
    {
        const int iAnswer = ::MessageBoxW(m_hOwner, shownText(m_szMessage), shownText(m_szTitle),
                                          static_cast<UINT>(m_style.getFlags()));
        // Button codes are positive. The platform answers 0 when it showed
        // no box (Wine's answers -1 for some of those cases, as a dialog
        // box does): there is no answer to keep, and nothing to note.
        if (iAnswer <= 0)
            throw CKRXLogException1(L"Unable to display message box", ::GetLastError(), kClassName,
                                    L"showMessageBox", KRX_HERE);
        m_iAnswer = iAnswer;
        noteDisplayed(m_szMessage);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

bool CKRXMessageBox::setTitle(unsigned long ulStringId)
{
    KRX_TRACE_AT(kClassName, L"setTitle", kSourceName);
    CKRXWindowsResource resources;
    return KRX_TRACE_BOOL(resources.loadString(ulStringId, m_szTitle));
}

bool CKRXMessageBox::setMsg(unsigned long ulStringId)
{
    KRX_TRACE_AT(kClassName, L"setMsg", kSourceName);
    CKRXWindowsResource resources;
    return KRX_TRACE_BOOL(resources.loadString(ulStringId, m_szMessage));
}

bool CKRXMessageBox::setTitle(const CKRXWCharString& szTitle)
{
    KRX_TRACE_AT(kClassName, L"setTitle", kSourceName);
    // A copy that fails has logged its cause already.
    return KRX_TRACE_BOOL(krxCopy(m_szTitle, szTitle));
}

bool CKRXMessageBox::setMsg(const CKRXWCharString& szMessage)
{
    KRX_TRACE_AT(kClassName, L"setMsg", kSourceName);
    // A copy that fails has logged its cause already.
    return KRX_TRACE_BOOL(krxCopy(m_szMessage, szMessage));
}
