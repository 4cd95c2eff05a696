#pragma once
// CKRXPolicySetting<T>: one policy setting - a named registry value that may
// stand in any of the six policy locations (krx_policy_search_policy.h) -
// with its default and a cache of the last value read or written. T is
// unsigned long for DWORD settings (CKRXPolicyDwordSetting,
// krx_policy_dword_setting.h) and CKRXWCharString for string settings
// (CKRXPolicyStringSetting, krx_policy_string_setting.h); the two classes
// pick the registry kind, the template does everything else.
//
// Path of a value. A location's path template is filled in with the
// setting's vendor and product names ("%VENDOR_NAME%", "%PRODUCT_NAME%",
// first occurrence each); a sub-key that is not empty follows after a "\"
// (none is added when the sub-key begins with one). Then a substitution
// text "name=value" replaces the first occurrence of name in the path by
// value, where name is the text before the first "=" and value the text
// after the last "=". A text without "=", with nothing before or after it,
// whose name does not occur in the path, or whose name is "%VALUE_NAME%"
// leaves the path as it is. The path is relative to the location's root.
//
//   CKRXPolicyDwordSetting setting(L"Norvik", L"KRX Common", 1, 1, L"1.0", L"VTXInstall",
//                                  L"Vaultrix", 0, false);
//   // plMachinePolicy: HKEY_LOCAL_MACHINE\Software\Policies\Norvik\KRX Common\Vaultrix
//   // plUserDefaultsPolicy: ...\Software\Policies\Norvik\KRX Common\User Defaults\Vaultrix
//
// Sources. Only source 1, the registry, is supported. Every operation that
// would touch the registry for a setting of another source logs "Policy
// source is not supported." (a detailed line at level EXCEPTION_BAD naming
// the setting's class and the operation) and answers false.
//
// Failures never leave an operation - they are logged once and answered
// with false, out-parameters untouched - with two exceptions: the
// constructors that take names, and the assignment, throw
// CKRXMemAllocException (logged) when a name or value cannot be copied,
// leaving the target as it was. So a list of settings (krx_dbllist.h) never
// holds, nor hands out, a setting that is only partly copied.
//
// Tracing: with dynamic logging on, the operations declared here write an
// ENTRY and an EXIT trace line for class "CKRXPolicySetting", source
// "krx_policy_setting"; the two classes trace their own operations under
// their own names. The copy constructor is not traced.

#include <windows.h>

#include <cwchar>
#include <utility>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_dbllist.h"
#include "krx_exceptions.h"
#include "krx_policy_search_policy.h"
#include "krx_registry_value.h"
#include "krx_registry_view.h"
#include "krx_trace.h"
#include "krx_wchar_string.h"

// What one location answered for a setting (readPolicy).
enum PolicyReadResult
{
    prFound = 1,   // the value is there and was read
    prAbsent = 2,  // the location does not hold the value (or it could not be read there)
    prFailed = 3   // no answer can be had: unsupported source, no location, no memory (logged)
};

// Registry source, the only one supported.
const int KRX_POLICY_SOURCE_REGISTRY = 1;
// Kinds of setting.
const int KRX_POLICY_KIND_DWORD = 1;
const int KRX_POLICY_KIND_STRING = 2;

