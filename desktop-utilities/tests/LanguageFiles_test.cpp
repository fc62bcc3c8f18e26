// The language files the programs ship: each translates every text that
// goes through the localiser, and the English one says what the string
// table says.
#include "platform/ui/shell/profile.h"
#include "platform/ui/shell/string_table.h"
#include "tests/support/private_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-language-files-test");

std::vector<UINT> LocalisedIds() {
    std::vector<UINT> ids;
    for (UINT id = 132; id <= 176; ++id)
        ids.push_back(id);
    for (UINT id : {53505u, 54592u, 54466u})
        ids.push_back(id);
    return ids;
}

std::wstring Read(const std::wstring& file, UINT id) {
    wchar_t buffer[1024] = L"";
    for (const std::wstring& key : {std::to_wstring(id), [&] {
                                        wchar_t hex[16];
                                        std::swprintf(hex, 16, L"0x%x", id);
                                        return std::wstring(hex);
                                    }()}) {
        if (GetPrivateProfileStringW(L"Strings", key.c_str(), L"", buffer, 1024, file.c_str()) > 0)
            return buffer;
    }
    return {};
}

// A language file's "\n" and "\t" arrive as a blank and the control
// character.
std::wstring AsRead(std::wstring text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\\' && i + 1 < text.size() &&
            (text[i + 1] == L'n' || text[i + 1] == L't' || text[i + 1] == L'\\')) {
            out += text[i + 1] == L'n' ? L'\n' : text[i + 1] == L't' ? L'\t' : L'\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(LanguageFiles, EachTranslatesEveryLocalisedText) {
    for (const char* name : {"English.lng", "German.lng", "French.lng"}) {
        const std::wstring file = (std::filesystem::path(ZK3X_LANGUAGE_SOURCES) / name).wstring();
        ASSERT_TRUE(std::filesystem::exists(file)) << name;
        for (UINT id : LocalisedIds())
            EXPECT_FALSE(Read(file, id).empty()) << name << " lacks " << id;
        // The title by which a second start finds the running panel.
        EXPECT_EQ(Read(file, 145), L"ZK32 CONTROL PANEL") << name;
    }
}

TEST(LanguageFiles, EnglishSaysWhatTheStringTableSays) {
    const std::wstring file =
        (std::filesystem::path(ZK3X_LANGUAGE_SOURCES) / "English.lng").wstring();
    for (UINT id = 132; id <= 176; ++id) {
        const auto table = zk3x::shell::FindStringInLanguage(nullptr, id, 0x0000);
        ASSERT_TRUE(table.has_value()) << id;
        EXPECT_EQ(AsRead(Read(file, id)), *table) << id;
    }
}

} // namespace
