#pragma once
// CKRXPolicyStringSetting: a policy setting held as a string value (kind 2):
// REG_EXPAND_SZ when the setting is expandable, REG_SZ otherwise.
// Everything it shares with DWORD settings - paths, sources, the cache,
// copying and comparing - is described in krx_policy_setting.h.
//
// An expandable setting is read and cached as it is stored, its environment
// references (%NAME%) unexpanded, and is written only as text that holds
// such references: text without "%", or with an odd number of them, is
// refused by the registry value (logged as a bad argument), nothing is
// written and setPolicy answers false. Texts of more than 259 characters
// cannot be read.
//
// Tracing: the constructors, getPolicy and setPolicy write ENTRY and EXIT
// lines for class "CKRXPolicyStringSetting", source
// "krx_policy_string_setting".

#include "krx_policy_setting.h"

class CKRXPolicyStringSetting : public CKRXPolicySetting<CKRXWCharString>
{
public:
    // Source 1, kind 2, ID 0, all flags clear, empty strings.
    CKRXPolicyStringSetting();
    // Throws CKRXMemAllocException (logged) when a name or the default
    // cannot be copied.
    CKRXPolicyStringSetting(const CKRXWCharString& vendorName, const CKRXWCharString& productName, int iId,
                            int iSource, const CKRXWCharString& version, const CKRXWCharString& valueName,
                            const CKRXWCharString& subKey, const CKRXWCharString& defaultValue, bool bExpandable,
                            bool bMirror);
    CKRXPolicyStringSetting(const CKRXPolicyStringSetting& other) = default;
    // All or nothing, as CKRXPolicySetting's assignment; the expandable flag
    // too.
    CKRXPolicyStringSetting& operator=(const CKRXPolicyStringSetting& other) = default;
    ~CKRXPolicyStringSetting() override;

    // As CKRXPolicySetting: read as REG_EXPAND_SZ or REG_SZ with KEY_READ.
    bool getPolicy(PolicyLocation location, CKRXWCharString& value, bool bUseCache,
                   const CKRXWCharString& text) override;
    // As CKRXPolicySetting: written as REG_EXPAND_SZ or REG_SZ.
    bool setPolicy(PolicyLocation location, const CKRXWCharString& value, bool bCreate,
                   const CKRXWCharString& text, bool bOptions) override;

    bool isExpandable() const { return m_bExpandable; }

    // As CKRXPolicySetting's comparison, and the expandable flags are equal
    // too: the two settings store their value as different registry types.
    bool operator==(const CKRXPolicyStringSetting& other) const;
    bool operator!=(const CKRXPolicyStringSetting& other) const;

protected:
    bool readValue(HKEY hRoot, const CKRXWCharString& path, CKRXWCharString& value, REGSAM access) override;
    bool writeValue(HKEY hRoot, const CKRXWCharString& path, const CKRXWCharString& value, REGSAM access,
                    bool bCreate, DWORD dwOptions) override;
    const wchar_t* getClassName() const override;

    bool m_bExpandable;
};