namespace krx_policy_detail
{

const wchar_t kSettingClass[] = L"CKRXPolicySetting";
const wchar_t kSettingSource[] = L"krx_policy_setting";

// The string's search reports a failure to search (no memory) as "not
// found", and some of its operations report a failure to build their result
// only by a result that is too short. A path must not come out different
// because of either, so the helpers below look for single units and
// sub-strings directly and check the lengths the operations must give,
// throwing CKRXMemAllocException when they are not there.

// Splits "name=value": name before the first "=", value after the last
// "=" (bValueAfterFirst: after the first "="). False when the text has no
// "=" or nothing on either side of it.
inline bool splitAssignment(const CKRXWCharString& text, bool bValueAfterFirst, CKRXWCharString& name,
                            CKRXWCharString& value)
{
    const wchar_t* szText = text.getWideBuffer();
    const wchar_t* pFirst = szText != nullptr ? std::wcschr(szText, L'=') : nullptr;
    if (pFirst == nullptr)
        return false;
    const wchar_t* pValue = (bValueAfterFirst ? pFirst : std::wcsrchr(szText, L'=')) + 1;
    // Cut at the two positions; a side with nothing in it comes out invalid.
    const unsigned long ulLength = text.getLength();
    if (!name.copyFrom(text) || !name.removeLast(ulLength - static_cast<unsigned long>(pFirst - szText)) ||
        !value.copyFrom(text) || !value.removeFirst(static_cast<unsigned long>(pValue - szText)))
        throw CKRXMemAllocException(L"text", kSettingClass, L"getValueLocation", KRX_HERE);
    return name.getLength() > 0 && value.getLength() > 0;
}

// Whether text holds part (both valid).
inline bool holds(const CKRXWCharString& text, const CKRXWCharString& part)
{
    return text.isValid() && part.isValid() && std::wcsstr(text.getWideBuffer(), part.getWideBuffer()) != nullptr;
}

// Replaces the first occurrence of oldText, which text must hold, by newText.
inline void replaceFirst(CKRXWCharString& text, const CKRXWCharString& oldText, const CKRXWCharString& newText,
                         const wchar_t* szClassName, const wchar_t* szMethodName)
{
    unsigned long ulExpected = text.getLength() - oldText.getLength() + newText.getLength();
    if (!text.replace(oldText, newText, 1, ssmOccur) || text.getLength() != ulExpected)
        throw CKRXMemAllocException(L"path", szClassName, szMethodName, KRX_HERE);
}

}  // namespace krx_policy_detail

template <class T>
class CKRXPolicySetting
{
public:
    typedef CKRXPolicySearchPolicy::PolicyLocation PolicyLocation;

    // Every field, the cache included. Throws CKRXMemAllocException (logged)
    // when a name cannot be copied.
    CKRXPolicySetting(const CKRXPolicySetting& other);
    virtual ~CKRXPolicySetting() = default;

    // --- The virtual operations ---------------------------------------------

    // The default value. False, value untouched, when it cannot be copied.
    virtual bool getDefaultValue(T& value) const;

    // Reads the setting at location into value and the cache; true when the
    // location holds it. With bUseCache and a cached value, that value
    // without reading. text is the substitution text of the path. value is
    // written only on success. Reads with KEY_READ in the machine's own
    // registry view (krxNativeRegistryView: the 64-bit view also for a 32-bit
    // program on 64-bit Windows) and creates nothing.
    virtual bool getPolicy(PolicyLocation location, T& value, bool bUseCache, const CKRXWCharString& text) = 0;

    // The sub-key. False, subKey untouched, when it cannot be copied.
    virtual bool getSubKey(CKRXWCharString& subKey) const;

    // The value name to use, given a list of "name=value" texts: the value
    // (everything after the first "=") of the first entry whose name is
    // "%VALUE_NAME%" and whose value is not empty; without one, the
    // setting's own value name. Moves the list's cursor. False, valueName
    // untouched, when a copy cannot be made.
    virtual bool getValueLocation(CKRXWCharString& valueName, CKRXWCharStringList& texts) const;

    // The value name. False, valueName untouched, when it cannot be copied.
    virtual bool getValueName(CKRXWCharString& valueName) const;

    // Replaces the default value; false, unchanged, when it cannot be copied.
    virtual bool setDefaultValue(const T& value);

