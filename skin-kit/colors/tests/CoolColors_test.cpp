// Colour sets: their rules and stored form, the user's saved sets in the
// registry, and the colour dialog, its colour buttons and its list of saved
// sets on the headless display, with the questions answered by the tests.
#include "platform/settings/registry.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/system_colors.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/CoolYPropertySheet.h"
#include "skin-kit/colors/CoolCDListDialog.h"
#include "skin-kit/colors/CoolCDNameDialog.h"
#include "skin-kit/colors/CoolColorButton.h"
#include "skin-kit/colors/CoolColorDialog.h"
#include "skin-kit/colors/CoolColorSet.h"
#include "skin-kit/colors/CoolColorStore.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

#include <deque>
#include <functional>

namespace {

using namespace zk3x::skin::colors;
using namespace zk3x::skin::testing;
using zk3x::ui::testing::Click;

// Initialised before main from BuiltInSet, whose table is constexpr, so the order in which source
// files are initialised doesn't matter.
const ColorSet kGreen = BuiltInSet(4);
const ColorSet kBlackWhiteSet = BuiltInSet(zk3x::skin::colors::kBlackWhite);

// ---- Rules ----

TEST(ColorSetRules, BuiltInSetsAndTheColoursEverySkinStartsWith) {
    EXPECT_STREQ(BuiltInName(kDefaultSet), L"- Default -");
    EXPECT_STREQ(BuiltInName(kWindowsSet), L"- Windows -");
    EXPECT_STREQ(BuiltInName(10), L"RedStar");
    // 11 is the first number past the names and also kFirstUserSet, so a user set's number has no
    // built-in name.
    EXPECT_STREQ(BuiltInName(11), L"");
    // Black/White is number 6, row 3 of the table, and the one set there whose mode is 8 instead
    // of 9.
    EXPECT_EQ(kBlackWhiteSet.renderMode, 8u);
    EXPECT_EQ(kGreen.peakLow, RGB(255, 255, 0));
    // Outside 3..10: "Midnight Blue", which is what a new skin has.
    CCoolAddOn skin;
    // 0 to 2 have names but no row in the table, 11 is just past its end and -1 is below every
    // number.
    for (int number : {0, 1, 2, 3, 11, -1}) {
        const ColorSet set = BuiltInSet(number);
        // kSetRoles and Field count the colours in the same order, so one index serves both. The
        // mode has no role and is compared separately below.
        for (std::size_t i = 0; i < kSetRoles.size(); ++i)
            EXPECT_EQ(set.Field(static_cast<int>(i)), skin.Color(kSetRoles[i])) << number;
        EXPECT_EQ(set.renderMode, static_cast<std::uint32_t>(skin.GetRenderMode()));
    }
}

TEST(ColorSetRules, TheStoredFormIsSixLittleEndianWordsAndAShortValueKeepsTheDefaultRest) {
    const auto bytes = Encode(kGreen);
    // Word 0 (background RGB(52, 92, 92)) first, lowest byte first.
    EXPECT_EQ(bytes[0], 52);
    EXPECT_EQ(bytes[1], 92);
    EXPECT_EQ(bytes[2], 92);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[20], 9); // word 5, the mode
    // The defaulted comparison covers all six words, so this round trip would show a field that
    // was lost or swapped.
    EXPECT_EQ(Decode(bytes.data(), bytes.size()), kGreen);

    // 12 bytes are words 0 to 2: background, text and statics. Words 3 to 5 come from "Midnight
    // Blue".
    const ColorSet shortened = Decode(bytes.data(), 12);
    EXPECT_EQ(shortened.background, kGreen.background);
    EXPECT_EQ(shortened.statics, kGreen.statics);
    EXPECT_EQ(shortened.peakHigh, BuiltInSet(kMidnightBlue).peakHigh);
    EXPECT_EQ(shortened.renderMode, 9u);
}

TEST(ColorSetRules, AnAppliedSetKeepsFrameAndNoCaptionAndAlwaysDerivesShades) {
    // Each result is the given mode, plus frame (16) and no-caption (32) where the previous mode
    // had them, plus auto shades (8). For {1, frame and no-caption} that is 1 + 48 + 8 = 57. A
    // previous 63 hands on just 48, which gives 56, and a previous gradient is dropped: 4 + 8 =
    // 12.
    const struct {
        int given, previous, applied;
    } cases[] = {
        {9, 0, 9},         {8, 0, 8},
        {9, RM_FRAME, 25}, {1, RM_FRAME | RM_NOCAPTION, 57},
        {0, 63, 56},       {4, RM_GRADIENT, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppliedMode(c.given, c.previous), c.applied) << c.given << "/" << c.previous;
}

TEST(ColorSetRules, TheRandomSetIsTheSameForASeedEverywhere) {
    // The 15-bit generator's own sequence for seed 1.
    Rand15 generator(1);
    for (int expected : {16838, 5758, 10113, 17515, 31051})
        EXPECT_EQ(generator.Next(), expected);

    // The first two draws from seed 12345 are 21468 and 9988. 21468 * 32768 + 9988 is 703473412,
    // whose low 24 bits are 0xEE2704, the background. The expected values stand in the order in
    // which they are drawn.
    const ColorSet set = RandomSet(12345u);
    EXPECT_EQ(set.background, 0xEE2704u);
    EXPECT_EQ(set.statics, 0x328DAAu);
    EXPECT_EQ(set.peakHigh, 0x0FBEADu);
    EXPECT_EQ(set.peakLow, 0x8EAF5Au);
    EXPECT_EQ(set.text, 0x6D2FE5u);
    EXPECT_EQ(set.renderMode, 9u);
    EXPECT_EQ(RandomSet(12345u), set);
    EXPECT_NE(RandomSet(12346u), set);
    // The seed multiplies the low 32 bits of the two readings.
    EXPECT_EQ(RandomSeed(0x100000003LL, 5), 15u);
    // 70000 * 70000 is 4900000000 and passes 32 bits; both sides wrap to 605032704.
    EXPECT_EQ(RandomSeed(70000, 70000), 70000u * 70000u);
}

// ---- The store ----

class ColorStoreTest : public KitTest {
protected:
    // The key is deleted before each test, so sets saved by an earlier test can't show up in this
    // one.
    void SetUp() override {
        KitTest::SetUp();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kColorsKey);
    }
    CCoolColorStore store;
};

