#pragma once
// CKRXProductRegistryInfo: one place in the registry where a product records
// itself - a key under HKEY_LOCAL_MACHINE (no leading backslash) and the
// names of the two string values in it that hold the product's version
// string and its install folder.
//
//   CKRXProductRegistryInfo current(L"Software\\Norvik\\Vaultrix", L"Version", L"InstallPath");
//
// Copies are whole or not made: the copy constructor and both assignments
// throw CKRXMemAllocException (logged) when a text cannot be copied, and an
// assignment that throws leaves the record as it was. The constructors,
// assignments and comparisons are traced (class "CKRXProductRegistryInfo",
// source "krx_product_registryinfo"); the accessors are not.

#include "krx_wchar_string.h"

class CKRXProductRegistryInfo
{
public:
    // Copies the three texts; throws CKRXMemAllocException (logged) when one
    // cannot be copied.
    CKRXProductRegistryInfo(const CKRXWCharString& registryPath, const CKRXWCharString& versionValueName,
                            const CKRXWCharString& installPathValueName);
    CKRXProductRegistryInfo(const CKRXProductRegistryInfo& other);
    virtual ~CKRXProductRegistryInfo();

    // Both copy all three texts of other (all or nothing, see above); the
    // second serves callers that hold a record they may change.
    virtual CKRXProductRegistryInfo& operator=(const CKRXProductRegistryInfo& other);
    virtual CKRXProductRegistryInfo& operator=(CKRXProductRegistryInfo& other);

    // Equal when all three texts are: exact and case-sensitive, two empty
    // texts equal. The location lists search with these.
    bool operator==(const CKRXProductRegistryInfo& other) const;
    bool operator!=(const CKRXProductRegistryInfo& other) const;

    const CKRXWCharString& getRegistryPath() const { return m_szRegistryPath; }
    const CKRXWCharString& getVersionValueName() const { return m_szVersionValueName; }
    const CKRXWCharString& getInstallPathValueName() const { return m_szInstallPathValueName; }

private:
    // Makes this record a copy of the three texts, or throws and leaves it unchanged.
    void assignTexts(const CKRXWCharString& registryPath, const CKRXWCharString& versionValueName,
                     const CKRXWCharString& installPathValueName, const wchar_t* szMethodName);

    CKRXWCharString m_szRegistryPath;
    CKRXWCharString m_szVersionValueName;
    CKRXWCharString m_szInstallPathValueName;
};
