// One registry location of a product: comparison (exact, case-sensitive),
// copies and assignment.

#include "krx_dbllist.h"
#include "krx_product_registryinfo.h"
#include "product_fixture.h"

namespace
{

using namespace producttest;

class ProductRegistryInfo : public ProductTest
{
};

TEST_F(ProductRegistryInfo, RecordsAreEqualOnlyWhenAllThreeTextsAre)
{
    // Each case below changes just one of the three texts of this base record, or none, so a false
    // result can only come from that one text.
    const CKRXProductRegistryInfo base(L"Software\\Norvik\\Vaultrix", L"Version", L"InstallPath");
    const struct
    {
        const char* name;
        CKRXProductRegistryInfo other;
        bool equal;
    } kCases[] = {
        {"the same texts", {L"Software\\Norvik\\Vaultrix", L"Version", L"InstallPath"}, true},
        {"path differs in the case of one letter", {L"Software\\Norvik\\VaultriX", L"Version", L"InstallPath"}, false},
        {"version name differs in case", {L"Software\\Norvik\\Vaultrix", L"version", L"InstallPath"}, false},
        {"install-path name differs in case", {L"Software\\Norvik\\Vaultrix", L"Version", L"Installpath"}, false},
        {"longer path", {L"Software\\Norvik\\Vaultrix\\", L"Version", L"InstallPath"}, false},
        {"empty install-path name", {L"Software\\Norvik\\Vaultrix", L"Version", L""}, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Both orders of == are checked, together with !=, so the comparison must be symmetric and
        // != must be its exact negation.
        EXPECT_EQ(c.equal, base == c.other);
        EXPECT_EQ(c.equal, c.other == base);
        EXPECT_EQ(!c.equal, base != c.other);
        // The location list's nodes search with the same comparison.
        CKRXPtrNode<CKRXProductRegistryInfo> node(new CKRXProductRegistryInfo(base), 0);
        EXPECT_EQ(c.equal, node.equals(&c.other));
        EXPECT_EQ(!c.equal, node.notEquals(&c.other));
    }
    // An empty literal, a default-constructed text and a null pointer must all compare as equal to
    // one another, in whichever of the three positions they stand.
    const CKRXProductRegistryInfo empty(L"", CKRXWCharString(), nullptr);
    EXPECT_TRUE(empty == CKRXProductRegistryInfo(CKRXWCharString(), L"", L""));
    EXPECT_FALSE(empty != CKRXProductRegistryInfo(CKRXWCharString(), L"", L""));
}

TEST_F(ProductRegistryInfo, BothAssignmentsCopyAllThreeTexts)
{
    const CKRXProductRegistryInfo legacy(L"Software\\Corvel Morrow\\Securon", L"Ver", L"Folder");
    // A non-const copy, so that byChangeable is assigned from a non-const source while byConst is
    // assigned from a const one, and both assignments get checked.
    CKRXProductRegistryInfo changeable(legacy);
    CKRXProductRegistryInfo byConst(L"a", L"b", L"c");
    CKRXProductRegistryInfo byChangeable(L"a", L"b", L"c");
    byConst = legacy;
    byChangeable = changeable;
    for (const CKRXProductRegistryInfo* record : {&changeable, &byConst, &byChangeable})
    {
        EXPECT_TRUE(*record == legacy);
        EXPECT_EQ(L"Software\\Corvel Morrow\\Securon", text(record->getRegistryPath()));
        EXPECT_EQ(L"Ver", text(record->getVersionValueName()));
        EXPECT_EQ(L"Folder", text(record->getInstallPathValueName()));
    }
    // The copies own their texts.
    changeable = CKRXProductRegistryInfo(L"x", L"y", L"z");
    // After the source was overwritten with other texts, this copy must still hold the old ones,
    // so no assignment may share storage with its source.
    EXPECT_TRUE(byChangeable == legacy);
    // Self-assignment must leave all three texts intact.
    byConst = byConst;
    EXPECT_TRUE(byConst == legacy);
    // None of the copies, assignments or comparisons may write a log record.
    EXPECT_TRUE(records().empty());
}

}  // namespace