    // Writes value at location with KEY_READ | KEY_WRITE in the machine's
    // own registry view (as getPolicy reads); bCreate creates a
    // missing key, bOptions is passed as the key's creation options (0 or
    // 1, REG_OPTION_VOLATILE). On success value becomes the cached value
    // and, for a mirrored setting, is written once more into the 32-bit
    // registry view (KEY_WOW64_32KEY added); that second write does not
    // change the answer. True when the first write succeeded.
    virtual bool setPolicy(PolicyLocation location, const T& value, bool bCreate, const CKRXWCharString& text,
                           bool bOptions) = 0;

    // Replace the sub-key / value name; false, unchanged, when the copy
    // cannot be made.
    virtual bool setSubKey(const CKRXWCharString& subKey);
    virtual bool setValueName(const CKRXWCharString& valueName);

    // --- Non-virtual ---------------------------------------------------------

    // The path of the value at location with the substitution text (see the
    // top of this header), relative to the location's root. False, path
    // untouched: source not 1 (logged as unsupported), location not one of
    // the six (bad argument "location"), or the path cannot be built (no
    // memory, logged) - never a half-filled path.
    bool getValueLocation(CKRXWCharString& path, PolicyLocation location, const CKRXWCharString& text) const;

    // getPolicy without the cache, with its answer told apart: prFound
    // (value written), prAbsent (the location does not answer; nothing
    // logged) or prFailed (logged; no location can answer). Used by the
    // product policy, which must not let a lower location win because a
    // higher one could not be asked.
    PolicyReadResult readPolicy(PolicyLocation location, T& value, const CKRXWCharString& text);

    // Copies every field, the cache included. All or nothing: a field that
    // cannot be copied throws CKRXMemAllocException (logged) and leaves this
    // setting as it was.
    CKRXPolicySetting& operator=(const CKRXPolicySetting& other);

    // Equal when ID, source, kind, vendor and product name, version, value
    // name, sub-key, default value and mirror flag are; the cache is not
    // compared.
    bool operator==(const CKRXPolicySetting& other) const;
    bool operator!=(const CKRXPolicySetting& other) const;
    // Ordered by ID.
    bool operator<(const CKRXPolicySetting& other) const;
    bool operator>(const CKRXPolicySetting& other) const;

    // Plain fields (not traced, never fail).
    int getId() const { return m_iId; }
    int getSource() const { return m_iSource; }
    int getKind() const { return m_iKind; }
    bool isMirrored() const { return m_bMirror; }
    bool isCached() const { return m_bCached; }
    const CKRXWCharString& getVendorName() const { return m_szVendorName; }
    const CKRXWCharString& getProductName() const { return m_szProductName; }
    const CKRXWCharString& getVersion() const { return m_szVersion; }
    // The cached value (the default until a value was read or written).
    const T& getCachedValue() const { return m_cachedValue; }

protected:
    // Source 1, ID 0, both flags clear, empty strings, default T().
    explicit CKRXPolicySetting(int iKind);
    // The given fields; the cached value starts as the default, the cached
    // flag clear. Throws CKRXMemAllocException (logged) when a name cannot
    // be copied.
    CKRXPolicySetting(int iKind, const CKRXWCharString& vendorName, const CKRXWCharString& productName, int iId,
                      int iSource, const CKRXWCharString& version, const CKRXWCharString& valueName,
                      const CKRXWCharString& subKey, const T& defaultValue, bool bMirror);

    // The registry kind, supplied by the two classes: read or write the
    // value named m_szValueName at hRoot\path with access (a registry view
    // flag included). Nothing is created on read.
    // False when the value is not there or cannot be read / written (the
    // registry value classes log what they log). A registry value object
    // that cannot be made throws (a log object): a read must not pass that
    // off as a value that is not there.
    virtual bool readValue(HKEY hRoot, const CKRXWCharString& path, T& value, REGSAM access) = 0;
    virtual bool writeValue(HKEY hRoot, const CKRXWCharString& path, const T& value, REGSAM access,
                            bool bCreate, DWORD dwOptions) = 0;
    // The class name in log records.
    virtual const wchar_t* getClassName() const = 0;

