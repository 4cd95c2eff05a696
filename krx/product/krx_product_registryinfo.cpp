// CKRXProductRegistryInfo: one registry location of a product.

#include "krx_product_registryinfo.h"

#include <utility>

#include "krx_copy.h"
#include "krx_trace.h"

namespace
{
// Passed with each trace point and exception in this file, so its messages name this class and
// source.
const wchar_t kClassName[] = L"CKRXProductRegistryInfo";
const wchar_t kSourceName[] = L"krx_product_registryinfo";
}  // namespace

// If any text cannot be copied, CKRXMemAllocException leaves the constructor, so no record exists
// with only some of its texts.
CKRXProductRegistryInfo::CKRXProductRegistryInfo(const CKRXWCharString& registryPath,
                                                 const CKRXWCharString& versionValueName,
                                                 const CKRXWCharString& installPathValueName)
    : m_szRegistryPath(), m_szVersionValueName(), m_szInstallPathValueName()
{
    KRX_TRACE_AT(kClassName, L"CKRXProductRegistryInfo", kSourceName);
    assignTexts(registryPath, versionValueName, installPathValueName, L"CKRXProductRegistryInfo");
    KRX_TRACE_BOOL(true);
}

// Copies through the same assignTexts path as the constructor, with the same all-or-nothing rule.
CKRXProductRegistryInfo::CKRXProductRegistryInfo(const CKRXProductRegistryInfo& other)
    : m_szRegistryPath(), m_szVersionValueName(), m_szInstallPathValueName()
{
    KRX_TRACE_AT(kClassName, L"CKRXProductRegistryInfo", kSourceName);
    assignTexts(other.m_szRegistryPath, other.m_szVersionValueName, other.m_szInstallPathValueName,
                L"CKRXProductRegistryInfo");
    KRX_TRACE_BOOL(true);
}

CKRXProductRegistryInfo::~CKRXProductRegistryInfo() = default;

// Self-assignment is skipped. Otherwise a failing copy throws and leaves this record's three texts
// as they were.
CKRXProductRegistryInfo& CKRXProductRegistryInfo::operator=(const CKRXProductRegistryInfo& other)
{
    KRX_TRACE_AT(kClassName, L"operator=", kSourceName);
    if (this != &other)
        assignTexts(other.m_szRegistryPath, other.m_szVersionValueName, other.m_szInstallPathValueName,
                    L"operator=");
    KRX_TRACE_BOOL(true);
    return *this;
}

// Forwards to the const overload, so both kinds of argument share one path.
CKRXProductRegistryInfo& CKRXProductRegistryInfo::operator=(CKRXProductRegistryInfo& other)
{
    return *this = static_cast<const CKRXProductRegistryInfo&>(other);
}

// Records are equal only when all three texts match.
bool CKRXProductRegistryInfo::operator==(const CKRXProductRegistryInfo& other) const
{
    KRX_TRACE_AT(kClassName, L"operator==", kSourceName);
    return KRX_TRACE_LOGICAL(m_szRegistryPath == other.m_szRegistryPath &&
                             m_szVersionValueName == other.m_szVersionValueName &&
                             m_szInstallPathValueName == other.m_szInstallPathValueName);
}

bool CKRXProductRegistryInfo::operator!=(const CKRXProductRegistryInfo& other) const
{
    KRX_TRACE_AT(kClassName, L"operator!=", kSourceName);
    return KRX_TRACE_LOGICAL(!(*this == other));
}

// szMethodName is passed only to the exception, so a failure names the constructor or operator=
// that called this method.
void CKRXProductRegistryInfo::assignTexts(const CKRXWCharString& registryPath,
                                          const CKRXWCharString& versionValueName,
                                          const CKRXWCharString& installPathValueName,
                                          const wchar_t* szMethodName)
{
    // Built aside: a record must never name one location's key with another's values.
    CKRXWCharString path, version, installPath;
    if (!krxCopy(path, registryPath) || !krxCopy(version, versionValueName) ||
        !krxCopy(installPath, installPathValueName))
        throw CKRXMemAllocException(L"CKRXProductRegistryInfo", kClassName, szMethodName, KRX_HERE);
    // Members are replaced only after all three copies above have succeeded.
    m_szRegistryPath = std::move(path);
    m_szVersionValueName = std::move(version);
    m_szInstallPathValueName = std::move(installPath);
}
