// Whether the product is installed: version requests against the version
// string, the VTXInstall confirmation from major version 7 on, invalid
// requests and what is logged for them, how version strings are read, and
// the traces of the operations.

#include <string>
#include <utility>
#include <vector>

#include "krx_product_vtx.h"
#include "krx_windows_os_info.h"
#include "product_fixture.h"

namespace
{

using namespace producttest;

const long kAny = KRX_DONT_CARE;
const long kUntouched = 77;

// Whether the records hold a trace of this class.
bool tracedClass(const std::wstring& className)
{
    for (const krxtest::LoggedRecord& record : krxtest::LogCapture::records())
        if (record.className == className && record.level == KRX_LEVEL_ENTRY)
            return true;
    return false;
}

class ProductDetection : public ProductTest
{
};

// "Installed in any version": the version string alone below major version
// 7; from 7 on also VTXInstall = 1 in the common policy, which is asked only
// then.
TEST_F(ProductDetection, FromMajorVersionSevenOnVTXInstallMustBeOne)
{
    const DWORD kNone = 0xFFFFFFFF;
    const struct
    {
        const wchar_t* version;
        DWORD vtxInstall;  // kNone: no policy location holds it
        bool installed;
        bool policyAsked;
    } kCases[] = {
        {L"6.5", kNone, true, false},
        {L"6.5", 0, true, false},
        {L"6.99.99.99", kNone, true, false},
        {L"8.30", kNone, false, true},
        {L"8.30", 1, true, true},
        {L"8.30", 2, false, true},
        {L"8.30", 0, false, true},
        {L"7", 1, true, true},
        {L"7.0", kNone, false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.version)) << ", VTXInstall "
                                        << static_cast<long>(c.vtxInstall));
        SetUp();
        installVersion(c.version);
        if (c.vtxInstall != kNone)
            setVTXInstall(c.vtxInstall);
        krxtest::LogCapture capture(krxtest::Tracing::On);
        CKRXProduct_VTX product;
        EXPECT_TRUE(product.isCoreInstalled(kAny, kAny, kAny, kAny));
        EXPECT_EQ(c.installed, product.isInstalled(kAny, kAny, kAny, kAny));
        EXPECT_EQ(c.policyAsked, tracedClass(L"CKRXCommonPolicy"));
    }
}

// The policy's answer comes from its first location that holds the value.
TEST_F(ProductDetection, MachinePolicyBeatsUserSetting)
{
    installVersion(L"8.30");
    setVTXInstall(1, HKEY_CURRENT_USER, kUserSettingsKey);
    EXPECT_TRUE(CKRXProduct_VTX().isInstalled(kAny, kAny, kAny, kAny));
    setVTXInstall(0);
    EXPECT_FALSE(CKRXProduct_VTX().isInstalled(kAny, kAny, kAny, kAny));
}

// Requests against the installed version 8.30 (read as 8, 30, 0, 0), with
// the product's confirmation in place.
TEST_F(ProductDetection, RequestsAreMetByAnEqualOrLaterVersion)
{
    installVersion(L"8.30");
    setVTXInstall(1);
    const struct
    {
        long request[4];
        bool met;
    } kCases[] = {
        {{8, 30, kAny, kAny}, true},  {{8, 30, 0, 0}, true},      {{8, 31, kAny, kAny}, false},
        {{7, 99, 99, 99}, true},      {{kAny, kAny, kAny, kAny}, true}, {{8, kAny, kAny, kAny}, true},
        {{9, kAny, kAny, kAny}, false}, {{8, 29, 99, 99}, true},  {{8, 30, 0, 1}, false},
        {{8, 30, 0, kAny}, true},     {{0, 0, 0, 0}, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.request[0] << "." << c.request[1] << "." << c.request[2] << "."
                                        << c.request[3]);
        CKRXProduct_VTX product;
        EXPECT_EQ(c.met, product.isCoreInstalled(c.request[0], c.request[1], c.request[2], c.request[3]));
        EXPECT_EQ(c.met, product.isInstalled(c.request[0], c.request[1], c.request[2], c.request[3]));
    }
    EXPECT_TRUE(takeMessages().empty());
}