    // The bodies of getPolicy and setPolicy; szMethodName names the public
    // operation in log records.
    PolicyReadResult readAt(PolicyLocation location, T& value, bool bUseCache, const CKRXWCharString& text,
                            const wchar_t* szMethodName);
    bool writeAt(PolicyLocation location, const T& value, bool bCreate, const CKRXWCharString& text,
                 bool bOptions, const wchar_t* szMethodName);

    // Throws CKRXMemAllocException when value did not take the setting's
    // value name (a registry value keeps no name it cannot copy and then
    // refuses every read as if the value were missing).
    void requireValueName(const CKRXRegistryValue& value) const;

    // False, after logging "Policy source is not supported.", for a source
    // other than the registry.
    bool isSourceSupported(const wchar_t* szMethodName) const;
    // Root and path of the value at location. Throws a log object when
    // location is no location or the path cannot be built. The source is
    // not checked here.
    void locate(unsigned long location, const CKRXWCharString& text, HKEY& hRoot, CKRXWCharString& path,
                const wchar_t* szMethodName) const;

    int m_iSource;
    int m_iKind;
    CKRXWCharString m_szVendorName;
    CKRXWCharString m_szProductName;
    CKRXWCharString m_szVersion;
    CKRXWCharString m_szValueName;
    CKRXWCharString m_szSubKey;
    T m_defaultValue;
    int m_iId;
    bool m_bMirror;
    bool m_bCached;
    T m_cachedValue;

private:
    // The assignment's copy: all or nothing, throws CKRXMemAllocException.
    void assignFrom(const CKRXPolicySetting& other);
    // The second write of a mirrored setting, into the 32-bit view.
    void writeMirror(HKEY hRoot, const CKRXWCharString& path, const T& value, bool bCreate, DWORD dwOptions);
    // Fills the path template in; see the top of this header.
    void applySubKey(CKRXWCharString& path) const;
    static void applySubstitution(CKRXWCharString& path, const CKRXWCharString& text);
};

// --- Construction ----------------------------------------------------------------

template <class T>
CKRXPolicySetting<T>::CKRXPolicySetting(int iKind)
    : m_iSource(KRX_POLICY_SOURCE_REGISTRY), m_iKind(iKind), m_szVendorName(), m_szProductName(), m_szVersion(),
      m_szValueName(), m_szSubKey(), m_defaultValue(), m_iId(0), m_bMirror(false), m_bCached(false),
      m_cachedValue()
{
}

template <class T>
CKRXPolicySetting<T>::CKRXPolicySetting(int iKind, const CKRXWCharString& vendorName,
                                        const CKRXWCharString& productName, int iId, int iSource,
                                        const CKRXWCharString& version, const CKRXWCharString& valueName,
                                        const CKRXWCharString& subKey, const T& defaultValue, bool bMirror)
    : CKRXPolicySetting(iKind)
{
    krxCopyOrThrow(m_szVendorName, vendorName, L"m_szVendorName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_szProductName, productName, L"m_szProductName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_szVersion, version, L"m_szVersion", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_szValueName, valueName, L"m_szValueName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_szSubKey, subKey, L"m_szSubKey", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_defaultValue, defaultValue, L"m_defaultValue", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(m_cachedValue, defaultValue, L"m_cachedValue", krx_policy_detail::kSettingClass);
    m_iSource = iSource;
    m_iId = iId;
    m_bMirror = bMirror;
}

template <class T>
CKRXPolicySetting<T>::CKRXPolicySetting(const CKRXPolicySetting& other) : CKRXPolicySetting(other.m_iKind)
{
    assignFrom(other);
}

template <class T>
CKRXPolicySetting<T>& CKRXPolicySetting<T>::operator=(const CKRXPolicySetting& other)
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"operator=", krx_policy_detail::kSettingSource);
    if (this != &other)
        assignFrom(other);
    KRX_TRACE_BOOL(true);
    return *this;
}