TEST_F(ColorStoreTest, AFirstRunHasNoSetsAndTheDefaultSetIsMissing) {
    // The missing key is reported as this count, which UserSetNames has to turn into an empty
    // list.
    EXPECT_EQ(store.Registry().GetValueCount(kUserSets), 0xFFFFFFFFu);
    EXPECT_TRUE(store.UserSetNames().empty());
    EXPECT_FALSE(store.ReadUserSet(L"Mine"));
    EXPECT_FALSE(store.ReadDefaultSet(L"ZK32CP.exe"));
    // There is nothing to read under the old name, so the rename stops before it deletes or
    // writes.
    EXPECT_FALSE(store.RenameUserSet(L"Mine", L"Yours"));
}

TEST_F(ColorStoreTest, SetsAreWrittenReadListedAndDeletedAndLongValuesCountAsMissing) {
    ASSERT_TRUE(store.WriteUserSet(L"Mine", kGreen));
    ASSERT_TRUE(store.WriteUserSet(L"", kBlackWhiteSet));
    EXPECT_EQ(store.ReadUserSet(L"Mine"), kGreen);
    EXPECT_EQ(store.ReadUserSet(L"mine"), kGreen);
    // An empty name is the key's unnamed value.
    EXPECT_EQ(store.ReadUserSet(L""), kBlackWhiteSet);
    // The names come in the order they were written, not sorted, and the unnamed value is listed
    // with an empty name.
    EXPECT_EQ(store.UserSetNames(), (std::vector<std::wstring>{L"Mine", L""}));

    // One byte more than the 24 that the read has room for, so the read fails and the value counts
    // as missing instead of being cut.
    std::uint8_t longer[25] = {};
    ASSERT_TRUE(store.Registry().WriteBinary(L"Long", longer, 25, kUserSets));
    EXPECT_FALSE(store.ReadUserSet(L"Long"));
    // Written through the registry object because the store can read default sets but has no
    // method that writes them.
    ASSERT_TRUE(
        store.Registry().WriteBinary(L"ZK32CP.exe", Encode(kGreen).data(), 24, kDefaultSets));
    EXPECT_EQ(store.ReadDefaultSet(L"ZK32CP.exe"), kGreen);

    EXPECT_TRUE(store.DeleteUserSet(L"Mine"));
    EXPECT_FALSE(store.ReadUserSet(L"Mine"));
}

TEST_F(ColorStoreTest, RenamingKeepsTheSetUnderTheNewNameAlsoWhenOnlyTheCaseChanges) {
    ASSERT_TRUE(store.WriteUserSet(L"Studio", kGreen));
    ASSERT_TRUE(store.WriteUserSet(L"Stage", kBlackWhiteSet));
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        bool renamed;
    };
    // The rows run in order on the same two sets, and each starts from what the one before left:
    // the second leaves "STUDIO", which the third then moves onto "Stage".
    const Case cases[] = {
        {L"Studio", L"Studio", false}, // the same name: nothing
        {L"Studio", L"STUDIO", true},  // only the case
        {L"STUDIO", L"Stage", true},   // onto another set, which goes
        {L"Gone", L"Here", false},     // nothing to read
    };
    // The failure message shows just the first character of the new name, enough to tell the rows
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(store.RenameUserSet(c.from, c.to), c.renamed) << std::string(c.to, c.to + 1);
    // Two sets became one: the set moved onto "Stage" replaced the one stored there, and its old
    // name is gone.
    EXPECT_EQ(store.UserSetNames(), (std::vector<std::wstring>{L"Stage"}));
    EXPECT_EQ(store.ReadUserSet(L"Stage"), kGreen);

    ASSERT_TRUE(store.WriteUserSet(L"Studio", kBlackWhiteSet));
    ASSERT_TRUE(store.RenameUserSet(L"Studio", L"sTuDiO"));
    // The value must still exist after a change of case alone, and under the new spelling; reading
    // it back wouldn't show the spelling, since names match in any case.
    const auto names = store.UserSetNames();
    EXPECT_NE(std::find(names.begin(), names.end(), L"sTuDiO"), names.end());
    EXPECT_EQ(store.ReadUserSet(L"sTuDiO"), kBlackWhiteSet);
}

TEST_F(ColorStoreTest, TheDefaultSetIsTheProgramsStoredOneOrElseMidnightBlue) {
    // The test program's own file name has no extension, so ".exe" was added to it.
    EXPECT_EQ(CCoolColorStore::ProgramFileName(), L"skin_kit_colors_tests.exe");
    // With nothing stored for this program the default set falls back to "Midnight Blue". Each
    // check uses a new dialog object, and no window is needed for it.
    EXPECT_EQ(CCoolColorDialog().BuiltIn(kDefaultSet), BuiltInSet(kMidnightBlue));
    ASSERT_TRUE(store.Registry().WriteBinary(CCoolColorStore::ProgramFileName().c_str(),
                                             Encode(kGreen).data(), 24, kDefaultSets));
    EXPECT_EQ(CCoolColorDialog().BuiltIn(kDefaultSet), kGreen);
}

