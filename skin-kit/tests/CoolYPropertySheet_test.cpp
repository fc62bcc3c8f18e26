// The skinned property sheet and its tab strip on the headless display: the
// client area skinned under the system's frame, background images, the
// events that drop the composed picture, the skin handed to pages and
// children, both tab styles, tab changes the active page may refuse, the
// own frame and caption, and the caption the strip lends to a sheet without
// one.
#include "platform/ui/controls/tab_control.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/CoolYPropertySheet.h"
#include "skin-kit/CoolYTabCtrl.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

#include <functional>

namespace {

using namespace zk3x::skin::testing;
using zk3x::ui::testing::Click;
using zk3x::ui::testing::MouseMove;

constexpr DWORD kSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
constexpr COLORREF kImageColour = RGB(30, 160, 90);

DialogTemplate PageTemplate(const wchar_t* caption) {
    DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION;
    t.title = caption;
    t.cx = 150;
    t.cy = 100;
    t.items.push_back(Item(400, zk3x::shell::kAtomButton, L"Mute", 0, 10, 40, 40, 14));
    return t;
}

// A kit page that counts the kill-active questions and answers them as told.
class Page : public CCoolPropertyPage {
public:
    explicit Page(const wchar_t* caption)
        : binary_(zk3x::shell::EncodeDialogTemplate(PageTemplate(caption))) {
        m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary_.data());
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 400, mute); }
    BOOL OnKillActive() override {
        ++killActiveAsked;
        return mayLeave;
    }
    CCoolButton mute;
    int killActiveAsked = 0;
    bool mayLeave = true;

private:
    std::vector<std::uint8_t> binary_;
};

// A sheet that records where its tab control and OK button were before the
// kit's initialisation.
class Sheet : public CCoolYPropertySheet {
public:
    Sheet() : CCoolYPropertySheet(L"ZK32 CONTROL PANEL") {}
    BOOL OnInitDialog() override {
        okBefore = Place(IDOK);
        okTextBefore = GetDlgItemText(IDOK);
        return CCoolYPropertySheet::OnInitDialog();
    }
    RECT Place(int id) const {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(m_hWnd, id), &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    RECT okBefore{};
    std::wstring okTextBefore;
};

LRESULT HitTest(HWND hwnd, POINT client) {
    ::ClientToScreen(hwnd, &client);
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
}

RECT Inset(RECT r, int by) {
    ::InflateRect(&r, -by, -by);
    return r;
}

class CoolYSheetTest : public KitTest {
protected:
    void TearDown() override {
        if (sheet.m_hWnd != nullptr)
            sheet.DestroyWindow();
        KitTest::TearDown();
    }
    // Makes the sheet with `mode` set before its initialisation.
    void Make(int mode, DWORD style = kSheetStyle) {
        sheet.SetRenderMode(mode);
        sheet.AddPage(&mixer);
        sheet.AddPage(&output);
        ASSERT_TRUE(sheet.Create(nullptr, style));
        PumpMessages();
    }
    HWND Tab() { return sheet.TabStrip().m_hWnd; }
    RECT TabRect(int index) {
        RECT r{};
        sheet.TabStrip().GetItemRect(index, &r);
        return r;
    }
    Sheet sheet;
    Page mixer{L"Digital Mixer"};
    Page output{L"Output && Settings"};
};

TEST_F(CoolYSheetTest, TheDefaultModeKeepsTheSystemFrameAndSkinsTheClientTabsAndButtons) {
    Make(RM_DEFAULT);
    KeepPicture(sheet.m_hWnd, "sheet-default-mode");
    EXPECT_EQ(sheet.GetStyle() & WS_CAPTION, WS_CAPTION);
    EXPECT_FALSE(sheet.TookOwnFrame());
    EXPECT_EQ(sheet.CloseButton().m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(sheet.m_hWnd, AFX_IDC_TAB_CONTROL)),
              &sheet.TabStrip());

