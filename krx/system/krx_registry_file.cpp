// The registry text format: export of a key's subtree into an INI file and
// import of such a file into the registry.
//
// It uses the INI file and folder classes of this layer and the registry key
// and value classes below it; the registry key calls its two entry points,
// declared in krx_registry_text_format.h.

#include "krx_registry_file.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "krx_catch.h"
#include "krx_copy.h"
#include "krx_ini.h"
#include "krx_directory.h"
#include "krx_registry_binary.h"
#include "krx_registry_dword.h"
#include "krx_registry_expand.h"
#include "krx_registry_key.h"
#include "krx_registry_multi_string.h"
#include "krx_registry_string.h"
#include "krx_scoped_handle.h"

namespace
{

const wchar_t* const kClassName = L"CKRXRegistryFile";

// Access of every key and value the import writes: KEY_READ | KEY_WRITE.
const REGSAM kImportAccess = 0x2001F;

// --- Section names ---------------------------------------------------------------

struct RootName
{
    HKEY root;
    const wchar_t* name;
};

const RootName kRoots[] = {
    {HKEY_CLASSES_ROOT, L"HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, L"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE"}, {HKEY_USERS, L"HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, L"HKEY_CURRENT_CONFIG"},
};

// The section of (root, keyPath): the root's name, a backslash (unless the
// path brings its own) and the path. Roots outside the table are written as
// HKEY_CURRENT_USER.
std::wstring sectionNameOf(HKEY root, const std::wstring& keyPath)
{
    std::wstring section = L"HKEY_CURRENT_USER";
    for (const RootName& entry : kRoots)
        if (entry.root == root)
            section = entry.name;
    if (keyPath.empty() || keyPath[0] != L'\\')
        section += L'\\';
    return section + keyPath;
}

// The root and key path a section name stands for: the text before the
// first backslash selects the root (HKEY_LOCAL_MACHINE when it is none of
// the table's names, or when there is no backslash); the path is the name
// without that text and its backslash.
void keyOfSection(const std::wstring& section, HKEY& root, std::wstring& keyPath)
{
    root = HKEY_LOCAL_MACHINE;
    const size_t backslash = section.find(L'\\');
    if (backslash == std::wstring::npos)
    {
        keyPath = section;
        return;
    }
    const std::wstring rootName = section.substr(0, backslash);
    for (const RootName& entry : kRoots)
        if (rootName == entry.name)
            root = entry.root;
    keyPath = section.substr(backslash + 1);
}

// --- Library strings and plain text ------------------------------------------------

std::wstring textOf(const CKRXWCharString& text)
{
    return text.getLength() == 0 ? std::wstring() : std::wstring(text.getWideBuffer(), text.getLength());
}

// A library string of the text; throws when it cannot be made.
CKRXWCharString stringOf(const std::wstring& text, const wchar_t* szWhat)
{
    CKRXWCharString result(text.c_str());
    if (!text.empty() && result.getLength() != text.size())
        throw CKRXMemAllocException(szWhat, kClassName, L"stringOf", KRX_HERE);
    return result;
}

// A string whose block is exactly these units, no NUL added: its byte codes
// are those of the units alone.
class CUnitBlock : public CKRXWCharString
{
public:
    explicit CUnitBlock(CKRXBuffer<unsigned short>& units) { swapWith(units); }
};

// The byte codes of a block of units ("41 00 42 00"); "" for no units.
std::wstring codesOf(CKRXBuffer<unsigned short> units)
{
    if (units.getNumElems() == 0)
        return std::wstring();
    const CUnitBlock block(units);
    const CKRXWCharString codes = block.getAsciiCodeString();
    if (codes.getLength() != block.getNumElems() * 6 - 1)
        throw CKRXMemAllocException(L"codes", kClassName, L"getAsciiCodeString", KRX_HERE);
    return textOf(codes);
}

// The units of a string's text and its NUL.
CKRXBuffer<unsigned short> unitsWithNul(const CKRXWCharString& text)
{
    const unsigned long ulUnits = text.getLength() + 1;
    CKRXBuffer<unsigned short> units(ulUnits);
    if (units.getNumElems() != ulUnits)
        throw CKRXMemAllocException(L"units", kClassName, L"unitsWithNul", KRX_HERE);
    if (ulUnits > 1)
        std::wmemcpy(reinterpret_cast<wchar_t*>(units.getBuffer()), text.getWideBuffer(), ulUnits - 1);
    return units;
}

// --- Export: reading the subtree ----------------------------------------------------

struct EntryText
{
    std::wstring name;
    std::wstring data;
};

struct SectionText
{
    std::wstring name;
    std::vector<EntryText> entries;
};

// The entry data of a value of one of the five types the format carries.
std::wstring entryDataOf(DWORD dwType, const CKRXBuffer<unsigned char>& bytes)
{
    std::wstring data;
    switch (dwType)
    {
    case REG_DWORD:
    {
        unsigned long ulValue = 0;
        if (bytes.getNumElems() >= 4)
            std::memcpy(&ulValue, bytes.getBuffer(), 4);
        data = L"REG_DWORD:" + textOf(CKRXWCharString(ulValue, nsHex, 8, true));
        break;
    }
    case REG_SZ:
    case REG_EXPAND_SZ:
    {
        // The text up to the first NUL, as the string values read it.
        const CKRXWCharString text(bytes.toUnitBuffer());
        data = (dwType == REG_SZ ? L"REG_SZ:\"" : L"REG_SZ_EXPAND:\"") + textOf(text) + L"\"";
        break;
    }
    case REG_MULTI_SZ:
    {
        CKRXRegistryStringList strings;
        krxSplitMultiString(bytes.getBuffer(), bytes.getNumElems(), strings);
        data = L"REG_SZ_MULTI:";
        CKRXWCharString text;
        for (bool bMore = strings.moveFirst(); bMore; bMore = strings.moveNext())
        {
            if (!strings.getCurrent(text))
                throw CKRXMemAllocException(L"strings", kClassName, L"exportKey", KRX_HERE);
            if (data.back() != L':')
                data += L',';
            // An empty string (the library's empty string) has no code.
            if (text.getLength() != 0)
                data += codesOf(unitsWithNul(text));
        }
        break;
    }
    case REG_BINARY:
        data = L"REG_BINARY:" + codesOf(bytes.toUnitBuffer());
        break;
    }
    return data;
}

// Position of a type in the order of a section's entries.
int typeRank(unsigned long type)
{
    const unsigned long kOrder[] = {REG_DWORD, REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY};
    for (int i = 0; i < 5; ++i)
        if (kOrder[i] == type)
            return i;
    return -1;
}

[[noreturn]] void throwUnreadable(const std::wstring& keyPath, DWORD dwError)
{
    const std::wstring message = L"Unable to read registry key for export ( \"" + keyPath + L"\" )";
    throw CKRXLogException1(message.c_str(), dwError, kClassName, L"exportKey", KRX_HERE);
}

// One key read through one open handle (the key and value classes open
// and close their key for every step, which costs the export twice the
// platform calls): its named values in enumeration order as the key's
// getAllValues gives them, grouped into the format's entries, and the names
// of its subkeys in enumeration order.
class CKeyReader
{
public:
    CKeyReader(HKEY root, const std::wstring& accessPath, const std::wstring& path) : m_path(path)
    {
        HKEY hKey = nullptr;
        const LONG lResult = ::RegOpenKeyExW(root, accessPath.c_str(), 0, KEY_READ, &hKey);
        if (lResult != ERROR_SUCCESS)
            throwUnreadable(path, static_cast<DWORD>(lResult));
        m_key.reset(hKey);
        querySizes();
    }

