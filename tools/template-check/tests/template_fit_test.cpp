// The template check on a small script whose faults are known, then on every
// program's resources in every shipped language.
#include "platform/base/wide_string.h"
#include "platform/ui/shell/resource.h"
#include "tools/template-check/template_fit.h"
#include "tools/zk3xrc/resource_script.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace zk3x;

// Called at the start of each test. The 1 overwrites a value already in the environment, so the
// caller's shell can't change how the dialogs are made.
void Headless() {
    ::setenv("ZK3X_UI", "headless", 1);
    ::unsetenv("ZK3X_SNAPSHOT");
}

// Holds both in one value, so the parsed container doesn't outlive the bytes it was parsed from.
struct Compiled {
    std::vector<std::uint8_t> bytes;
    shell::ResourceContainer resources;
};

Compiled CompileScript(std::string_view text) {
    Compiled c;
    rc::CompileOptions options;
    options.textOnly = true;
    c.bytes = rc::CompileText(text, "fixture.zkrc", options).container;
    c.resources = *shell::ResourceContainer::Parse(c.bytes);
    return c;
}

// A set makes the comparison independent of the order in which misfits are found.
std::set<int> ControlsOf(const std::vector<templatecheck::Misfit>& misfits) {
    std::set<int> ids;
    for (const auto& m : misfits)
        ids.insert(m.control);
    return ids;
}

// Every kind of caption once fitting and once not; the built-in strings are
// what a language file translates.
constexpr std::string_view kFixture = R"(strings
    200 "MUTE"
    201 "Stereo Link"
end
dialog 300
    rect 0, 0, 200, 120
    style WS_POPUP | WS_CAPTION
    font 8, "MS Shell Dlg"
    control 1, button, "OK", 4, 4, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON
    control 2, button, "A caption far too long for it", 4, 20, 50, 14, WS_VISIBLE
    control 3, button, "&Mute", 4, 36, 40, 10, WS_VISIBLE | BS_AUTOCHECKBOX
    control 4, button, "Muted and more", 4, 48, 40, 10, WS_VISIBLE | BS_AUTOCHECKBOX
    control 5, button, "Stereo Link", 100, 4, 60, 11, WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE
    control 6, button, "Group", 100, 20, 60, 30, WS_VISIBLE | BS_GROUPBOX
    control 7, button, "A group caption too long", 100, 54, 40, 30, WS_VISIBLE | BS_GROUPBOX
    control 8, static, "Two words", 4, 62, 40, 10, WS_VISIBLE | SS_LEFT
    control 9, static, "Wraps onto a second line it has no room for", 4, 74, 60, 10, WS_VISIBLE
    control 10, static, "Wraps onto the lines that it has", 4, 86, 60, 26, WS_VISIBLE
    control 11, static, "Shortened on purpose, as it says", 100, 90, 30, 10, WS_VISIBLE | SS_ENDELLIPSIS
    control 12, edit, "Content of an edit is not a caption", 100, 102, 20, 12, WS_VISIBLE
end
)";

TEST(TemplateFit, CaptionsMeasuredAgainstTheRoomOfTheirControl) {
    Headless();
    const Compiled c = CompileScript(kFixture);
    const auto misfits = templatecheck::CheckTemplates(c.resources, {});
    // 2 is too long for its push button, 4 for what the check square leaves, 7 for the space
    // between the group box's corners, and 9 wraps to more lines than 10 units hold. 11 and 12 are
    // not measured at all: one asks for an ellipsis, the other is an edit.
    EXPECT_EQ(ControlsOf(misfits), (std::set<int>{2, 4, 7, 9}));
    for (const auto& m : misfits) {
        EXPECT_EQ(m.dialog, 300);
        // Too much in one direction is enough: a wrapped text usually fails by its height, a
        // single line by its width.
        EXPECT_TRUE(m.needed.cx > m.room.cx || m.needed.cy > m.room.cy)
            << templatecheck::Describe(m);
    }
}

