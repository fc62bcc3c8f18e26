/*
 * Splits a Windows command line into arguments. Both entry points skip leading blanks, then take
 * one argument at a time through a shared position that each helper moves forward. They differ
 * only in the first word, which SplitCommandLine reads by the simpler rules for a program name.
 */
#include "platform/ui/shell/command_line.h"

namespace zk3x::shell {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L' ' || c == L'\t';
}

void SkipSeparators(std::wstring_view text, std::size_t& i) {
    while (i < text.size() && IsSeparator(text[i]))
        ++i;
}

// One argument from position i.
std::wstring NextArgument(std::wstring_view text, std::size_t& i) {
    // Expects i on a non-separator and then consumes at least one character, which is what ends
    // the callers' loops. The result may be empty: "" is an argument of its own. An unclosed quote
    // runs to the end of the text.
    std::wstring arg;
    bool quoted = false;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'\\') {
            std::size_t count = 0;
            while (i < text.size() && text[i] == L'\\') {
                ++count;
                ++i;
            }
            if (i < text.size() && text[i] == L'"') {
                // Three backslashes and a quote give one backslash and a literal quote. With two,
                // the quote is left unread, and the next turn of the loop treats it as a grouping
                // quote.
                arg.append(count / 2, L'\\');
                if (count % 2 == 1) {
                    arg.push_back(L'"');
                    ++i;
                }
            } else {
                arg.append(count, L'\\');
            }
            continue;
        }
        if (c == L'"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == L'"') {
                // The doubled quote doesn't close the group, so blanks after it still belong to
                // the argument.
                arg.push_back(L'"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && IsSeparator(c))
            break;
        arg.push_back(c);
        ++i;
    }
    return arg;
}

} // namespace

std::vector<std::wstring> SplitArguments(std::wstring_view text) {
    std::vector<std::wstring> out;
    std::size_t i = 0;
    SkipSeparators(text, i);
    while (i < text.size()) {
        out.push_back(NextArgument(text, i));
        SkipSeparators(text, i);
    }
    return out;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view text) {
    std::vector<std::wstring> out;
    std::size_t i = 0;
    SkipSeparators(text, i);
    if (i >= text.size())
        return out;
    std::wstring program;
    if (text[i] == L'"') {
        ++i;
        // No blank is needed after the closing quote: "a b"c gives the program a b and then the
        // argument c.
        while (i < text.size() && text[i] != L'"')
            program.push_back(text[i++]);
        if (i < text.size())
            ++i;
    } else {
        while (i < text.size() && !IsSeparator(text[i]))
            program.push_back(text[i++]);
    }
    out.push_back(std::move(program));
    SkipSeparators(text, i);
    while (i < text.size()) {
        out.push_back(NextArgument(text, i));
        SkipSeparators(text, i);
    }
    return out;
}

} // namespace zk3x::shell
