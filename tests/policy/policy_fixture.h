#pragma once
// Fixture of the policy tests: the policy keys of the common settings
// ("Norvik" / "KRX Common") and of the tests' own vendor ("KrxPolicyVendor" /
// "KrxPolicyProduct") are removed, in both registry views, before and after
// every test; the test's prefix is its own, so machine keys may be written.
// Every record the library logs meanwhile is collected (records(),
// messages(), clearLog()).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "krx_log_capture.h"
#include "krx_policy_search_policy.h"

namespace policytest
{

typedef CKRXPolicySearchPolicy::PolicyLocation Location;

// One of the six locations as the common settings see it: its root and the
// key its template gives for vendor "Norvik", product "KRX Common".
struct Place
{
    Location location;
    HKEY root;
    const wchar_t* key;
    const char* name;
};

// The six, in order of precedence.
extern const Place kCommonPlaces[6];

// The same for the tests' own vendor and product.
extern const wchar_t kVendor[];
extern const wchar_t kProduct[];
extern const Place kOwnPlaces[6];

// What the registry holds for one value.
struct StoredValue
{
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;

    bool isDword(DWORD value) const;
    bool isText(DWORD expectedType, const std::wstring& text) const;
};

// Plain platform access in a registry view (0, KEY_WOW64_64KEY or KEY_WOW64_32KEY).
StoredValue readStored(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = 0);
void writeDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value, REGSAM view = 0);
void writeText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text,
               DWORD type = REG_SZ, REGSAM view = 0);

// Removes every key the policy tests write, in both views.
void removePolicyKeys();

// The number of logged records with this message.
size_t countMessages(const std::wstring& message);

class PolicyTest : public krxtest::LogCaptureTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace policytest