template <class T>
void CKRXPolicySetting<T>::assignFrom(const CKRXPolicySetting& other)
{
    // Every copy that can fail is made aside first; only then is anything
    // here replaced.
    CKRXWCharString vendorName, productName, version, valueName, subKey;
    T defaultValue{}, cachedValue{};
    krxCopyOrThrow(vendorName, other.m_szVendorName, L"m_szVendorName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(productName, other.m_szProductName, L"m_szProductName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(version, other.m_szVersion, L"m_szVersion", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(valueName, other.m_szValueName, L"m_szValueName", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(subKey, other.m_szSubKey, L"m_szSubKey", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(defaultValue, other.m_defaultValue, L"m_defaultValue", krx_policy_detail::kSettingClass);
    krxCopyOrThrow(cachedValue, other.m_cachedValue, L"m_cachedValue", krx_policy_detail::kSettingClass);
    m_iSource = other.m_iSource;
    m_iKind = other.m_iKind;
    m_szVendorName = std::move(vendorName);
    m_szProductName = std::move(productName);
    m_szVersion = std::move(version);
    m_szValueName = std::move(valueName);
    m_szSubKey = std::move(subKey);
    m_defaultValue = std::move(defaultValue);
    m_iId = other.m_iId;
    m_bMirror = other.m_bMirror;
    m_bCached = other.m_bCached;
    m_cachedValue = std::move(cachedValue);
}

// --- Accessors ----------------------------------------------------------------------

namespace krx_policy_detail
{
}  // namespace krx_policy_detail

template <class T>
bool CKRXPolicySetting<T>::getDefaultValue(T& value) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"getDefaultValue", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(value, m_defaultValue));
}

template <class T>
bool CKRXPolicySetting<T>::getSubKey(CKRXWCharString& subKey) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"getSubKey", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(subKey, m_szSubKey));
}

template <class T>
bool CKRXPolicySetting<T>::getValueName(CKRXWCharString& valueName) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"getValueName", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(valueName, m_szValueName));
}

template <class T>
bool CKRXPolicySetting<T>::setDefaultValue(const T& value)
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"setDefaultValue", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(m_defaultValue, value));
}

template <class T>
bool CKRXPolicySetting<T>::setSubKey(const CKRXWCharString& subKey)
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"setSubKey", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(m_szSubKey, subKey));
}

template <class T>
bool CKRXPolicySetting<T>::setValueName(const CKRXWCharString& valueName)
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"setValueName", krx_policy_detail::kSettingSource);
    return KRX_TRACE_BOOL(krxCopy(m_szValueName, valueName));
}

// --- Locations ------------------------------------------------------------------------

template <class T>
bool CKRXPolicySetting<T>::getValueLocation(CKRXWCharString& valueName, CKRXWCharStringList& texts) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"getValueLocation", krx_policy_detail::kSettingSource);
    try
    {
        const CKRXWCharString kValueName(L"%VALUE_NAME%");
        CKRXWCharString entry, name, value;
        for (bool bMore = texts.moveFirst(); bMore; bMore = texts.moveNext())
        {
            if (!texts.getCurrent(entry))
                return KRX_TRACE_BOOL(false);
            if (krx_policy_detail::splitAssignment(entry, true, name, value) && name == kValueName)
            {
                valueName = std::move(value);
                return KRX_TRACE_BOOL(true);
            }
        }
        return KRX_TRACE_BOOL(krxCopy(valueName, m_szValueName));
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

template <class T>
bool CKRXPolicySetting<T>::getValueLocation(CKRXWCharString& path, PolicyLocation location,
                                            const CKRXWCharString& text) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"getValueLocation", krx_policy_detail::kSettingSource);
    if (!isSourceSupported(L"getValueLocation"))
        return KRX_TRACE_BOOL(false);
    try
    {
        HKEY hRoot = nullptr;
        CKRXWCharString built;
        locate(location, text, hRoot, built, L"getValueLocation");
        path = std::move(built);
        return KRX_TRACE_BOOL(true);
    }
    KRX_CATCH_ALL(::GetLastError())
    return KRX_TRACE_BOOL(false);
}