    // Kit buttons with the old ones' identifier, text, place and state.
    CCoolButton* ok = sheet.StandardButton(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(sheet.m_hWnd, IDOK)), ok);
    EXPECT_EQ(ok->GetWindowText(), sheet.okTextBefore);
    const RECT okNow = sheet.Place(IDOK);
    EXPECT_TRUE(::EqualRect(&okNow, &sheet.okBefore));
    EXPECT_EQ(ok->GetFont(), CCoolAddOn::NormalFont());
    ASSERT_NE(sheet.StandardButton(ID_APPLY_NOW), nullptr);
    EXPECT_FALSE(sheet.StandardButton(ID_APPLY_NOW)->IsWindowEnabled());
    EXPECT_NE(sheet.StandardButton(IDCANCEL), nullptr);
    EXPECT_EQ(sheet.StandardButton(IDHELP), nullptr);
    // The replacements still do the sheet's work: Apply is enabled by a page.
    mixer.SetModified(TRUE);
    EXPECT_TRUE(sheet.StandardButton(ID_APPLY_NOW)->IsWindowEnabled());

    // The client area is the gradient around the light point, handed out to
    // the children.
    const RECT client = ClientOf(sheet.m_hWnd);
    EXPECT_EQ(ClientPixel(sheet.m_hWnd, client.right - 2, client.bottom - 2),
              ClientPixel(sheet.m_hWnd, client.right - 3, client.bottom - 2));
    EXPECT_NE(ClientPixel(sheet.m_hWnd, 2, 2),
              ClientPixel(sheet.m_hWnd, client.right - 2, client.bottom - 2));
    CCoolBitmap* picture = nullptr;
    EXPECT_EQ(
        ::SendMessageW(sheet.m_hWnd, WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&picture)),
        1);
    EXPECT_NE(picture, nullptr);
}

TEST_F(CoolYSheetTest, HoverTextGoesToTheMessageBarWhenTheSheetHasOne) {
    Make(kFlatMode);
    // Without a bar nothing is shown, and the identifier is still kept.
    EXPECT_EQ(sheet.SendMessage(WM_SETMESSAGESTRING, 7, 0), 0);
    CStatic bar;
    ASSERT_TRUE(bar.Create(L"", WS_VISIBLE, RECT{0, 0, 100, 12}, &sheet, COOL_ID_MESSAGE_BAR));
    EXPECT_EQ(sheet.GetMessageBar(), &bar);
    EXPECT_EQ(
        sheet.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(L"Mutes the input")), 7);
    EXPECT_EQ(bar.GetWindowText(), L"Mutes the input");
    sheet.SendMessage(WM_SETMESSAGESTRING, 0, 0);
    EXPECT_EQ(bar.GetWindowText(), L"");
}

