// Where the product's registry items come from: the current location before
// the legacy one, each in the native view before the 32-bit view, each item
// looked up on its own.

#include <string>

#include "krx_product_vtx.h"
#include "product_fixture.h"

namespace
{

using namespace producttest;

// Shorthand for the 32-bit view in planted rows; a view of 0 is the native view.
const REGSAM kWow = KEY_WOW64_32KEY;

class ProductLookup : public ProductTest
{
};

TEST_F(ProductLookup, FirstLocationAndViewHoldingTheItemAnswers)
{
    // "C:\" plus 300 'x' plus "\" gives 304 characters. The case expects the legacy location's
    // path, so the reader gives up on this value and moves on.
    const std::wstring kLongPath = L"C:\\" + std::wstring(300, L'x') + L"\\";
    const struct
    {
        const char* name;
        std::vector<Planted> planted;
        // A null location means all three lookups fail; the rows then also leave directory and
        // version null.
        const wchar_t* location;  // null: no answer, for all three items
        const wchar_t* directory;
        const wchar_t* version;
    } kCases[] = {
        {"both locations hold every value",
         {{kCurrentKey, 0, L"Version", L"8.30"}, {kCurrentKey, 0, L"InstallPath", L"C:\\Current\\"},
          {kLegacyKey, 0, L"Version", L"7.1"}, {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}},
         kCurrentKey, L"C:\\Current\\", L"8.30"},
        {"current key without InstallPath, legacy key with it",
         {{kCurrentKey, 0, L"Version", L"8.30"}, {kLegacyKey, 0, L"Version", L"7.1"},
          {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}},
         kLegacyKey, L"C:\\Legacy\\", L"8.30"},
        {"only in the 32-bit view",
         {{kCurrentKey, kWow, L"Version", L"8.30"}, {kCurrentKey, kWow, L"InstallPath", L"C:\\Wow\\"}},
         kCurrentKey, L"C:\\Wow\\", L"8.30"},
        {"native view before the 32-bit view",
         {{kCurrentKey, 0, L"Version", L"8.30"}, {kCurrentKey, 0, L"InstallPath", L"C:\\Native\\"},
          {kCurrentKey, kWow, L"Version", L"8.29"}, {kCurrentKey, kWow, L"InstallPath", L"C:\\Wow\\"}},
         kCurrentKey, L"C:\\Native\\", L"8.30"},
        {"both views of the current location before the legacy one",
         {{kCurrentKey, kWow, L"Version", L"8.29"}, {kCurrentKey, kWow, L"InstallPath", L"C:\\Wow\\"},
          {kLegacyKey, 0, L"Version", L"7.1"}, {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}},
         kCurrentKey, L"C:\\Wow\\", L"8.29"},
        {"legacy location only, 32-bit view",
         {{kLegacyKey, kWow, L"Version", L"7.1"}, {kLegacyKey, kWow, L"InstallPath", L"D:\\Securon"}},
         kLegacyKey, L"D:\\Securon", L"7.1"},
        {"each item on its own",
         {{kCurrentKey, 0, L"InstallPath", L"C:\\Current\\"}, {kLegacyKey, 0, L"Version", L"7.1"}},
         kCurrentKey, L"C:\\Current\\", L"7.1"},
        {"install folder exactly as stored",
         {{kCurrentKey, 0, L"Version", L"8.30"}, {kCurrentKey, 0, L"InstallPath", L"  c:/Program Files/Vaultrix "}},
         kCurrentKey, L"  c:/Program Files/Vaultrix ", L"8.30"},
        {"a value too long to read lets the next location answer",
         {{kCurrentKey, 0, L"Version", L"8.30"}, {kCurrentKey, 0, L"InstallPath", kLongPath.c_str()},
          {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}},
         kLegacyKey, L"C:\\Legacy\\", L"8.30"},
        {"values of other names only",
         {{kCurrentKey, 0, L"ProductVersion", L"8.30"}, {kCurrentKey, 0, L"Install Path", L"C:\\Current\\"},
          {L"Software\\Norvik\\Vaultrix\\Sub", 0, L"Version", L"8.30"}},
         nullptr, nullptr, nullptr},
        {"nothing installed", {}, nullptr, nullptr, nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The fixture already ran SetUp once before the body. Calling it here wipes the previous
        // case's planted values, so cases do not leak into each other.
        SetUp();
        plant(c.planted);
        CKRXProduct_VTX product;
        // Each out-parameter is preset so that a failed lookup which still wrote to it shows up.
        CKRXWCharString location(L"untouched"), directory(L"untouched"), version(L"untouched");
        // The location answered is the key whose InstallPath was used. In the second case the
        // current key holds only Version, so the location is the legacy key while the version 8.30
        // still comes from the current key.
        EXPECT_EQ(c.location != nullptr, product.getRegistryLocation(location));
        EXPECT_EQ(c.location ? c.location : L"untouched", text(location));
        EXPECT_EQ(c.location != nullptr, product.getInstallDirectory(directory));
        EXPECT_EQ(c.directory ? c.directory : L"untouched", text(directory));
        EXPECT_EQ(c.location != nullptr, product.getProductVersion(version));
        EXPECT_EQ(c.version ? c.version : L"untouched", text(version));
        // Missing keys and values are not failures.
        EXPECT_TRUE(records().empty());
    }
}

// The item kinds are 1, 2 and 3; anything else is refused and logged.
TEST_F(ProductLookup, OnlyTheThreeItemKindsAreLookedUp)
{
    // Item 1 answers the location, 2 the version and 3 the install path. Items 0, 4 and -1 are
    // refused, each logging one bad-argument message for iItem.
    installVersion(L"8.30", kCurrentKey, 0, L"C:\\Current\\");
    CKRXProduct_VTX product;
    const struct
    {
        int item;
        const wchar_t* answer;  // null: refused
    } kCases[] = {
        {0, nullptr}, {1, kCurrentKey}, {2, L"8.30"}, {3, L"C:\\Current\\"}, {4, nullptr}, {-1, nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.item);
        CKRXWCharString out(L"untouched");
        EXPECT_EQ(c.answer != nullptr, product.getRegistryItem(c.item, out));
        EXPECT_EQ(c.answer ? c.answer : L"untouched", text(out));
        std::vector<std::wstring> expected;
        if (!c.answer)
            expected.push_back(krxtest::badArgumentMessage(L"iItem", L"Must be 1, 2 or 3"));
        // takeMessages empties the collected messages, so each case compares only its own.
        EXPECT_EQ(expected, takeMessages());
    }
}

// One product object answers question after question (the lookup moves the
// list's cursor and puts it back on the first location each time).
TEST_F(ProductLookup, AnswersStayTheSameWhenAskedAgain)
{
    // Version exists only at the current key and InstallPath only at the legacy key. If a lookup
    // left the cursor on the legacy location, a later round's version lookup would start there and
    // miss the current key's Version.
    plant({{kCurrentKey, 0, L"Version", L"8.30"}, {kLegacyKey, 0, L"InstallPath", L"C:\\Legacy\\"}});
    CKRXProduct_VTX product;
    // Three rounds on one object; the first alone would pass even without the cursor being reset.
    for (int round = 0; round < 3; ++round)
    {
        CKRXWCharString location, version;
        ASSERT_TRUE(product.getRegistryLocation(location));
        EXPECT_EQ(kLegacyKey, text(location));
        ASSERT_TRUE(product.getProductVersion(version));
        EXPECT_EQ(L"8.30", text(version));
    }
}

}  // namespace
