// Locale identifiers from the environment, the thread locale, the facts
// about the languages of the control panel and the C library's locale names.
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/c_locale.h"
#include "platform/ui/shell/locale.h"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace zk3x::shell;

// Sets environment variables for one test and puts them back.
class Environment {
public:
    // The old value is saved at the first change of a name, so setting it again can't overwrite
    // the original. A null value removes the variable.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string because a later setenv may invalidate the pointer getenv
            // returned.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset before is removed again, not left as an empty string.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Locale, UserDefaultFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        LCID expected;
    };
    // The low 10 bits name the language and the bits above them the regional variant: 0x0407 and
    // 0x0807 share 0x07, German. Encoding and modifier, as in .utf8@euro, don't matter. Where the
    // language itself is unknown or unset the result is US English, 0x0409.
    const Case cases[] = {
        {nullptr, "de_DE.UTF-8", 0x0407},
        {nullptr, "de_CH.UTF-8", 0x0807},
        {nullptr, "fr_FR", 0x040C},
        {nullptr, "pt_PT.utf8@euro", 0x0816},
        {nullptr, "pt_BR.UTF-8", 0x0416},
        {nullptr, "zh_TW.UTF-8", 0x0404},
        {nullptr, "zh_CN.UTF-8", 0x0804},
        {nullptr, "es_ES.UTF-8", 0x0C0A},
        {nullptr, "nb_NO.UTF-8", 0x0414},
        {nullptr, "ko_KR.UTF-8", 0x0412},
        {nullptr, "de_BE.UTF-8", 0x0407}, // a country of ours we don't know: the language
        {nullptr, "C", 0x0409},
        {nullptr, "POSIX", 0x0409},
        {nullptr, "xx_YY.UTF-8", 0x0409},
        {nullptr, nullptr, 0x0409},
        {"ja_JP.UTF-8", "de_DE.UTF-8", 0x0411}, // LC_ALL wins
        {"", "sv_SE.UTF-8", 0x041D},            // an empty LC_ALL counts as unset
    };
    for (const auto& c : cases) {
        // Made anew for each case, so its destructor restores the variables before the next one.
        // The expectations also require the environment to be read at each call and not remembered
        // from the first.
        Environment env;
        env.Set("LC_ALL", c.lcAll);
        env.Set("LANG", c.lang);
        EXPECT_EQ(GetUserDefaultLCID(), c.expected) << (c.lang ? c.lang : "(none)");
        EXPECT_EQ(GetUserDefaultLangID(), LANGIDFROMLCID(c.expected));
    }
}

TEST(Locale, ThreadLocaleStartsAsTheUsersAndIsPerThread) {
    Environment env;
    env.Set("LC_ALL", nullptr);
    env.Set("LANG", "it_IT.UTF-8");
    // A new thread has no locale of its own yet, whatever other tests set on the main one. The
    // environment is changed before the thread starts and restored after it is joined.
    std::thread([] {
        EXPECT_EQ(GetThreadLocale(), 0x0410u);
        EXPECT_TRUE(SetThreadLocale(MAKELCID(0x0412, SORT_DEFAULT)));
        EXPECT_EQ(GetThreadLocale(), 0x0412u);
        SetLastError(0);
        // Both 0 and an unknown identifier are refused, and Korean, set above, stays in force.
        EXPECT_FALSE(SetThreadLocale(0x0000));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(SetThreadLocale(0x7777));
        EXPECT_EQ(GetThreadLocale(), 0x0412u) << "a failed call changes nothing";
    }).join();
    // The second thread starts at Italian again, so the first one's change to 0x0412 stayed within
    // that thread.
    std::thread([] { EXPECT_EQ(GetThreadLocale(), 0x0410u); }).join();
}