// ---- The dialog ----

// A colour dialog whose questions the test answers.
class Dialog : public CCoolColorDialog {
public:
    // Keeps the question for the test to compare and answers with answerYes, so no message box
    // waits for a user.
    bool AskYesNo(const std::wstring& text) override {
        questions.push_back(text);
        return answerYes;
    }
    // Hands out the queued names one at a time. An empty queue acts as Cancel: false, with `name`
    // left as it was.
    bool AskName(std::wstring& name) override {
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }
    std::vector<std::wstring> questions;
    // No unless a test says otherwise, so a question that a test didn't expect won't overwrite a
    // set.
    bool answerYes = false;
    std::deque<std::wstring> names;
};

// A kit window that records the titles it is given and the colours it is
// sent.
class Target : public KitParent {
public:
    // Notes the message first and then passes it on, so the window still takes the title or the
    // colour.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The text is copied at once because the pointer belongs to the sender. A null text is
        // left out, since a string can't be built from it.
        if (message == WM_SETTEXT && lParam != 0)
            titles.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
        // wParam carries the colour's role; the order in which roles arrive is kept, and a test
        // compares it.
        if (message == WM_COOL_SETCOLOR)
            rolesSent.push_back(static_cast<int>(wParam));
        if (message == WM_COOL_SETRENDERMODE)
            ++modesSent;
        return KitParent::DefWindowProc(message, wParam, lParam);
    }
    std::vector<std::wstring> titles;
    std::vector<int> rolesSent;
    int modesSent = 0;
};

// Sets up an owner window with known colours, a clock that the test moves and a colour dialog that
// isn't open yet. Tests can therefore store sets first and then call Open, which makes the dialog
// a child of the owner's colours. Choose and Command act on the open dialog as a user would and
// handle the pending messages before they return.
class ColorDialogTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kColorsKey);
        // The clock reads this fixture's member, so TearDown has to take it away before the
        // fixture is destroyed.
        zk3x::skin::colors::testing::SetTimeSource([this] { return seconds; });
        ASSERT_TRUE(owner.Create());
        // Colours that differ from "Midnight Blue", so a test can tell whether the dialog took
        // them from its owner. The peak colours stay as the window had them.
        owner.SetColor(COOL_BACK, RGB(65, 57, 56));
        owner.SetColor(COOL_TEXT, RGB(255, 255, 255));
        owner.SetColor(COOL_LUM, RGB(51, 111, 142));
        // These flags add up to 13, the mode that the opening test expects.
        owner.SetRenderMode(RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    }
    void TearDown() override {
        zk3x::skin::colors::testing::SetTimeSource(nullptr);
        zk3x::skin::colors::testing::SetColorChooser(nullptr);
        // Some tests never open the dialog. Where it is open, it goes before its owner.
        if (dialog.m_hWnd != nullptr)
            dialog.DestroyWindow();
        owner.DestroyWindow();
        KitTest::TearDown();
    }
    void Open() {
        // A failed assertion here leaves just this helper, not the test that called it.
        ASSERT_TRUE(dialog.CreateModeless(&owner));
        dialog.ShowWindow(SW_SHOW);
        PumpMessages();
    }
    // The preset of that name chosen as the user would.
    void Choose(const wchar_t* name) {
        // -1 starts the search before the first item, so the whole list is searched for the exact
        // name.
        const auto index = static_cast<int>(dialog.Presets().SendMessage(
            CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)));
        ASSERT_GE(index, 0) << "no preset";
        // Setting the selection by code sends no notification, so the next line sends the one that
        // a user's choice would cause.
        dialog.Presets().SetCurSel(index);
        Command(CCoolColorDialog::IDC_PRESETS, CBN_SELCHANGE);
    }
    // Sends what a control sends to its parent: the id and the code packed into wParam and the
    // control's handle in lParam.
    void Command(UINT id, UINT code = BN_CLICKED) {
        dialog.SendMessage(
            WM_COMMAND, MAKEWPARAM(id, code),
            reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, static_cast<int>(id))));
        PumpMessages();
    }
    std::vector<std::wstring> PresetNames() {
        std::vector<std::wstring> names;
        for (int i = 0; i < dialog.Presets().GetCount(); ++i)
            names.push_back(dialog.Presets().GetLBText(i));
        return names;
    }
    // The box is worded the other way round from the flag: checked means that the mode has no
    // gradient.
    bool ReflectionsOff() {
        return ::SendMessageW(::GetDlgItem(dialog.m_hWnd, CCoolColorDialog::IDC_REFLECTIONS),
                              BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // The time that the dialog sees, in seconds. It stands still until a test changes it.
    std::int64_t seconds = 1000;
    Target owner;
    Dialog dialog;
};

TEST_F(ColorDialogTest, OpeningMakesTheControlsTakesTheOwnersColoursAndListsThePresetsSorted) {
    // Stored before the dialog opens so that its list has them. The lower-case "my set" shows that
    // sorting ignores case: it comes between "Midnight Blue" and "Producer".
    dialog.Store().WriteUserSet(L"my set", kGreen);
    dialog.Store().WriteUserSet(L"Alpha", kGreen);
    Open();
    KeepPicture(dialog.m_hWnd, "colour-dialog");
    EXPECT_EQ(dialog.GetWindowText(), L"Color Settings");
    // The loop counts on the control ids being consecutive from the group box to the demo slider.
    // A control missing from the dialog stops the test with its id.
    for (UINT id = CCoolColorDialog::IDC_SETTINGS_GROUP; id <= CCoolColorDialog::IDC_DEMO_SLIDER;
         ++id) {
        HWND control = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id));
        ASSERT_NE(control, nullptr) << id;
        // A skin object is found for the handle, so the control is drawn by the kit and can take
        // the set's colours.
        EXPECT_NE(CCoolAddOn::FromHandle(control), nullptr) << id;
    }
    const RECT client = ClientOf(dialog.m_hWnd);
    EXPECT_EQ(client.right, 376);
    EXPECT_EQ(client.bottom, 278);
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDOK), &ok);
    ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_EQ(ok.left, 226);
    EXPECT_EQ(ok.top, 250);
    EXPECT_EQ(dialog.GetDlgItemText(IDOK), L"OK");

    // The owner's colours are the current set; the buttons show them.
    EXPECT_EQ(dialog.CurrentSet().background, RGB(65, 57, 56));
    EXPECT_EQ(dialog.CurrentSet().text, RGB(255, 255, 255));
    EXPECT_EQ(dialog.CurrentSet().renderMode, 13u);
    EXPECT_EQ(dialog.ColorButton(2).GetButtonColor(), RGB(51, 111, 142));
    EXPECT_FALSE(ReflectionsOff());
    // The six words come in stored order, so the mode is word 5.
    std::uint32_t words[6] = {};
    EXPECT_TRUE(dialog.GetColorSet(words));
    EXPECT_EQ(words[5], 13u);
    // Without a place for the words the call fails and writes nothing.
    EXPECT_FALSE(dialog.GetColorSet(nullptr));

    // Sorted without regard to case, hyphens counted; the data says which
    // set an item is.
    const auto names = PresetNames();
    EXPECT_EQ(names, (std::vector<std::wstring>{L"- Default -", L"- Random -", L"- Windows -",
                                                L"Alpha", L"Black/White", L"Green", L"Grey 1",
                                                L"Grey 2", L"Hot Metal", L"Midnight Blue",
                                                L"my set", L"Producer", L"RedStar"}));
    // The item data is the set's number, not its place in the list: item 4, "Black/White", is set
    // 6, and item 3, "Alpha", is a user set, so its number is 11 or more.
    EXPECT_EQ(dialog.Presets().GetItemData(0), 0u);
    EXPECT_EQ(dialog.Presets().GetItemData(4), 6u);
    EXPECT_GE(dialog.Presets().GetItemData(3), 11u);
    EXPECT_EQ(dialog.Presets().GetCurSel(), 0);
}