TEST_F(CoolYSheetTest, FlatModeFillsWithTheBackColourAndImagesReplaceItUnlessMissing) {
    Make(kFlatMode);
    const RECT client = ClientOf(sheet.m_hWnd);
    const POINT spot{client.right - 2, client.bottom - 2};
    EXPECT_EQ(ClientPixel(sheet.m_hWnd, spot.x, spot.y), sheet.Color(COOL_BACK));
    // The page paints nothing: the sheet's picture shows through it.
    EXPECT_EQ(ClientPixel(mixer.m_hWnd, 5, ClientOf(mixer.m_hWnd).bottom - 5),
              sheet.Color(COOL_BACK));

    const auto file = ScratchFolder() / "sheet-background.bmp";
    ASSERT_TRUE(WriteBitmapFile(file, 40, 30, kImageColour, RGB(255, 255, 0)));
    EXPECT_EQ(sheet.SetBackgroundImage(file.wstring().c_str(), FALSE), TRUE);
    PumpMessages();
    EXPECT_TRUE(sheet.HasBackgroundImage());
    // Stretched over the whole client area.
    EXPECT_EQ(ClientPixel(sheet.m_hWnd, spot.x, spot.y), kImageColour);
    RECT now = ClientOf(sheet.m_hWnd);
    EXPECT_TRUE(::EqualRect(&now, &client));

    EXPECT_EQ(sheet.SetBackgroundImage(L"Skinz\\background.bmp", FALSE), FALSE);
    PumpMessages();
    EXPECT_FALSE(sheet.HasBackgroundImage());
    EXPECT_EQ(ClientPixel(sheet.m_hWnd, spot.x, spot.y), sheet.Color(COOL_BACK));

    EXPECT_EQ(sheet.SetBackgroundImage(nullptr, FALSE), TRUE);
    EXPECT_FALSE(sheet.HasFramePicture());

    // Sized to the image: the client area takes its size, the frame stays.
    EXPECT_EQ(sheet.SetBackgroundImage(file.wstring().c_str(), TRUE), TRUE);
    now = ClientOf(sheet.m_hWnd);
    EXPECT_EQ(now.right, 40);
    EXPECT_EQ(now.bottom, 30);
    EXPECT_EQ(sheet.GetStyle() & WS_CAPTION, WS_CAPTION);
}

TEST_F(CoolYSheetTest, EveryEventThatChangesThePictureDropsItAndOthersKeepIt) {
    Make(kFlatMode);
    POINT light{10, 10};
    struct Case {
        const char* name;
        std::function<void()> event;
        bool drops;
    };
    const Case cases[] = {
        {"size", [&] { sheet.SetWindowPos(nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER); },
         true},
        {"colour", [&] { sheet.SendMessage(WM_COOL_SETCOLOR, COOL_BACK, RGB(9, 9, 9)); }, true},
        {"light point",
         [&] { sheet.SendMessage(WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&light)); },
         true},
        {"render mode", [&] { sheet.SendMessage(WM_COOL_SETRENDERMODE, 0, kFlatMode); }, true},
        {"system colours", [&] { sheet.SendMessage(WM_COOL_RESETCOLORS); }, true},
        {"other colour depth", [&] { sheet.SendMessage(WM_DISPLAYCHANGE, 16, 0); }, true},
        {"same colour depth", [&] { sheet.SendMessage(WM_DISPLAYCHANGE, 32, 0); }, false},
        {"title without frame", [&] { sheet.SetWindowText(L"Other"); }, false},
        {"activation without frame", [&] { sheet.SendMessage(WM_NCACTIVATE, FALSE, 0); }, false},
    };
    for (const Case& c : cases) {
        sheet.Invalidate(FALSE);
        PumpMessages();
        ASSERT_TRUE(sheet.HasFramePicture()) << c.name;
        c.event();
        EXPECT_EQ(!sheet.HasFramePicture(), c.drops) << c.name;
    }
    // The setters only store: the children keep their colours.
    EXPECT_NE(sheet.TabStrip().Color(COOL_BACK), RGB(9, 9, 9));
}

