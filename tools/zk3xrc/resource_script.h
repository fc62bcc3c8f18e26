// The resource compiler's reader: our text format of resource files
// (resources/README.md describes it) compiled into a resource container.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zk3x::rc {

struct CompileOptions {
    // Where files named by the resource files are looked for after the
    // resource file's own folder.
    std::vector<std::filesystem::path> includeDirs;
    // The version "build" stands for in version blocks ("1.0.0" or "1.2.3.4").
    std::string buildVersion = "1.0.0.0";
    // Bitmaps, icons, cursors and data are checked as statements but their
    // files are not read and they are left out: for tools that look only at
    // templates and strings, before the build has drawn the pictures.
    bool textOnly = false;
};

struct CompileResult {
    std::vector<std::uint8_t> container;
    std::vector<std::filesystem::path> dependencies; // every file read
};

// "file:line: message".
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// All files go into one container; a string id or resource defined twice in
// one language is an error.
CompileResult CompileFiles(const std::vector<std::filesystem::path>& files,
                           const CompileOptions& options);
// One script given as text; `name` stands for its file (for messages and for
// finding the files it names).
CompileResult CompileText(std::string_view text, const std::filesystem::path& name,
                          const CompileOptions& options);

} // namespace zk3x::rc
