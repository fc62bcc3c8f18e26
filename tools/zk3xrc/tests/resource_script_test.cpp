// The resource compiler's reader: what a script becomes, and the mistakes it
// reports with their place.
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/resource_container.h"
#include "platform/ui/shell/string_table.h"
#include "tools/zk3xrc/resource_script.h"

#include <gtest/gtest.h>

namespace {

using namespace zk3x;
using shell::ResourceId;

// Feeds short resource scripts to the compiler as text and checks either the container that comes
// out or the message of the error thrown. Containers are read back with the shell's own container,
// string table and dialog readers, so a check fails when the compiler and those readers disagree
// on the format. Compile uses default options and the file name test.zkrc, which is why expected
// messages with a place begin with that name. ErrorOf builds on Compile and turns a thrown
// CompileError into text. Tests that need other options call CompileText directly.
rc::CompileResult Compile(std::string_view text) {
    return rc::CompileText(text, "test.zkrc", rc::CompileOptions{});
}

// Other exception types pass through and fail the test. A script that compiles gives "(no error)",
// so a test can also demand success by comparing with that text.
std::string ErrorOf(std::string_view text) {
    try {
        Compile(text);
    } catch (const rc::CompileError& e) {
        return e.what();
    }
    return "(no error)";
}

// String n is expected in block n / 16 + 1 at index n % 16: 15 goes to block 1 index 15, 16 to
// block 2 index 0, and 31 to block 2 index 15. Strings written before the first language statement
// belong to language 0.
TEST(ResourceScript, StringsAreGroupedInBlocksOfSixteenPerLanguage) {
    const auto result = Compile("strings\n"
                                "  15 \"fifteen\"\n"
                                "  16, \"sixteen\"\n"
                                "  31 \"thirty-\" \"one\"\n"
                                "end\n"
                                "language 0x0407\n"
                                "strings\n  16 \"sechzehn\"\nend\n"
                                "strings French\n  16 \"seize\"\nend\n");
    auto container = shell::ResourceContainer::Parse(result.container);
    ASSERT_TRUE(container.has_value());
    const auto type = ResourceId::Number(shell::kTypeString);
    auto block1 = container->Find(type, ResourceId::Number(1), 0x0000);
    auto block2 = container->Find(type, ResourceId::Number(2), 0x0000);
    ASSERT_NE(block1, nullptr);
    ASSERT_NE(block2, nullptr);
    // The script varies its notation on purpose: the comma after the id is optional, and quoted
    // pieces standing side by side are joined.
    EXPECT_EQ(shell::DecodeStringBlock(block1->data)[15], L"fifteen");
    EXPECT_EQ(shell::DecodeStringBlock(block2->data)[0], L"sixteen");
    EXPECT_EQ(shell::DecodeStringBlock(block2->data)[15], L"thirty-one");
    // Id 17 is not defined, but its block exists because of 16 and 31, so its place reads back as
    // an empty string.
    EXPECT_EQ(shell::DecodeStringBlock(block2->data)[1], L"");
    ASSERT_NE(container->Find(type, ResourceId::Number(2), 0x0407), nullptr);
    EXPECT_EQ(
        shell::DecodeStringBlock(container->Find(type, ResourceId::Number(2), 0x0407)->data)[0],
        L"sechzehn");
    // A language named on the strings statement itself wins over the 0x0407 set earlier.
    ASSERT_NE(container->Find(type, ResourceId::Number(2), 0x040C), nullptr);
    // German defines only string 16, so it gets no block 1; nothing is filled in from language 0.
    EXPECT_EQ(container->Find(type, ResourceId::Number(1), 0x0407), nullptr);
}

TEST(ResourceScript, DialogControlsGetTheirClassesAndChildStyle) {
    const auto result =
        Compile("dialog 135\n"
                "  rect 0, 0, 176, 105\n"
                "  caption \"Scenes\"\n"
                "  style WS_CHILD | 0x4\n"
                "  font 8, \"MS Shell Dlg\"\n"
                "  control 1008, edit, \"\", 4, 3, 109, 15, WS_BORDER | ES_AUTOHSCROLL\n"
                "  control 1007, \"ListBox\", \"\", 4, 20, 109, 78, LBS_SORT | not WS_CHILD\n"
                "  control -1, static, \"x\", 0, 0, 1, 1, 0\n"
                "end\n");
    auto container = shell::ResourceContainer::Parse(result.container);
    ASSERT_TRUE(container.has_value());
    auto entry =
        container->Find(ResourceId::Number(shell::kTypeDialog), ResourceId::Number(135), 0);
    ASSERT_NE(entry, nullptr);
    auto dialog = shell::ParseDialogTemplate(entry->data);
    ASSERT_TRUE(dialog.has_value());
    // The script never writes DS_SETFONT. In the template format that bit announces font data
    // after the header, so a dialog with a font line must carry it.
    EXPECT_EQ(dialog->style, 0x40000000u | 0x4u | DS_SETFONT);
    ASSERT_EQ(dialog->items.size(), 3u);
    EXPECT_EQ(dialog->items[0].windowClass, shell::NameOrOrdinal::Ordinal(0x0081));
    // WS_BORDER is 0x00800000 and ES_AUTOHSCROLL is 0x80; the child bit 0x40000000 is there
    // although the script doesn't ask for it.
    EXPECT_EQ(dialog->items[0].style, 0x40000000u | 0x00800000u | 0x80u);
    EXPECT_EQ(dialog->items[1].windowClass, shell::NameOrOrdinal::Ordinal(0x0083))
        << "a quoted predefined class becomes its atom";
    // LBS_SORT gives 0x2, and "not WS_CHILD" can't take the child bit away.
    EXPECT_EQ(dialog->items[1].style, 0x40000000u | 0x2u) << "child is always added";
    // The id -1 is kept as its low 16 bits.
    EXPECT_EQ(dialog->items[2].id, 0xFFFF);
}

TEST(ResourceScript, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"strings\n 1 \"a\"\n 1 \"b\"\nend\n", "test.zkrc:3: string 1 defined twice"},
        {"strings\n 1 \"a\"\n", "strings without end"},
        {"\n\nbogus 1\n", "test.zkrc:3: unknown statement \"bogus\""},
        {"dialog 1\n rect 0, 0, 1, 1\n style WS_NOTHING\nend\n", "test.zkrc:3: unknown style"},
        {"dialog 1\n caption \"x\"\nend\n", "test.zkrc:1: dialog without rect"},
        {"dialog 1\n rect 0, 0, 1, 1\n control 1, fancy, \"\", 0, 0, 1, 1, 0\nend\n",
         "unknown control class fancy"},
        {"bitmap 1 \"missing.bmp\"\n", "test.zkrc:1: file \"missing.bmp\" not found"},
        {"strings\n 1 \"open\nend\n", "test.zkrc:2: string not closed"},
        {"language Klingon\n", "unknown language"},
        {"version\n fileversion 1.2.x\nend\n", "bad version"},
        {"cursor 1 system nothing\n", "unknown system cursor"},
        {"strings\n 70000 \"a\"\nend\n", "out of range"},
    };
    // A script that wrongly compiles fails here too, because "(no error)" contains none of the
    // fragments.
    for (const auto& c : cases)
        EXPECT_NE(ErrorOf(c.text).find(c.message), std::string::npos)
            << c.text << " gave: " << ErrorOf(c.text);
}

