// The framework's control classes against the real standard controls: what
// the panel's pages and dialogs ask of them.
#include "platform/base/clock.h"
#include "platform/ui/controls/color_chooser.h"
#include "platform/ui/framework/color_dialog.h"
#include "platform/ui/framework/controls.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/rich_edit_ctrl.h"
#include "platform/ui/framework/tooltip_ctrl.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"
#include "tests/support/private_run.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Evaluated during static initialisation, ahead of the tests, so the private headless run is set
// up before one of them makes a window. SetUp checks the result.
const bool g_isolated = zk3x::testing::UsePrivateHeadlessRun("framework-controls");

// Gives each test a fresh, visible top-level window as the parent of its controls. The styles
// matter to the system menu test: there is a caption and a system menu but no minimise box.
class WrapperTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the parent
    // window.
    void SetUp() override {
        ASSERT_TRUE(g_isolated);
        ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), L"parent",
                                     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10, 500,
                                     400, nullptr, nullptr));
    }
    void TearDown() override { parent_.DestroyWindow(); }
    CWnd parent_;
};

// The call succeeds only when the size is right and every requested group exists.
// ICC_WIN95_CLASSES fails although it includes the tab and list view classes that pass in the
// first row, and the last row fails on its size alone.
TEST(CommonControls, InitialisationAnswersForTheGroupsThatExist) {
    struct Case {
        DWORD size;
        DWORD groups;
        BOOL result;
    } cases[] = {
        {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES,
         TRUE},
        {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES, TRUE},
        {sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES, FALSE}, // tree view, progress...
        {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES, FALSE},
        {sizeof(INITCOMMONCONTROLSEX) + 4, ICC_TAB_CLASSES, FALSE},
    };
    for (const auto& c : cases) {
        INITCOMMONCONTROLSEX init{c.size, c.groups};
        EXPECT_EQ(InitCommonControlsEx(&init), c.result) << std::hex << c.groups;
    }
    // A null record is answered with FALSE.
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    for (const wchar_t* name :
         {WC_TABCONTROL, WC_LISTVIEW, TRACKBAR_CLASS, TOOLTIPS_CLASS, RICHEDIT_CLASSW}) {
        WNDCLASSEXW info{};
        // The size must be set before the call, which uses it to recognise the structure.
        info.cbSize = sizeof info;
        EXPECT_TRUE(GetClassInfoExW(nullptr, name, &info)) << "registered";
    }
}

// Item data must follow its item through sorting and deletion, and searches must ignore case,
// begin behind a given index and wrap round at the end.
TEST_F(WrapperTest, ListBoxKeepsItemDataWithItsItemAndSearchesWholeOrPrefix) {
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL,
                            RECT{4, 20, 113, 98}, &parent_, 1007));
    // A scenes list: each item owns its file's path.
    std::vector<std::unique_ptr<std::wstring>> paths;
    for (const wchar_t* name : {L"abc", L"Live", L"ab"}) {
        // Each path has its own heap allocation, so the pointers stored in the list stay valid
        // when the vector grows and moves its elements.
        paths.push_back(std::make_unique<std::wstring>(std::wstring(L".\\Scenes\\") + name));
        // In a sorted list AddString returns the place where the item landed, and the data must go
        // there: abc lands at 0, Live at 1, then ab at 0, pushing the others down.
        const int at = list.AddString(name);
        ASSERT_GE(at, 0);
        EXPECT_EQ(list.SetItemDataPtr(at, paths.back().get()), LB_OKAY);
    }
    // Sorted: ab, abc, Live; the data went with the text.
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(0), L"ab");
    EXPECT_EQ(*static_cast<std::wstring*>(list.GetItemDataPtr(0)), L".\\Scenes\\ab");
    EXPECT_EQ(*static_cast<std::wstring*>(list.GetItemDataPtr(2)), L".\\Scenes\\Live");
    // Past the end the pointer form gives null, while the number form below passes LB_ERR on,
    // widened to DWORD_PTR.
    EXPECT_EQ(list.GetItemDataPtr(3), nullptr);
    EXPECT_EQ(list.GetItemData(3), static_cast<DWORD_PTR>(LB_ERR));

    // `startAfter` is the index before the first one looked at, so -1 begins at the top. For "ab"
    // from 0, the prefix search meets abc at 1, while the exact search passes abc and Live and
    // wraps round to ab at 0. "Li" is no whole item but begins Live at 2.
    struct Search {
        const wchar_t* text;
        int startAfter;
        int exact;
        int prefix;
    } searches[] = {
        {L"AB", -1, 0, 0},   {L"abc", -1, 1, 1},     {L"ab", 0, 0, 1}, // wraps back to 0 exactly
        {L"live", -1, 2, 2}, {L"Li", -1, LB_ERR, 2}, {L"x", -1, LB_ERR, LB_ERR},
    };
    for (const auto& s : searches) {
        EXPECT_EQ(list.FindStringExact(s.startAfter, s.text), s.exact) << "exact " << s.text;
        EXPECT_EQ(list.FindString(s.startAfter, s.text), s.prefix) << "prefix " << s.text;
    }

    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    // Clearing the selection answers LB_ERR even though it works, the same value as for the bad
    // index 7 below. GetCurSel is what shows that it took effect.
    EXPECT_EQ(list.SetCurSel(-1), LB_ERR);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    EXPECT_EQ(list.SetCurSel(7), LB_ERR);

    // Removing an item moves the later items' data up with them.
    EXPECT_EQ(list.DeleteString(0), 2);
    EXPECT_EQ(*static_cast<std::wstring*>(list.GetItemDataPtr(0)), L".\\Scenes\\abc");
    // This drops the items and their data values; the strings the pointers led to still belong to
    // `paths`.
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItemDataPtr(0), nullptr);
    list.DestroyWindow();
}

