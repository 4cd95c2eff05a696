#pragma once
// CKRXEnvironmentVariable: one variable of the process environment, read by
// its name.
//
//   CKRXEnvironmentVariable drive(L"KRXDrive");
//   CKRXWCharString value;
//   if (drive.getValue(value)) ...          // set and not empty
//
// getValue is traced (class "CKRXEnvironmentVariable", source
// "krx_environment_variable", a boolean result).

#include "krx_wchar_string.h"

// Units of the buffer a variable is read into first, the terminator included.
const unsigned long KRX_ENVIRONMENT_VALUE_CHARS = 32767;

class CKRXEnvironmentVariable
{
public:
    // Keeps a copy of the name. A name that cannot be copied leaves the
    // object without a name (getValue then reports it); never throws.
    explicit CKRXEnvironmentVariable(const CKRXWCharString& name);
    ~CKRXEnvironmentVariable();

    // The variable's text into value: true when the variable is set and not
    // empty. False, value untouched:
    // - for an object without a name, after logging
    //   CKRXUnknownVariableNameException ("The environment variable name has
    //   not been initialized");
    // - for a variable that is not set or is set to the empty text (nothing
    //   logged);
    // - when the text cannot be copied (the cause is logged).
    // The variable is read into KRX_ENVIRONMENT_VALUE_CHARS units; a longer
    // one is read once more into a buffer of the size the platform asked
    // for, so a value is never cut and never taken from a buffer the
    // platform did not fill.
    // A library exception inside is caught here. Anything else is logged as
    // CKRXUnhandledExceptionException (the thread's last error as code) and
    // that object is thrown to the caller.
    bool getValue(CKRXWCharString& value);

    const CKRXWCharString& getName() const { return m_strName; }

    CKRXEnvironmentVariable(const CKRXEnvironmentVariable&) = delete;
    CKRXEnvironmentVariable& operator=(const CKRXEnvironmentVariable&) = delete;

private:
    // Reads the variable into a buffer of cchBuffer units. True with the text
    // when it fitted; false with cchNeeded = the units the platform asks for
    // (0 when the variable is not set or empty).
    bool readInto(unsigned long cchBuffer, CKRXWCharString& text, unsigned long& cchNeeded) const;

    CKRXWCharString m_strName;
};