    std::vector<EntryText> entries()
    {
        std::vector<EntryText> byType[5];
        for (DWORD dwIndex = 0;; ++dwIndex)
        {
            DWORD dwNameLength = static_cast<DWORD>(m_name.size());
            DWORD dwDataLength = static_cast<DWORD>(m_data.size());
            DWORD dwType = REG_NONE;
            const LONG lResult = ::RegEnumValueW(m_key.get(), dwIndex, m_name.data(), &dwNameLength, nullptr, &dwType,
                                                 m_data.data(), &dwDataLength);
            const EnumStep step = stepOf(lResult);
            if (step == EnumStep::done)
                break;
            if (step == EnumStep::again)
            {
                --dwIndex;
                continue;
            }
            const int iRank = typeRank(dwType);
            if (dwNameLength == 0 || iRank < 0)
                continue;  // the default value, or a type the format does not carry
            EntryText entry;
            entry.name.assign(m_name.data(), dwNameLength);
            entry.data = entryDataOf(dwType, CKRXBuffer<unsigned char>(m_data.data(), dwDataLength));
            byType[iRank].push_back(std::move(entry));
        }
        std::vector<EntryText> all;
        for (std::vector<EntryText>& group : byType)
            for (EntryText& entry : group)
                all.push_back(std::move(entry));
        return all;
    }