template <class T>
void CKRXPolicySetting<T>::locate(unsigned long location, const CKRXWCharString& text, HKEY& hRoot,
                                  CKRXWCharString& path, const wchar_t* szMethodName) const
{
    const wchar_t* szPathTemplate = nullptr;
    if (!CKRXPolicySearchPolicy::getLocationInfo(location, hRoot, szPathTemplate))
        throw CKRXBadArgException(L"location", L"must be exactly one of the six policy locations", getClassName(),
                                  szMethodName, KRX_HERE);
    CKRXWCharString built(szPathTemplate);
    // Every template holds each placeholder once.
    krx_policy_detail::replaceFirst(built, CKRXWCharString(L"%VENDOR_NAME%"), m_szVendorName, getClassName(),
                                    szMethodName);
    krx_policy_detail::replaceFirst(built, CKRXWCharString(L"%PRODUCT_NAME%"), m_szProductName, getClassName(),
                                    szMethodName);
    applySubKey(built);
    applySubstitution(built, text);
    path = std::move(built);
}

template <class T>
void CKRXPolicySetting<T>::applySubKey(CKRXWCharString& path) const
{
    if (m_szSubKey.getLength() == 0)
        return;
    const CKRXWCharString backslash(L"\\");
    if ((m_szSubKey.getWideBuffer()[0] != L'\\' && !path.appendString(backslash)) ||
        !path.appendString(m_szSubKey))
        throw CKRXMemAllocException(L"path", getClassName(), L"getValueLocation", KRX_HERE);
}

template <class T>
void CKRXPolicySetting<T>::applySubstitution(CKRXWCharString& path, const CKRXWCharString& text)
{
    CKRXWCharString name, value;
    if (text.getLength() == 0 || !krx_policy_detail::splitAssignment(text, false, name, value) ||
        name == CKRXWCharString(L"%VALUE_NAME%") || !krx_policy_detail::holds(path, name))
        return;
    // The name is there: a failed replacement is a failure, not a text to
    // ignore - the path would name another key than the one asked for.
    krx_policy_detail::replaceFirst(path, name, value, krx_policy_detail::kSettingClass, L"getValueLocation");
}

// --- Reading and writing ---------------------------------------------------------------

template <class T>
bool CKRXPolicySetting<T>::isSourceSupported(const wchar_t* szMethodName) const
{
    if (m_iSource == KRX_POLICY_SOURCE_REGISTRY)
        return true;
    CKRXDetailedLog line(KRX_LEVEL_EXCEPTION_BAD, L"Policy source is not supported.", KRX_NO_RESULT_CODE,
                         RESULT_ERROR_CODE, getClassName(), szMethodName, KRX_HERE);
    return false;
}

template <class T>
PolicyReadResult CKRXPolicySetting<T>::readPolicy(PolicyLocation location, T& value, const CKRXWCharString& text)
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"readPolicy", krx_policy_detail::kSettingSource);
    PolicyReadResult result = readAt(location, value, false, text, L"readPolicy");
    KRX_TRACE_RESULT(RESULT_RETURN_CODE, result);
    return result;
}