TEST(ResourceScript, ResourceDefinedTwiceInOneLanguage) {
    // The two cursors differ in content, yet the same type, id and language are enough to clash.
    // With a language statement between them both are kept.
    EXPECT_NE(ErrorOf("cursor 1 system hand\ncursor 1 system arrow\n").find("defined twice"),
              std::string::npos);
    EXPECT_EQ(ErrorOf("cursor 1 system hand\nlanguage German\ncursor 1 system arrow\n"),
              "(no error)");
}

TEST(ResourceScript, BuildVersionMustBeANumber) {
    // The script is empty and has no version block, so this shows that the option is checked even
    // when nothing uses it.
    rc::CompileOptions options;
    options.buildVersion = "one";
    EXPECT_THROW(rc::CompileText("", "x.zkrc", options), rc::CompileError);
}

} // namespace

namespace {

// A look at templates and strings only: the pictures the script names need
// not exist yet, and are left out.
TEST(ResourceScript, TextOnlyLeavesPicturesOutWithoutReadingThem) {
    rc::CompileOptions options;
    options.textOnly = true;
    const auto result = rc::CompileText("icon 128 \"missing/asio.ico\"\n"
                                        "bitmap 129 \"missing.bmp\"\n"
                                        "cursor 106 system hand\n"
                                        "dialog 102\n  rect 0, 0, 40, 20\nend\n",
                                        "test.zkrc", options);
    auto container = shell::ResourceContainer::Parse(result.container);
    ASSERT_TRUE(container.has_value());
    EXPECT_TRUE(container->HasType(ResourceId::Number(shell::kTypeDialog)));
    EXPECT_FALSE(container->HasType(ResourceId::Number(shell::kTypeGroupIcon)));
    EXPECT_FALSE(container->HasType(ResourceId::Number(shell::kTypeBitmap)));
    // The dependencies list every file read, so an empty list shows that neither picture was
    // opened.
    EXPECT_TRUE(result.dependencies.empty());
    // Without it, the missing file is a mistake.
    EXPECT_THROW(rc::CompileText("icon 128 \"missing/asio.ico\"\n", "test.zkrc", {}),
                 rc::CompileError);
}

} // namespace