TEST_F(WrapperTest, ComboBoxFindsTheWholeTextAndDeletesItems) {
    CComboBox presets;
    // The rectangle's height of 200 includes the dropped-down list, not just the closed box.
    ASSERT_TRUE(presets.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | CBS_HASSTRINGS,
                               RECT{18, 34, 202, 234}, &parent_, 21863));
    // Every item gets the same value, so the later check on index 0 holds whichever item has moved
    // there.
    for (const wchar_t* name : {L"- Default -", L"Green", L"Grey 1", L"Grey 2"})
        presets.SetItemData(presets.AddString(name), 7);
    // Sorted, the items are "- Default -", Green, Grey 1 and Grey 2. "grey" is no whole item, so
    // the exact search fails; as a prefix it finds Grey 1 at 2. Both ignore case.
    EXPECT_EQ(presets.FindStringExact(-1, L"grey"), CB_ERR);
    EXPECT_EQ(presets.FindString(-1, L"grey"), 2);
    EXPECT_EQ(presets.FindStringExact(-1, L"GREY 2"), 3);
    EXPECT_EQ(presets.GetLBTextLen(1), 5);
    // DeleteString answers with the number of items left, 3 of 4, and Green moves up to index 0.
    EXPECT_EQ(presets.DeleteString(0), 3);
    EXPECT_EQ(presets.FindStringExact(-1, L"- Default -"), CB_ERR);
    EXPECT_EQ(presets.GetItemData(0), 7u);
    presets.DestroyWindow();
}

// Adds nothing to CTabCtrl; it only gives the test an object of its own whose address can be told
// from the sheet's wrapper.
class COwnStrip : public CTabCtrl {};

TEST_F(WrapperTest, TheSheetsTabControlIsACTabCtrlWhoeverTookItOver) {
    // The page's template is built in memory instead of being loaded from a resource. The page
    // keeps only a pointer into `binary`, which is declared before the page and the sheet and so
    // outlives them.
    zk3x::shell::DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    t.title = L"Output && Settings";
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.cx = 200;
    t.cy = 100;
    const auto binary = zk3x::shell::EncodeDialogTemplate(t);
    CPropertyPage page;
    page.m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary.data());
    CPropertySheet sheet(L"Sheet");
    sheet.AddPage(&page);
    // Created modeless, so control comes back to the test with the sheet's window in place.
    ASSERT_TRUE(sheet.Create());
    CTabCtrl* tab = sheet.GetTabControl();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetDlgCtrlID(), AFX_IDC_TAB_CONTROL);
    // The wrapper is missing from the permanent map, which leaves the window free for a real owner
    // to subclass further down.
    EXPECT_EQ(CWnd::FromHandlePermanent(tab->m_hWnd), nullptr) << "the wrapper takes nothing over";
    tab->SetMinTabWidth(300);
    RECT item{};
    ASSERT_TRUE(tab->GetItemRect(0, &item));
    EXPECT_GE(item.right - item.left, 300);
    // The middle of the item's rectangle is used, so the hit does not depend on the exact size of
    // the tab.
    TCHITTESTINFO hit{{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, 0};
    EXPECT_EQ(tab->HitTest(&hit), 0);
    EXPECT_EQ(tab->GetRowCount(), 1);

    COwnStrip strip;
    // Subclassing puts `strip` in the permanent map under the tab's handle, and from then on
    // GetTabControl must answer with that object instead of the wrapper.
    ASSERT_TRUE(strip.SubclassWindow(tab->m_hWnd));
    EXPECT_EQ(sheet.GetTabControl(), &strip);
    // Let go while both the window and `strip` still exist, so the sheet is destroyed without the
    // strip attached.
    strip.UnsubclassWindow();
    sheet.DestroyWindow();
}

