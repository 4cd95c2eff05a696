// Which libraries patch8104.exe makes Windows load before any of its code
// runs. The installer runs elevated from whatever folder it was saved to, and
// Windows looks for an imported library in the program's own folder first
// unless the library is on its known-library list (KnownDLLs), which is
// always loaded from the system folder: any other import would let a file
// planted beside the installer run as administrator. So every import, plain
// or delayed, must be a Windows 7 known library. Read from the built file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "krx_test_support.h"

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

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The name exactly as an import names it: a bare file name, any case.
bool isKnownLibrary(const std::string& name) {
    const std::string lower = lowerCase(name);
    for (const char* known : kKnownLibraries)
        if (lower == std::string(known) + ".dll") return true;
    return false;
}

template <typename T>
T readAt(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A 64-bit PE file held as bytes, read by RVA with every access checked.
class PeFile {
public:
    explicit PeFile(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) { m_valid = parse(); }

    bool valid() const { return m_valid; }
    uint32_t imageSize() const { return m_imageSize; }

    IMAGE_DATA_DIRECTORY directory(unsigned index) const {
        return index < m_directories.size() ? m_directories[index] : IMAGE_DATA_DIRECTORY{0, 0};
    }

    // size bytes at rva, all inside one section's data in the file; null otherwise.
    const unsigned char* at(uint32_t rva, size_t size) const {
        for (const Section& s : m_sections)
            if (rva >= s.rva && rva - s.rva <= s.size && size <= s.size - (rva - s.rva))
                return s.data + (rva - s.rva);
        return nullptr;
    }

    // A NUL-terminated printable ASCII string at rva.
    bool stringAt(uint32_t rva, std::string& text) const {
        text.clear();
        for (const unsigned char* p; (p = at(rva + static_cast<uint32_t>(text.size()), 1)) != nullptr;) {
            if (*p == 0) return !text.empty();
            if (*p < 0x20 || *p > 0x7E || text.size() >= MAX_PATH) return false;
            text.push_back(static_cast<char>(*p));
        }
        return false;
    }

    struct Section {
        uint32_t rva;
        const unsigned char* data;
        size_t size;
    };
    const std::vector<Section>& sections() const { return m_sections; }

private:
    bool parse() {
        if (m_bytes.size() < sizeof(IMAGE_DOS_HEADER)) return false;
        const auto dos = readAt<IMAGE_DOS_HEADER>(m_bytes.data());
        const size_t nt = static_cast<size_t>(dos.e_lfanew);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
            nt + sizeof(IMAGE_NT_HEADERS64) > m_bytes.size())
            return false;
        const auto headers = readAt<IMAGE_NT_HEADERS64>(m_bytes.data() + nt);
        if (headers.Signature != IMAGE_NT_SIGNATURE ||
            headers.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
            return false;
        m_imageSize = headers.OptionalHeader.SizeOfImage;
        const unsigned directories = std::min<unsigned>(headers.OptionalHeader.NumberOfRvaAndSizes,
                                                        IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
        m_directories.assign(headers.OptionalHeader.DataDirectory,
                             headers.OptionalHeader.DataDirectory + directories);

        const size_t table = nt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                             headers.FileHeader.SizeOfOptionalHeader;
        const size_t count = headers.FileHeader.NumberOfSections;
        if (table + count * sizeof(IMAGE_SECTION_HEADER) > m_bytes.size()) return false;
        for (size_t i = 0; i < count; ++i) {
            const auto section = readAt<IMAGE_SECTION_HEADER>(m_bytes.data() + table + i * sizeof(IMAGE_SECTION_HEADER));
            size_t size = section.SizeOfRawData;
            if (section.Misc.VirtualSize != 0) size = std::min<size_t>(size, section.Misc.VirtualSize);
            if (section.PointerToRawData > m_bytes.size()) return false;
            size = std::min<size_t>(size, m_bytes.size() - section.PointerToRawData);
            m_sections.push_back({section.VirtualAddress, m_bytes.data() + section.PointerToRawData, size});
        }
        return true;
    }

    std::vector<unsigned char> m_bytes;
    bool m_valid = false;
    uint32_t m_imageSize = 0;
    std::vector<IMAGE_DATA_DIRECTORY> m_directories;
    std::vector<Section> m_sections;
};

std::string nameAt(const PeFile& pe, uint32_t rva) {
    std::string name;
    return pe.stringAt(rva, name) ? name : "<no readable library name at RVA " + std::to_string(rva) + ">";
}

// Library names of a descriptor table that ends with a descriptor whose
// `isEnd` says so; a table running out of the file is reported as a name.
template <typename Descriptor, typename IsEnd, typename NameRva>
void readDescriptorTable(const PeFile& pe, uint32_t rva, IsEnd isEnd, NameRva nameRva,
                         std::vector<std::string>& names) {
    if (rva == 0) return;
    for (uint32_t next = rva;; next += sizeof(Descriptor)) {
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

std::vector<std::string> loadedLibraries(const PeFile& pe) {
    std::vector<std::string> names;
    readDescriptorTable<IMAGE_IMPORT_DESCRIPTOR>(
        pe, pe.directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress,
        [](const IMAGE_IMPORT_DESCRIPTOR& d) { return d.Name == 0 && d.FirstThunk == 0; },
        [](const IMAGE_IMPORT_DESCRIPTOR& d) { return d.Name; }, names);
    return names;
}

// A delayed-import descriptor as linkers write them: RVA-based, with a library
// name, a module handle slot and both address tables inside the image.
bool looksLikeDelayDescriptor(const PeFile& pe, const IMAGE_DELAYLOAD_DESCRIPTOR& d) {
    std::string name;
    const uint32_t rvas[] = {d.DllNameRVA, d.ModuleHandleRVA, d.ImportAddressTableRVA, d.ImportNameTableRVA};
    return d.Attributes.AllAttributes == 1 &&
           std::all_of(std::begin(rvas), std::end(rvas),
                       [&](uint32_t rva) { return rva != 0 && rva < pe.imageSize(); }) &&
           pe.stringAt(d.DllNameRVA, name);
}

// The delayed imports: those of the delay-import directory, and any delay
// descriptor elsewhere in the image. The GNU linker leaves that directory
// empty and keeps its descriptors among the code, so they are searched for.
std::vector<std::string> delayedLibraries(const PeFile& pe) {
    std::vector<std::string> names;
    readDescriptorTable<IMAGE_DELAYLOAD_DESCRIPTOR>(
        pe, pe.directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress,
        [](const IMAGE_DELAYLOAD_DESCRIPTOR& d) { return d.DllNameRVA == 0; },
        [](const IMAGE_DELAYLOAD_DESCRIPTOR& d) { return d.DllNameRVA; }, names);
    for (const PeFile::Section& section : pe.sections()) {
        for (size_t offset = 0; offset + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= section.size; offset += 4) {
            const auto d = readAt<IMAGE_DELAYLOAD_DESCRIPTOR>(section.data + offset);
            if (looksLikeDelayDescriptor(pe, d)) names.push_back(nameAt(pe, d.DllNameRVA));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> unknownOnly(const std::vector<std::string>& names) {
    std::vector<std::string> unknown;
    for (const std::string& name : names)
        if (!isKnownLibrary(name)) unknown.push_back(lowerCase(name));
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

struct ProgramCase {
    const char* name;
    const wchar_t* file;
    std::vector<std::string> mustLoad;        // seen in the import directory
    std::vector<std::string> unknownLoaded;   // imports outside the known list
    std::vector<std::string> unknownDelayed;  // delayed imports outside the known list
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

// The probe shows that both kinds of import are found and refused.
const ProgramCase kPrograms[] = {
    {"Installer", L"patch8104.exe", {"kernel32.dll", "user32.dll", "advapi32.dll"}, {}, {}},
    {"Probe", L"imports_probe.exe", {"kernel32.dll", "version.dll"}, {"version.dll"}, {"uxtheme.dll"}},
};

class ProgramImports : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramImports, LoadOnlyKnownLibraries) {
    const ProgramCase& c = GetParam();
    const PeFile pe(krxtest::readFileBytes(krxtest::binDir() + L"\\" + c.file));
    ASSERT_TRUE(pe.valid());

    const std::vector<std::string> loaded = loadedLibraries(pe);
    std::vector<std::string> loadedLower;
    for (const std::string& name : loaded) loadedLower.push_back(lowerCase(name));
    for (const std::string& name : c.mustLoad)
        EXPECT_NE(loadedLower.end(), std::find(loadedLower.begin(), loadedLower.end(), name))
            << name << " is not among " << joined(loaded);

    EXPECT_EQ(c.unknownLoaded, unknownOnly(loaded)) << "imports: " << joined(loaded);
    const std::vector<std::string> delayed = delayedLibraries(pe);
    EXPECT_EQ(c.unknownDelayed, unknownOnly(delayed)) << "delayed imports: " << joined(delayed);
}

INSTANTIATE_TEST_SUITE_P(Patch, ProgramImports, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> sortedImports(const wchar_t* file) {
    const PeFile pe(krxtest::readFileBytes(krxtest::binDir() + L"\\" + file));
    std::vector<std::string> names;
    if (!pe.valid()) return names;
    for (const std::string& name : loadedLibraries(pe)) names.push_back(lowerCase(name));
    std::sort(names.begin(), names.end());
    return names;
}

// The start-up benchmark weighs the installer against an empty program that
// imports the same libraries, so that their start-up is not taken for the
// installer's own work: the two lists must stay the same.
TEST(EmptyGuiImports, ImportsWhatTheInstallerImports) {
    const std::vector<std::string> installer = sortedImports(L"patch8104.exe");
    ASSERT_FALSE(installer.empty());
    EXPECT_EQ(installer, sortedImports(L"empty_gui_imports.exe"));
}

TEST(KnownLibraries, TakeOnlyBareNamesOfTheWindows7List) {
    const struct {
        const char* name;
        bool known;
    } kCases[] = {
        {"KERNEL32.dll", true},   {"msvcrt.dll", true},        {"ADVAPI32.DLL", true},
        {"SHLWAPI.dll", true},    {"psapi.dll", true},         {"VERSION.dll", false},
        {"uxtheme.dll", false},   {"dwmapi.dll", false},       {"comctl32.dll", false},
        {"kernel32", false},      {".\\kernel32.dll", false},  {"kernel32.dll.dll", false},
        {"api-ms-win-core-synch-l1-2-0.dll", false},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.known, isKnownLibrary(c.name)) << c.name;
}

}  // namespace