TEST_F(CoolYSheetTest, ApplySkinToPagesCopiesTheRolesAndGivesEachItsLightPoint) {
    Make(kFlatMode);
    // Roles that no shade rule would give, so that a derived one shows.
    sheet.SetRenderMode(RM_GRADIENT);
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        sheet.SetColor(role, RGB(10 * role, 200 - 10 * role, 7 + role));
    sheet.SetRenderMode(RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    sheet.SetLightPoint(POINT{200, 90});
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.ApplySkinToPages();

    for (Page* page : {&mixer, &output}) {
        for (int role = 0; role < COOL_COLOR_COUNT; ++role)
            EXPECT_EQ(page->Color(role), sheet.Color(role)) << "role " << role;
        EXPECT_EQ(page->GetRenderMode(), sheet.GetRenderMode());
        POINT place{0, 0};
        ::MapWindowPoints(page->m_hWnd, sheet.m_hWnd, &place, 1);
        EXPECT_EQ(page->LightPoint().x, 200 - place.x);
        EXPECT_EQ(page->LightPoint().y, 90 - place.y);
        // The page handed the skin on to its controls.
        EXPECT_EQ(page->mute.Color(COOL_TEXT), sheet.Color(COOL_TEXT));
        EXPECT_EQ(page->mute.GetRenderMode(), sheet.GetRenderMode());
    }
    // The sheet's own children: tab strip and buttons.
    for (CCoolAddOn* child : {static_cast<CCoolAddOn*>(&sheet.TabStrip()),
                              static_cast<CCoolAddOn*>(sheet.StandardButton(IDOK))}) {
        HWND hwnd = child->GetSkinHwnd();
        // Sent role by role: the child's own shade rule follows each primary.
        EXPECT_EQ(child->Color(COOL_LUM), sheet.Color(COOL_LUM));
        EXPECT_EQ(child->Color(COOL_PEAK_HIGH), sheet.Color(COOL_PEAK_HIGH));
        EXPECT_EQ(child->GetRenderMode(), sheet.GetRenderMode());
        const POINT expected = CCoolAddOn::ChildLightPoint(sheet.m_hWnd, POINT{200, 90}, hwnd);
        EXPECT_EQ(child->LightPoint().x, expected.x);
        EXPECT_EQ(child->LightPoint().y, expected.y);
        EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)),
                  CCoolAddOn::NormalFont());
    }
    // A page not made yet takes the colours too and its light point later.
    Sheet other;
    Page unmade(L"unmade");
    other.AddPage(&unmade);
    other.SetColor(COOL_TEXT, RGB(1, 2, 3));
    other.ApplySkinToPages();
    EXPECT_EQ(unmade.Color(COOL_TEXT), RGB(1, 2, 3));
}

