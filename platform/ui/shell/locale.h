// Locale identifiers: the thread locale, the user's and the system's default
// locale (taken from the C library's environment, LC_ALL and LANG) and the
// facts GetLocaleInfoW gives about a language.
#pragma once

#include "platform/base/system_message.h"
#include "platform/base/win_types.h"

#include <string_view>

using LCID = DWORD;
using LANGID = WORD;
using LCTYPE = DWORD;

inline constexpr WORD SORT_DEFAULT = 0x0;
inline constexpr WORD PRIMARYLANGID(WORD lang) {
    return lang & 0x3FF;
}
inline constexpr WORD SUBLANGID(WORD lang) {
    return lang >> 10;
}
inline constexpr LCID MAKELCID(WORD lang, WORD sort) {
    return (static_cast<DWORD>(sort) << 16) | lang;
}
inline constexpr WORD LANGIDFROMLCID(LCID lcid) {
    return static_cast<WORD>(lcid & 0xFFFF);
}

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_NEUTRAL = 0x0000;

inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000u;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
inline constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
inline constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
inline constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
inline constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;

// The calling thread's locale; a new thread starts with the user's default.
LCID GetThreadLocale();
// Fails (FALSE, ERROR_INVALID_PARAMETER) for a language this system doesn't
// know; LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for those.
BOOL SetThreadLocale(LCID locale);

// From LC_ALL, else LANG ("de_CH.UTF-8" gives 0x0807); English (0x0409) for
// the C locale and for languages this system doesn't know.
LCID GetUserDefaultLCID();
LANGID GetUserDefaultLangID();
// The user interface language: LANGUAGE's first entry, LC_ALL, LC_MESSAGES,
// then LANG.
LANGID GetUserDefaultUILanguage();
// From the system's locale file (/etc/default/locale, /etc/locale.conf).
LCID GetSystemDefaultLCID();
LANGID GetSystemDefaultLangID();

// Returns the characters written including the NUL, or with `size` 0 the
// size needed; 0 with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER
// (unknown locale) or ERROR_INVALID_FLAGS (field not served).
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

namespace zk3x::shell {

// A POSIX locale name ("de_CH.UTF-8@euro") as a Windows language
// identifier; 0x0409 for "C", "POSIX", empty and unknown languages.
WORD LanguageFromPosixLocale(std::string_view name);

} // namespace zk3x::shell
