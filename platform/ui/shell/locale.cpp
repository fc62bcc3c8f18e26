/*
 * Answers the Win32 locale calls from POSIX settings. Names such as de_CH.UTF-8 come from
 * environment variables for the user and from two files under /etc for the system, and
 * LanguageFromPosixLocale turns them into language identifiers through the language table. The
 * thread calls keep one choice per thread, filled in on first use. The GetLocaleInfo calls read
 * fields from a language's table row, the A form by converting what the W form returns.
 */
#include "platform/ui/shell/locale.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/language_table.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace zk3x::shell {

namespace {

constexpr WORD kEnglishUs = 0x0409;

// A variable set to the empty string counts as unset, so the next name in the caller's list gets
// its turn.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0)
        return std::nullopt;
    return std::string(value);
}

// The first variable with a value decides, even if it leads to the English fallback: LC_ALL=C with
// LANG=de_DE gives 0x0409 and LANG is not looked at.
WORD FromVariables(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (auto value = Variable(name))
            return LanguageFromPosixLocale(*value);
    return kEnglishUs;
}

// LANG=... in a shell-style assignment file.
std::optional<std::string> LangFromFile(const char* path) {
    // If the file can't be opened, the first getline fails and the result is empty, the same as
    // for a file without either key.
    std::ifstream in(path);
    std::string line;
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        for (const char* key : {"LC_ALL=", "LANG="}) {
            // rfind from position 0 is a prefix test, so commented, indented or "export LANG="
            // lines are passed over.
            if (line.rfind(key, 0) != 0)
                continue;
            std::string value = line.substr(std::string_view(key).size());
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            // The first non-empty LANG is kept against later LANG lines, while LC_ALL replaces
            // whatever was found, wherever it stands in the file.
            if (!value.empty() && (!found || std::string_view(key) == "LC_ALL="))
                found = value;
        }
    }
    return found;
}

thread_local std::optional<LCID> t_threadLocale;

} // namespace

// Cuts the name at the first '.' or '@', then splits at '_': "pt_BR.UTF-8" becomes "pt_BR", then
// language "pt" and territory "BR". A name without '_' is looked up with an empty territory.
WORD LanguageFromPosixLocale(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const auto cut = name.find_first_of(".@");
    if (cut != std::string_view::npos)
        name = name.substr(0, cut);
    if (name.empty() || name == "C" || name == "POSIX")
        return kEnglishUs;
    std::string_view language = name;
    std::string_view territory;
    if (const auto underscore = name.find('_'); underscore != std::string_view::npos) {
        language = name.substr(0, underscore);
        territory = name.substr(underscore + 1);
    }
    const LanguageInfo* row = FindLanguageByPosixName(language, territory);
    return row != nullptr ? row->id : kEnglishUs;
}

} // namespace zk3x::shell

using namespace zk3x::shell;

LCID GetUserDefaultLCID() {
    return MAKELCID(FromVariables({"LC_ALL", "LANG"}), SORT_DEFAULT);
}

LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(GetUserDefaultLCID());
}

LANGID GetUserDefaultUILanguage() {
    if (auto list = std::getenv("LANGUAGE"); list != nullptr && *list != 0) {
        std::string first(list);
        // Only the first entry counts: "fr:de" gives "fr". A list that starts with ':' has an
        // empty first entry and falls through to the variables below.
        first = first.substr(0, first.find(':'));
        if (!first.empty())
            return LanguageFromPosixLocale(first);
    }
    return FromVariables({"LC_ALL", "LC_MESSAGES", "LANG"});
}

LCID GetSystemDefaultLCID() {
    // The second file is read only if the first yields no value. Nothing is cached, so each call
    // reads from disk again.
    for (const char* file : {"/etc/default/locale", "/etc/locale.conf"})
        if (auto lang = LangFromFile(file))
            return MAKELCID(LanguageFromPosixLocale(*lang), SORT_DEFAULT);
    return MAKELCID(0x0409, SORT_DEFAULT);
}

LANGID GetSystemDefaultLangID() {
    return LANGIDFROMLCID(GetSystemDefaultLCID());
}

