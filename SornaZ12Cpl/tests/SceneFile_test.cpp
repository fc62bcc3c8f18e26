/*
 * Checks the scene file code from text to disk: the exact bytes written, how far the reader gets
 * in damaged files, the repair of values out of range, the name checks, and saving and loading in
 * a real folder. Sample() supplies settings whose values differ from those in the test files, so a
 * field that was left alone can be told from one that was read. The folder tests run inside a
 * temporary current folder, because scene paths are relative to it.
 */
#include "SornaZ12Cpl/SceneFile.h"
#include "platform/base/wide_stdio.h"
#include "platform/base/wide_string.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Settings with a distinct value in every field, all in range.
PanelSettings Sample() {
    PanelSettings s;
    for (std::uint32_t line = 0; line < LineId::Count; ++line) {
        // Levels run 0, -5, -10 and so on, down to -80 for the 17 lines a scene holds, which stays
        // above the lower limit of -100.
        s.levels[line] = -static_cast<std::int32_t>(line) * 5;
        s.mutes[line] = line % 3 == 0 ? 1 : 0;
    }
    s.routing = {2, 4, 6};
    s.spare = 7;
    s.analogMono = 1;
    s.clockSource = 1;
    s.sampleRate = 96000;
    return s;
}

// Compares field by field. A field added to PanelSettings has to be added here as well, or the
// round-trip checks won't notice when it is lost.
bool operator==(const PanelSettings& a, const PanelSettings& b) {
    return a.levels == b.levels && a.mutes == b.mutes && a.routing == b.routing &&
           a.spare == b.spare && a.analogMono == b.analogMono && a.clockSource == b.clockSource &&
           a.sampleRate == b.sampleRate;
}

std::wstring Repeat(std::wstring_view piece, int times) {
    std::wstring out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The data lines of a scene whose levels are all `level`, mutes `mute`.
std::wstring Group(int level, int mute, std::wstring_view routing, std::wstring_view rest,
                   std::wstring_view eol) {
    // One level and mute pair for each of the 17 lines. The line with the sample rate is left out,
    // so that each case can append its own.
    std::wstring g = Repeat(std::to_wstring(level) + L" " + std::to_wstring(mute) + L" ", 17);
    g += eol;
    g += routing;
    g += eol;
    g += rest;
    g += eol;
    return g;
}

} // namespace

TEST(SceneFile, WritesTheSixLinesByteForByte) {
    PanelSettings s;
    s.sampleRate = 48000;
    std::ostringstream out;
    scene::WriteScene(out, s);
    std::string zeros;
    // 34 zeros are 17 pairs of level and mute. Each number on this line and on the routing line is
    // followed by a blank, even the last; the two lines after them end without one.
    for (int i = 0; i < 34; ++i)
        zeros += "0 ";
    EXPECT_EQ(out.str(), "Begin settings: ZK32CP\r\n" + zeros +
                             "\r\n0 0 0 \r\n0 0\r\n0 48000\r\nEnd settings: ZK32CP\r\n");

    // Starts from non-default values, so a field that is not written or not read back shows up as
    // a difference.
    const PanelSettings sample = Sample();
    PanelSettings read;
    EXPECT_TRUE(scene::ParseScene(scene::FormatScene(sample), read));
    EXPECT_TRUE(read == sample) << "a written scene reads back as it was";
}

