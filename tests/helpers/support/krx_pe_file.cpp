/*
 * Reads a PE image held in memory and lists the libraries it imports, plainly or delayed, then
 * checks those names against a fixed list of library names. The constructor runs parse once: it
 * checks the DOS and NT headers, takes the image size and data directories from whichever
 * optional-header layout the magic names, and records each section's RVA and the file bytes behind
 * it. Every later read goes through at, which maps an RVA into one section's bytes or gives null,
 * so the descriptor walks and string reads stay inside the file. The free functions below turn the
 * names into a comparison against the known list and a message.
 */
#include "krx_pe_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace krxtest {
namespace {

// Windows 7's known libraries, and ntdll.dll, which the system maps into every
// process before the program's imports. Kept to what Windows 7 is sure to
// have there: version.dll, comctl32.dll, uxtheme.dll and dwmapi.dll are not
// on it and are loaded at run time from the system folder when needed.
const char* const kKnownLibraries[] = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32",   "iertutil", "imagehlp",
    "kernel32", "lpk",     "msctf",    "msvcrt",  "normaliz", "nsi",     "ntdll",
    "ole32",    "oleaut32", "psapi",   "rpcrt4",  "sechost", "setupapi", "shell32",
    "shlwapi",  "urlmon",  "user32",   "usp10",   "wininet", "wldap32",  "ws2_32",
};