TEST_F(WrapperTest, MultipleSelectionListBoxReportsEverySelectedItem) {
    CListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_EXTENDEDSEL | LBS_HASSTRINGS, RECT{0, 0, 100, 100},
                            &parent_, 1));
    for (const wchar_t* text : {L"a", L"b", L"c", L"d"})
        list.AddString(text);
    // In a multiple-selection list SetSel adds to the selection, so 1 stays selected when 3 is.
    list.SetSel(1);
    list.SetSel(3);
    EXPECT_EQ(list.GetSelCount(), 2);
    // Filled with -1, which is no item index, so an entry that was not written would show.
    int picked[4] = {-1, -1, -1, -1};
    EXPECT_EQ(list.GetSelItems(4, picked), 2);
    EXPECT_EQ(picked[0], 1);
    EXPECT_EQ(picked[1], 3);
    EXPECT_NE(list.GetSel(3), 0);
    // Index -1 means all the items, so this one call clears the selection.
    list.SetSel(-1, FALSE);
    EXPECT_EQ(list.GetSelCount(), 0);
    list.DestroyWindow();
}

TEST_F(WrapperTest, ListCtrlWalksItsSelectionInIndexOrder) {
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_LIST, RECT{0, 0, 200, 80}, &parent_, 21867));
    for (const wchar_t* name : {L"Blue", L"Dark", L"Green", L"Night", L"Warm"})
        list.InsertItem(list.GetItemCount(), name);
    // GetNextSelectedItem returns the item at `at` and moves `at` on to the next, or to null at
    // the end. The limit of 10, twice the number of items, ends the loop if the position never
    // becomes null.
    auto walk = [&] {
        std::vector<int> seen;
        POSITION at = list.GetFirstSelectedItemPosition();
        while (at != nullptr && seen.size() < 10)
            seen.push_back(list.GetNextSelectedItem(at));
        return seen;
    };
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
    EXPECT_TRUE(walk().empty());
    for (int i : {0, 2, 4})
        list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(walk(), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.GetItemText(2, 0), L"Green");
    // The mask names the bits to change and the state their new values, so a state of 0 under
    // LVIS_SELECTED deselects the item and leaves its other bits alone.
    list.SetItemState(0, 0, LVIS_SELECTED);
    EXPECT_EQ(walk(), (std::vector<int>{2, 4}));
    EXPECT_TRUE(list.SetItemData(4, 42));
    EXPECT_EQ(list.GetItemData(4), 42u);
    list.DestroyWindow();
}