    std::vector<std::wstring> subKeyNames()
    {
        std::vector<std::wstring> names;
        for (DWORD dwIndex = 0;; ++dwIndex)
        {
            DWORD dwLength = static_cast<DWORD>(m_subKey.size());
            const LONG lResult =
                ::RegEnumKeyExW(m_key.get(), dwIndex, m_subKey.data(), &dwLength, nullptr, nullptr, nullptr, nullptr);
            const EnumStep step = stepOf(lResult);
            if (step == EnumStep::done)
                break;
            if (step == EnumStep::again)
            {
                --dwIndex;
                continue;
            }
            names.emplace_back(m_subKey.data(), dwLength);
        }
        return names;
    }

private:
    // What one enumeration call's answer means for the enumeration.
    enum class EnumStep { done, again, take };
    EnumStep stepOf(LONG lResult)
    {
        if (lResult == ERROR_NO_MORE_ITEMS)
            return EnumStep::done;
        if (lResult == ERROR_MORE_DATA && m_ulRetries++ < 8)
        {
            // An entry grew since the sizes were asked: ask again for the same index.
            querySizes();
            return EnumStep::again;
        }
        if (lResult != ERROR_SUCCESS)
            throwUnreadable(m_path, static_cast<DWORD>(lResult));
        return EnumStep::take;
    }

    void querySizes()
    {
        DWORD dwMaxSubKey = 0, dwMaxName = 0, dwMaxData = 0;
        const LONG lResult = ::RegQueryInfoKeyW(m_key.get(), nullptr, nullptr, nullptr, nullptr, &dwMaxSubKey, nullptr,
                                                nullptr, &dwMaxName, &dwMaxData, nullptr, nullptr);
        if (lResult != ERROR_SUCCESS)
            throwUnreadable(m_path, static_cast<DWORD>(lResult));
        m_subKey.assign(dwMaxSubKey + 1, 0);
        m_name.assign(dwMaxName + 1, 0);
        m_data.assign(dwMaxData + 2, 0);
    }

