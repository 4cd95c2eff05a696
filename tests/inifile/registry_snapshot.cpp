/*
 * Captures a registry subtree as a RegTree: a map from each key's path relative to the captured
 * key ("" for that key, "a\b" below it) to its values by name, each value a type and raw bytes.
 * snapshot opens the key and readKey walks it depth first. setRegValue writes one value, creating
 * keys on the way. dwordBytes, textBytes and multiBytes build the raw bytes tests compare against.
 * describeDifferences turns two trees into a report that is empty only when they match.
 */
#include "registry_snapshot.h"

#include <cstring>

namespace krxtest
{

namespace
{

void readKey(HKEY hKey, const std::wstring& relative, RegTree& tree)
{
    // The entry is made before any query, so a key with no values, or whose info cannot be read,
    // still appears.
    std::map<std::wstring, RegValue>& values = tree[relative];
    DWORD maxName = 0, maxData = 0, maxSubKey = 0;
    if (RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, nullptr, &maxSubKey, nullptr, nullptr, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return;
    // The reported maxima leave out the terminator; the spare units give room for it.
    std::vector<wchar_t> name(maxName + 2);
    std::vector<unsigned char> data(maxData + 2);
    for (DWORD i = 0;; ++i)
    {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataLength = static_cast<DWORD>(data.size());
        RegValue value;
        if (RegEnumValueW(hKey, i, name.data(), &nameLength, nullptr, &value.type, data.data(), &dataLength) !=
            ERROR_SUCCESS)
            break;
        // Only dataLength bytes belong to this value, since the buffer may still hold part of a
        // longer one.
        value.bytes.assign(data.begin(), data.begin() + dataLength);
        values[std::wstring(name.data(), nameLength)] = value;
    }
    std::vector<wchar_t> subName(maxSubKey + 2);
    for (DWORD i = 0;; ++i)
    {
        DWORD length = static_cast<DWORD>(subName.size());
        if (RegEnumKeyExW(hKey, i, subName.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring sub(subName.data(), length);
        HKEY hSub = nullptr;
        if (RegOpenKeyExW(hKey, sub.c_str(), 0, KEY_READ, &hSub) != ERROR_SUCCESS)
            continue;
        readKey(hSub, relative.empty() ? sub : relative + L"\\" + sub, tree);
        RegCloseKey(hSub);
    }
}

}  // namespace

RegTree snapshot(HKEY root, const std::wstring& path)
{
    RegTree tree;
    HKEY hKey = nullptr;
    // A missing key yields an empty tree, with no entry even for "".
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return tree;
    readKey(hKey, L"", tree);
    RegCloseKey(hKey);
    return tree;
}

bool setRegValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                 const std::vector<unsigned char>& bytes)
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;
    // Empty data is passed as a null pointer with size 0.
    LONG result = RegSetValueExW(hKey, name.c_str(), 0, type, bytes.empty() ? nullptr : bytes.data(),
                                 static_cast<DWORD>(bytes.size()));
    RegCloseKey(hKey);
    return result == ERROR_SUCCESS;
}

std::vector<unsigned char> dwordBytes(DWORD value)
{
    std::vector<unsigned char> bytes(4);
    // Copied in machine order; on x86, 42 gives 2A 00 00 00.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<unsigned char> textBytes(const std::wstring& text)
{
    std::vector<unsigned char> bytes;
    for (wchar_t unit : text)
    {
        // Low byte first, then high: L"A" gives 41 00, and the 00 00 terminator follows the last
        // unit.
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<unsigned char> multiBytes(const std::vector<std::wstring>& strings)
{
    std::vector<unsigned char> bytes;
    for (const std::wstring& text : strings)
    {
        std::vector<unsigned char> one = textBytes(text);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // One more terminator closes the list: {A, B} gives 41 00 00 00 42 00 00 00 00 00, and an
    // empty list gives 00 00.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

namespace
{

std::wstring describe(const RegValue& value)
{
    std::wstring text = L"type " + std::to_wstring(value.type) + L", " + std::to_wstring(value.bytes.size()) +
                        L" bytes:";
    // Shows at most the first 24 bytes, each as a space and two hex digits, which with the
    // terminator fills code's four units.
    for (size_t i = 0; i < value.bytes.size() && i < 24; ++i)
    {
        wchar_t code[4];
        swprintf(code, 4, L" %02X", value.bytes[i]);
        text += code;
    }
    return text;
}

}  // namespace

std::wstring describeDifferences(const RegTree& expected, const RegTree& actual)
{
    std::wstring text;
    // Each key of expected must exist in actual, with its values checked both ways. Keys found
    // only in actual are then reported, one line each.
    for (const auto& key : expected)
    {
        auto found = actual.find(key.first);
        if (found == actual.end())
        {
            text += L"missing key [" + key.first + L"]\n";
            continue;
        }
        for (const auto& value : key.second)
        {
            auto other = found->second.find(value.first);
            if (other == found->second.end())
                text += L"[" + key.first + L"] missing value '" + value.first + L"'\n";
            else if (other->second != value.second)
                text += L"[" + key.first + L"] '" + value.first + L"': expected " + describe(value.second) +
                        L", got " + describe(other->second) + L"\n";
        }
        for (const auto& value : found->second)
            if (key.second.find(value.first) == key.second.end())
                text += L"[" + key.first + L"] extra value '" + value.first + L"'\n";
    }
    for (const auto& key : actual)
        if (expected.find(key.first) == expected.end())
            text += L"extra key [" + key.first + L"]\n";
    return text;
}

}  // namespace krxtest