// A concrete element after a KRX_DONT_CARE: no answer, and the log says
// why, once by the request check and once by the question.
TEST_F(ProductDetection, InvalidRequestIsRefusedAndLoggedTwice)
{
    installVersion(L"8.30");
    setVTXInstall(1);
    const std::wstring kCheck = krxtest::badArgumentMessage(L"lVersions[2]", L"Cannot be real value, KRX_DONT_CAREs prior");
    const std::wstring kQuestion =
        krxtest::badArgumentMessage(L"lMinorVer, lBuildVer, or lPatchVer", L"Cannot have value after KRX_DONT_CARE");
    CKRXProduct_VTX product;
    EXPECT_FALSE(product.isCoreInstalled(8, kAny, 5, kAny));
    ASSERT_EQ(2u, records().size());
    EXPECT_EQ(kCheck, records()[0].message);
    EXPECT_EQ(L"CKRXProduct", records()[0].className);
    EXPECT_EQ(L"checkParms", records()[0].methodName);
    EXPECT_EQ(kQuestion, records()[1].message);
    EXPECT_EQ(L"CKRXProduct_VTX", records()[1].className);
    EXPECT_EQ(L"isCoreInstalled", records()[1].methodName);
    takeMessages();

    EXPECT_FALSE(product.isInstalled(8, kAny, 5, kAny));
    EXPECT_EQ((std::vector<std::wstring>{kCheck, kQuestion}), takeMessages());
}

// The request check names the first concrete element that follows a
// KRX_DONT_CARE, counted from 0.
TEST_F(ProductDetection, RequestCheckNamesTheFirstOffendingElement)
{
    const struct
    {
        long request[4];
        const wchar_t* offending;  // null: a valid request
    } kCases[] = {
        {{8, kAny, 5, kAny}, L"lVersions[2]"}, {{kAny, 5, kAny, kAny}, L"lVersions[1]"},
        {{kAny, 2, 3, 4}, L"lVersions[1]"},     {{8, kAny, kAny, 5}, L"lVersions[3]"},
        {{kAny, kAny, kAny, 0}, L"lVersions[3]"}, {{8, 30, kAny, 1}, L"lVersions[3]"},
        {{8, 30, 1, 2}, nullptr},               {{kAny, kAny, kAny, kAny}, nullptr},
        {{8, 30, kAny, kAny}, nullptr},         {{-2, 5, 5, 5}, nullptr},
    };
    CKRXProduct_VTX product;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.offending ? testing::PrintToString(std::wstring(c.offending)) : "valid");
        EXPECT_EQ(c.offending == nullptr, product.checkParms(c.request));
        std::vector<std::wstring> expected;
        if (c.offending)
            expected.push_back(krxtest::badArgumentMessage(c.offending, L"Cannot be real value, KRX_DONT_CAREs prior"));
        EXPECT_EQ(expected, takeMessages());
    }
}

TEST_F(ProductDetection, NullRequestIsRefusedAndLogged)
{
    CKRXProduct_VTX product;
    EXPECT_FALSE(product.checkParms(nullptr));
    ASSERT_EQ(1u, records().size());
    EXPECT_EQ(krxtest::badArgumentMessage(L"lVersions", L"Cannot have NULL value"), records()[0].message);
    EXPECT_EQ(L"CKRXProduct", records()[0].className);
    EXPECT_EQ(L"checkParms", records()[0].methodName);
}

// Installed version against request, element by element, signed.
TEST_F(ProductDetection, VersionComparisonIsSignedAndInElementOrder)
{
    const struct
    {
        long requested[4];
        long installed[4];
        bool met;
    } kCases[] = {
        {{8, 30, 0, 0}, {8, 30, 0, 0}, true},     {{8, 30, 0, 1}, {8, 30, 0, 0}, false},
        {{8, 31, 0, 0}, {9, 0, 0, 0}, true},      {{9, 0, 0, 0}, {8, 99, 99, 99}, false},
        {{kAny, 99, 99, 99}, {0, 0, 0, 0}, true}, {{8, kAny, 99, 99}, {8, 0, 0, 0}, true},
        {{0, 0, 0, 0}, {-1, 5, 5, 5}, false},     {{-2, 0, 0, 0}, {-1, 0, 0, 0}, true},
    };
    CKRXProduct_VTX product;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "requested " << c.requested[0] << "." << c.requested[1] << "."
                                        << c.requested[2] << "." << c.requested[3] << ", installed "
                                        << c.installed[0] << "." << c.installed[1] << "." << c.installed[2]
                                        << "." << c.installed[3]);
        EXPECT_EQ(c.met, product.isVersionInstalled(c.requested, c.installed));
    }
}

