// Import of hand-edited files: mutated files (fixed seed). No file may crash
// or hang the import, no import may change a key that the file's sections
// do not name (the keys on the way to a named key may be created, nothing
// more), and reading a file once must give what reading it section by
// section through the INI layer gives.

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "krx_registry_file.h"
#include "krx_test_support.h"
#include "registry_file_fixture.h"

namespace
{

using krxtest::RegTree;

const unsigned kSeed = 20240817;
const int kFiles = 1500;

const wchar_t kFuzzPath[] = L"Software\\KrxFuzz";

// --- Making the files -------------------------------------------------------------------

class FileMaker
{
public:
    explicit FileMaker(unsigned seed) : m_random(seed) {}

    // The lines of a well-formed file: sections under both roots' fuzz key
    // with entries of every type.
    std::vector<std::wstring> wellFormed()
    {
        std::vector<std::wstring> lines;
        const int sections = pick(1, 4);
        for (int s = 0; s < sections; ++s)
        {
            const wchar_t* root = pick(0, 1) ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
            lines.push_back(L"[" + std::wstring(root) + L"\\" + kFuzzPath + L"\\k" + std::to_wstring(pick(0, 5)) +
                            (pick(0, 2) == 0 ? L"\\deeper" : L"") + L"]");
            const int entries = pick(0, 6);
            for (int e = 0; e < entries; ++e)
                lines.push_back(L"v" + std::to_wstring(pick(0, 9)) + L"=" + entryData());
        }
        return lines;
    }

    // One to four mutations of the lines.
    void mutate(std::vector<std::wstring>& lines)
    {
        const int count = pick(1, 4);
        for (int i = 0; i < count; ++i)
        {
            if (lines.empty())
                lines.push_back(L"");
            std::wstring& line = lines[pick(0, static_cast<int>(lines.size()) - 1)];
            switch (pick(0, 13))
            {
            case 0:  // truncated line
                line.resize(pick(0, static_cast<int>(line.size())));
                break;
            case 1:  // "=" or ":" missing
                eraseFirst(line, pick(0, 1) ? L'=' : L':');
                break;
            case 2:  // odd hex: a digit replaced by something that is none
                replaceOne(line, L"0123456789ABCDEF", L"GZ g\x00e9-\t;,");
                break;
            case 3:  // odd lengths: a unit of a code string dropped or added
                if (pick(0, 1))
                    eraseOne(line, L"0123456789ABCDEF ");
                else
                    line.insert(pick(0, static_cast<int>(line.size())), 1, L"0A F"[pick(0, 3)]);
                break;
            case 4:  // a huge line
                lines.push_back(L"huge=" + std::wstring(tags()[pick(0, 5)]) + L":" +
                                std::wstring(pick(1, 3) * 40000, L"0A \""[pick(0, 3)]));
                break;
            case 5:  // unknown root, or none
                replaceRoot(line);
                break;
            case 6:  // empty section
                lines.insert(lines.begin() + pick(0, static_cast<int>(lines.size())),
                             L"[HKEY_CURRENT_USER\\" + std::wstring(kFuzzPath) + L"\\empty" +
                                 std::to_wstring(pick(0, 2)) + L"]");
                break;
            case 7:  // binary garbage in a line
                for (int n = pick(1, 20); n > 0; --n)
                    line.insert(pick(0, static_cast<int>(line.size())), 1, static_cast<wchar_t>(pick(1, 0xFFFF)));
                break;
            case 8:  // a section line broken
                if (!line.empty() && line[0] == L'[')
                    line = pick(0, 1) ? line.substr(1) : line.substr(0, line.size() - 1);
                else
                    line = L"[" + line;
                break;
            case 9:  // duplicated or moved lines
                lines.insert(lines.begin() + pick(0, static_cast<int>(lines.size())), std::wstring(line));
                break;
            case 10:  // many separators
                line += std::wstring(pick(1, 500), L",:="[pick(0, 2)]);
                break;
            case 11:  // another entry of any tag
                lines.push_back(L"x" + std::to_wstring(pick(0, 3)) + L"=" + entryData());
                break;
            case 12:  // a path of extra levels or odd separators
                insertPathNoise(line);
                break;
            default:  // blanks where the INI layer trims
                line = std::wstring(pick(0, 3), L' ') + line + std::wstring(pick(0, 3), L'\t');
                break;
            }
        }
    }