// Takes a report through the steps of being filled and formatted, then reads it back to see that
// each format changed only what its mask names.
TEST_F(WrapperTest, RichEditTakesTheReportsFormatsThroughTheWrapper) {
    ASSERT_TRUE(AfxInitRichEdit2());
    CRichEditCtrl report;
    ASSERT_TRUE(report.Create(WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, RECT{0, 0, 480, 300},
                              &parent_, 1002));
    EXPECT_TRUE(report.SetReadOnly());
    EXPECT_NE(report.GetStyle() & ES_READONLY, 0u);
    report.SetWindowText(L"\nZK32\n\nControl Panel:\tVERSION\nDriver:\t\tVERSION\n");
    // The answer is the colour before the call: first the system's window colour, as none was set
    // yet, then the colour this line sets.
    EXPECT_EQ(report.SetBackgroundColor(FALSE, RGB(20, 30, 40)), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(report.SetBackgroundColor(FALSE, RGB(1, 2, 3)), RGB(20, 30, 40));

    // Only the fields named in dwMask count. Heights are in twips, 20 to the point, so 230 is 11.5
    // points.
    CHARFORMAT2W base{};
    base.dwMask = CFM_SIZE | CFM_COLOR;
    base.yHeight = 230;
    base.crTextColor = RGB(200, 220, 240);
    // Set after the text is in place; the loop at the end expects this size and colour on the
    // existing lines too.
    EXPECT_TRUE(report.SetDefaultCharFormat(base));
    PARAFORMAT tabs{};
    // The indent is in the mask while its field stays 0, so the start indent is set to zero and
    // not left as it was.
    tabs.dwMask = PFM_STARTINDENT | PFM_TABSTOPS;
    tabs.cTabCount = 2;
    tabs.rgxTabs[0] = 2100;
    tabs.rgxTabs[1] = 3500;
    // A paragraph format goes to the paragraphs the selection touches, so the whole text is
    // selected to give every line the tab stops.
    report.SetSel(0, -1);
    EXPECT_TRUE(report.SetParaFormat(tabs));

    EXPECT_EQ(report.GetLineCount(), 6);
    EXPECT_EQ(report.LineIndex(1), 1);
    EXPECT_EQ(report.LineIndex(2), 6);
    EXPECT_EQ(report.LineIndex(9), -1);
    report.SetSel(report.LineIndex(1), report.LineIndex(2));
    EXPECT_EQ(report.GetSelText(), L"ZK32\r");
    CHARFORMATW bold{};
    bold.dwMask = CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    EXPECT_TRUE(report.SetSelectionCharFormat(bold));
    // Only the alignment is in the mask, so the tab stops set earlier have to survive; the loop
    // below checks the second one.
    PARAFORMAT centre{};
    centre.dwMask = PFM_ALIGNMENT;
    centre.wAlignment = PFA_CENTER;
    EXPECT_TRUE(report.SetParaFormat(centre));
    report.SetSel(0, 0);
    // Starting from -1 shows that the zeros come from the control.
    LONG start = -1, end = -1;
    report.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    struct Line {
        int line;
        bool bold;
        WORD alignment;
    } lines[] = {{1, true, PFA_CENTER}, {3, false, PFA_LEFT}};
    for (const auto& c : lines) {
        // One character is enough to read the line's format and avoids a mix of formats in the
        // selection.
        report.SetSel(report.LineIndex(c.line), report.LineIndex(c.line) + 1);
        CHARFORMAT2W got{};
        report.GetSelectionCharFormat(got);
        EXPECT_EQ((got.dwEffects & CFE_BOLD) != 0, c.bold) << c.line;
        EXPECT_EQ(got.yHeight, 230) << c.line;
        EXPECT_EQ(got.crTextColor, RGB(200, 220, 240)) << c.line;
        PARAFORMAT para{};
        report.GetParaFormat(para);
        EXPECT_EQ(para.wAlignment, c.alignment) << c.line;
        ASSERT_EQ(para.cTabCount, 2) << c.line;
        EXPECT_EQ(para.rgxTabs[1], 3500) << c.line;
    }
    report.DestroyWindow();
}

TEST_F(WrapperTest, ToolTipShowsItsToolsTextAfterTheDelayOfRelayedMoves) {
    // Time stands still until the test advances it, so the tip's delay passes without a real wait.
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock(clock);
    CStatic link;
    ASSERT_TRUE(
        link.Create(L"Visit", WS_VISIBLE | SS_NOTIFY, RECT{20, 20, 120, 36}, &parent_, 1006));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&link, TTS_ALWAYSTIP));
    // The tip is created with a child control, but a popup's owner is a top-level window, so the
    // link's parent is expected here.
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), parent_.m_hWnd) << "owned by the top level";
    // A tool is known by its window and its id together, which is why id 2 on the same window has
    // no text below. The tool starts with empty text and is given the real one by the update.
    ASSERT_TRUE(tip.AddTool(&link, L"", nullptr, 1));
    tip.UpdateTipText(L"http://www.example.com", &link, 1);
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_EQ(tip.GetText(&link, 1), L"http://www.example.com");
    EXPECT_EQ(tip.GetText(&link, 2), L"") << "another id is another tool";

    // A mouse move made by hand, at a point inside the link in its own client coordinates.
    MSG move{link.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5), 0, {}};
    tip.RelayEvent(&move);
    // The order counts: the relayed move starts the delay, the clock has to pass it, and only then
    // does pumping messages find the timer due and show the tip.
    clock.Advance(std::chrono::milliseconds(tip.GetDelayTime(TTDT_INITIAL)));
    zk3x::ui::testing::PumpMessages();
    EXPECT_TRUE(tip.IsWindowVisible());
    tip.Pop();
    EXPECT_FALSE(tip.IsWindowVisible());
    tip.DelTool(&link, 1);
    EXPECT_EQ(tip.GetToolCount(), 0);
    tip.DestroyWindow();
    link.DestroyWindow();
}