// Copies sizeof(T) bytes into a local value, so a header at any offset can be read without an
// aligned access; the caller must already have checked that those bytes exist.
template <typename T>
T readAt(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The fields both optional-header layouts have, read from the one the file has.
template <typename Headers>
void takeOptionalHeader(const Headers& headers, uint32_t& imageSize, std::vector<IMAGE_DATA_DIRECTORY>& directories) {
    imageSize = headers.OptionalHeader.SizeOfImage;
    // NumberOfRvaAndSizes comes from the file and may exceed the 16 slots the header struct has,
    // so the copy is capped: a count of 40 copies 16 entries, a count of 5 copies 5.
    const unsigned count = std::min<unsigned>(headers.OptionalHeader.NumberOfRvaAndSizes,
                                              IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
    directories.assign(headers.OptionalHeader.DataDirectory, headers.OptionalHeader.DataDirectory + count);
}

// An unreadable name becomes a placeholder carrying the RVA, so it still shows up in a test's list
// and message instead of vanishing.
std::string nameAt(const PeFile& pe, uint32_t rva) {
    std::string name;
    return pe.stringAt(rva, name) ? name : "<no readable library name at RVA " + std::to_string(rva) + ">";
}

// Library names of a descriptor table that ends with a descriptor whose
// `isEnd` says so; a table running out of the file is reported as a name.
template <typename Descriptor, typename IsEnd, typename NameRva>
void readDescriptorTable(const PeFile& pe, uint32_t rva, IsEnd isEnd, NameRva nameRva,
                         std::vector<std::string>& names) {
    // A zero RVA means the directory is absent, which gives no names rather than a read at RVA 0.
    if (rva == 0) return;
    for (uint32_t next = rva;; next += sizeof(Descriptor)) {
        // Each descriptor must lie wholly inside one section's data; the walk stops at the first
        // one that does not, or at the end descriptor.
        const unsigned char* p = pe.at(next, sizeof(Descriptor));
        if (!p) {
            names.push_back("<descriptor table runs out of the file>");
            return;
        }
        const auto descriptor = readAt<Descriptor>(p);
        if (isEnd(descriptor)) return;
        names.push_back(nameAt(pe, nameRva(descriptor)));
    }
}

// A delayed-import descriptor as linkers write them: RVA-based, with a library
// name, a module handle slot and both address tables inside the image.
bool looksLikeDelayDescriptor(const PeFile& pe, const IMAGE_DELAYLOAD_DESCRIPTOR& d) {
    std::string name;
    // All four RVAs must be nonzero and below SizeOfImage, the attribute word must be 1, and the
    // name must be a readable string; this rejects the many byte runs that merely have the
    // descriptor's size.
    const uint32_t rvas[] = {d.DllNameRVA, d.ModuleHandleRVA, d.ImportAddressTableRVA, d.ImportNameTableRVA};
    return d.Attributes.AllAttributes == 1 &&
           std::all_of(std::begin(rvas), std::end(rvas),
                       [&](uint32_t rva) { return rva != 0 && rva < pe.imageSize(); }) &&
           pe.stringAt(d.DllNameRVA, name);
}

}  // namespace

PeFile::PeFile(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) { m_valid = parse(); }

IMAGE_DATA_DIRECTORY PeFile::directory(unsigned index) const {
    return index < m_directories.size() ? m_directories[index] : IMAGE_DATA_DIRECTORY{0, 0};
}

// Takes the first section in header order whose file-backed range holds the whole request, with
// the bounds written as subtractions so nothing overflows. For a section at RVA 0x1000 with 0x200
// bytes, rva 0x11F0 with size 16 gives data + 0x1F0, but size 17 gives null.
const unsigned char* PeFile::at(uint32_t rva, size_t size) const {
    for (const Section& s : m_sections)
        if (rva >= s.rva && rva - s.rva <= s.size && size <= s.size - (rva - s.rva)) return s.data + (rva - s.rva);
    return nullptr;
}

// Each byte is looked up by its own RVA through at. The result is true only at a NUL after at
// least one character; an empty string, a byte outside 0x20..0x7E, more than MAX_PATH characters,
// or running out of section data gives false.
bool PeFile::stringAt(uint32_t rva, std::string& text) const {
    text.clear();
    for (const unsigned char* p; (p = at(rva + static_cast<uint32_t>(text.size()), 1)) != nullptr;) {
        if (*p == 0) return !text.empty();
        if (*p < 0x20 || *p > 0x7E || text.size() >= MAX_PATH) return false;
        text.push_back(static_cast<char>(*p));
    }
    return false;
}

bool PeFile::parse() {
    if (m_bytes.size() < sizeof(IMAGE_DOS_HEADER)) return false;
    const auto dos = readAt<IMAGE_DOS_HEADER>(m_bytes.data());
    // e_lfanew is signed in the header, so a negative value is rejected before it is used as an
    // offset.
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    // The smaller 32-bit NT header is checked here; the 64-bit layout needs its own, larger bound
    // before it is read.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 || nt + sizeof(IMAGE_NT_HEADERS32) > m_bytes.size())
        return false;
    // Signature and file header are the same in both layouts; the optional
    // header's magic tells which layout follows.
    const auto headers32 = readAt<IMAGE_NT_HEADERS32>(m_bytes.data() + nt);
    if (headers32.Signature != IMAGE_NT_SIGNATURE) return false;
    m_machine = headers32.FileHeader.Machine;
    if (headers32.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        takeOptionalHeader(headers32, m_imageSize, m_directories);
    } else if (headers32.OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC &&
               nt + sizeof(IMAGE_NT_HEADERS64) <= m_bytes.size()) {
        takeOptionalHeader(readAt<IMAGE_NT_HEADERS64>(m_bytes.data() + nt), m_imageSize, m_directories);
    } else {
        return false;
    }

    // The section table starts right after the optional header, whose size the file header gives,
    // so neither layout's struct size is assumed.
    const size_t table =
        nt + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + headers32.FileHeader.SizeOfOptionalHeader;
    const size_t count = headers32.FileHeader.NumberOfSections;
    if (table + count * sizeof(IMAGE_SECTION_HEADER) > m_bytes.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        const auto section = readAt<IMAGE_SECTION_HEADER>(m_bytes.data() + table + i * sizeof(IMAGE_SECTION_HEADER));
        // A section's readable bytes are its raw data, cut to the virtual size when that is given
        // and then to what the file still holds. For example, SizeOfRawData 0x400, VirtualSize
        // 0x2A0 and raw data at 0x600 in a 0x700-byte file give min(0x400, 0x2A0) = 0x2A0, then
        // min(0x2A0, 0x100) = 0x100.
        size_t size = section.SizeOfRawData;
        if (section.Misc.VirtualSize != 0) size = std::min<size_t>(size, section.Misc.VirtualSize);
        if (section.PointerToRawData > m_bytes.size()) return false;
        size = std::min<size_t>(size, m_bytes.size() - section.PointerToRawData);
        // The section's data pointer points into m_bytes, which is not changed after parsing.
        m_sections.push_back({section.VirtualAddress, m_bytes.data() + section.PointerToRawData, size});
    }
    return true;
}

std::vector<std::string> importedLibraries(const PeFile& pe) {
    std::vector<std::string> names;
    // The import table ends at a descriptor that has neither a name nor an address table.
    readDescriptorTable<IMAGE_IMPORT_DESCRIPTOR>(
        pe, pe.directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress,
        [](const IMAGE_IMPORT_DESCRIPTOR& d) { return d.Name == 0 && d.FirstThunk == 0; },
        [](const IMAGE_IMPORT_DESCRIPTOR& d) { return d.Name; }, names);
    return names;
}

// Names come from the delay-import directory first, then from a scan of every section at 4-byte
// steps for anything looksLikeDelayDescriptor accepts, so one descriptor can be found both ways.
// Sorting and unique then keep one of each. The comparison is case-sensitive, so "USER32.dll" and
// "user32.dll" both stay.
std::vector<std::string> delayedLibraries(const PeFile& pe) {
    std::vector<std::string> names;
    readDescriptorTable<IMAGE_DELAYLOAD_DESCRIPTOR>(
        pe, pe.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress,
        [](const IMAGE_DELAYLOAD_DESCRIPTOR& d) { return d.DllNameRVA == 0; },
        [](const IMAGE_DELAYLOAD_DESCRIPTOR& d) { return d.DllNameRVA; }, names);
    for (const PeFile::Section& section : pe.sections()) {
        // The loop condition keeps every read of a whole descriptor inside the section.
        for (size_t offset = 0; offset + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= section.size; offset += 4) {
            const auto d = readAt<IMAGE_DELAYLOAD_DESCRIPTOR>(section.data + offset);
            if (looksLikeDelayDescriptor(pe, d)) names.push_back(nameAt(pe, d.DllNameRVA));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string lowerCase(std::string text) {
    // Only ASCII A-Z are shifted by 32, whatever the locale; every other byte is kept as it is.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The whole name must equal an entry plus ".dll", so a name with a folder or with another
// extension is not known.
bool isKnownLibrary(const std::string& name) {
    const std::string lower = lowerCase(name);
    for (const char* known : kKnownLibraries)
        if (lower == std::string(known) + ".dll") return true;
    return false;
}

std::vector<std::string> unknownLibraries(const std::vector<std::string>& names) {
    std::vector<std::string> unknown;
    // Duplicates in the input stay duplicates here, and each kept name is lower-cased before
    // sorting.
    for (const std::string& name : names)
        if (!isKnownLibrary(name)) unknown.push_back(lowerCase(name));
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

std::string joinedNames(const std::vector<std::string>& names) {
    std::string text;
    // For example, {"a.dll", "b.dll"} gives "a.dll, b.dll", and an empty list gives "".
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace krxtest
