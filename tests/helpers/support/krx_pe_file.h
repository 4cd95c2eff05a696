#pragma once
// A program file read as bytes: its machine, the libraries it imports
// (plainly or delayed) and whether each is on Windows 7's known-library
// list. For the checks of what the built installer makes Windows load
// before any of its code runs; works on 32-bit (PE32) and 64-bit (PE32+)
// files alike, whatever the architecture of the program that reads them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace krxtest {

// A PE file held as bytes, read by RVA with every access checked.
class PeFile {
public:
    explicit PeFile(std::vector<unsigned char> bytes);

    // False for anything but a well-formed PE32 or PE32+ file.
    bool valid() const { return m_valid; }
    // IMAGE_FILE_MACHINE_I386 or IMAGE_FILE_MACHINE_AMD64 (or another machine).
    WORD machine() const { return m_machine; }
    uint32_t imageSize() const { return m_imageSize; }
    IMAGE_DATA_DIRECTORY directory(unsigned index) const;

    // size bytes at rva, all inside one section's data in the file; null otherwise.
    const unsigned char* at(uint32_t rva, size_t size) const;
    // A NUL-terminated printable ASCII string at rva.
    bool stringAt(uint32_t rva, std::string& text) const;

    struct Section {
        uint32_t rva;
        const unsigned char* data;
        size_t size;
    };
    const std::vector<Section>& sections() const { return m_sections; }

private:
    bool parse();

    std::vector<unsigned char> m_bytes;
    bool m_valid = false;
    WORD m_machine = 0;
    uint32_t m_imageSize = 0;
    std::vector<IMAGE_DATA_DIRECTORY> m_directories;
    std::vector<Section> m_sections;
};

// The names in the import directory, as written.
std::vector<std::string> importedLibraries(const PeFile& pe);

// The delayed imports: those of the delay-import directory, and any delay
// descriptor elsewhere in the image (the GNU linker leaves that directory
// empty and keeps its descriptors among the code). Sorted, each once.
std::vector<std::string> delayedLibraries(const PeFile& pe);

// Whether an import names a library of Windows 7's known-library list (or
// ntdll.dll): a bare file name, in any letter case.
bool isKnownLibrary(const std::string& name);

// The names that are not known libraries, in lower case, sorted.
std::vector<std::string> unknownLibraries(const std::vector<std::string>& names);

std::string lowerCase(std::string text);
std::string joinedNames(const std::vector<std::string>& names);

}  // namespace krxtest
