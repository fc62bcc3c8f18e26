/*
 * Turns a command line into arguments and quotes single arguments for one. QuoteArgument escapes
 * just what SplitCommandLine unescapes, so the two must change together.
 */
#include "platform/automation/command_line.h"

namespace zk3x::automation {

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    // Kept apart from current being non-empty, so that "" yields an empty argument.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash escapes only inside quotes and only before a quote or another backslash;
            // anywhere else it is an ordinary character.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                current += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inArgument) {
                args.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it; one with an unclosed quote is kept too.
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

std::string QuoteArgument(std::string_view argument) {
    // An empty argument must be quoted, or it would vanish when split.
    bool plain = !argument.empty();
    for (char c : argument)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\\')
            plain = false;
    if (plain)
        return std::string(argument);
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace zk3x::automation
