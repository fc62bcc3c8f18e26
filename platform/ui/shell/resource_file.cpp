/*
 * Gets the raw resource block out of a file on disk. ReadResourceBlock looks at the first bytes to
 * decide whether the file is a container itself or an ELF program, whose section headers
 * ElfSection then searches. Sizes and offsets from the headers are compared with the file size
 * before memory is reserved for them. The block's contents are not examined here; that is the work
 * of ResourceContainer::Parse. ResolveProgramPath separately turns a path as a program writes it
 * into one for the file system.
 */
#include "platform/ui/shell/resource_file.h"

#include "platform/base/environment.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/base/windows_path.h"
#include "platform/ui/shell/resource_container.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fstream>

namespace zk3x::shell {

namespace {

bool ReadAt(std::ifstream& in, std::uint64_t offset, void* out, std::size_t size) {
    // A short read leaves the stream in a failed state, in which later seeks and reads would do
    // nothing; clearing it makes each call independent.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// The named section of a 64-bit little-endian ELF file, or an empty vector
// when there is none; nullopt when the headers are damaged.
std::optional<std::vector<std::uint8_t>> ElfSection(std::ifstream& in, std::uint64_t fileSize,
                                                    const char* wanted) {
    Elf64_Ehdr header{};
    if (!ReadAt(in, 0, &header, sizeof header))
        return std::nullopt;
    // A program of another word size or byte order counts as having no resources, not as damaged.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return std::vector<std::uint8_t>{};
    if (header.e_shoff == 0 || header.e_shnum == 0)
        return std::vector<std::uint8_t>{};
    // The offset is tested before it is subtracted from the file size. The section count has 16
    // bits, so the 64-bit product can't overflow.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
        header.e_shoff > fileSize ||
        static_cast<std::uint64_t>(header.e_shnum) * sizeof(Elf64_Shdr) > fileSize - header.e_shoff)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(in, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return std::nullopt;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // The 16 MiB limit bounds the allocation that follows.
    if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset ||
        names.sh_size > (1u << 24))
        return std::nullopt;
    // The extra zero byte ends the last name even if the file's table doesn't, so strcmp stops
    // inside the buffer.
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!ReadAt(in, names.sh_offset, nameTable.data(), names.sh_size))
        return std::nullopt;
    for (const auto& s : sections) {
        if (s.sh_name >= names.sh_size || std::strcmp(&nameTable[s.sh_name], wanted) != 0)
            continue;
        // A SHT_NOBITS section takes up no bytes in the file, so there would be nothing to read.
        if (s.sh_type == SHT_NOBITS || s.sh_offset > fileSize || s.sh_size > fileSize - s.sh_offset)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(s.sh_size);
        if (!ReadAt(in, s.sh_offset, bytes.data(), bytes.size()))
            return std::nullopt;
        return bytes;
    }
    return std::vector<std::uint8_t>{};
}

} // namespace

// Sets `error` only on failure. An ELF file without the section succeeds with an empty vector, so
// callers must tell that apart from nullopt.
std::optional<std::vector<std::uint8_t>> ReadResourceBlock(const std::filesystem::path& file,
                                                           DWORD& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // Something that exists but isn't a regular file, such as a folder, is reported as access
        // denied.
        error = std::filesystem::exists(file, ec) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    const std::uint64_t fileSize = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    unsigned char magic[8] = {};
    // A file shorter than 8 bytes can't be either kind and ends here.
    if (!ReadAt(in, 0, magic, sizeof magic)) {
        error = ERROR_BAD_EXE_FORMAT;
        return std::nullopt;
    }
    if (std::memcmp(magic, kContainerMagic, 8) == 0) {
        if (fileSize > (1u << 30)) {
            error = ERROR_INVALID_DATA;
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes(fileSize);
        // Reads from the start again because the magic bytes are part of the block.
        if (!ReadAt(in, 0, bytes.data(), bytes.size())) {
            error = ERROR_INVALID_DATA;
            return std::nullopt;
        }
        return bytes;
    }
    if (std::memcmp(magic, ELFMAG, SELFMAG) == 0) {
        auto section = ElfSection(in, fileSize, kResourceSectionName);
        if (!section)
            error = ERROR_INVALID_DATA;
        return section;
    }
    error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
}

std::filesystem::path ResolveProgramPath(std::wstring_view path) {
    std::wstring text(path);
    // Variables are expanded first, since their values may bring in the drive or backslash tested
    // below.
    if (text.find(L'%') != std::wstring::npos)
        text = base::FromUtf8(base::ExpandEnvironment(base::ToUtf8(text)));
    const bool drive =
        text.size() >= 2 && text[1] == L':' &&
        ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
    // "C:\app\x.dll" and "app\x.dll" are resolved as Windows paths; "x.dll" and "/opt/x.dll" are
    // used as they stand.
    if (drive || text.find(L'\\') != std::wstring::npos)
        return base::ResolveWindowsPath(std::wstring_view(text));
    return std::filesystem::path(base::ToUtf8(text));
}

} // namespace zk3x::shell