// Each file is read over settings that start as Sample(); the expectation
// says which fields the file changed.
TEST(SceneFile, ReaderRulesOverATableOfFiles) {
    const std::wstring body = Group(-10, 1, L"1 3 5 ", L"0 1", L"\r\n") + L"1 44100\r\n";
    // The checked fields come from different lines of the file: level and mute from the first,
    // routing from the second, the rate from the last. Together they show where reading stopped.
    struct Case {
        const char* what;
        std::wstring text;
        bool found;
        int level0;
        int mute0;
        std::uint32_t routing2;
        std::uint32_t rate;
    };
    // An untouched field keeps level 0, mute 1, routing 6 and rate 96000, the values expected
    // where nothing was read. Mute 0 is 1 in `body` as well, so only the case with a second group
    // shows it changing.
    const PanelSettings start = Sample();
    // The long-line cases rest on reads of at most 510 characters. After 510 x's the next read
    // starts exactly at the header. The padded level line has 17 * 6 + 500 = 602 characters: the
    // first read holds all the levels, and the remaining blanks count as a routing line without
    // numbers, which ends the reading. A level line with only 16 pairs changes nothing, not even
    // level 0, so its values are stored only once the line is complete.
    const Case cases[] = {
        {"CR LF", L"Begin settings: ZK32CP\r\n" + body + L"End settings: ZK32CP\r\n", true, -10, 1,
         5, 44100},
        {"LF only",
         L"Begin settings: ZK32CP\n" + Group(-10, 1, L"1 3 5 ", L"0 1", L"\n") +
             L"1 44100\nEnd settings: ZK32CP\n",
         true, -10, 1, 5, 44100},
        {"text before the header; the rest of the header line is ignored",
         L"my scene\r\nBegin setting\r\nbegin settings: ZK32CP\r\n"
         L"Begin settings: OTHER\r\n" +
             body + L"End settings: ZK32CP\r\n",
         true, -10, 1, 5, 44100},
        {"lower-case header is not the header",
         L"begin settings: ZK32CP\r\n" + body + L"End settings: ZK32CP\r\n", false, 0, 1, 6, 96000},
        {"no header at all", body, false, 0, 1, 6, 96000},
        {"a second group overwrites the first",
         L"Begin settings: ZK32CP\r\n" + body + L"not the end\r\n" +
             Group(-20, 0, L"0 0 2 ", L"0 0", L"\r\n") + L"0 32000\r\nEnd settings: ZK32CP\r\n",
         true, -20, 0, 2, 32000},
        {"no end line still loads", L"Begin settings: ZK32CP\r\n" + body, true, -10, 1, 5, 44100},
        {"tabs separate too",
         L"Begin settings: ZK32CP\r\n" + Repeat(L"-10\t1\t", 17) +
             L"\r\n1\t3\t5\r\n0\t1\r\n1\t44100\r\n",
         true, -10, 1, 5, 44100},
        {"a short routing line stops after the levels",
         L"Begin settings: ZK32CP\r\n" + Group(-10, 1, L"1 3", L"0 1", L"\r\n") + L"1 44100\r\n",
         true, -10, 1, 6, 96000},
        {"a short level line stops before anything",
         L"Begin settings: ZK32CP\r\n" + Repeat(L"-10 1 ", 16) + L"\r\n1 3 5\r\n0 1\r\n1 44100\r\n",
         true, 0, 1, 6, 96000},
        {"a token that is not a number stops reading",
         L"Begin settings: ZK32CP\r\n" + Group(-10, 1, L"1 x3 5 ", L"0 1", L"\r\n") +
             L"1 44100\r\n",
         true, -10, 1, 6, 96000},
        {"a number past 32 bits stops reading",
         L"Begin settings: ZK32CP\r\n" + Group(-10, 1, L"1 3 5 ", L"0 1", L"\r\n") +
             L"1 99999999999\r\n",
         true, -10, 1, 5, 96000},
        {"the header as the 511th character of a long line is a line of its own",
         Repeat(L"x", 510) + L"Begin settings: ZK32CP\r\n" + body, true, -10, 1, 5, 44100},
        {"a level line longer than a read is cut into two lines",
         L"Begin settings: ZK32CP\r\n" + Repeat(L"-10 1 ", 17) + Repeat(L" ", 500) +
             L"\r\n1 3 5\r\n0 1\r\n1 44100\r\n",
         true, -10, 1, 6, 96000},
        {"an empty file", L"", false, 0, 1, 6, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so nothing read from one file carries over to the next.
        PanelSettings s = start;
        // The result says only that a header was found, not that the data was complete: a file
        // with a short level line still returns true.
        EXPECT_EQ(scene::ParseScene(c.text, s), c.found);
        EXPECT_EQ(s.levels[0], c.level0);
        EXPECT_EQ(s.mutes[0], c.mute0);
        EXPECT_EQ(s.routing[2], c.routing2);
        EXPECT_EQ(s.sampleRate, c.rate);
    }
}

// Levels are clamped to -100..0 and any mute other than 0 becomes 1, but a bad routing code is
// replaced by the one in `current`, not by the nearest valid code. With {5, 4, 7} loaded over {2,
// 4, 6}, the result is {2, 4, 6}.
TEST(SceneFile, OutOfRangeValuesAreBroughtIntoRangeAndValidOnesKept) {
    PanelSettings current = Sample();
    PanelSettings loaded = current;
    loaded.levels[0] = -200;
    loaded.levels[1] = 6;
    loaded.levels[2] = -100;
    loaded.mutes[0] = 5;
    loaded.mutes[1] = -1;
    loaded.routing = {5, 4, 7};
    loaded.clockSource = 9;
    scene::BringIntoRange(loaded, current);
    EXPECT_EQ(loaded.levels[0], -100);
    EXPECT_EQ(loaded.levels[1], 0);
    EXPECT_EQ(loaded.levels[2], -100);
    EXPECT_EQ(loaded.mutes[0], 1);
    EXPECT_EQ(loaded.mutes[1], 1);
    EXPECT_EQ(loaded.routing[0], current.routing[0]) << "DAW In 5/6 is no analog source";
    EXPECT_EQ(loaded.routing[1], 4u);
    EXPECT_EQ(loaded.routing[2], current.routing[2]);
    EXPECT_EQ(loaded.clockSource, 9) << "never written to the unit, left alone";

    PanelSettings valid = Sample();
    // The first two codes differ from those in `current`, so the comparison fails if valid routing
    // is replaced as well.
    valid.routing = {4, 0, 6};
    const PanelSettings copy = valid;
    scene::BringIntoRange(valid, current);
    EXPECT_TRUE(valid == copy);
}

// Two checks of different strictness: HasForbiddenCharacter() lets an asterisk pass, while
// IsStorableFileName() also refuses asterisks, tabs and names that are too long.
TEST(SceneFile, NameChecks) {
    for (const wchar_t* name : {L"a\\b", L"a/b", L"c:", L"why?", L"\"q\"", L"<a", L"a>", L"a|b"}) {
        EXPECT_TRUE(scene::HasForbiddenCharacter(name)) << name;
        EXPECT_FALSE(scene::IsStorableFileName(std::wstring(name) + L".sce"));
    }
    for (const wchar_t* name : {L"Live set", L"a*b", L"mix.2", L"\u00e9t\u00e9"})
        EXPECT_FALSE(scene::HasForbiddenCharacter(name)) << name;
    EXPECT_FALSE(scene::IsStorableFileName(L"a*b.sce")) << "Windows can't hold such a file";
    EXPECT_FALSE(scene::IsStorableFileName(L"tab\there.sce"));
    EXPECT_TRUE(scene::IsStorableFileName(L"Live set.sce"));
    // "Scenes\" + name + terminating zero within 264 characters.
    EXPECT_TRUE(scene::IsStorableFileName(std::wstring(256, L'n')));
    // 7 characters for the folder, 257 for the name and the terminating zero make 265, one too
    // many.
    EXPECT_FALSE(scene::IsStorableFileName(std::wstring(257, L'n')));
}

// Gives each test an empty temporary folder as the current one and removes it afterwards. The
// current folder belongs to the whole process, so these tests can't share a process with others
// running at the same time.
class SceneFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the ASSERT below, since gtest calls TearDown() even when SetUp() fails, and
        // TearDown() needs this path.
        m_old = std::filesystem::current_path();
        // A writable array, because mkdtemp() replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/zk32cp-scenes-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override {
        // Leave the folder before deleting it; otherwise the process would be left in a current
        // folder that no longer exists.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    static std::string Contents(const std::wstring& p) {
        // Through the wide file functions, which let a text-mode writer of
        // the same path finish first.
        std::string bytes;
        // Binary mode keeps the CR LF pairs for the comparison. A file that can't be opened reads
        // as empty.
        if (std::FILE* in = _wfopen(p.c_str(), L"rb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                bytes.append(buffer, n);
            std::fclose(in);
        }
        return bytes;
    }
    std::filesystem::path m_old;
    std::filesystem::path m_dir;
};

