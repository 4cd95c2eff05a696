// Import of REG_DWORD, REG_BINARY and REG_SZ_MULTI entries: whatever their
// data, the value written is the one the wide string's own conversions
// give (getAsNumber as hexadecimal, getBufferFromAsciiCodeString, the list
// split at ","), the entry is skipped where they fail. The data is drawn
// (fixed seed) around the layout the export writes: upper- and lower-case
// digits, other separators, odd lengths, non-digits, empty pieces, NULs in
// the middle of a string.

#include <random>
#include <string>
#include <vector>

#include "krx_registry_file.h"
#include "krx_test_support.h"
#include "registry_file_fixture.h"

namespace
{

using krxtest::RegTree;

const unsigned kSeed = 20261212;
const int kEntriesPerType = 400;

// --- What the wide string's conversions make of the data ------------------------------

struct Expected
{
    bool set = false;
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;
};

// The bytes of a code string as whole units (an odd count padded with 00);
// false when they are not byte codes.
bool decodedUnitBytes(const std::wstring& codes, std::vector<unsigned char>& bytes)
{
    const CKRXWCharString text(codes.c_str());
    const CKRXBuffer<unsigned char> decoded = text.getBufferFromAsciiCodeString();
    if (decoded.getNumElems() == 0 && text.getLength() != 0)
        return false;
    bytes.assign(decoded.getBuffer(), decoded.getBuffer() + decoded.getNumElems());
    if (bytes.size() % 2 != 0)
        bytes.push_back(0);
    return true;
}

Expected expectedDword(const std::wstring& data)
{
    Expected expected;
    unsigned long ulValue = 0;
    if (!CKRXWCharString(data.c_str()).getAsNumber(ulValue, nsHex))
        return expected;
    expected = {true, REG_DWORD, krxtest::dwordBytes(ulValue)};
    return expected;
}

Expected expectedBinary(const std::wstring& data)
{
    Expected expected;
    if (decodedUnitBytes(data, expected.bytes))
    {
        expected.set = true;
        expected.type = REG_BINARY;
    }
    return expected;
}

Expected expectedMultiString(const std::wstring& data)
{
    Expected expected;
    CKRXWCharStringList pieces;
    CKRXWCharString(data.c_str()).parseToList(pieces, L",", pmFromStart);
    CKRXWCharString piece;
    for (bool bMore = pieces.moveFirst(); bMore; bMore = pieces.moveNext())
    {
        std::vector<unsigned char> units;
        if (!pieces.getCurrent(piece) || !decodedUnitBytes(piece.getLength() ? piece.getWideBuffer() : L"", units))
            return Expected();
        // The text up to the first NUL unit; an empty one is left out.
        size_t textBytes = 0;
        while (textBytes < units.size() && (units[textBytes] != 0 || units[textBytes + 1] != 0))
            textBytes += 2;
        if (textBytes == 0)
            continue;
        expected.bytes.insert(expected.bytes.end(), units.begin(), units.begin() + textBytes);
        expected.bytes.insert(expected.bytes.end(), {0, 0});
    }
    expected.bytes.insert(expected.bytes.end(), {0, 0});
    expected.set = true;
    expected.type = REG_MULTI_SZ;
    return expected;
}

// --- The data -------------------------------------------------------------------------

class DataMaker
{
public:
    explicit DataMaker(unsigned seed) : m_random(seed) {}

    // Two hexadecimal digits at a time, mostly as the export writes them.
    std::wstring codes(int maxPairs)
    {
        std::wstring text;
        const int pairs = pick(0, maxPairs);
        for (int i = 0; i < pairs; ++i)
        {
            if (i != 0)
                text += chance(85) ? L" " : oneOf({L"-", L"  ", L"", L"\t", L","});
            text += digit();
            text += digit();
        }
        if (chance(8) && !text.empty())
            text.pop_back();  // a digit short
        if (chance(5))
            text += L' ';
        return text;
    }

    std::wstring dword()
    {
        std::wstring digits;
        const int count = chance(60) ? 8 : pick(0, 10);
        for (int i = 0; i < count; ++i)
            digits += digit();
        switch (pick(0, 5))
        {
        case 0:
            return digits;
        case 1:
            return L"0X" + digits;
        case 2:
            return L" 0x" + digits;
        default:
            return L"0x" + digits;
        }
    }

