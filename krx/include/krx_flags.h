// krx_flags.h - a 32-bit set of option bits, passed wherever an operation
// takes a combination of options (trimming sides and kinds, message-box
// options, policy locations).
//
// A plain value: no ownership, copies are plain copies. No operation fails.
// With dynamic logging on, every operation except the copy constructor writes
// an ENTRY and an EXIT trace line (class "CKRXFlags"); with it off, tracing
// costs a test of the process-wide switch.
#pragma once

class CKRXFlags
{
public:
    // Holds ulFlags. Traced as "CKRXFlags", result true.
    CKRXFlags(unsigned long ulFlags = 0);

    // Plain copy, not traced.
    CKRXFlags(const CKRXFlags& other) : m_ulFlags(other.m_ulFlags) {}

    // Copies other's bits; traced as "operator=", result true.
    CKRXFlags& operator=(const CKRXFlags& other);

    // True when the two bit sets differ; traced as a logical result.
    bool operator!=(const CKRXFlags& other) const;

    // True when every bit of ulFlags is set here; hasFlags(0) is always true.
    // Traced as a logical result.
    bool hasFlags(unsigned long ulFlags) const;

    // Bit position of ulFlag: 8 gives 3; with several bits, the position of
    // the highest (6 gives 2). False, ulIndex untouched, when not every bit of
    // ulFlag is set here or when ulFlag is 0. Traced as a boolean result (the
    // nested hasFlags traces itself too).
    bool getIndex(unsigned long ulFlag, unsigned long& ulIndex) const;

    // The bits as they are, for the platform calls that take them (a
    // message box's style). A plain read like the copy, not traced.
    unsigned long getFlags() const { return m_ulFlags; }

private:
    unsigned long m_ulFlags;
};