    // The bytes of the file: mostly UTF-16LE with a byte-order mark, some
    // without it, in UTF-8, in ANSI, or random bytes. Its lines end with
    // CR LF, or, as in files edited on another system, with LF alone or a
    // mixture of the two.
    std::vector<unsigned char> encode(const std::vector<std::wstring>& lines)
    {
        const int ends = pick(0, 9);  // 0: LF only, 1: mixed, others: CR LF
        std::wstring text;
        for (const std::wstring& line : lines)
            text += line + (ends == 0 || (ends == 1 && pick(0, 1)) ? L"\n" : L"\r\n");
        std::vector<unsigned char> bytes;
        switch (pick(0, 9))
        {
        case 0:  // UTF-8 with its mark
            bytes = {0xEF, 0xBB, 0xBF};
            appendUtf8(bytes, text);
            break;
        case 1:  // ANSI
            for (wchar_t unit : text)
                bytes.push_back(unit < 0x100 ? static_cast<unsigned char>(unit) : '?');
            break;
        case 2:  // random bytes
            for (int n = pick(0, 4000); n > 0; --n)
                bytes.push_back(static_cast<unsigned char>(pick(0, 255)));
            break;
        case 3:  // UTF-16LE without a mark, maybe of odd length
            appendUtf16(bytes, text);
            if (pick(0, 1) && !bytes.empty())
                bytes.pop_back();
            break;
        case 4:  // UTF-16BE with its mark
            bytes = {0xFE, 0xFF};
            for (wchar_t unit : text)
            {
                bytes.push_back(static_cast<unsigned char>(unit >> 8));
                bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
            }
            break;
        default:
            bytes = {0xFF, 0xFE};
            appendUtf16(bytes, text);
            break;
        }
        return bytes;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    static const std::vector<const wchar_t*>& tags()
    {
        static const std::vector<const wchar_t*> all = {L"REG_DWORD",    L"REG_SZ",     L"REG_SZ_EXPAND",
                                                        L"REG_SZ_MULTI", L"REG_BINARY", L"REG_NONE"};
        return all;
    }

    std::wstring codes(int bytes)
    {
        std::wstring text;
        const wchar_t* digits = L"0123456789ABCDEF";
        for (int i = 0; i < bytes; ++i)
        {
            if (i)
                text += L' ';
            text += digits[pick(0, 15)];
            text += digits[pick(0, 15)];
        }
        return text;
    }

    std::wstring entryData()
    {
        switch (pick(0, 4))
        {
        case 0:
        {
            std::wstring digits = codes(4);
            digits.erase(std::remove(digits.begin(), digits.end(), L' '), digits.end());
            return L"REG_DWORD:0x" + digits;
        }
        case 1:
            return L"REG_SZ:\"text " + std::to_wstring(pick(0, 99)) + L"\"";
        case 2:
            return L"REG_SZ_EXPAND:\"%TEMP%\\" + std::to_wstring(pick(0, 99)) + L"\"";
        case 3:
        {
            std::wstring data = L"REG_SZ_MULTI:";
            for (int n = pick(0, 3); n > 0; --n)
                data += (data.back() == L':' ? L"" : L",") + codes(2 * pick(1, 4)) + L" 00 00";
            return data;
        }
        default:
            return L"REG_BINARY:" + codes(pick(0, 9));
        }
    }

    void eraseFirst(std::wstring& line, wchar_t unit)
    {
        size_t at = line.find(unit);
        if (at != std::wstring::npos)
            line.erase(at, 1);
    }

    // Positions of the units of `set` in line.
    std::vector<size_t> positionsOf(const std::wstring& line, const wchar_t* set)
    {
        std::vector<size_t> positions;
        for (size_t i = 0; i < line.size(); ++i)
            if (std::wcschr(set, line[i]) != nullptr)
                positions.push_back(i);
        return positions;
    }

    void replaceOne(std::wstring& line, const wchar_t* set, const wchar_t* replacements)
    {
        std::vector<size_t> positions = positionsOf(line, set);
        if (!positions.empty())
            line[positions[pick(0, static_cast<int>(positions.size()) - 1)]] =
                replacements[pick(0, static_cast<int>(std::wcslen(replacements)) - 1)];
    }

    void eraseOne(std::wstring& line, const wchar_t* set)
    {
        std::vector<size_t> positions = positionsOf(line, set);
        if (!positions.empty())
            line.erase(positions[pick(0, static_cast<int>(positions.size()) - 1)], 1);
    }

    void replaceRoot(std::wstring& line)
    {
        if (line.empty() || line[0] != L'[')
            return;
        size_t backslash = line.find(L'\\');
        const wchar_t* roots[] = {L"[HKEY_BOGUS", L"[", L"[hkey_current_user", L"[HKEY_USERS", L"[\x00c4"};
        if (backslash == std::wstring::npos)
            line = roots[pick(0, 4)] + line.substr(1);
        else if (pick(0, 3) == 0)
            line = L"[" + line.substr(backslash + 1);  // the root's name gone
        else
            line = roots[pick(0, 4)] + line.substr(backslash);
    }

    void insertPathNoise(std::wstring& line)
    {
        if (line.empty() || line[0] != L'[')
            return;
        const wchar_t* noise[] = {L"\\", L"\\\\", L"\\x\\y\\z", L"\\" L"deep\\er"};
        size_t at = line.rfind(L']');
        line.insert(at == std::wstring::npos ? line.size() : at, noise[pick(0, 3)]);
    }

    static void appendUtf16(std::vector<unsigned char>& bytes, const std::wstring& text)
    {
        for (wchar_t unit : text)
        {
            bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
            bytes.push_back(static_cast<unsigned char>(unit >> 8));
        }
    }

    static void appendUtf8(std::vector<unsigned char>& bytes, const std::wstring& text)
    {
        for (wchar_t unit : text)
        {
            if (unit < 0x80)
                bytes.push_back(static_cast<unsigned char>(unit));
            else if (unit < 0x800)
            {
                bytes.push_back(static_cast<unsigned char>(0xC0 | (unit >> 6)));
                bytes.push_back(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
            }
            else
            {
                bytes.push_back(static_cast<unsigned char>(0xE0 | (unit >> 12)));
                bytes.push_back(static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F)));
                bytes.push_back(static_cast<unsigned char>(0x80 | (unit & 0x3F)));
            }
        }
    }

