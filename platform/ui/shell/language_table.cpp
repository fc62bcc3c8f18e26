/*
 * Looks up language rows in one constant table by Windows identifier, by POSIX locale parts or by
 * a free-form name and country. The searches scan in table order, so row order is part of the
 * behaviour: the first row of a language is the fallback for a sublanguage, territory or country
 * that has no row. MatchesLanguage and MatchesCountry decide which names a row answers to in the
 * search by name. Results point into the table, so they stay valid for the whole program and must
 * not be freed; a null pointer means that no row was found.
 */
#include "platform/ui/shell/language_table.h"

#include <cctype>
#include <string>

namespace zk3x::shell {

namespace {

// The first row of each language is the one a bare language name selects.
constexpr LanguageInfo kLanguages[] = {
    {0x0409, "en", "US", "English", "United States", L"English", "ENU", 1252, 437, "english"},
    {0x0809, "en", "GB", "English", "United Kingdom", L"English", "ENG", 1252, 850, "english"},
    {0x0C09, "en", "AU", "English", "Australia", L"English", "ENA", 1252, 850, "english"},
    {0x1009, "en", "CA", "English", "Canada", L"English", "ENC", 1252, 850, "english"},
    {0x1409, "en", "NZ", "English", "New Zealand", L"English", "ENZ", 1252, 850, "english"},
    {0x1809, "en", "IE", "English", "Ireland", L"English", "ENI", 1252, 850, "english"},
    {0x0407, "de", "DE", "German", "Germany", L"Deutsch", "DEU", 1252, 850, "german"},
    {0x0807, "de", "CH", "German", "Switzerland", L"Deutsch", "DES", 1252, 850, "german"},
    {0x0C07, "de", "AT", "German", "Austria", L"Deutsch", "DEA", 1252, 850, "german"},
    {0x1007, "de", "LU", "German", "Luxembourg", L"Deutsch", "DEL", 1252, 850, "german"},
    {0x0405, "cs", "CZ", "Czech", "Czech Republic", L"\u010De\u0161tina", "CSY", 1250, 852,
     "czech"},
    {0x0406, "da", "DK", "Danish", "Denmark", L"dansk", "DAN", 1252, 850, "danish"},
    {0x0425, "et", "EE", "Estonian", "Estonia", L"eesti", "ETI", 1257, 775, "estonian"},
    {0x040A, "es", "ES", "Spanish", "Spain", L"espa\u00F1ol", "ESP", 1252, 850, "spanish"},
    {0x0C0A, "es", "ES", "Spanish", "Spain", L"espa\u00F1ol", "ESN", 1252, 850, "spanish"},
    {0x080A, "es", "MX", "Spanish", "Mexico", L"espa\u00F1ol", "ESM", 1252, 850, "spanish"},
    {0x2C0A, "es", "AR", "Spanish", "Argentina", L"espa\u00F1ol", "ESS", 1252, 850, "spanish"},
    {0x040C, "fr", "FR", "French", "France", L"fran\u00E7ais", "FRA", 1252, 850, "french"},
    {0x080C, "fr", "BE", "French", "Belgium", L"fran\u00E7ais", "FRB", 1252, 850, "french"},
    {0x0C0C, "fr", "CA", "French", "Canada", L"fran\u00E7ais", "FRC", 1252, 850, "french"},
    {0x100C, "fr", "CH", "French", "Switzerland", L"fran\u00E7ais", "FRS", 1252, 850, "french"},
    {0x041A, "hr", "HR", "Croatian", "Croatia", L"hrvatski", "HRV", 1250, 852, "croatian"},
    {0x0410, "it", "IT", "Italian", "Italy", L"italiano", "ITA", 1252, 850, "italian"},
    {0x0810, "it", "CH", "Italian", "Switzerland", L"italiano", "ITS", 1252, 850, "italian"},
    {0x0426, "lv", "LV", "Latvian", "Latvia", L"latvie\u0161u", "LVI", 1257, 775, "latvian"},
    {0x0427, "lt", "LT", "Lithuanian", "Lithuania", L"lietuvi\u0173", "LTH", 1257, 775,
     "lithuanian"},
    {0x0413, "nl", "NL", "Dutch", "Netherlands", L"Nederlands", "NLD", 1252, 850, "dutch"},
    {0x0813, "nl", "BE", "Dutch", "Belgium", L"Nederlands", "NLB", 1252, 850, "dutch"},
    {0x040E, "hu", "HU", "Hungarian", "Hungary", L"magyar", "HUN", 1250, 852, "hungarian"},
    {0x0414, "nb", "NO", "Norwegian", "Norway", L"norsk (bokm\u00E5l)", "NOR", 1252, 850,
     "norwegian"},
    {0x0814, "nn", "NO", "Norwegian Nynorsk", "Norway", L"norsk (nynorsk)", "NON", 1252, 850,
     "norwegian-nynorsk"},
    {0x0415, "pl", "PL", "Polish", "Poland", L"polski", "PLK", 1250, 852, "polish"},
    {0x0816, "pt", "PT", "Portuguese", "Portugal", L"portugu\u00EAs", "PTG", 1252, 850,
     "portuguese"},
    {0x0416, "pt", "BR", "Portuguese", "Brazil", L"Portugu\u00EAs", "PTB", 1252, 850, "portuguese"},
    {0x0418, "ro", "RO", "Romanian", "Romania", L"rom\u00E2n\u0103", "ROM", 1250, 852, "romanian"},
    {0x041B, "sk", "SK", "Slovak", "Slovakia", L"sloven\u010Dina", "SKY", 1250, 852, "slovak"},
    {0x0424, "sl", "SI", "Slovenian", "Slovenia", L"slovenski", "SLV", 1250, 852, "slovenian"},
    {0x040B, "fi", "FI", "Finnish", "Finland", L"suomi", "FIN", 1252, 850, "finnish"},
    {0x041D, "sv", "SE", "Swedish", "Sweden", L"svenska", "SVE", 1252, 850, "swedish"},
    {0x081D, "sv", "FI", "Swedish", "Finland", L"svenska", "SVF", 1252, 850, "swedish"},
    {0x041F, "tr", "TR", "Turkish", "Turkey", L"T\u00FCrk\u00E7e", "TRK", 1254, 857, "turkish"},
    {0x0408, "el", "GR", "Greek", "Greece", L"\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC",
     "ELL", 1253, 737, "greek"},
    {0x0419, "ru", "RU", "Russian", "Russia", L"\u0440\u0443\u0441\u0441\u043A\u0438\u0439", "RUS",
     1251, 866, "russian"},
    {0x0804, "zh", "CN", "Chinese (Simplified)", "People's Republic of China",
     L"\u4E2D\u6587(\u7B80\u4F53)", "CHS", 936, 936, "chinese-simplified"},
    {0x1004, "zh", "SG", "Chinese (Simplified)", "Singapore", L"\u4E2D\u6587(\u7B80\u4F53)", "ZHI",
     936, 936, "chinese-simplified"},
    {0x0404, "zh", "TW", "Chinese (Traditional)", "Taiwan", L"\u4E2D\u6587(\u7E41\u9AD4)", "CHT",
     950, 950, "chinese-traditional"},
    {0x0C04, "zh", "HK", "Chinese (Traditional)", "Hong Kong S.A.R.", L"\u4E2D\u6587(\u7E41\u9AD4)",
     "ZHH", 950, 950, "chinese-traditional"},
    {0x0401, "ar", "SA", "Arabic", "Saudi Arabia", L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
     "ARA", 1256, 720, "arabic"},
    {0x0402, "bg", "BG", "Bulgarian", "Bulgaria",
     L"\u0431\u044A\u043B\u0433\u0430\u0440\u0441\u043A\u0438", "BGR", 1251, 866, "bulgarian"},
    {0x040D, "he", "IL", "Hebrew", "Israel", L"\u05E2\u05D1\u05E8\u05D9\u05EA", "HEB", 1255, 862,
     "hebrew"},
    {0x0411, "ja", "JP", "Japanese", "Japan", L"\u65E5\u672C\u8A9E", "JPN", 932, 932, "japanese"},
    {0x0412, "ko", "KR", "Korean", "Korea", L"\uD55C\uAD6D\uC5B4", "KOR", 949, 949, "korean"},
    {0x0403, "ca", "ES", "Catalan", "Spain", L"catal\u00E0", "CAT", 1252, 850, "catalan"},
    {0x040F, "is", "IS", "Icelandic", "Iceland", L"\u00EDslenska", "ISL", 1252, 861, "icelandic"},
    {0x041E, "th", "TH", "Thai", "Thailand", L"\u0E44\u0E17\u0E22", "THA", 874, 874, "thai"},
    {0x0421, "id", "ID", "Indonesian", "Indonesia", L"Bahasa Indonesia", "IND", 1252, 850,
     "indonesian"},
    {0x0422, "uk", "UA", "Ukrainian", "Ukraine",
     L"\u0443\u043A\u0440\u0430\u0457\u043D\u0441\u044C\u043A\u0430", "UKR", 1251, 866,
     "ukrainian"},
    {0x042A, "vi", "VN", "Vietnamese", "Vietnam", L"Ti\u1EBFng Vi\u1EC7t", "VIT", 1258, 1258,
     "vietnamese"},
};

// Compares byte by byte, which in the default C locale folds ASCII letters only; that is enough
// because the table's char strings are all ASCII.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Tries the row's own name and code first, then the aliases. It looks at the country alone, and
// German, French and Italian rows all answer to "CH", so a caller must test the language too.
bool MatchesCountry(const LanguageInfo& row, std::string_view country) {
    if (SameNoCase(country, row.englishCountry) || SameNoCase(country, row.iso3166))
        return true;
    // The C library's own spellings of some countries.
    struct Alias {
        const char* alias;
        const char* iso;
    };
    // An alias leads to an ISO code, not to a row, so "hong-kong" finds the HK row although its
    // English name there is "Hong Kong S.A.R.".
    static constexpr Alias kAliases[] = {
        {"pr-china", "CN"},    {"china", "CN"},   {"america", "US"}, {"usa", "US"},
        {"britain", "GB"},     {"england", "GB"}, {"uk", "GB"},      {"hong-kong", "HK"},
        {"holland", "NL"},     {"czech", "CZ"},   {"korea", "KR"},   {"south-korea", "KR"},
        {"switzerland", "CH"},
    };
    for (const auto& a : kAliases)
        if (SameNoCase(country, a.alias) && SameNoCase(row.iso3166, a.iso))
            return true;
    return false;
}

// Language names are shared by several rows but abbreviations are not: "german" accepts all four
// German rows, "DES" just the Swiss one.
bool MatchesLanguage(const LanguageInfo& row, std::string_view language) {
    if (SameNoCase(language, row.crtLanguage) || SameNoCase(language, row.englishLanguage) ||
        SameNoCase(language, row.abbreviation) || SameNoCase(language, row.iso639))
        return true;
    // The rows say "Chinese (Simplified)" or "chinese-simplified" and the like, so the bare word
    // equals none of them and is tied to one row.
    if (SameNoCase(language, "chinese"))
        return row.id == 0x0804;
    // The ISO code in this row is "nb", so the broader code "no" needs its own test.
    if (SameNoCase(language, "no") || SameNoCase(language, "norwegian-bokmal"))
        return row.id == 0x0414;
    return false;
}

} // namespace

std::span<const LanguageInfo> Languages() {
    return kLanguages;
}

// Identifiers are unique in the table, so row order does not matter here, unlike in the other
// searches.
const LanguageInfo* FindLanguageExact(WORD id) {
    for (const auto& row : kLanguages)
        if (row.id == id)
            return &row;
    return nullptr;
}

const LanguageInfo* FindLanguage(WORD id) {
    if (auto row = FindLanguageExact(id))
        return row;
    // The low ten bits are the primary language. 0x2009 has no row of its own, but 0x2009 & 0x3FF
    // is 0x009, so it gets the first English row, 0x0409. An id of 0 matches nothing.
    for (const auto& row : kLanguages)
        if ((row.id & 0x3FF) == (id & 0x3FF))
            return &row;
    return nullptr;
}

const LanguageInfo* FindLanguageByPosixName(std::string_view language, std::string_view territory) {
    // Without this "no" would match no row, since the table's Norwegian codes are "nb" and "nn".
    if (SameNoCase(language, "no"))
        language = "nb";
    // Holds the fallback: "de" with the territory "XX" fits no German row's country and gives
    // 0x0407.
    const LanguageInfo* first = nullptr;
    for (const auto& row : kLanguages) {
        if (!SameNoCase(language, row.iso639))
            continue;
        if (first == nullptr)
            first = &row;
        // With no territory the loop does not return early and the result is the first row, so
        // plain "es" gives 0x040A while "es" with "ES" gives 0x0C0A.
        if (!territory.empty() && SameNoCase(territory, row.iso3166)) {
            // Spain has two rows; the modern sort (0x0C0A) is what the system reports.
            if (row.id == 0x040A)
                continue;
            return &row;
        }
    }
    return first;
}

const LanguageInfo* FindLanguageByName(std::string_view language, std::string_view country) {
    // Surrounding blanks are cut so that "German " still equals a row's name. A country made only
    // of blanks becomes empty and then counts as not given.
    auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
            s.remove_suffix(1);
        return s;
    };
    language = trim(language);
    country = trim(country);
    const LanguageInfo* first = nullptr;
    for (const auto& row : kLanguages) {
        // The language filters first, so a country can only choose among rows of that language:
        // "german" with "switzerland" passes over 0x0407 and stops at 0x0807, not at a French or
        // Italian row.
        if (!MatchesLanguage(row, language))
            continue;
        if (country.empty())
            return &row;
        // Kept in case no row has the country, so "german" with "france" still gives 0x0407.
        if (first == nullptr)
            first = &row;
        // Takes the first match with no exception for Spain, so "spanish" with "spain" gives
        // 0x040A, unlike the POSIX search.
        if (MatchesCountry(row, country))
            return &row;
    }
    if (first == nullptr && !country.empty()) {
        // "German_Switzerland" style names name the country only to pick a row.
        return nullptr;
    }
    // Null here if the language is empty or unknown; otherwise a country was given that fits no
    // row of the language.
    return first;
}

} // namespace zk3x::shell