TEST_F(ColorDialogTest, ChoosingBuiltInWindowsAndRandomSetsRecoloursTheDialog) {
    Open();
    // The frame flag belongs to the window rather than to a set, so it is added by hand here and
    // has to outlast each choice below.
    ColorSet framed = dialog.CurrentSet();
    framed.renderMode |= RM_FRAME; // kept through every set that follows
    dialog.ApplySet(framed);

    Choose(L"Black/White");
    EXPECT_EQ(dialog.Color(COOL_BACK), kBlackWhiteSet.background);
    // The dark shade is half the background: a set's mode brings auto shades, so shades follow
    // from the new colour.
    EXPECT_EQ(dialog.Color(COOL_BACK_DARK),
              CCoolAddOn::ScaleColor(kBlackWhiteSet.background, 0.5f));
    EXPECT_EQ(dialog.GetRenderMode(), 8 | RM_FRAME);
    EXPECT_TRUE(ReflectionsOff());
    // The children took it too.
    EXPECT_EQ(dialog.ColorButton(0).Color(COOL_BACK), kBlackWhiteSet.background);

    Choose(L"Green");
    EXPECT_EQ(dialog.CurrentSet().peakLow, kGreen.peakLow);
    EXPECT_EQ(dialog.Color(COOL_PEAK_LOW), kGreen.peakLow);
    EXPECT_EQ(dialog.GetRenderMode(), 9 | RM_FRAME);
    EXPECT_FALSE(ReflectionsOff());
    // The buttons are numbered like the fields, so button 4 shows the low peak colour.
    EXPECT_EQ(dialog.ColorButton(4).GetButtonColor(), kGreen.peakLow);

    // The system's colours, with the peak colours and the mode as they were.
    Choose(L"- Windows -");
    EXPECT_EQ(dialog.CurrentSet().background, ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(dialog.CurrentSet().text, ::GetSysColor(COLOR_BTNTEXT));
    // Green's peak colours are still there because the Windows set replaces just the others.
    EXPECT_EQ(dialog.CurrentSet().peakLow, kGreen.peakLow);
    EXPECT_EQ(dialog.CurrentSet().peakHigh, kGreen.peakHigh);
    EXPECT_EQ(dialog.GetRenderMode(), 9 | RM_FRAME);

    // Each choice of the random set seeds from the clock.
    Choose(L"- Random -");
    // The clock stands still, so both readings are 1000 and the seed is 1000 * 1000.
    const ColorSet first = RandomSet(RandomSeed(1000, 1000));
    EXPECT_EQ(dialog.CurrentSet().background, first.background);
    EXPECT_EQ(dialog.CurrentSet().text, first.text);
    EXPECT_EQ(dialog.GetRenderMode(), 9 | RM_FRAME);
    // A second later the same item gives another set, so choosing it again doesn't reuse the
    // earlier colours.
    seconds = 1001;
    Choose(L"- Random -");
    EXPECT_EQ(dialog.CurrentSet().background, RandomSet(RandomSeed(1001, 1001)).background);
}

TEST_F(ColorDialogTest, AStoredSetIsAppliedAndOneThatCantBeReadChangesNothing) {
    dialog.Store().WriteUserSet(L"Studio", kGreen);
    // The set has to exist while the dialog fills its list. It is deleted afterwards, so the list
    // still offers a name whose value is gone.
    dialog.Store().WriteUserSet(L"Gone", kBlackWhiteSet);
    Open();
    dialog.Store().DeleteUserSet(L"Gone");
    const ColorSet before = dialog.CurrentSet();
    Choose(L"Gone");
    // The read fails, and the dialog keeps the complete previous set instead of falling back to
    // default colours.
    EXPECT_EQ(dialog.CurrentSet(), before);
    Choose(L"Studio");
    EXPECT_EQ(dialog.Color(COOL_LUM), kGreen.statics);
    EXPECT_EQ(dialog.CurrentSet().background, kGreen.background);
}

TEST_F(ColorDialogTest, SavingAsksBeforeOverwritingAndAnEmptyNameIsTheUnnamedValue) {
    dialog.Store().WriteUserSet(L"Studio", kBlackWhiteSet);
    Open();
    Choose(L"Green");

    // A typed name, the answer to the question, whether the question is expected, and what the
    // store must hold under that name afterwards.
    struct Case {
        const wchar_t* name;
        bool yes;
        bool asked;
        ColorSet stored;
    };
    // What gets saved is the current set with the mode as applied. The owner has neither frame nor
    // no-caption, so Green's mode stays 9.
    ColorSet greenApplied = kGreen;
    greenApplied.renderMode = 9;
    // The rows build on each other: the first leaves the old "Studio" in place, so the second is
    // asked again. The last two names are new, so there is nothing to ask about.
    const Case cases[] = {
        {L"Studio", false, true, kBlackWhiteSet}, // No keeps the stored set
        {L"Studio", true, true, greenApplied},
        {L"New set", false, false, greenApplied},
        {L"", false, false, greenApplied},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that the count below belongs to this save alone.
        dialog.questions.clear();
        dialog.answerYes = c.yes;
        dialog.names.push_back(c.name);
        Command(CCoolColorDialog::IDC_SAVE);
        // Ends the test when the count is wrong, because the next check reads questions[0].
        ASSERT_EQ(dialog.questions.size(), c.asked ? 1u : 0u)
            << "a name of " << std::wstring(c.name).size();
        if (c.asked) {
            EXPECT_EQ(dialog.questions[0], L"The color set name 'Studio' is already used!\n"
                                           L"Do you want to overwrite it?");
        }
        EXPECT_EQ(dialog.Store().ReadUserSet(c.name), c.stored);
        // Once written, the list has it and shows it.
        if (c.yes || !c.asked) {
            // After a save the list selects the new item, also when its text is empty.
            EXPECT_EQ(dialog.Presets().GetLBText(dialog.Presets().GetCurSel()), c.name);
        }
    }
    // A name dialog left with Cancel saves nothing.
    const auto before = dialog.Store().UserSetNames();
    // The rows used up the queued names, so AskName returns false as after Cancel.
    Command(CCoolColorDialog::IDC_SAVE);
    EXPECT_EQ(dialog.Store().UserSetNames(), before);
}

TEST_F(ColorDialogTest, AColourButtonOpensTheChooserAndOnlyAChosenColourReachesTheDialog) {
    Open();
    std::vector<COLORREF> custom;
    DWORD flags = 0;
    COLORREF preselected = 0;
    bool choose = false;
    // Takes the place of the system's colour dialog: it notes what it was given and answers at
    // once.
    zk3x::skin::colors::testing::SetColorChooser([&](CHOOSECOLORW* cc) {
        // A chooser gets 16 custom colours. They are copied here because the test looks at them
        // after the call has ended.
        custom.assign(cc->lpCustColors, cc->lpCustColors + 16);
        flags = cc->Flags;
        preselected = cc->rgbResult;
        // Filled in even when the answer is Cancel, so the test shows that the dialog goes by the
        // return value and not by the colour left in the structure.
        cc->rgbResult = RGB(12, 34, 56);
        return choose ? TRUE : FALSE;
    });
    HWND text = ::GetDlgItem(dialog.m_hWnd, CCoolColorDialog::IDC_TEXT);
    Click(CentreOnScreen(text));
    PumpMessages();
    EXPECT_EQ(flags, CC_FULLOPEN | CC_RGBINIT);
    // The chooser starts with the colour that the clicked button shows, here the owner's white
    // text.
    EXPECT_EQ(preselected, RGB(255, 255, 255));
    ASSERT_EQ(custom.size(), 16u);
    // The first custom colours are those of the current set in stored order; system colours are
    // found further back, at 8 and 15.
    EXPECT_EQ(custom[0], RGB(65, 57, 56));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
    EXPECT_EQ(custom[2], RGB(51, 111, 142));
    EXPECT_EQ(custom[5], RGB(255, 255, 255));
    EXPECT_EQ(custom[8], ::GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(custom[15], ::GetSysColor(COLOR_BTNSHADOW));
    // Cancelled: nothing changed.
    EXPECT_EQ(dialog.CurrentSet().text, RGB(255, 255, 255));
    EXPECT_EQ(dialog.ColorButton(1).GetButtonColor(), RGB(255, 255, 255));

    choose = true;
    Click(ScreenPointOf(text, 30, 5)); // apart from the first: no double click
    PumpMessages();
    // The chosen colour has to reach three places: the button, the current set and the dialog's
    // own drawing, where the dark text shade is derived anew.
    EXPECT_EQ(dialog.ColorButton(1).GetButtonColor(), RGB(12, 34, 56));
    EXPECT_EQ(dialog.CurrentSet().text, RGB(12, 34, 56));
    EXPECT_EQ(dialog.Color(COOL_TEXT), RGB(12, 34, 56));
    EXPECT_EQ(dialog.Color(COOL_TEXT_DARK), CCoolAddOn::ScaleColor(RGB(12, 34, 56), 0.5f));
    // The swatch shows the colour (the dialog's mode has gradients: its
    // centre is the lighter shade).
    EXPECT_GT(CountPixels(text, CCoolAddOn::ScaleColor(RGB(12, 34, 56), 1.5f)), 0);
}

TEST_F(ColorDialogTest, ReflectionsOffTakesTheGradientAway) {
    // The dialog starts with the owner's mode 13, which includes the gradient, so there is
    // something to take away.
    Open();
    HWND box = ::GetDlgItem(dialog.m_hWnd, CCoolColorDialog::IDC_REFLECTIONS);
    ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    // Setting the check by message doesn't tell the dialog; this sends the click that makes it
    // read the box.
    Command(CCoolColorDialog::IDC_REFLECTIONS);
    EXPECT_EQ(dialog.GetRenderMode() & RM_GRADIENT, 0);
    // The mode is handed on to the dialog's controls, not just changed in the dialog itself.
    EXPECT_EQ(dialog.ColorButton(0).GetRenderMode() & RM_GRADIENT, 0);
    ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
    Command(CCoolColorDialog::IDC_REFLECTIONS);
    // Clearing the box brings the gradient back, so the change works in both directions.
    EXPECT_EQ(dialog.GetRenderMode() & RM_GRADIENT, RM_GRADIENT);
}

TEST_F(ColorDialogTest, ApplyingToAWindowSendsOnlyChangedColoursAndTheModeAndRestoresTitles) {
    Open();
    Choose(L"Green");
    Target other;
    ASSERT_TRUE(other.Create());
    other.SetWindowText(L"Panel");
    owner.SetWindowText(L"Main");
    other.SetColor(COOL_TEXT, kGreen.text); // already right: not sent
    // The main window shows the progress as well, so its titles are recorded and compared further
    // down.
    zk3x::skin::SetMainWindow(owner.m_hWnd);
    // Setting up the windows has already recorded titles; without this they would count as
    // progress.
    other.titles.clear();
    owner.titles.clear();
    dialog.ApplyColorsToWindow(other.m_hWnd);
    // Text and the red peak colour were right already.
    EXPECT_EQ(other.rolesSent, (std::vector<int>{COOL_BACK, COOL_LUM, COOL_PEAK_LOW}));
    // The mode is sent once, after which the window has Green's 9.
    EXPECT_EQ(other.modesSent, 1);
    EXPECT_EQ(other.Color(COOL_BACK), kGreen.background);
    EXPECT_EQ(other.GetRenderMode(), 9);
    // Seven progress titles, from no dots to eighteen in steps of three, and then the window's own
    // title again. Their number doesn't depend on how many colours had to be sent.
    const std::vector<std::wstring> progress{L"Working ",
                                             L"Working ...",
                                             L"Working ......",
                                             L"Working .........",
                                             L"Working ............",
                                             L"Working ...............",
                                             L"Working ..................",
                                             L"Panel"};
    EXPECT_EQ(other.titles, progress);
    EXPECT_EQ(owner.titles.back(), L"Main");
    // The main window gets as many titles as the target, the last of them its own "Main".
    EXPECT_EQ(owner.titles.size(), progress.size());
    // Not a window: nothing.
    dialog.ApplyColorsToWindow(nullptr);
    other.DestroyWindow();
}

// ---- The list of saved sets ----

class Organizer : public CCoolCDListDialog {
public:
    using CCoolCDListDialog::CCoolCDListDialog;
    bool AskYesNo(const std::wstring& text) override {
        questions.push_back(text);
        return answerYes;
    }
    std::vector<std::wstring> questions;
    // Yes unless a test says otherwise, the opposite of the colour dialog's helper, since most
    // deletions here are meant to go through.
    bool answerYes = true;
};

class ListDialogTest : public ColorDialogTest {
protected:
    // The four sets are stored before the colour dialog opens, so its preset list has them too.
    // The list window stays closed until a test calls OpenList.
    void SetUp() override {
        ColorDialogTest::SetUp();
        for (const wchar_t* name : {L"One", L"Two", L"Three", L"Four"})
            dialog.Store().WriteUserSet(name, kGreen);
        Open();
    }
    // The list goes first, because the colour dialog is its parent and the base class destroys
    // that one.
    void TearDown() override {
        if (list.m_hWnd != nullptr)
            list.DestroyWindow();
        ColorDialogTest::TearDown();
    }
    void OpenList() {
        ASSERT_TRUE(list.CreateModeless());
        PumpMessages();
    }
    // Adds to the selection: rows that aren't named keep their state, and a name that isn't listed
    // is passed over silently.
    void Select(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) {
            for (int i = 0; i < list.List().GetItemCount(); ++i) {
                if (list.List().GetItemText(i, 0) != name)
                    continue;
                LVITEMW item{};
                item.mask = LVIF_STATE;
                item.state = LVIS_SELECTED;
                // The mask limits the change to the selected bit, so focus and other states of the
                // row stay as they are.
                item.stateMask = LVIS_SELECTED;
                list.List().SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(&item));
            }
        }
    }
    void Press(UINT id) {
        list.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(list.m_hWnd, static_cast<int>(id))));
        PumpMessages();
    }
    // Reads the rows from top to bottom, so comparisons with it also check the sorting.
    std::vector<std::wstring> Listed() {
        std::vector<std::wstring> names;
        for (int i = 0; i < list.List().GetItemCount(); ++i)
            names.push_back(list.List().GetItemText(i, 0));
        return names;
    }
    // The colour dialog is a member of the base class and so already exists here; it also outlives
    // this list.
    Organizer list{&dialog, dialog.SharedTemplate()};
};

