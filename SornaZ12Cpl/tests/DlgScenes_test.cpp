// The scenes dialog on the headless display over the fake server, in a
// fresh current folder with its "Scenes" folder.
#include "SornaZ12Cpl/DlgScenes.h"
#include "SornaZ12Cpl/SceneFile.h"
#include "SornaZ12Cpl/tests/OutputTestSupport.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/list_box.h"

namespace {

using namespace output_test;
namespace ui = zk3x::ui::testing;

// The dialog with its messages written down instead of shown.
class ScenesDialog : public CDlgScenes {
public:
    using CDlgScenes::CDlgScenes;
    // Ids in the order they came. Tests compare the whole vector, so an extra or missing message
    // fails as surely as a wrong one.
    std::vector<UINT> messages;

    // Goes through the dialog's window, so this and the helpers built on it work only inside a
    // script step, while the dialog is open.
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int Count() const {
        return static_cast<int>(::SendMessageW(Item(IDC_LIST), LB_GETCOUNT, 0, 0));
    }
    std::wstring Title(int i) const {
        // LB_GETTEXT is given no buffer size, so a listed title must stay under 300 characters.
        wchar_t text[300] = {};
        ::SendMessageW(Item(IDC_LIST), LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Select(int i) const {
        ::SendMessageW(Item(IDC_LIST), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    void Type(const std::wstring& name) const { ::SetWindowTextW(Item(IDC_NAME), name.c_str()); }
    void ClickButton(int id) const { ui::Click(CentreOf(Item(id))); }

protected:
    // A real message box would wait for an answer that no script step gives.
    void ShowMessage(UINT id) override { messages.push_back(id); }
};

class ScenesDialogTest : public InFreshFolder {
protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        std::filesystem::create_directory("Scenes");
        // Later checks for an empty call list should count only what the dialog itself sends.
        panel.service.Clear();
    }
    // Returns the code the dialog closed with. The last step has to close it, usually by a button,
    // or the overrun check fails.
    INT_PTR Run(std::vector<std::function<void()>> steps) {
        Script script(std::move(steps));
        const INT_PTR result = script.RunModal(dialog);
        EXPECT_FALSE(script.Overran()) << "the dialog should have closed by itself";
        return result;
    }
    void SaveFile(const char* name, const PanelSettings& s) {
        WriteFile(std::filesystem::path("Scenes") / name,
                  zk3x::base::ToUtf8(scene::FormatScene(s)));
    }
    // Declared before the dialog, which is built on its context: members are made in this order
    // and destroyed in reverse.
    FakePanel panel;
    ScenesDialog dialog{panel.context};
};

TEST_F(ScenesDialogTest, ListsSceneFilesByTitleWithTheirPathsAndOneOfTitlesEqualButForCase) {
    const PanelSettings s;
    // Mix.sce and mix.sce are two files only where the file system minds case. The last name is
    // the UTF-8 bytes of the accented title expected below.
    for (const char* name : {"Live.sce", "ab.sce", "abc.sce", "Mix.sce", "mix.sce", "notes.txt",
                             "\xc3\x89t\xc3\xa9.sce"})
        SaveFile(name, s);
    // A folder whose name fits the pattern must still stay out of the list.
    std::filesystem::create_directory("Scenes/folder.sce");
    std::vector<std::wstring> titles, paths;
    EXPECT_EQ(Run({[&] {
                  for (int i = 0; i < dialog.Count(); ++i) {
                      titles.push_back(dialog.Title(i));
                      paths.push_back(dialog.PathOf(i));
                  }
                  dialog.ClickButton(IDCANCEL);
              }}),
              IDCANCEL);
    // Seven files and a folder give five rows: notes.txt, the folder and one of the two mixes drop
    // out, and the order ignores case.
    EXPECT_EQ(titles,
              (std::vector<std::wstring>{L"ab", L"abc", L"Live", L"Mix", L"\u00c9t\u00e9"}));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L".\\Scenes\\ab.sce", L".\\Scenes\\abc.sce",
                                                L".\\Scenes\\Live.sce", L".\\Scenes\\Mix.sce",
                                                L".\\Scenes\\\u00c9t\u00e9.sce"}));
    EXPECT_TRUE(panel.service.calls.empty()) << "Cancel sends nothing";
}

TEST_F(ScenesDialogTest, APrefixTitleListedFirstHidesNothingButALongerOneListedFirstHidesIt) {
    SaveFile("abc.sce", PanelSettings{});
    SaveFile("ab.sce", PanelSettings{});
    int countAfterAbc = 0, countAfterAb = 0;
    // Each call names a single file, so the test and not the folder's order decides which title
    // comes first. The list is emptied because opening the dialog has filled it.
    Run({[&] {
        ::SendMessageW(dialog.Item(CDlgScenes::IDC_LIST), LB_RESETCONTENT, 0, 0);
        dialog.FillList(L".\\Scenes\\abc.sce", L"*.sce");
        countAfterAbc = dialog.Count();
        dialog.FillList(L".\\Scenes\\ab.sce", L"*.sce");
        countAfterAb = dialog.Count();
        dialog.ClickButton(IDCANCEL);
    }});
    EXPECT_EQ(countAfterAbc, 1);
    EXPECT_EQ(countAfterAb, 1) << "\"abc\" begins with \"ab\": ab is not listed";
}

TEST_F(ScenesDialogTest, SaveChecksTheNameAndAlwaysClosesWithSaved) {
    panel.settings.sampleRate = 48000;
    panel.settings.levels[12] = -7;
    // A colon or backslash is refused by name check, an asterisk or 300 characters only as a
    // failed save, and an empty name leaves neither message nor file.
    const struct {
        std::wstring name;
        std::vector<UINT> messages;
        const char* file; // what should exist afterwards, or null
    } cases[] = {
        {L"Live", {}, "Scenes/Live.sce"},
        {L"a:b", {CDlgScenes::IDS_FORBIDDEN_CHARACTER}, nullptr},
        {L"..\\up", {CDlgScenes::IDS_FORBIDDEN_CHARACTER}, nullptr},
        {L"a*b", {CDlgScenes::IDS_COULDNT_SAVE}, nullptr},
        {L"", {}, nullptr},
        {std::wstring(300, L'n'), {CDlgScenes::IDS_COULDNT_SAVE}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(zk3x::base::ToUtf8(c.name).substr(0, 20));
        // Each click on Save ends its dialog, so every case needs a new one, with no messages
        // carried over.
        ScenesDialog d{panel.context};
        Script script({[&] {
            d.Type(c.name);
            d.ClickButton(CDlgScenes::IDC_SAVE);
        }});
        // The code is the same when nothing was written, so a caller can't take it as proof of a
        // file.
        EXPECT_EQ(script.RunModal(d), CDlgScenes::kSaved);
        EXPECT_EQ(d.messages, c.messages);
        // The whole folder is read, so a file saved under some other name would show too.
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator("Scenes"))
            files.push_back(e.path().string());
        if (c.file != nullptr) {
            EXPECT_EQ(ReadFile(c.file), zk3x::base::ToUtf8(scene::FormatScene(panel.settings)));
            // Leaves the folder empty for the next case.
            std::filesystem::remove(c.file);
        } else {
            EXPECT_TRUE(files.empty()) << files.front();
        }
    }
    EXPECT_FALSE(std::filesystem::exists("up.sce"));
}

TEST_F(ScenesDialogTest, LoadFillsTheRecordFromTheSelectedSceneAndClosesWithLoaded) {
    PanelSettings stored;
    stored.levels[0] = -30;
    stored.routing = {1, 2, 5};
    stored.sampleRate = 44100;
    SaveFile("Stored.sce", stored);
    SaveFile("Other.sce", PanelSettings{});
    EXPECT_EQ(Run({[&] {
                  // Searches from the top for the whole title, so the test doesn't depend on the
                  // row: Other sorts before Stored.
                  dialog.Select(static_cast<int>(::SendMessageW(
                      dialog.Item(CDlgScenes::IDC_LIST), LB_FINDSTRINGEXACT,
                      static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Stored"))));
                  dialog.ClickButton(CDlgScenes::IDC_LOAD);
              }}),
              CDlgScenes::kLoaded);
    EXPECT_EQ(panel.settings.levels[0], -30);
    EXPECT_EQ(panel.settings.routing[2], 5u);
    EXPECT_EQ(panel.settings.sampleRate, 44100u);
    EXPECT_TRUE(panel.service.calls.empty()) << "loading only fills the record";

    // Differs from the -30 just loaded, so the last check shows that a load without a selection
    // leaves the record alone.
    panel.settings.levels[0] = -1;
    ScenesDialog again{panel.context};
    Script none({[&] { again.ClickButton(CDlgScenes::IDC_LOAD); }});
    EXPECT_EQ(none.RunModal(again), CDlgScenes::kLoaded) << "no selection is still a load";
    EXPECT_EQ(panel.settings.levels[0], -1);
}

TEST_F(ScenesDialogTest, DeleteRemovesTheSelectedSceneWithoutAskingAndStaysOpen) {
    SaveFile("Gone.sce", PanelSettings{});
    SaveFile("Kept.sce", PanelSettings{});
    std::vector<std::wstring> left;
    bool open = false;
    EXPECT_EQ(Run({[&] {
                       // Row 0 is Gone, which sorts before Kept.
                       dialog.Select(0);
                       dialog.ClickButton(CDlgScenes::IDC_DELETE);
                   },
                   [&] {
                       open = ::IsWindow(dialog.m_hWnd) != FALSE;
                       // Title and path are joined to show that both left together: a stale path
                       // would pair Kept with Gone.sce.
                       for (int i = 0; i < dialog.Count(); ++i)
                           left.push_back(dialog.Title(i) + L"=" + dialog.PathOf(i));
                       dialog.ClickButton(IDCANCEL);
                   }}),
              IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(left, (std::vector<std::wstring>{L"Kept=.\\Scenes\\Kept.sce"}));
    EXPECT_FALSE(std::filesystem::exists("Scenes/Gone.sce"));
    EXPECT_TRUE(std::filesystem::exists("Scenes/Kept.sce"));
}

TEST_F(ScenesDialogTest, WithoutAScenesFolderTheListIsEmptyAndLoadStillAnswersLoaded) {
    // This remove takes only an empty folder, which holds here because the test has saved nothing.
    std::filesystem::remove("Scenes");
    // Starts at -1, so the 0 expected below proves that the step ran.
    int count = -1;
    EXPECT_EQ(Run({[&] {
                  count = dialog.Count();
                  dialog.ClickButton(CDlgScenes::IDC_LOAD);
              }}),
              CDlgScenes::kLoaded);
    EXPECT_EQ(count, 0);
}

} // namespace
