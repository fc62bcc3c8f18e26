// The languages this system knows: Windows language identifiers with their
// names, ISO codes, code pages and the names the C library's locale strings
// use for them ("german", "German_Germany.1252").
#pragma once

#include "platform/base/win_types.h"

#include <span>
#include <string_view>

namespace zk3x::shell {

struct LanguageInfo {
    WORD id;                       // Windows language identifier
    const char* iso639;            // "de"
    const char* iso3166;           // "DE"
    const char* englishLanguage;   // "German"
    const char* englishCountry;    // "Germany"
    const wchar_t* nativeLanguage; // "Deutsch"
    const char* abbreviation;      // "DEU"
    WORD ansiCodePage;             // 1252
    WORD oemCodePage;              // 850
    const char* crtLanguage;       // "german"
};

std::span<const LanguageInfo> Languages();
// Exact identifier, then the first row with the same primary language.
const LanguageInfo* FindLanguage(WORD id);
const LanguageInfo* FindLanguageExact(WORD id);
// "de_CH", "de" (the first row of that language), "no" for Norwegian.
const LanguageInfo* FindLanguageByPosixName(std::string_view language, std::string_view territory);
// An English name ("German"), a C library name ("german",
// "chinese-traditional"), an abbreviation ("DEU") or an ISO code ("de"),
// without regard to case; with a country (English name, ISO code or the C
// library's alias such as "pr-china") the row of that country.
const LanguageInfo* FindLanguageByName(std::string_view language, std::string_view country = {});

} // namespace zk3x::shell
