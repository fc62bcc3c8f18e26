// Splitting Windows command lines into argument vectors, by the rules the
// Windows C library uses, so that programs are always started with an
// argument vector and never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk3x::shell {

// Arguments separated by blanks or tabs; double quotes group, 2n backslashes
// before a quote give n backslashes and the quote acts, 2n+1 give n and a
// literal quote; other backslashes are literal; "" inside quotes is a
// literal quote.
std::vector<std::wstring> SplitArguments(std::wstring_view text);
// The same, but the first word is a program name: it ends at the next blank,
// or, when it starts with a quote, at the next quote, backslashes literal.
std::vector<std::wstring> SplitCommandLine(std::wstring_view text);

} // namespace zk3x::shell