TEST(Locale, NativeNamesOfTheControlPanelsLanguages) {
    struct Case {
        WORD id;
        const wchar_t* native;
        const wchar_t* codePage;
    };
    const Case cases[] = {
        {0x0405, L"\u010De\u0161tina", L"1250"},
        {0x0406, L"dansk", L"1252"},
        {0x0407, L"Deutsch", L"1252"},
        {0x0425, L"eesti", L"1257"},
        {0x0409, L"English", L"1252"},
        {0x040A, L"espa\u00F1ol", L"1252"},
        {0x040C, L"fran\u00E7ais", L"1252"},
        {0x041A, L"hrvatski", L"1250"},
        {0x0410, L"italiano", L"1252"},
        {0x0426, L"latvie\u0161u", L"1257"},
        {0x0427, L"lietuvi\u0173", L"1257"},
        {0x0413, L"Nederlands", L"1252"},
        {0x040E, L"magyar", L"1250"},
        {0x0414, L"norsk (bokm\u00E5l)", L"1252"},
        {0x0415, L"polski", L"1250"},
        {0x0816, L"portugu\u00EAs", L"1252"},
        {0x0418, L"rom\u00E2n\u0103", L"1250"},
        {0x041B, L"sloven\u010Dina", L"1250"},
        {0x0424, L"slovenski", L"1250"},
        {0x040B, L"suomi", L"1252"},
        {0x041D, L"svenska", L"1252"},
        {0x041F, L"T\u00FCrk\u00E7e", L"1254"},
        {0x0408, L"\u03B5\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", L"1253"},
        {0x0419, L"\u0440\u0443\u0441\u0441\u043A\u0438\u0439", L"1251"},
        {0x0804, L"\u4E2D\u6587(\u7B80\u4F53)", L"936"},
        {0x0404, L"\u4E2D\u6587(\u7E41\u9AD4)", L"950"},
        {0x0401, L"\u0627\u0644\u0639\u0631\u0628\u064A\u0629", L"1256"},
        {0x0402, L"\u0431\u044A\u043B\u0433\u0430\u0440\u0441\u043A\u0438", L"1251"},
        {0x040D, L"\u05E2\u05D1\u05E8\u05D9\u05EA", L"1255"},
        {0x0411, L"\u65E5\u672C\u8A9E", L"932"},
    };
    wchar_t buffer[128];
    for (const auto& c : cases) {
        const int n =
            GetLocaleInfoW(MAKELCID(c.id, SORT_DEFAULT), LOCALE_SNATIVELANGNAME, buffer, 128);
        // Unlike LoadStringW, GetLocaleInfoW counts the terminator: Deutsch gives 7 + 1 = 8.
        EXPECT_EQ(n, static_cast<int>(std::wcslen(c.native)) + 1) << c.id;
        EXPECT_STREQ(buffer, c.native) << c.id;
        // The bare language id works as a locale because SORT_DEFAULT is 0. The code page comes
        // back as decimal text, not as a number.
        GetLocaleInfoW(c.id, LOCALE_IDEFAULTANSICODEPAGE, buffer, 128);
        EXPECT_STREQ(buffer, c.codePage) << c.id;
    }
}

TEST(Locale, OtherFieldsSizesAndErrors) {
    wchar_t buffer[128];
    GetLocaleInfoW(0x0407, LOCALE_SENGLANGUAGE, buffer, 128);
    EXPECT_STREQ(buffer, L"German");
    GetLocaleInfoW(0x0807, LOCALE_SISO3166CTRYNAME, buffer, 128);
    EXPECT_STREQ(buffer, L"CH");
    // The identifier is returned as four hex digits, leading zero included.
    GetLocaleInfoW(0x0807, LOCALE_ILANGUAGE, buffer, 128);
    EXPECT_STREQ(buffer, L"0807");
    GetLocaleInfoW(0x0816, LOCALE_SNAME, buffer, 128);
    EXPECT_STREQ(buffer, L"pt-PT");

    // With size 0 nothing is written, so a null buffer is allowed, and the result is the size to
    // allocate.
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SNATIVELANGNAME, nullptr, 0), 8) << "size needed";
    SetLastError(0);
    // Seven places hold the letters of Deutsch but not its terminator. The call fails with 0 and
    // doesn't cut the text as LoadStringW would.
    EXPECT_EQ(GetLocaleInfoW(0x0407, LOCALE_SNATIVELANGNAME, buffer, 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(0x7777, LOCALE_SNATIVELANGNAME, buffer, 128), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The locale is valid here and the field isn't, which gives a different code from the unknown
    // locale above.
    EXPECT_EQ(GetLocaleInfoW(0x0407, 0x7777, buffer, 128), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    char narrow[16];
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SNATIVELANGNAME, narrow, 16), 8);
    EXPECT_STREQ(narrow, "Deutsch");
}