// Runs `step` on the colour chooser from its own loop once it shows.
struct WhileChooserOpen {
    // Static because a timer callback gets no pointer to an object, so only one of these may be in
    // use at a time.
    static inline std::function<void(HWND)> step;
    static inline bool ownerEnabled = true;
    static inline HWND owner = nullptr;
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        // The timer ticks every 10 ms from the moment it is set; until the chooser is there and
        // visible, a tick does nothing and leaves the work to the next one.
        HWND chooser =
            ::FindWindowW(zk3x::controls::kColorChooserClass, zk3x::controls::kColorChooserTitle);
        if (chooser == nullptr || !::IsWindowVisible(chooser))
            return;
        ::KillTimer(nullptr, id);
        // Read now, while the chooser is open, because the owner is enabled again by the time
        // DoModal returns.
        ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
        // Moved out of the static first, so this call holds the function while it runs.
        auto run = std::move(step);
        if (run)
            run(chooser);
    }
    // Has to be constructed before DoModal, which blocks the caller; the ticks then arrive through
    // the dialog's own message loop.
    WhileChooserOpen(HWND o, std::function<void(HWND)> s) {
        owner = o;
        step = std::move(s);
        ::SetTimer(nullptr, 0, 10, &Tick);
    }
};

// Counts the modal calls and still passes them on to CWnd, so the owner behaves as it would
// without the counting.
class CRecordingOwner : public CWnd {
public:
    void BeginModalState() override {
        ++begins;
        CWnd::BeginModalState();
    }
    void EndModalState() override {
        ++ends;
        CWnd::EndModalState();
    }
    int begins = 0;
    int ends = 0;
};

TEST_F(WrapperTest, ColorDialogPreselectsTheColourAndAnswersOkOrCancel) {
    CRecordingOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0,
                               300, 200, nullptr, nullptr));
    struct Case {
        UINT key;
        INT_PTR result;
    } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
    for (const auto& c : cases) {
        CColorDialog dialog(RGB(55, 68, 89), CC_FULLOPEN, &owner);
        EXPECT_NE(dialog.m_cc.Flags & CC_RGBINIT, 0u);
        // The chooser works on this array of 16 colours through the pointer, so it must stay alive
        // until DoModal has returned.
        COLORREF custom[16];
        for (int i = 0; i < 16; ++i)
            custom[i] = RGB(i, i, i);
        dialog.m_cc.lpCustColors = custom;
        // Being static, the key can be read in the lambda without a capture; it is set anew for
        // each case.
        static UINT s_key;
        s_key = c.key;
        WhileChooserOpen run(owner.m_hWnd, [](HWND) {
            zk3x::ui::testing::Key(s_key, true);
            zk3x::ui::testing::Key(s_key, false);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        // The key is pressed without picking another colour, so OK and Cancel both leave the
        // initial one.
        EXPECT_EQ(dialog.GetColor(), RGB(55, 68, 89));
        EXPECT_EQ(custom[3], RGB(3, 3, 3)) << "the caller's table is the chooser's";
        EXPECT_FALSE(WhileChooserOpen::ownerEnabled);
    }
    // One begin and one end for each of the two cases, whether it ended in OK or Cancel.
    EXPECT_EQ(owner.begins, 2);
    EXPECT_EQ(owner.ends, 2);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // No initial colour: nothing is preselected.
    CColorDialog plain;
    EXPECT_EQ(plain.m_cc.Flags & CC_RGBINIT, 0u);
    owner.DestroyWindow();
}

TEST_F(WrapperTest, SystemMenuIsTheWindowsOwnAndTakesADefaultAndNewItems) {
    // The parent has a dialog's system menu (no minimise box): Move and
    // Close. Making Minimize the default fails until the item exists.
    CMenu* menu = parent_.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(parent_.GetSystemMenu(FALSE), menu) << "one object for the one menu";
    // The count also serves as the position of the item appended below, since positions start at
    // 0.
    const UINT before = menu->GetMenuItemCount();
    ASSERT_GT(before, 0u);
    EXPECT_FALSE(menu->SetDefaultItem(SC_MINIMIZE));
    // The failed call must leave the old default, Close, in place.
    EXPECT_EQ(menu->GetDefaultItem(0), static_cast<UINT>(SC_CLOSE));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, SC_MINIMIZE, L"Minimize"));
    ASSERT_EQ(menu->GetMenuItemCount(), before + 1);
    EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(before)), static_cast<UINT>(SC_MINIMIZE));
    wchar_t text[32] = {};
    menu->GetMenuString(before, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Minimize");
    EXPECT_TRUE(menu->SetDefaultItem(SC_MINIMIZE));
    EXPECT_EQ(menu->GetDefaultItem(0), static_cast<UINT>(SC_MINIMIZE));
    // The temporary object never destroys the window's menu.
    const HMENU handle = menu->m_hMenu;
    // Deletes the temporary CMenu objects, so `menu` must not be used after this line. The handle
    // was copied beforehand, and the checks that follow go through it.
    CMenu::DeleteTempMap();
    EXPECT_TRUE(::IsMenu(handle));
    EXPECT_EQ(::GetSystemMenu(parent_.m_hWnd, FALSE), handle);
    // TRUE puts the window's standard menu back and returns no menu.
    EXPECT_EQ(parent_.GetSystemMenu(TRUE), nullptr);

    // A window with a minimise box has the item from the start.
    CWnd framed;
    ASSERT_TRUE(framed.CreateEx(0, AfxRegisterWndClass(0), L"framed",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 100, 80,
                                nullptr, nullptr));
    EXPECT_TRUE(framed.GetSystemMenu(FALSE)->SetDefaultItem(SC_MINIMIZE));
    framed.DestroyWindow();
}