    std::mt19937 m_random;
};

// --- Watching the registry -------------------------------------------------------------

// A registry key as (root, path), path compared without regard to case.
struct KeyName
{
    HKEY root;
    std::wstring path;  // upper case
    bool operator<(const KeyName& other) const
    {
        return root != other.root ? root < other.root : path < other.path;
    }
};

std::wstring upper(std::wstring text)
{
    if (!text.empty())
        CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// The keys the file's sections name, read with the platform's own call, as
// the import resolves them: the text before the first backslash selects the
// root (HKEY_LOCAL_MACHINE when it is no root's name or there is none).
std::set<KeyName> namedKeys(const std::wstring& path)
{
    std::vector<wchar_t> buffer(1 << 20);
    DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    std::set<KeyName> keys;
    for (size_t i = 0; i < length;)
    {
        std::wstring section(buffer.data() + i);
        i += section.size() + 1;
        if (section.empty())
            continue;
        KeyName key{HKEY_LOCAL_MACHINE, section};
        size_t backslash = section.find(L'\\');
        if (backslash != std::wstring::npos)
        {
            const std::wstring root = section.substr(0, backslash);
            key.path = section.substr(backslash + 1);
            if (root == L"HKEY_CURRENT_USER")
                key.root = HKEY_CURRENT_USER;
            else if (root == L"HKEY_USERS")
                key.root = HKEY_USERS;
            else if (root == L"HKEY_CLASSES_ROOT" || root == L"HKEY_CURRENT_CONFIG")
                key.root = nullptr;  // not produced by these files
        }
        // The registry reads runs of backslashes as one and drops those at
        // the end.
        std::wstring path;
        for (wchar_t unit : key.path)
            if (unit != L'\\' || (!path.empty() && path.back() != L'\\'))
                path += unit;
        while (!path.empty() && path.back() == L'\\')
            path.pop_back();
        key.path = path;
        key.path = upper(key.path);
        keys.insert(key);
    }
    return keys;
}

// Whether key is named, or lies on the way to a named key of the same root.
bool namedOrOnTheWay(const std::set<KeyName>& named, const KeyName& key)
{
    for (const KeyName& n : named)
        if (n.root == key.root &&
            (n.path == key.path || (n.path.size() > key.path.size() && n.path.compare(0, key.path.size(), key.path) == 0 &&
                                    n.path[key.path.size()] == L'\\')))
            return true;
    return false;
}

struct Watched
{
    HKEY root;
    const wchar_t* rootName;
    std::wstring path;  // a subtree watched whole
};

const Watched kWatched[] = {
    {HKEY_CURRENT_USER, L"HKCU", kFuzzPath},
    {HKEY_LOCAL_MACHINE, L"HKLM", kFuzzPath},
};

// Keys whose lists of subkeys are watched (new subkeys must be on the way to
// a named key): the roots and their Software keys.
const Watched kListed[] = {
    {HKEY_CURRENT_USER, L"HKCU", L""},           {HKEY_LOCAL_MACHINE, L"HKLM", L""},
    {HKEY_USERS, L"HKU", L""},                   {HKEY_CURRENT_USER, L"HKCU", L"Software"},
    {HKEY_LOCAL_MACHINE, L"HKLM", L"Software"},
};

std::set<std::wstring> subKeyNames(HKEY root, const std::wstring& path)
{
    std::set<std::wstring> names;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return names;
    wchar_t name[300];
    for (DWORD i = 0;; ++i)
    {
        DWORD length = 300;
        if (RegEnumKeyExW(hKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(name);
    }
    RegCloseKey(hKey);
    return names;
}

// The values (and default value) under each root's fuzz key before a file:
// kept by no section, changed by nothing.
void plantBaseline()
{
    for (const Watched& w : kWatched)
    {
        krxtest::deleteRegTree(w.root, w.path);
        krxtest::setRegValue(w.root, w.path, L"sentinel", REG_SZ, krxtest::textBytes(L"parent"));
        krxtest::setRegValue(w.root, w.path + L"\\k1", L"v1", REG_DWORD, krxtest::dwordBytes(11));
        krxtest::setRegValue(w.root, w.path + L"\\k1", L"", REG_SZ, krxtest::textBytes(L"default"));
        krxtest::setRegValue(w.root, w.path + L"\\sibling", L"v1", REG_BINARY, {1, 2, 3});
        krxtest::setRegValue(w.root, w.path + L"\\k2\\deeper", L"v2", REG_MULTI_SZ, krxtest::multiBytes({L"a"}));
    }
}

// Every change inside the watched subtrees and lists that no section of the
// file accounts for, described; empty when there is none.
std::wstring unaccountedChanges(const std::set<KeyName>& named, const std::vector<RegTree>& before,
                                const std::vector<std::set<std::wstring>>& listedBefore)
{
    std::wstring problems;
    for (size_t w = 0; w < std::size(kWatched); ++w)
    {
        const Watched& watched = kWatched[w];
        RegTree after = krxtest::snapshot(watched.root, watched.path);
        std::set<std::wstring> keys;
        for (const auto& k : before[w])
            keys.insert(k.first);
        for (const auto& k : after)
            keys.insert(k.first);
        for (const std::wstring& relative : keys)
        {
            auto b = before[w].find(relative);
            auto a = after.find(relative);
            const bool existedBefore = b != before[w].end(), existsAfter = a != after.end();
            const KeyName key{watched.root, upper(relative.empty() ? watched.path : watched.path + L"\\" + relative)};
            const bool isNamed = named.count(key) != 0;
            if (existedBefore && !existsAfter)
                problems += std::wstring(watched.rootName) + L"\\" + key.path + L" was deleted\n";
            else if (!existedBefore && existsAfter && !namedOrOnTheWay(named, key))
                problems += std::wstring(watched.rootName) + L"\\" + key.path + L" was created\n";
            else if (!existedBefore && existsAfter && !isNamed && !a->second.empty())
                problems += std::wstring(watched.rootName) + L"\\" + key.path + L" got values\n";
            else if (existedBefore && existsAfter && !isNamed && a->second != b->second)
                problems += std::wstring(watched.rootName) + L"\\" + key.path + L" changed its values\n";
            else if (existedBefore && existsAfter && isNamed)
                for (const auto& value : b->second)
                    if (a->second.count(value.first) == 0)
                        problems += std::wstring(watched.rootName) + L"\\" + key.path + L" lost a value\n";
        }
    }
    for (size_t l = 0; l < std::size(kListed); ++l)
    {
        const Watched& listed = kListed[l];
        for (const std::wstring& name : subKeyNames(listed.root, listed.path))
        {
            if (listedBefore[l].count(name) != 0)
                continue;
            const KeyName key{listed.root, upper(listed.path.empty() ? name : listed.path + L"\\" + name)};
            if (!namedOrOnTheWay(named, key))
                problems += std::wstring(listed.rootName) + L"\\" + key.path + L" appeared\n";
        }
    }
    return problems;
}

// Removes the keys an import added to the watched lists, so that the next
// file starts from the same registry.
void removeNewKeys(const std::vector<std::set<std::wstring>>& listedBefore)
{
    for (size_t l = 0; l < std::size(kListed); ++l)
        for (const std::wstring& name : subKeyNames(kListed[l].root, kListed[l].path))
            if (listedBefore[l].count(name) == 0)
                krxtest::deleteRegTree(kListed[l].root,
                                       kListed[l].path.empty() ? name : kListed[l].path + L"\\" + name);
}

std::wstring excerpt(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += (line.size() > 120 ? line.substr(0, 120) + L"..." : line) + L"\n";
    return text.size() > 2000 ? text.substr(0, 2000) : text;
}

TEST_F(RegistryFileTest, MutatedFilesNeverCrashHangOrWriteOutsideTheirSections)
{
    FileMaker maker(kSeed);
    plantBaseline();
    std::vector<std::set<std::wstring>> listedBefore;
    for (const Watched& listed : kListed)
        listedBefore.push_back(subKeyNames(listed.root, listed.path));
    const std::wstring path = file(L"fuzz.ini");
    int imported = 0;
    for (int n = 0; n < kFiles; ++n)
    {
        std::vector<std::wstring> lines = maker.wellFormed();
        maker.mutate(lines);
        ASSERT_TRUE(krxtest::writeFileBytes(path, maker.encode(lines)));

        plantBaseline();
        std::vector<RegTree> before;
        for (const Watched& w : kWatched)
            before.push_back(krxtest::snapshot(w.root, w.path));
        const std::set<KeyName> named = namedKeys(path);

        const bool ok = krxImportRegistryFile(path.c_str());
        if (ok)
            ++imported;
        const std::wstring problems = unaccountedChanges(named, before, listedBefore);
        ASSERT_EQ(L"", problems) << "file " << n << ":\n" << excerpt(lines);
        std::vector<RegTree> after;
        for (const Watched& w : kWatched)
            after.push_back(krxtest::snapshot(w.root, w.path));
        removeNewKeys(listedBefore);

        // The same file read section by section through the INI layer must
        // give the same registry: the one read of a plain file is only a
        // faster way to the same sections and lines.
        plantBaseline();
        ASSERT_EQ(ok, krxImportRegistryFileBySection(path.c_str())) << "file " << n << ":\n" << excerpt(lines);
        for (size_t w = 0; w < std::size(kWatched); ++w)
            ASSERT_EQ(L"", krxtest::describeDifferences(krxtest::snapshot(kWatched[w].root, kWatched[w].path), after[w]))
                << "file " << n << ":\n" << excerpt(lines);
        removeNewKeys(listedBefore);
        clearLog();
    }
    for (const Watched& w : kWatched)
        krxtest::deleteRegTree(w.root, w.path);
    // Most files still hold sections that import; the mutations must not
    // have turned the run into one of files the import refuses outright.
    EXPECT_GT(imported, kFiles / 2);
}

}  // namespace