TEST_F(ListDialogTest, DeleteAsksOnlyWithASelectionAndRemovesEverySelectedSet) {
    OpenList();
    KeepPicture(list.m_hWnd, "colour-sets-list");
    EXPECT_EQ(list.GetWindowText(), L"Color Settings");
    // The Cancel button exists but is hidden.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(list.m_hWnd, IDCANCEL)));
    // Sorted by name, although the sets were stored in another order.
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Four", L"One", L"Three", L"Two"}));
    // Nothing is selected yet, so the button must neither ask nor delete.
    Press(CCoolCDListDialog::IDC_DELETE);
    EXPECT_TRUE(list.questions.empty());
    EXPECT_EQ(Listed().size(), 4u);

    Select({L"One", L"Three", L"Four"});
    list.answerYes = false;
    Press(CCoolCDListDialog::IDC_DELETE);
    ASSERT_EQ(list.questions.size(), 1u);
    EXPECT_EQ(list.questions[0], L"Are you sure to delete the selected color sets?");
    EXPECT_EQ(Listed().size(), 4u);

    // Selected again so that this step doesn't depend on what the refused deletion did to the
    // selection.
    Select({L"One", L"Three", L"Four"});
    list.answerYes = true;
    Press(CCoolCDListDialog::IDC_DELETE);
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Two"}));
    // The registry is checked as well as the list, since a row could vanish from the window while
    // its value stayed.
    EXPECT_EQ(dialog.Store().UserSetNames(), (std::vector<std::wstring>{L"Two"}));
    // One set is left, so the buttons still have something to work on; they are disabled once the
    // last one goes.
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(list.m_hWnd, CCoolCDListDialog::IDC_RENAME)));

    Select({L"Two"});
    Press(CCoolCDListDialog::IDC_DELETE);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(list.m_hWnd, CCoolCDListDialog::IDC_RENAME)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(list.m_hWnd, CCoolCDListDialog::IDC_DELETE)));
}