LCID GetThreadLocale() {
    // The default is stored on first use, so later changes to the environment don't alter this
    // thread's locale.
    if (!t_threadLocale)
        t_threadLocale = GetUserDefaultLCID();
    return *t_threadLocale;
}

BOOL SetThreadLocale(LCID locale) {
    // The two symbolic values are replaced before the check, so the thread stores a concrete
    // locale that GetThreadLocale can return as it is.
    if (locale == LOCALE_USER_DEFAULT)
        locale = GetUserDefaultLCID();
    else if (locale == LOCALE_SYSTEM_DEFAULT)
        locale = GetSystemDefaultLCID();
    // Only the default sort order is accepted: 0x00010407 has 1 in its upper half and is refused.
    // On failure the thread keeps its earlier locale.
    if ((locale >> 16) != SORT_DEFAULT || FindLanguageExact(LANGIDFROMLCID(locale)) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = locale;
    return TRUE;
}

namespace {

std::optional<std::wstring> LocaleField(const LanguageInfo& row, LCTYPE type) {
    using zk3x::base::FromUtf8;
    wchar_t number[16];
    // The override flag is masked off because the fields come straight from the table row, with or
    // without it.
    switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_ILANGUAGE:
        std::swprintf(number, 16, L"%04x", row.id);
        return number;
    case LOCALE_SLANGUAGE: {
        std::string text = std::string(row.englishLanguage) + " (" + row.englishCountry + ")";
        return FromUtf8(text);
    }
    case LOCALE_SENGLANGUAGE:
        return FromUtf8(row.englishLanguage);
    case LOCALE_SABBREVLANGNAME:
        return FromUtf8(row.abbreviation);
    case LOCALE_SNATIVELANGNAME:
        return row.nativeLanguage;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY:
    case LOCALE_SNATIVECTRYNAME:
        return FromUtf8(row.englishCountry);
    case LOCALE_SISO639LANGNAME:
        return FromUtf8(row.iso639);
    case LOCALE_SISO3166CTRYNAME:
        return FromUtf8(row.iso3166);
    case LOCALE_SNAME:
        return FromUtf8(std::string(row.iso639) + "-" + row.iso3166);
    case LOCALE_IDEFAULTANSICODEPAGE:
        std::swprintf(number, 16, L"%u", static_cast<unsigned>(row.ansiCodePage));
        return number;
    case LOCALE_IDEFAULTCODEPAGE:
        std::swprintf(number, 16, L"%u", static_cast<unsigned>(row.oemCodePage));
        return number;
    default:
        return std::nullopt;
    }
}

} // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
    if (locale == LOCALE_USER_DEFAULT)
        locale = GetUserDefaultLCID();
    else if (locale == LOCALE_SYSTEM_DEFAULT)
        locale = GetSystemDefaultLCID();
    // Only the low 16 bits select the row, so a sort order in the upper half is ignored here,
    // unlike in SetThreadLocale.
    const LanguageInfo* row = FindLanguageExact(LANGIDFROMLCID(locale));
    if (row == nullptr || size < 0 || (size > 0 && data == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto field = LocaleField(*row, type);
    if (!field) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Counts the terminating NUL: "0407" needs 5. A buffer that is too small gets nothing written,
    // not a cut text.
    const int needed = static_cast<int>(field->size()) + 1;
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    field->copy(data, field->size());
    data[field->size()] = 0;
    return needed;
}

// The caller's size can't be passed on, since it counts UTF-8 bytes and one wide character may
// take several. The field is fetched into a 256-character buffer, converted, and only then
// measured against size.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    std::wstring wide(256, L'\0');
    const int n = GetLocaleInfoW(locale, type, wide.data(), static_cast<int>(wide.size()));
    if (n == 0)
        return 0;
    wide.resize(static_cast<std::size_t>(n - 1));
    const std::string text = zk3x::base::ToUtf8(wide);
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0)
        return needed;
    if (data == nullptr || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(data, text.size());
    data[text.size()] = 0;
    return needed;
}
