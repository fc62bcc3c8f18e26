#include "tests/support/test_locales.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zk3x::testing {
namespace {

bool Loads(const std::string& name) {
    locale_t probe = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0))
        return false;
    ::freelocale(probe);
    return true;
}

const std::filesystem::path& PrivateFolder() {
    static const std::filesystem::path folder = [] {
        const char* existing = std::getenv("LOCPATH");
        if (existing != nullptr && *existing != '\0')
            return std::filesystem::path(existing);
        const auto path =
            std::filesystem::temp_directory_path() / ("zk3x-locales-" + std::to_string(::getuid()));
        std::filesystem::create_directories(path);
        ::setenv("LOCPATH", path.c_str(), 1);
        return path;
    }();
    return folder;
}

} // namespace

bool ProvideLocale(const std::string& name) {
    if (Loads(name))
        return true;
    const auto dot = name.find('.');
    const std::string source = name.substr(0, dot);
    const std::string charset = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
    const auto target = PrivateFolder() / name;
    if (!std::filesystem::exists(target)) {
        // Built beside and renamed, so that parallel tests never see half a locale.
        const auto partial = target.string() + "." + std::to_string(::getpid());
        const std::string command =
            "localedef -c -i " + source + " -f " + charset + " '" + partial + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return false;
        std::error_code error;
        std::filesystem::rename(partial, target, error);
        std::filesystem::remove_all(partial, error);
    }
    return Loads(name);
}

} // namespace zk3x::testing

#if defined(__SANITIZE_ADDRESS__)
// The C library loses the list of folders it splits from LOCPATH in
// setlocale and newlocale. For test programs without the drawing layer,
// whose own list (with the same entry) takes precedence where it is linked.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}
extern "C" __attribute__((weak)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