TEST_F(ListDialogTest, RenameMovesTheFirstSelectedSetAndASameNameDoesNothing) {
    OpenList();
    // The selected row, the name typed for it and the whole list expected afterwards.
    struct Case {
        const wchar_t* selected;
        const wchar_t* typed;
        std::vector<std::wstring> after;
    };
    // Each row starts from the list that the one before left. The third moves "ONE" onto the
    // existing "Two", so four sets become three.
    const Case cases[] = {
        {L"One", L"One", {L"Four", L"One", L"Three", L"Two"}},
        {L"One", L"ONE", {L"Four", L"ONE", L"Three", L"Two"}},
        {L"ONE", L"Two", {L"Four", L"Three", L"Two"}}, // overwritten, no question
    };
    for (const Case& c : cases) {
        Select({c.selected});
        // The name is queued in the colour dialog because the list asks for it through its
        // parent's AskName.
        dialog.names.push_back(c.typed);
        Press(CCoolCDListDialog::IDC_RENAME);
        EXPECT_EQ(Listed(), c.after);
    }
    // Unlike saving in the colour dialog, renaming onto an existing set overwrites it without a
    // question.
    EXPECT_TRUE(list.questions.empty());
    EXPECT_TRUE(dialog.Store().ReadUserSet(L"Two"));
}