TEST_F(CoolYSheetTest, StandardTabsStandOutBySelectionAndADisabledTabShowsNoText) {
    Make(kFlatMode);
    KeepPicture(sheet.m_hWnd, "sheet-tabs");
    HWND tab = Tab();
    const CCoolYTabCtrl& strip = sheet.TabStrip();
    struct Expect {
        int index;
        COLORREF fill, topLeft, text;
    };
    const Expect tabs[] = {
        {0, strip.Color(COOL_LUM), strip.Color(COOL_BACK_DARK), strip.Color(COOL_LUM_LIGHTER)},
        {1, strip.Color(COOL_LUM_DARK), strip.Color(COOL_BACK_LIGHT), strip.Color(COOL_LUM)},
    };
    for (const Expect& e : tabs) {
        const RECT r = TabRect(e.index);
        // Two pixels taller at the top and the bottom.
        EXPECT_EQ(ClientPixel(tab, r.left, r.top - 2), e.topLeft) << e.index;
        EXPECT_EQ(ClientPixel(tab, r.left + 2, r.bottom), e.fill) << e.index;
        EXPECT_GT(CountPixels(tab, r, e.text), 0) << e.index;
    }
    // The other text colour is in neither.
    EXPECT_EQ(CountPixels(tab, TabRect(1), strip.Color(COOL_LUM_LIGHTER)), 0);

    sheet.TabStrip().EnableTab(1, FALSE);
    EXPECT_FALSE(sheet.TabStrip().IsTabEnabled(1));
    PumpMessages();
    EXPECT_EQ(CountPixels(tab, TabRect(1), strip.Color(COOL_LUM)), 0);
    EXPECT_EQ(ClientPixel(tab, TabRect(1).left + 2, TabRect(1).bottom), strip.Color(COOL_LUM_DARK));
    // The mouse can't choose it, and the page is not even asked.
    const RECT r = TabRect(1);
    Click(ScreenPointOf(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    PumpMessages();
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(mixer.killActiveAsked, 0);
}

TEST_F(CoolYSheetTest, TheActivePageDecidesAMouseChangeFirstAndAKeyboardChangeThroughTheSheet) {
    Make(kFlatMode);
    HWND tab = Tab();
    // Clicks land apart, so that no two make a double click.
    int clicks = 0;
    auto clickTab = [&] {
        const RECT r = TabRect(1);
        Click(ScreenPointOf(tab, r.left + 4 + 10 * clicks++, (r.top + r.bottom) / 2));
        PumpMessages();
    };
    // The mouse rests away from the tabs.
    auto keyRight = [&] {
        MouseMove(POINT{900, 700});
        ::SetFocus(tab);
        zk3x::ui::testing::Key(VK_RIGHT, true);
        zk3x::ui::testing::Key(VK_RIGHT, false);
        PumpMessages();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool mayLeave;
        int askedTimes;
        int activeAfter;
    };
    const Case cases[] = {
        // The strip asks first; a refusal ends it there.
        {"mouse, refused", clickTab, false, 1, 0},
        // Agreed: the sheet's own handling asks again and changes.
        {"mouse, agreed", clickTab, true, 2, 1},
        {"keyboard, refused", keyRight, false, 1, 0},
        {"keyboard, agreed", keyRight, true, 1, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sheet.SetActivePage(0)) << c.name;
        mixer.killActiveAsked = 0;
        mixer.mayLeave = c.mayLeave;
        c.change();
        EXPECT_EQ(mixer.killActiveAsked, c.askedTimes) << c.name;
        EXPECT_EQ(sheet.GetActiveIndex(), c.activeAfter) << c.name;
        EXPECT_EQ(sheet.TabStrip().GetCurSel(), c.activeAfter) << c.name;
        mixer.mayLeave = true;
    }
}

TEST_F(CoolYSheetTest, ButtonTabsLieOnTheParentsPictureWithDoubleSunkenSelectionAndEmbossedText) {
    KitParent parent;
    ASSERT_TRUE(parent.Create());
    parent.Paint(RGB(90, 20, 140));
    CCoolYTabCtrl strip;
    ASSERT_TRUE(strip.Create(WS_VISIBLE | TCS_BUTTONS, RECT{10, 10, 290, 60}, &parent, 12320));
    strip.InsertItem(0, L"Digital Mixer");
    strip.InsertItem(1, L"About");
    for (int mode : {kFlatMode | RM_EMBOSSED, kFlatMode}) {
        strip.SetRenderMode(mode);
        strip.Invalidate();
        PumpMessages();
        HWND hwnd = strip.m_hWnd;
        const RECT client = ClientOf(hwnd);
        EXPECT_EQ(ClientPixel(hwnd, client.right - 2, client.bottom - 2), RGB(90, 20, 140));
        RECT selected{}, other{};
        strip.GetItemRect(0, &selected);
        strip.GetItemRect(1, &other);
        EXPECT_EQ(ClientPixel(hwnd, selected.left, selected.top), strip.Color(COOL_BACK_DARK));
        EXPECT_EQ(ClientPixel(hwnd, selected.left + 1, selected.top + 1),
                  strip.Color(COOL_BACK_DARK));
        EXPECT_EQ(ClientPixel(hwnd, other.left, other.top), strip.Color(COOL_BACK_LIGHT));
        EXPECT_EQ(ClientPixel(hwnd, other.left + 1, other.top + 1), RGB(90, 20, 140));
        EXPECT_GT(CountPixels(hwnd, selected, strip.Color(COOL_TEXT)), 0);
        EXPECT_GT(CountPixels(hwnd, other, strip.Color(COOL_TEXT_DARK)), 0);
        // The embossed copies lie inside the rings.
        const int shadows = CountPixels(hwnd, Inset(other, 2), strip.Color(COOL_BACK_DARK));
        if (mode & RM_EMBOSSED)
            EXPECT_GT(shadows, 0);
        else
            EXPECT_EQ(shadows, 0);
    }
    strip.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(CoolYSheetTest, FrameModeDrawsItsOwnFrameCaptionAndButtonsAndMovesOnlyTabsAndButtons) {
    Make(kFlatMode | RM_FRAME);
    KeepPicture(sheet.m_hWnd, "sheet-frame-mode");
    HWND hwnd = sheet.m_hWnd;
    EXPECT_TRUE(sheet.TookOwnFrame());
    EXPECT_EQ(sheet.GetStyle() & (WS_CAPTION | WS_THICKFRAME), 0u);
    EXPECT_EQ(sheet.GetExStyle() & WS_EX_DLGMODALFRAME, 0u);
    RECT window{};
    sheet.GetWindowRect(&window);
    const RECT client = ClientOf(hwnd);
    EXPECT_EQ(window.right - window.left, client.right);
    EXPECT_EQ(window.bottom - window.top, client.bottom);

    RECT strip = sheet.Place(AFX_IDC_TAB_CONTROL);
    EXPECT_EQ(strip.left, 7);
    EXPECT_EQ(strip.top, 25);
    const RECT ok = sheet.Place(IDOK);
    EXPECT_EQ(ok.left, sheet.okBefore.left);
    EXPECT_EQ(ok.top, sheet.okBefore.top + 20);
    // The page lies in the moved strip.
    RECT page{};
    ::GetWindowRect(mixer.m_hWnd, &page);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&page), 2);
    EXPECT_GT(page.top, strip.top + 10);

    struct Button {
        CCoolButton& button;
        int id;
        int right;
    };
    for (const Button& b : {Button{sheet.CloseButton(), COOL_ID_CLOSE, client.right - 7},
                            Button{sheet.MinimizeButton(), COOL_ID_MINIMIZE, client.right - 25}}) {
        ASSERT_NE(b.button.m_hWnd, nullptr) << b.id;
        EXPECT_EQ(b.button.GetDlgCtrlID(), b.id);
        const RECT place = sheet.Place(b.id);
        EXPECT_EQ(place.right, b.right) << b.id;
        EXPECT_EQ(place.right - place.left, 16) << b.id;
        EXPECT_EQ(place.top, 7) << b.id;
        EXPECT_EQ(place.bottom, 23) << b.id;
        EXPECT_NE(b.button.GetBitmap(), nullptr) << b.id;
    }

    // An opaque sheet is clipped to the rounded rectangle.
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(hwnd, region), ERROR);
    EXPECT_FALSE(region.PtInRegion(3, 3));
    EXPECT_TRUE(region.PtInRegion(3, client.bottom / 2));
    EXPECT_FALSE(region.PtInRegion(client.right - 3, client.bottom / 2));

    // The border, the title in the bold font and the grip lines.
    EXPECT_EQ(ClientPixel(hwnd, 3, client.bottom / 2), sheet.Color(COOL_BACK_DARK));
    const RECT caption = sheet.GetCaptionRect();
    EXPECT_EQ(caption.left, 23);
    EXPECT_EQ(caption.top, 7);
    EXPECT_EQ(caption.right, client.right - 43);
    EXPECT_EQ(caption.bottom, 23);
    EXPECT_GT(CountPixels(hwnd, caption, sheet.Color(COOL_TEXT)), 10);
    EXPECT_EQ(ClientPixel(hwnd, caption.right - 2, caption.top + 2), sheet.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(hwnd, caption.right - 2, caption.top + 3), sheet.Color(COOL_BACK_LIGHT));
    EXPECT_EQ(ClientPixel(hwnd, caption.right - 2, caption.top + 4), sheet.Color(COOL_BACK));

    EXPECT_EQ(HitTest(hwnd, POINT{caption.left + 40, caption.top + 8}), HTCAPTION);
    EXPECT_EQ(HitTest(hwnd, POINT{10, 10}), HTSYSMENU);
    EXPECT_EQ(HitTest(hwnd, POINT{client.right / 2, client.bottom - 4}), HTCLIENT);

    // In frame mode the title drops the picture and an activation only
    // repaints.
    PumpMessages();
    sheet.SendMessage(WM_NCACTIVATE, FALSE, 0);
    EXPECT_TRUE(sheet.HasFramePicture());
    sheet.SetWindowText(L"ZK32");
    EXPECT_FALSE(sheet.HasFramePicture());
    PumpMessages();

    // The caption buttons: minimise, then close ends the sheet.
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(COOL_ID_MINIMIZE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(sheet.MinimizeButton().m_hWnd));
    EXPECT_TRUE(sheet.IsIconic());
    sheet.ShowWindow(SW_RESTORE);
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(COOL_ID_CLOSE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(sheet.CloseButton().m_hWnd));
    PumpMessages();
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(CoolYSheetTest, ATransparentFrameSheetPaintsItsCornersInTheColourKey) {
    sheet.SetTransparency(200);
    Make(kFlatMode | RM_FRAME);
    HWND hwnd = sheet.m_hWnd;
    ASSERT_TRUE(sheet.IsTransparent());
    EXPECT_TRUE(sheet.GetExStyle() & WS_EX_LAYERED);
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(hwnd, region), ERROR);
    const RECT client = ClientOf(hwnd);
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), COOL_COLOR_KEY);
    EXPECT_EQ(ClientPixel(hwnd, 1, client.bottom / 2), COOL_COLOR_KEY);
    EXPECT_EQ(ClientPixel(hwnd, 3, client.bottom / 2), sheet.Color(COOL_BACK_DARK));
}

