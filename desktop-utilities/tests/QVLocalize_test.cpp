/*
 * Checks where CQVLocalize finds its texts and what constructing it changes around it: thread
 * language, C library locale, language menu and file type registration. Each fixture test gets an
 * empty program folder, writes .lng files there and sets LANG before constructing the object,
 * because the language is taken from the environment at construction. Files, by contrast, are
 * consulted at lookup time, so tests rewrite or delete them under a living object. Lookup turns a
 * failed GetString into a visible marker that the expectations can name.
 */
#include "desktop-utilities/QVLanguageTable.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/wide_string.h"
#include "platform/settings/registry.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/framework/framework_strings.h"
#include "platform/ui/shell/c_locale.h"
#include "tests/support/private_run.h"
#include "tests/support/test_locales.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-localize-test");

namespace fs = std::filesystem;

// A program folder of its own (through ZK3X_PREFIX) and the locale
// variables of the test; both restored afterwards.
class Localize : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"ZK3X_PREFIX", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* value = std::getenv(name);
            // Remembers unset as nullopt, apart from set but empty, so that TearDown can unset the
            // variable again and not leave an empty one.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        char pattern[] = "/tmp/zk3x-lng-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        prefix_ = pattern;
        folder_ = prefix_ / "share" / "zk3x";
        fs::create_directories(folder_);
        ::setenv("ZK3X_PREFIX", prefix_.c_str(), 1);
        // A null locale only queries. The name is copied because later setlocale calls may
        // overwrite the returned string.
        startLocale_ = std::setlocale(LC_ALL, nullptr);
    }
    void TearDown() override {
        std::setlocale(LC_ALL, startLocale_.c_str());
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code ignored;
        fs::remove_all(prefix_, ignored);
    }
    void Language(const char* lang) { ::setenv("LANG", lang, 1); }
    // Replaces an earlier file of the same name. Binary mode keeps the bytes as given, which the
    // encoding and line end tests rely on.
    void File(const char* name, const std::string& content) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
    }
    static std::wstring Lookup(CQVLocalize& localize, UINT id, int capacity = 256) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity) + 1, L'#');
        // The marker keeps a failed lookup apart from one that succeeds with an empty text.
        if (!localize.GetString(id, buffer.data(), capacity))
            return L"<none>";
        return buffer.data();
    }

    fs::path prefix_;
    fs::path folder_;
    std::string startLocale_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Localize, TheUsersLanguageComesFromTheEnvironmentAndTheTable) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID language;
        const char* crtName; // start of the C library locale's Windows name
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG; even "C" in LC_ALL hides the French and
    // German below it and gives English. Swiss German becomes plain German, 0x0407. Korean keeps
    // its own language id while the C library locale is English.
    const Case cases[] = {
        {nullptr, nullptr, "de_CH.UTF-8", 0x0407, "German"},
        {nullptr, nullptr, "ko_KR.UTF-8", 0x0412, "English"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", 0x040C, "French"},
        {"C", "fr_FR.UTF-8", "de_DE.UTF-8", 0x0409, "English"},
        {nullptr, nullptr, nullptr, 0x0409, "English"},
        {nullptr, nullptr, "zh_TW.UTF-8", 0x0404, "Chinese"},
        {nullptr, nullptr, "lv_LV.UTF-8", 0x0426, "Latvian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "unset");
        // Null entries are unset explicitly, or a variable from the previous case would still take
        // part in the choice.
        for (auto [name, value] :
             {std::pair{"LC_ALL", c.lcAll}, std::pair{"LC_MESSAGES", c.lcMessages},
              std::pair{"LANG", c.lang}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        CQVLocalize localize;
        EXPECT_EQ(localize.GetLanguage(), c.language);
        EXPECT_EQ(LANGIDFROMLCID(GetThreadLocale()), c.language);
        const std::string crt = zk3x::base::ToUtf8(_wsetlocale(LC_ALL, nullptr));
        // rfind from position 0 is a prefix test: the full locale name may go on after the
        // language, for example with a country and code page.
        EXPECT_EQ(crt.rfind(c.crtName, 0), 0u) << crt;
    }
}

TEST_F(Localize, SwissGermanReadsGermanLngAndKoreanReadsEnglishLng) {
    File("German.lng", "[Strings]\n151=Szenen aus der Datei\n");
    File("English.lng", "[Strings]\n151=Scenes from the file\n");
    Language("de_CH.UTF-8");
    {
        // The inner scope ends the first object before the next one is built, so its changes to
        // the thread language are undone first.
        CQVLocalize localize;
        EXPECT_EQ(Lookup(localize, 151), L"Szenen aus der Datei");
    }
    Language("ko_KR.UTF-8");
    CQVLocalize korean;
    EXPECT_EQ(Lookup(korean, 151), L"Scenes from the file");
}

TEST_F(Localize, FileFirstAsksTheSourcesInItsOrder) {
    File("English.lng", "[Strings]\n151=English file 151\n153=English file 153\n");
    Language("fr_FR.UTF-8");
    {
        // A French file without the key: the neutral table, not English.lng.
        File("French.lng", "[Strings]\n152=A PROPOS\n");
        CQVLocalize localize;
        EXPECT_EQ(Lookup(localize, 151), L"SCENES");
        EXPECT_EQ(Lookup(localize, 152), L"A PROPOS");
        // The same object goes on to read English.lng, so the choice of file isn't fixed at
        // construction. English.lng stands in only when the language has no file of its own; a
        // file that merely lacks the key doesn't bring it in.
        fs::remove(folder_ / "French.lng");
        EXPECT_EQ(Lookup(localize, 151), L"English file 151") << "no French.lng: English.lng";
    }
    Language("de_DE.UTF-8");
    CQVLocalize german;
    // With no German.lng the order is the German string table, then English.lng, then the neutral
    // table: 151 stops at the first, 153 at the second and 152 at the third.
    EXPECT_EQ(Lookup(german, 151), L"SZENEN") << "the German table before English.lng";
    EXPECT_EQ(Lookup(german, 153), L"English file 153");
    EXPECT_EQ(Lookup(german, 152), L"ABOUT") << "an empty German entry falls through";
    EXPECT_EQ(Lookup(german, 9999), L"<none>");
}

TEST_F(Localize, EveryLookupOrderHasItsSources) {
    File("German.lng", "[Strings]\n151=Datei\n");
    Language("de_DE.UTF-8");
    CQVLocalize localize;
    struct Case {
        CQVLocalize::LookupOrder order;
        UINT id;
        const wchar_t* expected;
    };
    // German.lng holds 151 alone, so 153 shows which orders go on to the string tables.
    // ResourcesFirst finds 153 as the neutral "CLOSE", while FileOnly gives up. The value 7 is no
    // known order and finds nothing, even for an id that both sources have.
    const Case cases[] = {
        {CQVLocalize::FileOnly, 151, L"Datei"},
        {CQVLocalize::FileOnly, 153, L"<none>"},
        {CQVLocalize::ResourcesOnly, 151, L"SZENEN"},
        {CQVLocalize::ResourcesOnly, 152, L"ABOUT"},
        {CQVLocalize::ResourcesFirst, 151, L"SZENEN"},
        {CQVLocalize::ResourcesFirst, 153, L"CLOSE"},
        {CQVLocalize::FileFirst, 151, L"Datei"},
        {static_cast<CQVLocalize::LookupOrder>(7), 151, L"<none>"},
    };
    for (const Case& c : cases) {
        localize.SetLookupOrder(c.order);
        EXPECT_EQ(Lookup(localize, c.id), c.expected) << c.order << " " << c.id;
    }
}

TEST_F(Localize, FileKeysAndValuesFollowTheProfileRules) {
    Language("de_DE.UTF-8");
    struct Case {
        const char* lines;
        UINT id;
        const wchar_t* expected;
    };
    // Keys are matched as spelled, not as numbers: 151 may be written "151" or "0x97", and the
    // decimal spelling wins even when it comes second, but "0x0097" and "0151" aren't found.
    // Letter case doesn't matter, so 0XD101 and 0xD101 both serve 53505. Blanks around a value go,
    // while those inside quotes stay. An empty value counts as no entry.
    const Case cases[] = {
        {"151=Dezimal", 151, L"Dezimal"},
        {"0x97=Hex", 151, L"Hex"},
        {"0x97=Hex\n151=Dezimal", 151, L"Dezimal"},
        {"0x0097=Null", 151, L"<none>"},
        {"0151=Oktal", 151, L"<none>"},
        {"0XD101=Fehler", 53505, L"Fehler"},
        {"0xD101=Fehler", 53505, L"Fehler"},
        {"151=   \"  in Anf\xC3\xBChrung \"   ", 151, L"  in Anf\u00FChrung "},
        {"151=", 151, L"<none>"},
        {"151=A\\nB", 151, L"A \nB"},
        {"151=C:\\\\x", 151, L"C: \\x"},
        {"151=Ende\\", 151, L"Ende\\"},
        {"151=\\\\n\\t", 151, L"  \n \t"},
    };
    // Escapes keep the text length: the backslash becomes a space and the next character the
    // result, so "A\nB" in the file reads A, space, line feed, B. A doubled backslash gives a
    // space and a backslash, and that backslash can start the next escape: "\\n" becomes two
    // spaces and a line feed. A single backslash at the end stays.
    CQVLocalize localize;
    localize.SetLookupOrder(CQVLocalize::FileOnly);
    for (const Case& c : cases) {
        // Rewriting the file under one object works only because lookups don't keep the earlier
        // content.
        File("German.lng", std::string("[Strings]\n") + c.lines + "\n");
        EXPECT_EQ(Lookup(localize, c.id), c.expected) << c.lines;
    }
}

TEST_F(Localize, FileEncodingsAreUtf16WithAMarkAndEightBitText) {
    Language("de_DE.UTF-8");
    const std::u16string text = u"\uFEFF[Strings]\r\n151=Szenen f\u00FCr \u4E2D\r\n";
    // The length is in bytes, two for each UTF-16 unit; the mark at the front is what tells the
    // reader the encoding.
    File("German.lng", std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    CQVLocalize localize;
    EXPECT_EQ(Lookup(localize, 151), L"Szenen f\u00FCr \u4E2D");
    // Not valid UTF-8, so it is read as Windows-1252, where 0xF6 is ö and 0x80 is the euro sign.
    // The French and the quoted German entries of other tests show that UTF-8 bytes without a mark
    // are decoded as UTF-8.
    File("German.lng", "[Strings]\r\n151=K\xF6pfe \x80\r\n");
    EXPECT_EQ(Lookup(localize, 151), L"K\u00F6pfe \u20AC");
}

TEST_F(Localize, ABufferIsCutAndTerminatedOrLeftAlone) {
    File("German.lng", "[Strings]\n153=SCHLIESSEN\n");
    Language("de_DE.UTF-8");
    CQVLocalize localize;
    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // A capacity of 4 leaves three characters and the terminator. The result is still 1: it
    // reports success, not the length, and doesn't show that the text was cut.
    EXPECT_EQ(localize.GetString(153, buffer, 4), 1);
    // Both strings are built with an explicit length because of the embedded terminator. The fifth
    // character is still the filler, so nothing was written past the capacity.
    EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"SCH\0#", 5)) << "from a file";
    EXPECT_EQ(localize.GetString(151, buffer, 4), 1);
    EXPECT_STREQ(buffer, L"SZE") << "from the string table";
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(localize.GetString(9999, buffer, 8), 0);
    EXPECT_EQ(localize.GetString(ID_FILE_NEW, nullptr, 8), 0);
    EXPECT_EQ(localize.GetString(151, buffer, 0), 0);
    // Checked once after the three failing calls: neither an unknown id nor a capacity of 0 may
    // touch even the first character.
    EXPECT_EQ(std::wstring(buffer, 8), std::wstring(8, L'#'));
    EXPECT_EQ(localize.GetString(151), L"SZENEN");
    // This overload returns an empty string for an unknown id, so callers can't tell that from an
    // empty text.
    EXPECT_EQ(localize.GetString(9999), L"");
}

TEST_F(Localize, FrameworkStringsAreTheirSecondPart) {
    CQVLocalize localize;
    // Framework strings hold a long prompt and a short name separated by a line feed; the lookup
    // returns the part after it.
    EXPECT_EQ(Lookup(localize, ID_FILE_NEW), L"New");
    EXPECT_EQ(Lookup(localize, ID_APP_EXIT), L"Exit");
    EXPECT_EQ(Lookup(localize, AFX_IDS_IDLEMESSAGE), L"<none>") << "no line feed, no second part";
    EXPECT_EQ(Lookup(localize, 0xEEEE), L"<none>");
}

// Reads the unnamed value of a key in HKEY_CLASSES_ROOT. A key that can't be opened gives
// "<missing>"; one without the value gives an empty string, because the buffer starts zeroed and
// the query result isn't looked at.
std::wstring DefaultValue(const wchar_t* key, DWORD* type = nullptr) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return L"<missing>";
    wchar_t value[256] = {};
    DWORD size = sizeof(value);
    RegQueryValueExW(opened, nullptr, nullptr, type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    return value;
}

TEST_F(Localize, TheLanguageFileTypeIsRegisteredOnceAndNeverChanged) {
    {
        CQVLocalize first;
        // False here means there was nothing left to register, not that registration failed.
        EXPECT_FALSE(first.RegisterLanguageFileType()) << "the constructor registered it";
    }
    EXPECT_EQ(DefaultValue(L".lng"), L"Quorvin.Language file");
    EXPECT_EQ(DefaultValue(L"Quorvin.Language file"), L"Quorvin Language Support");
    EXPECT_EQ(DefaultValue(L"Quorvin.Language file\\Shell\\Open\\Command"), L"notepad.exe %1");
    DWORD type = 0;
    EXPECT_EQ(DefaultValue(L"Quorvin.Language file\\DefaultIcon", &type),
              L"\"%systemroot%\\notepad.exe\",0");
    // The type matters because %systemroot% is stored unexpanded; it is for readers of
    // REG_EXPAND_SZ to replace it.
    EXPECT_EQ(type, REG_EXPAND_SZ);

    // The user's own association stays when the panel starts again.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Quorvin.Language file", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // With a null subkey this empties the key but leaves the key itself. Its presence is enough
    // for the next constructor to write nothing, hence an empty default value but a missing
    // Command key afterwards.
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
    CQVLocalize second;
    EXPECT_EQ(DefaultValue(L"Quorvin.Language file"), L"");
    EXPECT_EQ(DefaultValue(L"Quorvin.Language file\\Shell\\Open\\Command"), L"<missing>");
}

TEST_F(Localize, AvailableLanguagesMakeTheMenuWithNativeNames) {
    File("German.lng", "[Strings]\n151=Szenen\n");
    // The odd case of the name is deliberate input: the French file must be found although other
    // tests spell it "French.lng".
    File("french.LNG", "[Strings]\n151=Sc\xC3\xA8nes\n");
    Language("de_DE.UTF-8");
    CQVLocalize localize;
    const auto row = [](LANGID id) { return QVMatchLanguage(id); };
    EXPECT_EQ(localize.GetAvailable(row(0x0407)), CQVLocalize::kFileAvailable);
    EXPECT_EQ(localize.GetAvailable(row(0x040C)),
              CQVLocalize::kFileAvailable | CQVLocalize::kResourcesAvailable);
    // English has no file here, so it is neither available nor counted, although its neutral texts
    // can still be looked up.
    EXPECT_EQ(localize.GetAvailable(row(0x0409)), 0u);
    EXPECT_EQ(localize.GetLanguageCount(), 2);

    const HMENU menu = localize.GetLanguageMenu().GetSafeHmenu();
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    wchar_t text[64] = {};
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Deutsch");
    // The command id of an item is its language id, so a chosen menu command can go straight to
    // SetLanguage.
    EXPECT_EQ(GetMenuItemID(menu, 0), 0x0407u);
    GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Fran\u00E7ais") << "a capital first letter";
    EXPECT_EQ(GetMenuItemID(menu, 1), 0x040Cu);

    // Moves the check mark in the existing menu and switches later lookups to the French file,
    // without a new object.
    localize.SetLanguage(0x040C);
    EXPECT_EQ(GetMenuState(menu, 0x040C, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 0x0407, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(Lookup(localize, 151), L"Sc\u00E8nes");
}

TEST_F(Localize, AGermanLanguageKeepsNumbersWithADecimalPoint) {
    if (!zk3x::testing::ProvideLocale("de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale can be made here";
    Language("de_DE.UTF-8");
    // Taken before the object exists, to compare once its destructor has run.
    const LANGID start = LANGIDFROMLCID(GetThreadLocale());
    {
        CQVLocalize localize;
        EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)).rfind("de_", 0), 0u)
            << "the language's locale is in force";
        // Under full German number rules strtod would stop at the point and return 0, and snprintf
        // would print "0,5". Character handling is German here while numbers keep the point.
        EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
        EXPECT_EQ(std::stod("0.25"), 0.25);
        EXPECT_EQ(std::atof("1.5"), 1.5);
        char printed[16];
        std::snprintf(printed, sizeof(printed), "%.1f", 0.5);
        EXPECT_STREQ(printed, "0.5");
    }
    EXPECT_EQ(LANGIDFROMLCID(GetThreadLocale()), start) << "the start language comes back";
}

} // namespace