    std::wstring m_path;
    CKRXScopedRegKey m_key;
    std::vector<wchar_t> m_subKey, m_name;
    std::vector<unsigned char> m_data;
    unsigned long m_ulRetries = 0;
};

// Appends the sections of (root, keyPath) and its subtree, depth-first in
// enumeration order.
void collectSections(HKEY root, const std::wstring& path, std::vector<SectionText>& sections)
{
    // A path that begins with a backslash names the same key (and section)
    // as without it; the registry takes it only without.
    const size_t ulStart = path.find_first_not_of(L'\\');
    CKeyReader key(root, ulStart == std::wstring::npos ? std::wstring() : path.substr(ulStart), path);
    SectionText section;
    section.name = sectionNameOf(root, path);
    section.entries = key.entries();
    if (!section.entries.empty())
        sections.push_back(std::move(section));
    const std::vector<std::wstring> subKeys = key.subKeyNames();
    for (const std::wstring& name : subKeys)
        collectSections(root, path.empty() ? name : path + L"\\" + name, sections);
}

// --- Export: writing the file ---------------------------------------------------------

// Units the INI layer strips from the ends of section and key names.
bool isTrimmedUnit(wchar_t unit)
{
    return unit <= 0x20 || std::iswspace(unit) || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000 || unit == 0xFEFF;
}

// Text without control units: no line break or other unit that the INI
// layer's reading of the file would take for something else.
bool isPlainText(const std::wstring& text)
{
    for (wchar_t unit : text)
        if (unit < 0x20)
            return false;
    return true;
}

bool keptWhole(const std::wstring& name)
{
    return !name.empty() && !isTrimmedUnit(name.front()) && !isTrimmedUnit(name.back()) && isPlainText(name);
}

// A key name that reads back as itself: not a section or comment line, no
// "=" that would end it early.
bool isPlainKeyName(const std::wstring& name)
{
    return keptWhole(name) && name.front() != L'[' && name.front() != L';' && name.find(L'=') == std::wstring::npos;
}

bool isPlainSectionName(const std::wstring& name)
{
    return keptWhole(name) && name.find(L']') == std::wstring::npos;
}

// Adds a name to a set of names folded both ways; false when one equal to
// it without regard to case is there already.
bool addFolded(std::unordered_set<std::wstring>& folded, const std::wstring& name)
{
    std::wstring lower = name, upper = name;
    ::CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    ::CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    return folded.insert(L"l" + lower).second && folded.insert(L"u" + upper).second;
}

// Whether writing entry by entry would give just the sections one after the
// other, as they stand. The INI layer reads the file back before every
// write: each name must read back as itself (nothing trimmed, no line
// break, no "[" starting a key, no "]" inside a section name, no "=" inside
// a key name), no data may hold a line break, and no two section names (or
// key names of a section) may be one for the INI layer's case-blind match.
bool writtenAsTheyStand(const std::vector<SectionText>& sections)
{
    std::unordered_set<std::wstring> sectionNames;
    for (const SectionText& section : sections)
    {
        if (!isPlainSectionName(section.name) || !addFolded(sectionNames, section.name))
            return false;
        std::unordered_set<std::wstring> keyNames;
        for (const EntryText& entry : section.entries)
            if (!isPlainKeyName(entry.name) || !isPlainText(entry.data) || !addFolded(keyNames, entry.name))
                return false;
    }
    return true;
}

[[noreturn]] void throwUnwritable(const CKRXWCharString& file, DWORD dwError)
{
    const std::wstring message = L"Unable to write registry file ( " + textOf(file) + L" )";
    throw CKRXLogException1(message.c_str(), dwError, kClassName, L"exportKey", KRX_HERE);
}

// Writes all of the bytes; false when the platform wrote fewer or failed.
bool writeWhole(HANDLE hFile, const void* pData, DWORD cbData)
{
    DWORD dwWritten = 0;
    return ::WriteFile(hFile, pData, cbData, &dwWritten, nullptr) && dwWritten == cbData;
}

// Creates the file with the UTF-16LE byte-order mark and the given text.
// Throws when the file exists or cannot be written whole (a file it began
// is deleted again).
void writeNewFile(const CKRXWCharString& file, const std::wstring& text)
{
    // wchar_t is a UTF-16LE unit on this platform: the text is written as it
    // lies in memory.
    static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
    bool bWritten = false;
    {
        CKRXScopedFile handle(::CreateFileW(file.getWideBuffer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.isValid())
            throwUnwritable(file, ::GetLastError());
        bWritten = writeWhole(handle.get(), kByteOrderMark, sizeof kByteOrderMark) &&
                   writeWhole(handle.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    }
    if (!bWritten)
    {
        const DWORD dwError = ::GetLastError();
        ::DeleteFileW(file.getWideBuffer());
        throwUnwritable(file, dwError);
    }
}

std::wstring fileTextOf(const std::vector<SectionText>& sections)
{
    std::wstring text;
    for (const SectionText& section : sections)
    {
        text += L'[';
        text += section.name;
        text += L"]\r\n";
        for (const EntryText& entry : section.entries)
        {
            text += entry.name;
            text += L'=';
            text += entry.data;
            text += L"\r\n";
        }
    }
    return text;
}

bool fileExists(const CKRXWCharString& file)
{
    return ::GetFileAttributesW(file.getWideBuffer()) != INVALID_FILE_ATTRIBUTES;
}

// Each entry by its own INI write. A file that is not there yet is created
// as UTF-16LE first: the INI layer keeps a file's encoding, and would
// otherwise write text outside the ANSI code page as "?".
bool writeEntryByEntry(const CKRXWCharString& file, const std::vector<SectionText>& sections)
{
    if (sections.empty())
        return true;
    if (!fileExists(file))
        writeNewFile(file, std::wstring());
    CKRXIni ini(file);
    for (const SectionText& section : sections)
    {
        const CKRXWCharString sectionName = stringOf(section.name, L"section");
        for (const EntryText& entry : section.entries)
            if (!ini.setProfileString(sectionName, stringOf(entry.name, L"name"), stringOf(entry.data, L"data")))
                return false;
    }
    return true;
}

// The folder the file goes into, created when it is missing.
void makeFolderOf(const CKRXWCharString& file)
{
    CKRXWCharString folder;
    krxCopyOrThrow(folder, file, L"folder", kClassName);
    if (!folder.contains(L"\\") || !folder.cropAt(L"\\", 1, pmFromEnd, true) || folder.getLength() == 0)
        return;
    // A folder that cannot be made shows as the file that cannot be written.
    CKRXDirectory directory(folder);
    if (!directory.isValidDirectory())
        directory.createDirectory();
}

// --- Import ------------------------------------------------------------------------------

// The bytes of a code string as whole UTF-16 units (an odd count padded with
// 00). False when the codes are not hexadecimal.
bool decodeUnits(const CKRXWCharString& codes, CKRXBuffer<unsigned short>& units)
{
    const CKRXBuffer<unsigned char> bytes = codes.getBufferFromAsciiCodeString();
    if (bytes.getNumElems() == 0 && codes.getLength() != 0)
        return false;
    units = bytes.toUnitBuffer();
    return units.getNumElems() == (bytes.getNumElems() + 1) / 2;
}

// What one entry sets: a registry type and the value's bytes, laid out as
// the value classes store them (UTF-16 units low byte first, as they lie in
// memory here).
struct ValueData
{
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;

    void appendUnits(const void* pUnits, size_t ulCount)
    {
        const size_t ulAt = bytes.size();
        bytes.resize(ulAt + ulCount * 2);
        if (ulCount != 0)
            std::memcpy(bytes.data() + ulAt, pUnits, ulCount * 2);
    }
    void appendNul()
    {
        bytes.push_back(0);
        bytes.push_back(0);
    }
};

static_assert(sizeof(wchar_t) == 2 && sizeof(unsigned short) == 2, "UTF-16 units are copied as they lie");

// The entry's data: the text of the line after the tag's colon.
struct EntryData
{
    const std::wstring& line;
    size_t begin;

    size_t length() const { return line.size() - begin; }
    const wchar_t* units() const { return line.data() + begin; }
    CKRXWCharString text() const { return stringOf(line.substr(begin), L"data"); }
};

// --- Import: data as the export lays it out ---------------------------------------------------
// Data laid out exactly as the export writes it is decoded here directly.
// The string class's decoding, which gives the same bytes for it, costs
// several allocations per value, a good part of an import's time. Any
// other data goes to the string class.

int hexDigitValue(wchar_t unit)
{
    if (unit >= L'0' && unit <= L'9')
        return unit - L'0';
    if (unit >= L'A' && unit <= L'F')
        return unit - L'A' + 10;
    if (unit >= L'a' && unit <= L'f')
        return unit - L'a' + 10;
    return -1;
}

// "0x" and eight hexadecimal digits.
bool writtenDword(const EntryData& data, unsigned long& ulValue)
{
    const wchar_t* p = data.units();
    if (data.length() != 10 || p[0] != L'0' || p[1] != L'x')
        return false;
    unsigned long ulRead = 0;
    for (size_t i = 2; i < 10; ++i)
    {
        const int digit = hexDigitValue(p[i]);
        if (digit < 0)
            return false;
        ulRead = (ulRead << 4) | static_cast<unsigned long>(digit);
    }
    ulValue = ulRead;
    return true;
}

// Byte codes of two hexadecimal digits each, one space between, at least
// one: their bytes appended as whole UTF-16 units (an odd count padded with
// 00). False, bytes as they were, for any other layout.
bool appendWrittenCodes(const wchar_t* pCodes, size_t ulLength, std::vector<unsigned char>& bytes)
{
    if (ulLength % 3 != 2)
        return false;
    const size_t ulAt = bytes.size();
    for (size_t i = 0; i < ulLength; i += 3)
    {
        const int high = hexDigitValue(pCodes[i]);
        const int low = hexDigitValue(pCodes[i + 1]);
        if (high < 0 || low < 0 || (i + 2 < ulLength && pCodes[i + 2] != L' '))
        {
            bytes.resize(ulAt);
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    if ((bytes.size() - ulAt) % 2 != 0)
        bytes.push_back(0);
    return true;
}

// Such code strings joined by "," (none of them empty): each one's text up
// to its first NUL unit, the empty ones left out, then the final NUL. False,
// value as it was, for any other layout.
bool writtenMultiString(const EntryData& data, ValueData& value)
{
    const wchar_t* p = data.units();
    const size_t ulLength = data.length();
    if (ulLength == 0)
        return false;
    const size_t ulAt = value.bytes.size();
    std::vector<unsigned char> units;
    for (size_t begin = 0; begin <= ulLength;)
    {
        size_t end = begin;
        while (end < ulLength && p[end] != L',')
            ++end;
        units.clear();
        if (!appendWrittenCodes(p + begin, end - begin, units))
        {
            value.bytes.resize(ulAt);
            return false;
        }
        size_t ulTextBytes = 0;
        while (ulTextBytes < units.size() && (units[ulTextBytes] != 0 || units[ulTextBytes + 1] != 0))
            ulTextBytes += 2;
        if (ulTextBytes != 0)
        {
            value.bytes.insert(value.bytes.end(), units.begin(), units.begin() + ulTextBytes);
            value.appendNul();
        }
        begin = end + 1;
    }
    value.appendNul();
    return true;
}

// --- Import: entries -----------------------------------------------------------------------

// Each returns false when the entry is skipped.
bool dwordData(const EntryData& data, ValueData& value)
{
    unsigned long ulValue = 0;
    if (!writtenDword(data, ulValue) && !data.text().getAsNumber(ulValue, nsHex))
        return false;  // not a number
    value.type = REG_DWORD;
    for (int i = 0; i < 4; ++i)
        value.bytes.push_back(static_cast<unsigned char>((ulValue >> (8 * i)) & 0xFF));
    return true;
}

bool textData(const EntryData& data, DWORD dwType, ValueData& value)
{
    // Without the quotation marks, whatever the two characters are; data of
    // fewer than two characters leaves the empty text.
    value.type = dwType;
    if (data.length() >= 2)
        value.appendUnits(data.units() + 1, data.length() - 2);
    value.appendNul();
    return true;
}

bool binaryData(const EntryData& data, ValueData& value)
{
    value.type = REG_BINARY;
    if (appendWrittenCodes(data.units(), data.length(), value.bytes))
        return true;
    CKRXBuffer<unsigned short> units;
    if (!decodeUnits(data.text(), units))
        return false;  // not byte codes
    value.appendUnits(units.getBuffer(), units.getNumElems());
    return true;
}

bool multiStringData(const EntryData& data, ValueData& value)
{
    value.type = REG_MULTI_SZ;
    if (writtenMultiString(data, value))
        return true;
    CKRXWCharStringList pieces;
    data.text().parseToList(pieces, L",", pmFromStart);
    CKRXWCharString codes;
    for (bool bMore = pieces.moveFirst(); bMore; bMore = pieces.moveNext())
    {
        CKRXBuffer<unsigned short> units;
        if (!pieces.getCurrent(codes) || !decodeUnits(codes, units))
            return false;  // not byte codes
        // The text up to the first NUL; an empty string cannot be stored
        // inside REG_MULTI_SZ data and is left out.
        const CKRXWCharString text(units);
        if (text.getLength() != 0)
        {
            value.appendUnits(text.getBuffer(), text.getLength());
            value.appendNul();
        }
    }
    // The final NUL (the lone NUL of an empty list).
    value.appendNul();
    return true;
}

// Whether the units of line in [begin, end) are the tag.
bool isTag(const std::wstring& line, size_t begin, size_t end, const wchar_t* szTag)
{
    return line.compare(begin, end - begin, szTag) == 0;
}

// The value and name buffers of an entry, kept from entry to entry so that
// they are allocated once per section rather than once per value.
struct EntryScratch
{
    ValueData value;
    std::wstring name;
};

// One entry line "name=TAG:data" into the open key. Throws
// CKRXRegValueSetException when its value cannot be set.
void importEntry(HKEY hKey, const std::wstring& keyPath, const std::wstring& line, EntryScratch& scratch)
{
    const size_t equals = line.find(L'=');
    const size_t colon = equals == std::wstring::npos ? equals : line.find(L':', equals + 1);
    if (colon == std::wstring::npos)
        return;  // no tag: ignored
    const EntryData data = {line, colon + 1};
    const size_t tag = equals + 1;
    ValueData& value = scratch.value;
    value.type = REG_NONE;
    value.bytes.clear();
    bool bSet = false;
    if (isTag(line, tag, colon, L"REG_SZ"))
        bSet = textData(data, REG_SZ, value);
    else if (isTag(line, tag, colon, L"REG_SZ_EXPAND"))
        bSet = textData(data, REG_EXPAND_SZ, value);
    else if (isTag(line, tag, colon, L"REG_DWORD"))
        bSet = dwordData(data, value);
    else if (isTag(line, tag, colon, L"REG_BINARY"))
        bSet = binaryData(data, value);
    else if (isTag(line, tag, colon, L"REG_SZ_MULTI"))
        bSet = multiStringData(data, value);
    if (!bSet)
        return;  // unknown tag, or data that is not what the tag says: skipped
    std::wstring& name = scratch.name;
    name.assign(line, 0, equals);
    const LONG lResult = ::RegSetValueExW(hKey, name.c_str(), 0, value.type,
                                          value.bytes.empty() ? nullptr : value.bytes.data(),
                                          static_cast<DWORD>(value.bytes.size()));
    if (lResult != ERROR_SUCCESS)
        throw CKRXRegValueSetException(keyPath.c_str(), name.c_str(), static_cast<unsigned long>(lResult),
                                       kClassName, L"importRegistryFile", KRX_HERE);
}

// The lines of one section as the INI layer gives them ("name=value").
struct SectionLines
{
    std::wstring name;
    std::vector<std::wstring> lines;
};

void importEntries(HKEY hKey, const std::wstring& keyPath, const SectionLines& section)
{
    EntryScratch scratch;
    for (const std::wstring& line : section.lines)
        importEntry(hKey, keyPath, line, scratch);
}

// One section into its key, opened once for all its values. One
// RegCreateKeyExW opens the key or creates it; only when that fails does
// the key class try (opening first, then creating), which opens the key
// after all or logs why it cannot. False when the key cannot be had; a
// value that cannot be set throws.
bool importSection(const SectionLines& section)
{
    HKEY root = nullptr;
    std::wstring path;
    keyOfSection(section.name, root, path);
    HKEY hKey = nullptr;
    if (::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, kImportAccess, nullptr, &hKey, nullptr) ==
        ERROR_SUCCESS)
    {
        const CKRXScopedRegKey key(hKey);
        importEntries(key.get(), path, section);
        return true;
    }
    CKRXRegistryKey key(root, stringOf(path, L"keyPath"), kImportAccess, true, 0);
    CKRXRegistryKeyCloser closer(key);
    if (!key.open())
        return false;
    importEntries(key.getHandle(), path, section);
    return true;
}

// The sections through the INI layer, one call per section (each of which
// opens the file again).
std::vector<SectionLines> sectionsThroughIni(const CKRXWCharString& file)
{
    std::vector<SectionLines> sections;
    CKRXIni ini(file);
    CKRXWCharStringList names;
    if (!ini.getProfileSectionNames(names))
        return sections;
    CKRXWCharString name, line;
    for (bool bMore = names.moveFirst(); bMore; bMore = names.moveNext())
    {
        if (!names.getCurrent(name))
            throw CKRXMemAllocException(L"sections", kClassName, L"importRegistryFile", KRX_HERE);
        SectionLines section;
        section.name = textOf(name);
        CKRXWCharStringList lines;
        if (ini.getProfileSection(name, lines))
            for (bool bLine = lines.moveFirst(); bLine; bLine = lines.moveNext())
            {
                if (!lines.getCurrent(line))
                    throw CKRXMemAllocException(L"line", kClassName, L"importRegistryFile", KRX_HERE);
                section.lines.push_back(textOf(line));
            }
        sections.push_back(std::move(section));
    }
    return sections;
}

// --- Import: one read of a plain file ------------------------------------------------------

// The file's UTF-16 text after its byte-order mark; false when it is not a
// UTF-16LE file with the mark (or cannot be read).
bool readUtf16File(const CKRXWCharString& file, std::wstring& text)
{
    CKRXScopedFile handle(::CreateFileW(file.getWideBuffer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size = {};
    if (!handle.isValid() || !::GetFileSizeEx(handle.get(), &size) || size.QuadPart < 2 || size.QuadPart % 2 != 0 ||
        size.QuadPart > 0x40000000)
        return false;
    // The mark and the text read as units at once: they lie low byte first,
    // as wchar_t does here.
    std::wstring units(static_cast<size_t>(size.QuadPart / 2), L'\0');
    DWORD dwRead = 0;
    if (!::ReadFile(handle.get(), &units[0], static_cast<DWORD>(size.QuadPart), &dwRead, nullptr) ||
        dwRead != size.QuadPart || units[0] != 0xFEFF)
        return false;
    text.assign(units, 1, std::wstring::npos);
    return true;
}

// Units whose reading by the INI layer is left to the INI layer: controls
// other than tab and the line ends, and every kind of blank but space and
// tab (the layer trims them at the ends of lines, names and values).
bool needsTheIniLayer(wchar_t unit)
{
    if (unit > 0x20 && unit < 0x7F)
        return false;  // printable ASCII, most of any file
    return isTrimmedUnit(unit) && unit != L' ' && unit != L'\t' && unit != L'\r' && unit != L'\n';
}

bool isBlank(wchar_t unit)
{
    return unit == L' ' || unit == L'\t';
}

// A stretch [begin, end) of the file's text.
struct Span
{
    size_t begin, end;

    size_t length() const { return end - begin; }
    bool empty() const { return begin == end; }
};

Span trimmedBlanks(const std::wstring& text, Span span, bool bStart, bool bEnd)
{
    while (bStart && span.begin < span.end && isBlank(text[span.begin]))
        ++span.begin;
    while (bEnd && span.end > span.begin && isBlank(text[span.end - 1]))
        --span.end;
    return span;
}

// An entry line as the INI layer gives it: the name without blanks at its
// end, "=", the value without blanks at its start.
std::wstring entryLine(const std::wstring& text, Span line, size_t equals)
{
    const Span name = trimmedBlanks(text, {line.begin, equals}, false, true);
    const Span value = trimmedBlanks(text, {equals + 1, line.end}, true, false);
    if (name.end == equals && value.begin == equals + 1)
        return text.substr(line.begin, line.length());  // nothing to trim
    std::wstring entry;
    entry.reserve(name.length() + 1 + value.length());
    entry.append(text, name.begin, name.length());
    entry += L'=';
    entry.append(text, value.begin, value.length());
    return entry;
}

// Reads the sections of a plain file from one read of it, as the INI layer
// would give them: sections in file order, each one's lines "name=value"
// with the blanks around name and value trimmed, empty lines, comments
// (";") and lines without "=" left out (the import ignores those), lines
// before the first section belonging to none. A file the INI layer might
// read otherwise - not UTF-16LE with its mark, holding controls, blanks
// other than space and tab, a "[" line without its closing "]" at the end,
// blanks inside the brackets, an entry without a name, or two sections the
// layer takes as one - gives
// false: such a file is read through the INI layer.
bool readPlainFile(const CKRXWCharString& file, std::vector<SectionLines>& sections)
{
    std::wstring text;
    if (!readUtf16File(file, text))
        return false;
    for (wchar_t unit : text)
        if (needsTheIniLayer(unit))
            return false;
    std::unordered_set<std::wstring> names;
    size_t current = sections.size();  // none yet
    for (size_t next = 0; next < text.size();)
    {
        size_t end = text.find_first_of(L"\r\n", next);
        if (end == std::wstring::npos)
            end = text.size();
        const Span line = trimmedBlanks(text, {next, end}, true, true);
        next = text.find_first_not_of(L"\r\n", end);
        if (next == std::wstring::npos)
            next = text.size();
        if (line.empty() || text[line.begin] == L';')
            continue;
        if (text[line.begin] == L'[')
        {
            if (text[line.end - 1] != L']')
                return false;
            SectionLines section;
            section.name = text.substr(line.begin + 1, line.length() - 2);
            // Blanks inside the brackets: the INI layer trims names.
            if (section.name.empty() || isBlank(section.name.front()) || isBlank(section.name.back()) ||
                !addFolded(names, section.name))
                return false;
            current = sections.size();
            sections.push_back(std::move(section));
            continue;
        }
        const size_t equals = text.find(L'=', line.begin);
        if (equals >= line.end)
            continue;
        if (equals == line.begin)
            return false;
        if (current < sections.size())
            sections[current].lines.push_back(entryLine(text, line, equals));
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

CKRXRegistryFile::CKRXRegistryFile(const CKRXWCharString& szFileName) : CKRXWCharString(szFileName)
{
}

bool CKRXRegistryFile::exportKey(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst)
{
    return exportTo(root, keyPath, bDeleteFirst, true);
}

bool CKRXRegistryFile::exportKeyEntryByEntry(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst)
{
    return exportTo(root, keyPath, bDeleteFirst, false);
}

bool CKRXRegistryFile::exportTo(HKEY root, const CKRXWCharString& keyPath, bool bDeleteFirst, bool bWhole)
{
    try
    {
        if (getLength() == 0)
            throw CKRXBadArgException(L"szExportFileName", L"filename must be non-null", kClassName, L"exportKey",
                                      KRX_HERE);
        if (bDeleteFirst)
            ::DeleteFileW(getWideBuffer());
        makeFolderOf(*this);
        std::vector<SectionText> sections;
        collectSections(root, textOf(keyPath), sections);
        if (bWhole && !sections.empty() && !fileExists(*this) && writtenAsTheyStand(sections))
        {
            writeNewFile(*this, fileTextOf(sections));
            return true;
        }
        return writeEntryByEntry(*this, sections);
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

namespace
{

bool importFile(const CKRXWCharString& szFileName, bool bOneRead)
{
    try
    {
        if (szFileName.getLength() == 0)
            throw CKRXBadArgException(L"szImportFileName", L"filename must be non-null", kClassName,
                                      L"importRegistryFile", KRX_HERE);
        std::vector<SectionLines> sections;
        if (!bOneRead || !readPlainFile(szFileName, sections))
            sections = sectionsThroughIni(szFileName);
        for (const SectionLines& section : sections)
            if (!importSection(section))
                return false;
        return true;
    }
    KRX_CATCH_ALL(::GetLastError())
    return false;
}

}  // namespace

bool krxImportRegistryFile(const CKRXWCharString& szFileName)
{
    return importFile(szFileName, true);
}

bool krxExportRegistryFile(HKEY root, const CKRXWCharString& keyPath, const CKRXWCharString& szFileName,
                           bool bDeleteFirst)
{
    CKRXRegistryFile file(szFileName);
    return file.exportKey(root, keyPath, bDeleteFirst);
}

bool krxImportRegistryFileBySection(const CKRXWCharString& szFileName)
{
    return importFile(szFileName, false);
}