TEST_F(SceneFolder, SavesOverwritesAndLoadsThroughTheFolder) {
    PanelSettings s = Sample();
    // Saving doesn't create the folder; it reports 0 and leaves that to the caller.
    EXPECT_EQ(scene::SaveScene(L"Live.sce", s), 0) << "no Scenes folder";
    std::filesystem::create_directory("Scenes");
    EXPECT_EQ(scene::SaveScene(L"Live.sce", s), 1);
    s.levels[3] = -42;
    EXPECT_EQ(scene::SaveScene(L"Live.sce", s), 1) << "an existing scene is overwritten";
    EXPECT_EQ(Contents(L"Scenes\\Live.sce"), zk3x::base::ToUtf8(scene::FormatScene(s)));
    // A name beyond ASCII is UTF-8 on disk.
    EXPECT_EQ(scene::SaveScene(L"\u00c9t\u00e9.sce", s), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("Scenes") / "\xc3\x89t\xc3\xa9.sce"));
    EXPECT_EQ(scene::SaveScene(L"a*b.sce", s), 0);
    // The file system here would accept an asterisk, so a missing file shows that the name was
    // refused before anything was created.
    EXPECT_FALSE(std::filesystem::exists("Scenes/a*b.sce"));

    PanelSettings read;
    // Loading takes a path including the folder, while SaveScene() takes the bare file name and
    // adds the folder itself.
    EXPECT_EQ(scene::LoadScene(L".\\Scenes\\Live.sce", read), 1);
    EXPECT_TRUE(read == s);
    EXPECT_EQ(scene::LoadScene(L".\\Scenes\\missing.sce", read), 0);

    // An edited scene: a level of -200, a mute of 3 and a routing code the
    // Digital Out doesn't have.
    std::string levels = "-200 3 ";
    // Sixteen more pairs complete the 17; with fewer, the reader would stop before storing any
    // level.
    for (int i = 1; i < 17; ++i)
        levels += "0 0 ";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream("Scenes/Edited.sce", std::ios::binary) << "Begin settings: ZK32CP\n"
                                                         << levels << "\n0 1 9 \n0 0\n0 48000\n";
    // Must start from known settings, because LoadScene() falls back on the values passed in:
    // routing code 9 gives way to the 6 already there, while the valid 1 replaces 4.
    PanelSettings edited = Sample();
    EXPECT_EQ(scene::LoadScene(L".\\Scenes\\Edited.sce", edited), 1);
    EXPECT_EQ(edited.levels[0], -100);
    EXPECT_EQ(edited.mutes[0], 1);
    EXPECT_EQ(edited.routing[1], 1u);
    EXPECT_EQ(edited.routing[2], Sample().routing[2]) << "the unit's current source stays";
}
