#include "platform/ui/shell/c_locale.h"

#include "platform/base/wide_string.h"
#include "platform/ui/shell/language_table.h"

#include <atomic>
#include <cctype>
#include <cwctype>
#include <map>
#include <mutex>
#include <thread>

namespace zk3x::shell {

namespace {

// Zero means no double-byte code page is in force. It is atomic because isleadbyte reads it
// without taking g_lock.
std::atomic<int> g_codePage{0};

struct ParsedName {
    std::string language;
    std::string country;
    std::string codePage;
};

// The dot is cut off before the underscore is looked for, so "German_Germany.1252" gives "German",
// "Germany" and "1252". Parts that are not present stay empty; "german" is a language alone.
ParsedName Split(std::string_view name) {
    ParsedName out;
    const auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        out.codePage = std::string(name.substr(dot + 1));
        name = name.substr(0, dot);
    }
    const auto underscore = name.find('_');
    out.language = std::string(name.substr(0, underscore));
    if (underscore != std::string_view::npos)
        out.country = std::string(name.substr(underscore + 1));
    return out;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// The five-character test looks only at the start of the name, so any suffix is accepted.
// "German_Germany" fails it on the capital G, and "german" on its third character.
bool LooksPosix(std::string_view name) {
    // "de_DE.UTF-8", "de_DE", "C.UTF-8", "POSIX"
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0)
        return true;
    return name.size() >= 5 && std::islower(static_cast<unsigned char>(name[0])) &&
           std::islower(static_cast<unsigned char>(name[1])) && name[2] == '_' &&
           std::isupper(static_cast<unsigned char>(name[3])) &&
           std::isupper(static_cast<unsigned char>(name[4]));
}

std::wstring WindowsName(const LanguageInfo& row) {
    std::string text = std::string(row.englishLanguage) + "_" + row.englishCountry + "." +
                       std::to_string(row.ansiCodePage);
    return base::FromUtf8(text);
}

// The state lives until the process has ended and is made on first use: the
// control panel's localiser sets and restores the locale from its part of a
// global object, during static initialisation and destruction.
struct LocaleState {
    std::mutex lock;
    std::wstring current = L"C";
    // Each thread's last answer, valid until its next call.
    std::map<std::thread::id, std::wstring> results;
};

LocaleState& State() {
    static auto* state = new LocaleState;
    return *state;
}

} // namespace

std::vector<std::string> PosixLocaleCandidates(std::wstring_view windowsName) {
    const std::string name = Trimmed(base::ToUtf8(windowsName));
    if (name.empty())
        return {};
    if (LooksPosix(name))
        return {name};
    const auto parts = Split(name);
    const LanguageInfo* row = FindLanguageByName(parts.language, parts.country);
    if (row == nullptr)
        return {};
    // The row's own country comes first, under both common spellings of the UTF-8 suffix and then
    // with none: "de_DE.UTF-8", "de_DE.utf8", "de_DE".
    const std::string base = std::string(row->iso639) + "_" + row->iso3166;
    std::vector<std::string> out{base + ".UTF-8", base + ".utf8", base};
    if (std::string_view(row->iso639) == "nb") // older systems call it no_NO
        out.push_back("no_NO.UTF-8");
    // Another country of the same language before giving up on it.
    for (const auto& other : Languages()) {
        // The views compare the text of the codes, not their addresses. The row itself is skipped
        // because its names are already at the head of the list.
        if (std::string_view(other.iso639) != row->iso639 || &other == row)
            continue;
        out.push_back(std::string(other.iso639) + "_" + other.iso3166 + ".UTF-8");
    }
    return out;
}

} // namespace zk3x::shell

using namespace zk3x::shell;

wchar_t* _wsetlocale(int category, const wchar_t* locale) {
    LocaleState& state = State();
    std::lock_guard guard(state.lock);
    std::wstring& current = state.current;
    std::wstring& result = state.results[std::this_thread::get_id()];
    if (locale == nullptr) {
        result = current;
        return result.data();
    }
    const std::wstring_view requested(locale);
    if (requested.empty()) {
        const char* set = std::setlocale(category, "");
        if (set == nullptr)
            set = std::setlocale(category, "C");
        current = zk3x::base::FromUtf8(set != nullptr ? set : "C");
        g_codePage = 0;
        result = current;
        return result.data();
    }
    const auto candidates = PosixLocaleCandidates(requested);
    if (candidates.empty())
        return nullptr;
    bool set = false;
    for (const auto& candidate : candidates) {
        if (std::setlocale(category, candidate.c_str()) != nullptr) {
            set = true;
            break;
        }
    }
    if (!set && std::setlocale(category, "C.UTF-8") == nullptr)
        std::setlocale(category, "C");

    const std::string name = zk3x::base::ToUtf8(requested);
    if (LooksPosix(name)) {
        current = std::wstring(requested);
        g_codePage = 0;
    } else {
        const auto parts = Split(name);
        const LanguageInfo* row = FindLanguageByName(parts.language, parts.country);
        current = WindowsName(*row);
        g_codePage = row->ansiCodePage;
    }
    result = current;
    return result.data();
}

int isleadbyte(int c) {
    // No lead byte of the four code pages lies outside 0x81 to 0xFE, so negative values and EOF
    // also end here with 0.
    if (c < 0x81 || c > 0xFE)
        return 0;
    switch (g_codePage.load()) {
    case 932: // Shift-JIS
        // The gap from 0xA0 to 0xDF holds the single-byte katakana: 0x83 leads a pair, 0xB1 stands
        // alone.
        return (c <= 0x9F || c >= 0xE0) && c <= 0xFC ? 1 : 0;
    case 936:
    case 949:
    case 950:
        return 1;
    default:
        return 0;
    }
}
