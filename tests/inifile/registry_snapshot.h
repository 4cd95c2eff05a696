#pragma once
// What a part of the registry holds, read with the plain platform calls: for
// comparing the registry before and after an import, or a key exported and
// imported again with the original.

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace krxtest
{

struct RegValue
{
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;
    bool operator==(const RegValue& other) const { return type == other.type && bytes == other.bytes; }
    bool operator!=(const RegValue& other) const { return !(*this == other); }
};

// Every key of a subtree, by its path relative to the subtree's key ("" for
// the key itself, "a\b" below it), with its values by name ("" is the
// default value). Names are kept as the registry returns them.
typedef std::map<std::wstring, std::map<std::wstring, RegValue>> RegTree;

// The subtree of root\path; empty when the key does not exist.
RegTree snapshot(HKEY root, const std::wstring& path);

// Sets one value, creating the key; false when the platform refuses.
bool setRegValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type,
                 const std::vector<unsigned char>& bytes);

// Value data builders.
std::vector<unsigned char> dwordBytes(DWORD value);
std::vector<unsigned char> textBytes(const std::wstring& text);  // units and their NUL
std::vector<unsigned char> multiBytes(const std::vector<std::wstring>& strings);  // and the final NUL

// A readable account of the differences of two trees ("" when equal), for
// assertion messages.
std::wstring describeDifferences(const RegTree& expected, const RegTree& actual);

}  // namespace krxtest
