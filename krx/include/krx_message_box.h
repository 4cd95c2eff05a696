#pragma once
// CKRXMessageBox: a modal message box with a caption, a text, a style and an
// owner window, and the answer it last gave.
//
//   CKRXMessageBox box(hOwner, CKRXWCharString(L"Restart"), CKRXWCharString(L"Restart now?"),
//                      CKRXFlags(MB_YESNO));
//   if (box.showMessageBox() && box.getAnswer() == IDYES) ...
//
// With dynamic logging on, every operation except the plain accessors at the
// end writes an ENTRY and an EXIT trace line, class "CKRXMessageBox", source
// "krx_message_box" ("Constructor", "Destructor", "showMessageBox",
// "setTitle", "setMsg"). Only the constructor throws; every other failure is
// logged and returned as false, the object unchanged.

#include <windows.h>

#include "krx_flags.h"
#include "krx_wchar_string.h"

// The answer an object holds until a box was shown: the platform's code for
// Cancel (IDCANCEL).
const int KRX_MESSAGE_BOX_NO_ANSWER = 2;

class CKRXMessageBox
{
public:
    // Keeps copies of szTitle and szMessage, the style bits (the platform's
    // MB_* values, e.g. 4 for Yes and No buttons) and the owner window (may
    // be null); the answer is KRX_MESSAGE_BOX_NO_ANSWER. When a copy cannot
    // be made, throws CKRXMessageBoxInitException ("Unable to initialize
    // message box", with the last-error value), logged.
    CKRXMessageBox(HWND hOwner, const CKRXWCharString& szTitle, const CKRXWCharString& szMessage,
                   const CKRXFlags& style);
    virtual ~CKRXMessageBox();

    CKRXMessageBox(const CKRXMessageBox&) = delete;
    CKRXMessageBox& operator=(const CKRXMessageBox&) = delete;

    // Shows the box modally (MessageBoxW with owner, text, caption and
    // style; an empty text or caption is shown empty) and waits for the
    // answer. When the box was shown: the answer (IDOK 1 ... IDNO 7 ...) is
    // stored, a record at level NOTIFICATION "Message Box displayed: <text>"
    // (cut to 1023 characters) is written through the simple log object,
    // and the result is true. When the platform could not show it (no
    // display, a bad owner window): false, the answer unchanged, and an
    // exception "Unable to display message box" logged with the platform's
    // code; no NOTIFICATION record then.
    virtual bool showMessageBox();

    // The caption or text from string number ulStringId of the running
    // program's string table (CKRXWindowsResource::loadString): true when it
    // was loaded; otherwise false (logged there) and the old one stays.
    virtual bool setTitle(unsigned long ulStringId);
    virtual bool setMsg(unsigned long ulStringId);

    // The caption or text from a string (an empty one shows empty). False,
    // the old one kept, when the copy cannot be made (logged).
    bool setTitle(const CKRXWCharString& szTitle);
    bool setMsg(const CKRXWCharString& szMessage);

    // Adds the bits of style to the box's style (doReboot adds MB_YESNO).
    void addStyle(const CKRXFlags& style) { m_style = CKRXFlags(m_style.getFlags() | style.getFlags()); }

    // Plain accessors, not traced.
    int getAnswer() const { return m_iAnswer; }
    const CKRXWCharString& getTitle() const { return m_szTitle; }
    const CKRXWCharString& getMsg() const { return m_szMessage; }
    const CKRXFlags& getStyle() const { return m_style; }
    HWND getOwner() const { return m_hOwner; }

private:
    int m_iAnswer;
    CKRXWCharString m_szMessage;
    CKRXWCharString m_szTitle;
    CKRXFlags m_style;
    HWND m_hOwner;
};