    std::wstring multiString()
    {
        std::wstring text;
        const int pieces = pick(0, 4);
        for (int i = 0; i < pieces; ++i)
        {
            if (i != 0 || chance(5))
                text += L',';
            // Units of a text, its NUL, now and then more after the NUL.
            text += chance(80) ? unitCodes() : codes(6);
        }
        if (chance(5))
            text += L',';
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    const wchar_t* oneOf(std::initializer_list<const wchar_t*> choices)
    {
        return choices.begin()[pick(0, static_cast<int>(choices.size()) - 1)];
    }

    wchar_t digit()
    {
        if (chance(85))
            return L"0123456789ABCDEF"[pick(0, 15)];
        if (chance(70))
            return L"abcdef"[pick(0, 5)];
        return L"Gx :;\x00e9"[pick(0, 5)];
    }

    std::wstring unitCodes()
    {
        std::wstring text;
        const int units = pick(0, 4);
        for (int i = 0; i <= units; ++i)
        {
            const bool last = i == units;
            const unsigned unit = last ? 0 : static_cast<unsigned>(chance(20) ? 0 : pick(1, 0xFFFF));
            const wchar_t* hex = L"0123456789ABCDEF";
            for (unsigned byte : {unit & 0xFF, unit >> 8})
            {
                if (!text.empty())
                    text += L' ';
                text += hex[byte >> 4];
                text += hex[byte & 0xF];
            }
        }
        return text;
    }

    std::mt19937 m_random;
};

struct DrawnEntry
{
    std::wstring line;
    Expected expected;
};

// The data as the file gives it back: blanks at the end of a line are
// trimmed.
std::wstring asRead(std::wstring data)
{
    while (!data.empty() && (data.back() == L' ' || data.back() == L'\t'))
        data.pop_back();
    return data;
}

std::vector<DrawnEntry> drawnEntries()
{
    DataMaker maker(kSeed);
    std::vector<DrawnEntry> entries;
    for (int i = 0; i < kEntriesPerType; ++i)
    {
        const std::wstring number = std::to_wstring(i);
        const std::wstring dword = maker.dword();
        entries.push_back({L"d" + number + L"=REG_DWORD:" + dword, expectedDword(asRead(dword))});
        const std::wstring binary = maker.codes(8);
        entries.push_back({L"b" + number + L"=REG_BINARY:" + binary, expectedBinary(asRead(binary))});
        const std::wstring multi = maker.multiString();
        entries.push_back({L"m" + number + L"=REG_SZ_MULTI:" + multi, expectedMultiString(asRead(multi))});
    }
    return entries;
}

}  // namespace

TEST_F(RegistryFileTest, EntryDataIsReadAsTheWideStringConvertsIt)
{
    const std::vector<DrawnEntry> entries = drawnEntries();
    std::vector<std::wstring> lines{L"[" + sectionOf() + L"]"};
    for (const DrawnEntry& entry : entries)
        lines.push_back(entry.line);
    const std::wstring path = file(L"drawn.ini");
    writeLines(path, lines);
    ASSERT_TRUE(krxImportRegistryFile(path.c_str()));
    RegTree tree = krxtest::snapshot(HKEY_CURRENT_USER, keyPath());
    int written = 0;
    for (const DrawnEntry& entry : entries)
    {
        SCOPED_TRACE(std::string(entry.line.begin(), entry.line.end()));
        const std::wstring name = entry.line.substr(0, entry.line.find(L'='));
        const auto found = tree[L""].find(name);
        ASSERT_EQ(entry.expected.set, found != tree[L""].end());
        if (!entry.expected.set)
            continue;
        ++written;
        EXPECT_EQ(entry.expected.type, found->second.type);
        EXPECT_EQ(entry.expected.bytes, found->second.bytes);
    }
    // The draw reaches both sides: values written and entries skipped.
    EXPECT_GT(written, kEntriesPerType);
    EXPECT_LT(written, 3 * kEntriesPerType);
}