TEST_F(ListDialogTest, RenameOutsideAColourDialogDoesNothing) {
    // The parent is a plain kit window, so there is no colour dialog that could be asked for a
    // name.
    Organizer alone(&owner, dialog.SharedTemplate());
    ASSERT_TRUE(alone.CreateModeless());
    PumpMessages();
    dialog.names.push_back(L"Renamed");
    // Every row is selected, so a missing selection can't be the reason why nothing happens.
    for (int i = 0; i < alone.List().GetItemCount(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_STATE;
        item.state = item.stateMask = LVIS_SELECTED;
        alone.List().SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(&item));
    }
    alone.SendMessage(WM_COMMAND, MAKEWPARAM(CCoolCDListDialog::IDC_RENAME, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.Store().ReadUserSet(L"Renamed"));
    // The queued name is still there, which shows that no name was asked for at all.
    EXPECT_EQ(dialog.names.size(), 1u);
    alone.DestroyWindow();
}

// ---- The name dialog ----

TEST_F(ColorDialogTest, TheNameDialogStartsWithNewOrThePresetNameAndHandsBackTheTypedOne) {
    Open();
    // An empty name and an existing one, the two ways in which the dialog can start.
    for (const wchar_t* preset : {L"", L"Studio"}) {
        CCoolCDNameDialog names(&dialog, dialog.SharedTemplate());
        // Has to be set before the window is made, since the edit gets its text at that time.
        names.m_strName = preset;
        ASSERT_TRUE(names.CreateModeless());
        PumpMessages();
        EXPECT_EQ(names.GetWindowText(), L"Save as");
        EXPECT_EQ(names.Edit().GetWindowText(), preset[0] == 0 ? L"New" : preset);
        // The edit spans both button columns above them.
        RECT edit{}, ok{}, cancel{};
        names.Edit().GetWindowRect(&edit);
        ::GetWindowRect(::GetDlgItem(names.m_hWnd, IDOK), &ok);
        ::GetWindowRect(::GetDlgItem(names.m_hWnd, IDCANCEL), &cancel);
        EXPECT_EQ(edit.left, ok.left);
        EXPECT_EQ(edit.right, cancel.right);
        // The buttons stand 8 pixels below the edit and 8 pixels apart.
        EXPECT_EQ(ok.top, edit.bottom + 8);
        EXPECT_EQ(cancel.left, ok.right + 8);
        names.Edit().SetWindowText(L"Typed");
        names.SendMessage(WM_COMMAND, IDOK, 0);
        // The typed text has replaced the starting name once OK is handled.
        EXPECT_EQ(names.m_strName, L"Typed");
        // Destroys the window only if it is still there after OK.
        if (names.m_hWnd != nullptr)
            names.DestroyWindow();
    }
}

// ---- Editing a sheet's colours in one call ----

DialogTemplate PageTemplate() {
    DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION;
    t.title = L"Page";
    t.cx = 150;
    t.cy = 100;
    // 400 is the id by which the page's data exchange finds this button.
    t.items.push_back(Item(400, zk3x::shell::kAtomButton, L"Mute", 0, 10, 40, 40, 14));
    return t;
}

class Page : public CCoolPropertyPage {
public:
    Page() : binary_(zk3x::shell::EncodeDialogTemplate(PageTemplate())) {
        // The template pointer leads into binary_, so those bytes have to stay in place for as
        // long as the page is used.
        m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary_.data());
    }
    // Ties `mute` to the button made from the template; the test reads the button's colours
    // through it.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 400, mute); }
    CCoolButton mute;

private:
    std::vector<std::uint8_t> binary_;
};