TEST_F(CoolYSheetTest, WithoutCaptionTheMainSheetsTabStripLendsItsFreeSpaceAsTheCaption) {
    Make(kFlatMode | RM_FRAME | RM_NOCAPTION);
    HWND hwnd = sheet.m_hWnd;
    // Nothing moves for a caption that isn't there.
    EXPECT_EQ(sheet.Place(IDOK).top, sheet.okBefore.top);
    EXPECT_TRUE(::IsRectEmpty(&sheet.GetCaptionRect()));

    zk3x::skin::SetMainWindow(hwnd);
    sheet.TabStrip().Invalidate();
    PumpMessages();
    KeepPicture(hwnd, "sheet-no-caption");
    const RECT last = TabRect(1);
    RECT expected{last.right, last.top + 1, ClientOf(Tab()).right, last.bottom};
    ::MapWindowPoints(Tab(), hwnd, reinterpret_cast<POINT*>(&expected), 2);
    const RECT caption = sheet.GetCaptionRect();
    EXPECT_TRUE(::EqualRect(&caption, &expected));
    const POINT middle{(caption.left + caption.right) / 2, (caption.top + caption.bottom) / 2};
    EXPECT_EQ(HitTest(hwnd, middle), HTCAPTION);
    // The strip under it lets the hit test through to the sheet.
    POINT onStrip = middle;
    ::MapWindowPoints(hwnd, Tab(), &onStrip, 1);
    EXPECT_EQ(HitTest(Tab(), onStrip), HTTRANSPARENT);

    // The icon area: n counts the close button, the minimise box and the
    // system menu.
    const int left = ClientOf(Tab()).right - 5 - (::GetSystemMetrics(SM_CXSMSIZE) + 3) * 3 +
                     ::GetSystemMetrics(SM_CXDLGFRAME);
    RECT icon{left, last.top + 4, left + ::GetSystemMetrics(SM_CXSMICON),
              last.top + 4 + ::GetSystemMetrics(SM_CYSMICON)};
    ::MapWindowPoints(Tab(), hwnd, reinterpret_cast<POINT*>(&icon), 2);
    const RECT iconArea = sheet.GetIconRect();
    EXPECT_TRUE(::EqualRect(&iconArea, &icon));
    EXPECT_EQ(HitTest(hwnd, POINT{icon.left + 2, icon.top + 2}), HTSYSMENU);
}

} // namespace