TEST(CLocale, WindowsNamesMapOntoInstalledLocales) {
    struct Case {
        const wchar_t* name;
        const char* first;
    };
    // Windows names have the form language_country.codepage, with the last two parts optional.
    // Without a country a default is chosen: english means en_US and portuguese pt_PT. The code
    // page is dropped in favour of UTF-8, a trailing space is ignored, and names already in POSIX
    // form pass unchanged.
    const Case cases[] = {
        {L"german", "de_DE.UTF-8"},
        {L"German_Germany.1252", "de_DE.UTF-8"},
        {L"German_Switzerland", "de_CH.UTF-8"},
        {L"chinese-traditional_taiwan.950", "zh_TW.UTF-8"},
        {L"chinese-simplified_pr-china.936", "zh_CN.UTF-8"},
        {L"latvian ", "lv_LV.UTF-8"},
        {L"english", "en_US.UTF-8"},
        {L"English_United Kingdom.1252", "en_GB.UTF-8"},
        {L"portuguese", "pt_PT.UTF-8"},
        {L"norwegian", "nb_NO.UTF-8"},
        {L"de_AT.UTF-8", "de_AT.UTF-8"},
        {L"C", "C"},
    };
    for (const auto& c : cases) {
        const auto candidates = PosixLocaleCandidates(c.name);
        // Must stop the test on an empty list, since front() below needs an element.
        ASSERT_FALSE(candidates.empty()) << c.name;
        EXPECT_EQ(candidates.front(), c.first);
    }
    EXPECT_TRUE(PosixLocaleCandidates(L"klingon").empty());
}

TEST(CLocale, SettingNeverFailsForAKnownLanguage) {
    // Copied at once, because later setlocale calls may overwrite the string the C library
    // returns.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const wchar_t* result = _wsetlocale(LC_ALL, L"german");
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, L"German_Germany.1252");
    const std::string now = std::setlocale(LC_ALL, nullptr);
    // The machine may have no German locale installed, so staying in the C locale is accepted too.
    // rfind with position 0 tests for a prefix.
    EXPECT_TRUE(now.rfind("de_", 0) == 0 || now.rfind("C", 0) == 0) << now;
    // A null name asks without changing anything, and the answer is the full Windows name even if
    // the C library stayed in C.
    EXPECT_STREQ(_wsetlocale(LC_ALL, nullptr), L"German_Germany.1252");

    // An unknown language has no candidates and is refused, with the earlier setting kept.
    EXPECT_EQ(_wsetlocale(LC_ALL, L"klingon"), nullptr);
    EXPECT_STREQ(_wsetlocale(LC_ALL, nullptr), L"German_Germany.1252") << "left as it was";

    ASSERT_NE(_wsetlocale(LC_ALL, L"chinese-traditional_taiwan.950"), nullptr);
    // In code page 950 the byte 0xA4 begins a two-byte character. After the switch to English it
    // is an ordinary character, so the answer has to follow the language set last.
    EXPECT_EQ(isleadbyte(0xA4), 1) << "code page 950";
    EXPECT_EQ(isleadbyte(0x41), 0);
    ASSERT_NE(_wsetlocale(LC_ALL, L"english"), nullptr);
    EXPECT_EQ(isleadbyte(0xA4), 0);
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