TEST(MenuWrapper, ATrayMenuTakesItsStyleGlyphsAndIsEmptiedFromTheEnd) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu extra;
    ASSERT_TRUE(extra.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 34111, L"&Hide");
    menu.SetDefaultItem(34111);
    // With MF_POPUP the identifier argument carries the sub-menu's handle, and the sub-menu
    // becomes part of this menu.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(extra.m_hMenu), L"More");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_CHECKED, 34112, L"&Exit");

    MENUINFO info{};
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_CHECKORBMP;
    ASSERT_TRUE(menu.SetMenuInfo(&info));
    MENUINFO back{};
    back.fMask = MIM_STYLE;
    ASSERT_TRUE(menu.GetMenuInfo(&back));
    EXPECT_EQ(back.dwStyle & MNS_CHECKORBMP, MNS_CHECKORBMP);

    MENUITEMINFOW glyph{};
    glyph.fMask = MIIM_BITMAP;
    glyph.hbmpItem = HBMMENU_POPUP_MINIMIZE;
    // TRUE makes the first argument a position; without it, as in the lookup of 34112 below, it is
    // an identifier.
    ASSERT_TRUE(menu.SetMenuItemInfo(0, &glyph, TRUE));
    MENUITEMINFOW read{};
    read.fMask = MIIM_BITMAP | MIIM_ID | MIIM_STATE;
    ASSERT_TRUE(menu.GetMenuItemInfo(34112, &read));
    EXPECT_EQ(read.wID, 34112u);
    EXPECT_NE(read.fState & MFS_CHECKED, 0u);
    // Cleared so that the values checked next cannot be left over from the call before.
    read = {};
    read.fMask = MIIM_BITMAP | MIIM_SUBMENU;
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &read, TRUE));
    EXPECT_EQ(read.hbmpItem, HBMMENU_POPUP_MINIMIZE);
    ASSERT_TRUE(menu.GetMenuItemInfo(1, &read, TRUE));
    EXPECT_EQ(read.hSubMenu, extra.m_hMenu);

    // Emptied as the tray does it: a sub-menu is removed (it lives on), any
    // other item deleted.
    for (int i = static_cast<int>(menu.GetMenuItemCount()) - 1; i >= 0; --i) {
        // Counting down from 3 to 0 keeps the positions still to come valid as items go.
        // DeleteMenu on the item at 1 would destroy the sub-menu that `extra` holds, whereas
        // RemoveMenu only detaches it.
        if (menu.GetSubMenu(i) != nullptr)
            menu.RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
        else
            menu.DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    }
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    EXPECT_TRUE(::IsMenu(extra.m_hMenu));
}

} // namespace
