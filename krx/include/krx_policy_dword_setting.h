#pragma once
// CKRXPolicyDwordSetting: a policy setting held as a REG_DWORD value (kind
// 1). Everything it shares with string settings - paths, sources, the cache,
// copying and comparing - is described in krx_policy_setting.h.
//
// Tracing: the constructors, getPolicy and setPolicy write ENTRY and EXIT
// lines for class "CKRXPolicyDwordSetting", source "krx_policy_dword_setting".

#include "krx_policy_setting.h"

class CKRXPolicyDwordSetting : public CKRXPolicySetting<unsigned long>
{
public:
    // Source 1, kind 1, ID 0, default 0, both flags clear, empty strings.
    CKRXPolicyDwordSetting();
    // Throws CKRXMemAllocException (logged) when a name cannot be copied.
    CKRXPolicyDwordSetting(const CKRXWCharString& vendorName, const CKRXWCharString& productName, int iId,
                           int iSource, const CKRXWCharString& version, const CKRXWCharString& valueName,
                           const CKRXWCharString& subKey, unsigned long ulDefaultValue, bool bMirror);
    CKRXPolicyDwordSetting(const CKRXPolicyDwordSetting& other) = default;
    CKRXPolicyDwordSetting& operator=(const CKRXPolicyDwordSetting& other) = default;
    ~CKRXPolicyDwordSetting() override;

    // As CKRXPolicySetting: the value is read as a DWORD with KEY_READ.
    bool getPolicy(PolicyLocation location, unsigned long& ulValue, bool bUseCache,
                   const CKRXWCharString& text) override;
    // As CKRXPolicySetting: the value is written as REG_DWORD.
    bool setPolicy(PolicyLocation location, const unsigned long& ulValue, bool bCreate, const CKRXWCharString& text,
                   bool bOptions) override;

protected:
    bool readValue(HKEY hRoot, const CKRXWCharString& path, unsigned long& ulValue, REGSAM access) override;
    bool writeValue(HKEY hRoot, const CKRXWCharString& path, const unsigned long& ulValue, REGSAM access,
                    bool bCreate, DWORD dwOptions) override;
    const wchar_t* getClassName() const override;
};
