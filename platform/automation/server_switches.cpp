/*
 * Turns command-line arguments into flags in one pass, where repeated switches are harmless and
 * the order matters only for which unknown argument is kept. The argc/argv form drops the program
 * name and hands the rest to the span form.
 */
#include "platform/automation/server_switches.h"

#include <vector>

namespace zk3x::automation {
namespace {

// Folds ASCII letters only, on both sides, by adding 32 ('A' 65 becomes 'a' 97), so the result
// doesn't depend on the locale.
bool Is(std::string_view word, std::string_view name) {
    if (word.size() != name.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        char n = name[i];
        if (n >= 'A' && n <= 'Z')
            n = static_cast<char>(n + 32);
        if (c != n)
            return false;
    }
    return true;
}

} // namespace

ServerSwitches ParseServerSwitches(std::span<const std::string_view> args) {
    ServerSwitches s;
    for (auto arg : args) {
        // Tested before one leading character is cut off: "--help" would otherwise become "-help"
        // and match no name. This spelling is compared with regard to case.
        if (arg == "--help") {
            s.help = true;
            continue;
        }
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) {
            if (s.unknown.empty())
                s.unknown = arg;
            continue;
        }
        const auto word = arg.substr(1);
        if (Is(word, "?") || Is(word, "h") || Is(word, "Help"))
            s.help = true;
        else if (Is(word, "Automation"))
            s.automation = true;
        else if (Is(word, "Embedding"))
            s.embedding = true;
        else if (Is(word, "Regserver") || Is(word, "Register"))
            s.registerServer = true;
        else if (Is(word, "Unregserver") || Is(word, "Unregister"))
            s.unregisterServer = true;
        else if (s.unknown.empty())
            s.unknown = arg;
    }
    return s;
}

ServerSwitches ParseServerSwitches(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return ParseServerSwitches(args);
}

} // namespace zk3x::automation