// No "Version" under either key in either view: no version, not installed,
// out-parameters untouched, nothing logged.
TEST_F(ProductDetection, WithoutAVersionStringThereIsNoAnswer)
{
    plant({{kCurrentKey, 0, L"InstallPath", L"C:\\Current\\"},
           {kCurrentKey, KEY_WOW64_32KEY, L"InstallPath", L"C:\\Wow\\"},
           {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"},
           {kLegacyKey, KEY_WOW64_32KEY, L"Versions", L"8.30"}});
    setVTXInstall(1);
    CKRXProduct_VTX product;
    CKRXWCharString version(L"untouched");
    EXPECT_FALSE(product.getProductVersion(version));
    EXPECT_EQ(L"untouched", text(version));
    long lVersion[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    EXPECT_FALSE(product.getProductVersion(lVersion[0], lVersion[1], lVersion[2], lVersion[3]));
    for (long element : lVersion)
        EXPECT_EQ(kUntouched, element);
    EXPECT_FALSE(product.isCoreInstalled(kAny, kAny, kAny, kAny));
    EXPECT_FALSE(product.isInstalled(kAny, kAny, kAny, kAny));
    EXPECT_TRUE(records().empty());
}

// Up to four "."-separated fields; a field that is not a run of decimal
// digits (with an optional "-") reads as 0, and so does a missing one.
TEST_F(ProductDetection, VersionStringsAreReadFieldByField)
{
    const struct
    {
        const wchar_t* version;
        long expected[4];
    } kCases[] = {
        {L"8", {8, 0, 0, 0}},
        {L"8.x", {8, 0, 0, 0}},
        {L"8.30.1.2.7", {8, 30, 1, 2}},
        {L"8.30", {8, 30, 0, 0}},
        {L"8.30.15", {8, 30, 15, 0}},
        {L"08.030", {8, 30, 0, 0}},
        {L"8..5", {8, 0, 5, 0}},
        {L"x.30", {0, 30, 0, 0}},
        {L"8.-3", {8, -3, 0, 0}},
        {L"8.3a.1", {8, 0, 1, 0}},
        {L"8. 30", {8, 0, 0, 0}},
        {L"8.-", {8, 0, 0, 0}},
        {L".", {0, 0, 0, 0}},
        {L"8.99999999999", {8, 2147483647, 0, 0}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.version)));
        SetUp();
        installVersion(c.version);
        CKRXProduct_VTX product;
        long lVersion[4] = {0, 0, 0, 0};
        ASSERT_TRUE(product.getProductVersion(lVersion[0], lVersion[1], lVersion[2], lVersion[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], lVersion[i]) << "element " << i;
    }
}

// The conversion itself writes only the numbers of fields it can read.
TEST_F(ProductDetection, ConversionLeavesUnreadFieldsAlone)
{
    const struct
    {
        const wchar_t* version;  // null: the invalid string
        long expected[4];
    } kCases[] = {
        {L"8", {8, 5, 5, 5}},
        {L"8.x.1", {8, 5, 1, 5}},
        {L"a.b.c.d", {5, 5, 5, 5}},
        {nullptr, {5, 5, 5, 5}},
    };
    CKRXProduct_VTX product;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.version ? testing::PrintToString(std::wstring(c.version)) : "invalid string");
        long lVersion[4] = {5, 5, 5, 5};
        EXPECT_TRUE(product.convertVersion(CKRXWCharString(c.version), lVersion[0], lVersion[1], lVersion[2],
                                           lVersion[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], lVersion[i]) << "element " << i;
    }
    EXPECT_TRUE(records().empty());
}