// The user chooses "Green" in the modal dialog and leaves it with `button`.
struct ChooseGreen {
    // A timer callback takes no data of its own, so the button to press is passed through this
    // static.
    static inline WPARAM button = IDOK;
    // EditColors doesn't return while its dialog is open, so the user's part runs from a timer
    // within the dialog's message loop. A tick that comes before the window exists does nothing
    // and leaves the timer running. Once the window is found the timer stops, so the choice is
    // made once. The final button is posted, not sent, so that it is handled after this callback
    // has returned.
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = ::FindWindowW(nullptr, L"Color Settings");
        if (box == nullptr)
            return;
        ::KillTimer(nullptr, id);
        HWND presets = ::GetDlgItem(box, CCoolColorDialog::IDC_PRESETS);
        const auto index = ::SendMessageW(presets, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(L"Green"));
        ::SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CCoolColorDialog::IDC_PRESETS, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(presets));
        ::PostMessageW(box, WM_COMMAND, button, 0);
    }
};

TEST_F(ColorDialogTest, EditColorsRecoloursTheSheetItsTabsItsPagesAndTheirControlsOnOkOnly) {
    Page page;
    CCoolYPropertySheet sheet(L"ZK32 CONTROL PANEL");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    PumpMessages();
    // The sheet is the main window and the edited one at once, so its title is used for progress
    // too.
    zk3x::skin::SetMainWindow(sheet.m_hWnd);
    const COLORREF before = sheet.Color(COOL_BACK);

    // Cancel comes first, while the sheet still has its old colours; Green was chosen in the
    // dialog by then, so a leak into the sheet would show.
    ChooseGreen::button = IDCANCEL;
    // A timer without a window gets its id from the system, and that id is needed to stop it
    // afterwards.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &ChooseGreen::Tick);
    EXPECT_EQ(EditColors(sheet.m_hWnd), IDCANCEL);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(sheet.Color(COOL_BACK), before);
    EXPECT_EQ(page.mute.Color(COOL_BACK), before);

    ChooseGreen::button = IDOK;
    timer = ::SetTimer(nullptr, 0, 10, &ChooseGreen::Tick);
    EXPECT_EQ(EditColors(sheet.m_hWnd), IDOK);
    ::KillTimer(nullptr, timer);
    PumpMessages();
    KeepPicture(sheet.m_hWnd, "sheet-recoloured");

    // One call has to reach each level: the sheet, its tabs, its own buttons, the page and the
    // control on the page.
    EXPECT_EQ(sheet.Color(COOL_BACK), kGreen.background);
    EXPECT_EQ(sheet.TabStrip().Color(COOL_BACK), kGreen.background);
    EXPECT_EQ(sheet.StandardButton(IDOK)->Color(COOL_LUM), kGreen.statics);
    EXPECT_EQ(page.Color(COOL_BACK), kGreen.background);
    EXPECT_EQ(page.mute.Color(COOL_BACK), kGreen.background);
    EXPECT_EQ(page.mute.Color(COOL_TEXT), kGreen.text);
    // The progress titles are gone and the sheet has its own title back.
    EXPECT_EQ(sheet.GetWindowText(), L"ZK32 CONTROL PANEL");
    // On screen: the sheet's corner in Green's gradient rim.
    const RECT client = ClientOf(sheet.m_hWnd);
    // right and bottom lie just outside the client area, so the last pixel is one less on both
    // axes. It has half of Green's background, the dark end of the gradient.
    EXPECT_EQ(ClientPixel(sheet.m_hWnd, client.right - 1, client.bottom - 1),
              CCoolAddOn::ScaleColor(kGreen.background, 0.5f));
    // The window goes while the sheet and page objects behind it still exist.
    sheet.DestroyWindow();
}

} // namespace