TEST(TemplateFit, TranslationsReplaceTheCaptionsThatAreBuiltInStrings) {
    Headless();
    const Compiled c = CompileScript(kFixture);
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("template-fit-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "German.lng";
    {
        // Keys in decimal and in hexadecimal, as language files write them;
        // "&Mute" matches "MUTE" without its mark and case.
        std::ofstream out(file);
        // The enclosing block closes the stream, so the text is written out before
        // ReadLanguageFile opens the file. The bytes C3 BC are a UTF-8 u with umlaut, expected
        // back as the single character 00FC.
        out << "[Strings]\n"
               "200=Stummgeschaltet f\xC3\xBCr immer\n"
               "0xc9=Stereo\n";
    }
    const auto texts = templatecheck::ReadLanguageFile(file);
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at(201), L"Stereo");
    EXPECT_EQ(texts.at(200), L"Stummgeschaltet f\u00FCr immer");
    const auto misfits = templatecheck::CheckTemplates(c.resources, texts);
    // Control 3 joins the list because "&Mute" now carries the long translation. Control 4 keeps
    // its text, since "Muted and more" merely begins like a built-in string, and control 5 still
    // fits with the shorter "Stereo".
    EXPECT_EQ(ControlsOf(misfits), (std::set<int>{2, 3, 4, 7, 9}));
    for (const auto& m : misfits) {
        if (m.control == 3) {
            EXPECT_EQ(m.text, L"Stummgeschaltet f\u00FCr immer");
        }
    }
    // A missing file gives an empty map, not an error, so callers have to check for it themselves.
    EXPECT_TRUE(templatecheck::ReadLanguageFile(folder / "missing.lng").empty());
    fs::remove_all(folder);
}

// Every program's templates (every resource file of its folder under
// resources/, compiled together as its build does), in their own texts and
// in every language file that ships with the program.
TEST(TemplateFit, EveryTemplateOfEveryProgramFitsInEveryShippedLanguage) {
    Headless();
    const fs::path root = ZK3X_RESOURCES_DIR;
    // Counted so that the test can't pass by finding nothing to check.
    int programs = 0, dialogs = 0;
    for (const auto& program : fs::directory_iterator(root)) {
        if (!program.is_directory())
            continue;
        std::vector<fs::path> scripts, languages;
        for (const auto& f : fs::recursive_directory_iterator(program.path())) {
            if (f.path().extension() == ".zkrc")
                scripts.push_back(f.path());
            else if (f.path().extension() == ".lng")
                languages.push_back(f.path());
        }
        // A folder without scripts has nothing to compile and doesn't count as a program.
        if (scripts.empty())
            continue;
        // Directory iteration has no fixed order; sorting gives the compiler the same order on
        // every run.
        std::sort(scripts.begin(), scripts.end());
        rc::CompileOptions options;
        options.textOnly = true;
        options.includeDirs = {root};
        // Kept in a variable of its own, so the bytes last as long as the container parsed from
        // them.
        const auto bytes = rc::CompileFiles(scripts, options).container;
        auto resources = shell::ResourceContainer::Parse(bytes);
        ASSERT_TRUE(resources.has_value()) << program.path();
        ++programs;
        // The condition adds 1 for a dialog entry and 0 for another.
        for (const auto& e : resources->Entries())
            dialogs += !e.type.IsNamed() && e.type.number == shell::kTypeDialog;
        const std::string name = program.path().filename().string();
        // In the dialog face, and in the wider face a machine without it
        // draws with: the base units grow with the face, the texts still fit.
        for (const std::wstring face : {L"", L"DejaVu Sans"}) {
            const std::string in = face.empty() ? "" : " (in DejaVu Sans)";
            // ADD_FAILURE doesn't end the test, so one run lists the misfits of all programs,
            // faces and languages.
            for (const auto& m : templatecheck::CheckTemplates(*resources, {}, face))
                ADD_FAILURE() << name << in << ", its own texts: " << templatecheck::Describe(m);
            for (const auto& language : languages) {
                const auto texts = templatecheck::ReadLanguageFile(language);
                // Without texts the check below would just repeat the templates' own captions and
                // could pass, hiding a language file that can't be read.
                EXPECT_FALSE(texts.empty()) << language << " has no texts";
                for (const auto& m : templatecheck::CheckTemplates(*resources, texts, face))
                    ADD_FAILURE() << name << in << ", " << language.filename().string() << ": "
                                  << templatecheck::Describe(m);
            }
        }
    }
    // Guards against a wrong or empty resources folder, for which the loops above would report no
    // misfit.
    EXPECT_GE(programs, 1);
    EXPECT_GE(dialogs, 1);
}

} // namespace