// With dynamic logging on, each public operation writes an ENTRY and an
// EXIT record under its class, operation and source name.
TEST_F(ProductDetection, OperationsAreTracedUnderTheirNames)
{
    installVersion(L"8.30", kCurrentKey, 0, L"C:\\Current\\");
    setVTXInstall(1);
    krxtest::LogCapture capture(krxtest::Tracing::On);
    {
        CKRXProduct_VTX product;
        CKRXWCharString item;
        long lVersion[4] = {0, 0, 0, 0};
        ASSERT_TRUE(product.isInstalled(kAny, kAny, kAny, kAny));
        ASSERT_TRUE(product.getInstallDirectory(item));
        ASSERT_TRUE(product.getRegistryLocation(item));
        ASSERT_TRUE(product.getProductVersion(lVersion[0], lVersion[1], lVersion[2], lVersion[3]));
        ASSERT_TRUE(product.checkParms(lVersion));
    }
    const struct
    {
        const wchar_t* className;
        const wchar_t* methodName;
        const wchar_t* source;
    } kTraces[] = {
        {L"CKRXProduct_VTX", L"CKRXProduct_VTX", L"krx_product_vtx"},
        {L"CKRXProduct_VTX", L"isInstalled", L"krx_product_vtx"},
        {L"CKRXProduct_VTX", L"isCoreInstalled", L"krx_product_vtx"},
        {L"CKRXProduct_VTX", L"getProductVersion", L"krx_product_vtx"},
        {L"CKRXProduct_VTX", L"getInstallDirectory", L"krx_product_vtx"},
        {L"CKRXProduct_VTX", L"getRegistryLocation", L"krx_product_vtx"},
        {L"CKRXProduct", L"CKRXProduct", L"krx_product"},
        {L"CKRXProduct", L"checkParms", L"krx_product"},
        {L"CKRXProduct", L"isVersionInstalled", L"krx_product"},
        {L"CKRXProduct", L"convertVersion", L"krx_product"},
        {L"CKRXProduct", L"getRegistryItem", L"krx_product"},
        {L"CKRXProductRegistryInfo", L"CKRXProductRegistryInfo", L"krx_product_registryinfo"},
    };
    for (const auto& t : kTraces)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(t.className) + L"::" + t.methodName));
        bool bEntry = false, bExit = false;
        for (const krxtest::LoggedRecord& record : records())
        {
            if (record.className != t.className || record.methodName != t.methodName || record.sourceFile != t.source)
                continue;
            bEntry = bEntry || record.level == KRX_LEVEL_ENTRY;
            bExit = bExit || (bEntry && record.level == KRX_LEVEL_EXIT && record.resultCode == 1);
        }
        EXPECT_TRUE(bEntry);
        EXPECT_TRUE(bExit) << "an EXIT record with the result true";
    }
}

// Each lookup asks the platform for its architecture alone: the only trace
// of the OS-information class is getNativePlatform's, answering 64-bit, once
// per lookup - no object is constructed, so no OS query, service pack or
// "KRXDrive" is read for it.
TEST_F(ProductDetection, LookupsAskOnlyTheNativePlatform)
{
    installVersion(L"8.30", kCurrentKey, 0, L"C:\\Current\\");
    const struct
    {
        const char* name;
        bool (*ask)(CKRXProduct_VTX&);
    } kLookups[] = {
        {"install directory", [](CKRXProduct_VTX& p) { CKRXWCharString s; return p.getInstallDirectory(s); }},
        {"registry location", [](CKRXProduct_VTX& p) { CKRXWCharString s; return p.getRegistryLocation(s); }},
        {"version string", [](CKRXProduct_VTX& p) { CKRXWCharString s; return p.getProductVersion(s); }},
    };
    for (const auto& lookup : kLookups)
    {
        SCOPED_TRACE(lookup.name);
        krxtest::LogCapture capture(krxtest::Tracing::On);
        {
            CKRXProduct_VTX product;
            ASSERT_TRUE(lookup.ask(product));
        }
        std::vector<std::pair<unsigned long, std::wstring>> traced;
        for (const krxtest::LoggedRecord& record : records())
        {
            if (record.className != L"CKRXWindowsOSInfo")
                continue;
            traced.emplace_back(record.level, record.methodName);
            if (record.level == KRX_LEVEL_EXIT)
            {
                EXPECT_EQ(static_cast<unsigned long>(KRX_PLATFORM_64BIT), record.resultCode);
            }
        }
        const std::vector<std::pair<unsigned long, std::wstring>> expected = {
            {KRX_LEVEL_ENTRY, L"getNativePlatform"}, {KRX_LEVEL_EXIT, L"getNativePlatform"}};
        EXPECT_EQ(expected, traced);
    }
}

}  // namespace