template <class T>
PolicyReadResult CKRXPolicySetting<T>::readAt(PolicyLocation location, T& value, bool bUseCache,
                                              const CKRXWCharString& text, const wchar_t* szMethodName)
{
    try
    {
        if (bUseCache && m_bCached)
        {
            krxCopyOrThrow(value, m_cachedValue, L"m_cachedValue", krx_policy_detail::kSettingClass);
            return prFound;
        }
        if (!isSourceSupported(szMethodName))
            return prFailed;
        HKEY hRoot = nullptr;
        CKRXWCharString path;
        locate(location, text, hRoot, path, szMethodName);
        T read{};
        if (!readValue(hRoot, path, read, KEY_READ | krxNativeRegistryView()))
            return prAbsent;
        // Both copies are made before either is replaced.
        T cached{};
        krxCopyOrThrow(cached, read, L"m_cachedValue", krx_policy_detail::kSettingClass);
        value = std::move(read);
        m_cachedValue = std::move(cached);
        m_bCached = true;
        return prFound;
    }
    KRX_CATCH_ALL(::GetLastError())
    return prFailed;
}

template <class T>
bool CKRXPolicySetting<T>::writeAt(PolicyLocation location, const T& value, bool bCreate,
                                   const CKRXWCharString& text, bool bOptions, const wchar_t* szMethodName)
{
    try
    {
        if (!isSourceSupported(szMethodName))
            return false;
        HKEY hRoot = nullptr;
        CKRXWCharString path;
        locate(location, text, hRoot, path, szMethodName);
        T cached{};
        krxCopyOrThrow(cached, value, L"m_cachedValue", krx_policy_detail::kSettingClass);
        const DWORD dwOptions = bOptions ? 1 : 0;
        if (!writeValue(hRoot, path, value, KEY_READ | KEY_WRITE | krxNativeRegistryView(), bCreate, dwOptions))
            return false;
        m_cachedValue = std::move(cached);
        m_bCached = true;
        if (m_bMirror)
            writeMirror(hRoot, path, value, bCreate, dwOptions);
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

template <class T>
void CKRXPolicySetting<T>::writeMirror(HKEY hRoot, const CKRXWCharString& path, const T& value, bool bCreate,
                                       DWORD dwOptions)
{
    // Best effort, so that 32-bit readers of the setting see it too: its
    // failures are logged and do not change what the first write achieved.
    try
    {
        writeValue(hRoot, path, value, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY, bCreate, dwOptions);
    }
    KRX_CATCH_ALL(::GetLastError())
}

template <class T>
void CKRXPolicySetting<T>::requireValueName(const CKRXRegistryValue& value) const
{
    if (value.getValueName() != m_szValueName)
        throw CKRXMemAllocException(L"valueName", getClassName(), L"readValue", KRX_HERE);
}

// --- Comparison -------------------------------------------------------------------------

template <class T>
bool CKRXPolicySetting<T>::operator==(const CKRXPolicySetting& other) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"operator==", krx_policy_detail::kSettingSource);
    return KRX_TRACE_LOGICAL(m_iId == other.m_iId && m_iSource == other.m_iSource && m_iKind == other.m_iKind &&
                             m_szVendorName == other.m_szVendorName &&
                             m_szProductName == other.m_szProductName && m_szVersion == other.m_szVersion &&
                             m_szValueName == other.m_szValueName && m_szSubKey == other.m_szSubKey &&
                             m_defaultValue == other.m_defaultValue && m_bMirror == other.m_bMirror);
}

template <class T>
bool CKRXPolicySetting<T>::operator!=(const CKRXPolicySetting& other) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"operator!=", krx_policy_detail::kSettingSource);
    return KRX_TRACE_LOGICAL(!(*this == other));
}

template <class T>
bool CKRXPolicySetting<T>::operator<(const CKRXPolicySetting& other) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"operator<", krx_policy_detail::kSettingSource);
    return KRX_TRACE_LOGICAL(m_iId < other.m_iId);
}

template <class T>
bool CKRXPolicySetting<T>::operator>(const CKRXPolicySetting& other) const
{
    KRX_TRACE_AT(krx_policy_detail::kSettingClass, L"operator>", krx_policy_detail::kSettingSource);
    return KRX_TRACE_LOGICAL(m_iId > other.m_iId);
}
