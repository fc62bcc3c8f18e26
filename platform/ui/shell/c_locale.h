// The C library's locale, set with the Windows C library's names: "german",
// "German_Germany.1252", "chinese-traditional_taiwan.950". A name is mapped
// onto a locale installed here ("de_DE.UTF-8"); when none of that language is
// installed the C locale is used, so a program never fails for want of a
// locale. The categories are the C library's own (LC_ALL and so on).
#pragma once

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

// Returns the Windows-style name of the locale now in force (valid until the
// calling thread's next call), or null for a name this system can't read (the
// locale is then left as it was). A null name queries; "" takes the locale
// from the environment; "C" and POSIX names are passed through.
wchar_t* _wsetlocale(int category, const wchar_t* locale);
// Whether the byte leads a double-byte character in the code page of the
// locale last set with _wsetlocale (932, 936, 949, 950); always 0 otherwise.
int isleadbyte(int c);

namespace zk3x::shell {

// The installed-locale names tried for a Windows C library name, best first;
// empty for a name this system can't read.
std::vector<std::string> PosixLocaleCandidates(std::wstring_view windowsName);

} // namespace zk3x::shell
