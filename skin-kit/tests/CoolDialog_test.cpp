// The kit's dialog on real windows of the headless display: its own frame
// and caption (hit tests, dragging, the close and minimise buttons), child
// dialogs without it, the rounded region or the colour key, background
// images, the message bar, skins taken from the parent and handed down.
#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

#include <functional>
#include <unistd.h>

namespace {

using namespace zk3x::skin::testing;

// RM_FRAME asks for the kit's own frame and caption. It takes effect on top-level dialogs; the
// child dialog test shows that a child carrying the same bit stays without them.
constexpr int kFlatFramed = kFlatMode | RM_FRAME;
// Each style has a visible counterpart in the kit's frame: the system menu brings the icon and the
// minimise box its button. DS_MODALFRAME makes the system add WS_EX_DLGMODALFRAME, which the first
// test expects to be removed.
constexpr DWORD kFramedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
// A private message from the application range; it is posted, so it arrives when messages are next
// dispatched and not inside the initialisation.
constexpr UINT kScript = WM_APP + 1;

// A dialog that records its window before and after the kit's
// initialisation and runs a script once its modal loop is going.
class ScriptedDialog : public TemplateDialog {
public:
    using TemplateDialog::TemplateDialog;
    // The window rectangle and the label's place are taken on both sides of the base call, because
    // that call strips the system frame, resizes the window and moves the children. A test can
    // then compare the two states from its script.
    BOOL OnInitDialog() override {
        ::GetWindowRect(m_hWnd, &windowBefore);
        // The label is optional: a template without control 100 leaves both points at zero.
        if (HWND label = ::GetDlgItem(m_hWnd, 100))
            labelBefore = ChildPlace(label);
        TemplateDialog::OnInitDialog();
        if (HWND label = ::GetDlgItem(m_hWnd, 100))
            labelAfter = ChildPlace(label);
        // Posting delays the script until the modal loop runs. Run directly from here, it would
        // meet a dialog that is not yet fully set up.
        PostMessage(kScript);
        // TRUE lets the dialog manager choose the control that gets the focus.
        return TRUE;
    }
    // Takes the script message out before the kit sees it and passes everything else on. TRUE with
    // *result set means that the message is dealt with.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == kScript) {
            if (script)
                script();
            *result = 0;
            return TRUE;
        }
        return TemplateDialog::OnWndMsg(message, wParam, lParam, result);
    }
    // GetWindowRect answers in screen coordinates; they are converted to this dialog's client
    // area, so the values stay comparable after the window itself has moved.
    POINT ChildPlace(HWND child) const {
        RECT r{};
        ::GetWindowRect(child, &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(m_hWnd, &p);
        return p;
    }
    RECT windowBefore{};
    POINT labelBefore{}, labelAfter{};
    // May stay empty, in which case the posted message does nothing.
    std::function<void()> script;
};

// The label has the identifier 100 that ScriptedDialog looks up to measure how far the children
// move.
DialogTemplate FramedTemplate(DWORD style = kFramedStyle) {
    auto t = BasicTemplate(style, L"Scenes");
    t.items.push_back(Item(100, zk3x::shell::kAtomStatic, L"label", 0, 10, 10, 60, 10));
    return t;
}

// WM_NCHITTEST expects screen coordinates packed into two 16-bit words. The casts keep the low
// word of each, from which the receiver can restore the sign of a negative coordinate.
LRESULT HitTest(HWND hwnd, POINT screen) {
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
}

class CoolDialogTest : public KitTest {};

// DoModal does not return until the dialog ends, so all checks on the live window sit in the
// script. The script finishes by clicking the close button, which ends the loop with IDOK.
TEST_F(CoolDialogTest, ATopLevelFrameDialogIsDraggedByItsCaptionAndClosesWithOk) {
    ScriptedDialog dialog(FramedTemplate());
    dialog.SetRenderMode(kFlatFramed);
    dialog.script = [&] {
        HWND hwnd = dialog.m_hWnd;
        ::UpdateWindow(hwnd);
        PumpMessages();
        KeepPicture(hwnd, "dialog-own-frame");

        // The system frame and caption are gone; the window is the old
        // client area grown by 7 and by 25 at the top, and the children
        // moved with it.
        EXPECT_EQ(dialog.GetStyle() & WS_CAPTION, 0u);
        EXPECT_EQ(dialog.GetExStyle() & WS_EX_DLGMODALFRAME, 0u);
        RECT now{};
        ::GetWindowRect(hwnd, &now);
        const RECT& before = dialog.windowBefore;
        // The system frame took 3 + 1 pixels at each side, so the old client began at left + 4;
        // less the new border of 7 the window starts at left - 3. At the top the old client began
        // at top + 23, and less 25 this gives top - 2.
        EXPECT_EQ(now.left, before.left + 3 + 1 - 7);
        EXPECT_EQ(now.top, before.top + 19 + 3 + 1 - 18 - 7);
        EXPECT_EQ(now.right, before.right - 3 - 1 + 7);
        EXPECT_EQ(now.bottom, before.bottom - 3 - 1 + 7);
        // In client coordinates the label moves by 7 and 25, which offsets the growth of the
        // window: left - 3 + 7 equals the former left + 4. On the screen the label stays where it
        // was.
        EXPECT_EQ(dialog.labelAfter.x, dialog.labelBefore.x + 7);
        EXPECT_EQ(dialog.labelAfter.y, dialog.labelBefore.y + 25);

        // The own buttons, close at the right and minimise 18 pixels left.
        const RECT client = ClientOf(hwnd);
        HWND close = ::GetDlgItem(hwnd, COOL_ID_CLOSE);
        HWND minimize = ::GetDlgItem(hwnd, COOL_ID_MINIMIZE);
        ASSERT_NE(close, nullptr);
        ASSERT_NE(minimize, nullptr);
        // The minimise button lies 18 further left, at 23 + 18 = 41 from the right edge.
        EXPECT_EQ(dialog.ChildPlace(close).x, client.right - 23);
        EXPECT_EQ(dialog.ChildPlace(close).y, 7);
        EXPECT_EQ(dialog.ChildPlace(minimize).x, client.right - 41);

        // Caption bar and icon.
        EXPECT_EQ(dialog.GetCaptionRect().left, 23);
        EXPECT_EQ(dialog.GetCaptionRect().top, 7);
        EXPECT_EQ(dialog.GetCaptionRect().right, client.right - 43);
        EXPECT_EQ(dialog.GetCaptionRect().bottom, 23);
        // The three points fall on the bar between the icon and the buttons, on the icon square,
        // and below the bar, which ends at 23.
        EXPECT_EQ(HitTest(hwnd, ScreenPointOf(hwnd, 60, 12)), HTCAPTION);
        EXPECT_EQ(HitTest(hwnd, ScreenPointOf(hwnd, 10, 10)), HTSYSMENU);
        EXPECT_EQ(HitTest(hwnd, ScreenPointOf(hwnd, 60, 50)), HTCLIENT);
        // The icon shows at (7, 7) over the plain background.
        const RECT icon{7, 7, 23, 23};
        EXPECT_LT(CountPixels(hwnd, icon, dialog.Color(COOL_BACK)), 16 * 16);
        // The border: one pixel of COOL_BACK_DARK 3 pixels inside.
        EXPECT_EQ(ClientPixel(hwnd, 3, client.bottom / 2), dialog.Color(COOL_BACK_DARK));
        EXPECT_EQ(ClientPixel(hwnd, 4, client.bottom / 2), dialog.Color(COOL_BACK));

        // Dragged by the caption bar.
        RECT start{};
        ::GetWindowRect(hwnd, &start);
        // The same caption point that answered HTCAPTION above; moving the mouse by (30, 20) must
        // move the window by exactly as much.
        const POINT grip = ScreenPointOf(hwnd, 60, 12);
        zk3x::ui::testing::MouseButton(0, true, grip);
        zk3x::ui::testing::MouseMove(POINT{grip.x + 30, grip.y + 20});
        zk3x::ui::testing::MouseButton(0, false, POINT{grip.x + 30, grip.y + 20});
        PumpMessages();
        RECT moved{};
        ::GetWindowRect(hwnd, &moved);
        EXPECT_EQ(moved.left, start.left + 30);
        EXPECT_EQ(moved.top, start.top + 20);

        // This has to stay the last step, because the click ends the modal loop and the window
        // with it.
        zk3x::ui::testing::Click(CentreOnScreen(close));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(CoolDialogTest, TheMinimiseButtonMinimisesAndADialogWithoutSystemMenuShowsNoIcon) {
    // The style lacks WS_SYSMENU but keeps the minimise box, so the caption has a button and no
    // icon. The dialog is modeless, so the test can go on working with it after it has been
    // minimised.
    TemplateDialog dialog(FramedTemplate(WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX));
    dialog.SetRenderMode(kFlatFramed);
    ASSERT_TRUE(dialog.CreateModeless());
    dialog.ShowWindow(SW_SHOW);
    PumpMessages();
    HWND hwnd = dialog.m_hWnd;
    // No system menu: the caption starts at 7 and nothing answers HTSYSMENU.
    EXPECT_EQ(dialog.GetCaptionRect().left, 7);
    // The same point answers HTSYSMENU in a dialog with a system menu. Here the caption covers the
    // icon's place as well.
    EXPECT_EQ(HitTest(hwnd, ScreenPointOf(hwnd, 10, 10)), HTCAPTION);
    // A square the size of the icon, just below the caption, holds nothing but background.
    EXPECT_EQ(CountPixels(hwnd, RECT{7, 24, 23, 40}, dialog.Color(COOL_BACK)), 16 * 16);

    HWND minimize = ::GetDlgItem(hwnd, COOL_ID_MINIMIZE);
    ASSERT_NE(minimize, nullptr);
    zk3x::ui::testing::Click(CentreOnScreen(minimize));
    PumpMessages();
    EXPECT_TRUE(::IsIconic(hwnd));
    dialog.DestroyWindow();
}

TEST_F(CoolDialogTest, AChildDialogNeverDrawsTheOwnFrame) {
    TemplateDialog host(BasicTemplate(WS_POPUP | WS_VISIBLE, L"Host"));
    // The host's skin is set before the child is created, since the child takes it over. RM_FRAME
    // is part of it, so the child really receives the bit that it must not act on.
    host.SetRenderMode(kFlatFramed | RM_EMBOSSED);
    host.SetColor(COOL_BACK, RGB(40, 90, 60));
    ASSERT_TRUE(host.CreateModeless());

    // The system menu and minimise styles would earn a top-level dialog its icon and button;
    // WS_CHILD must outweigh them.
    auto t = BasicTemplate(WS_CHILD | WS_VISIBLE | DS_CONTROL | WS_SYSMENU | WS_MINIMIZEBOX);
    t.x = 20;
    t.y = 30;
    t.cx = 100;
    t.cy = 60;
    TemplateDialog child(t, &host);
    ASSERT_TRUE(child.CreateModeless(&host));
    PumpMessages();
    KeepPicture(host.m_hWnd, "dialog-child");

    // The child took the host's skin, frame bit included, and still has no
    // frame, no buttons and no caption bar.
    EXPECT_EQ(child.GetRenderMode(), kFlatFramed | RM_EMBOSSED);
    EXPECT_EQ(child.Color(COOL_BACK), RGB(40, 90, 60));
    EXPECT_EQ(::GetDlgItem(child.m_hWnd, COOL_ID_CLOSE), nullptr);
    EXPECT_EQ(::GetDlgItem(child.m_hWnd, COOL_ID_MINIMIZE), nullptr);
    EXPECT_TRUE(::IsRectEmpty(&child.GetCaptionRect()));
    const RECT client = ClientOf(child.m_hWnd);
    // The count equals width times height, so not one pixel of a border, caption or button was
    // drawn.
    EXPECT_EQ(CountPixels(child.m_hWnd, client, RGB(40, 90, 60)), client.right * client.bottom);
    EXPECT_EQ(HitTest(child.m_hWnd, ScreenPointOf(child.m_hWnd, 10, 10)), HTCLIENT);
    // The system destroys the child window together with its host.
    host.DestroyWindow();
}

// The dialog becomes transparent only if layered windows are available and its alpha is below 255.
// Otherwise its shape comes from a window region. The three cases try each condition failing alone
// and then both holding.
TEST_F(CoolDialogTest, AnOpaqueDialogIsClippedToARoundedRegionAndATransparentOneUsesTheKey) {
    struct Case {
        const char* name;
        bool layeredEntry;
        BYTE alpha;
        bool transparent;
    };
    const Case cases[] = {
        {"alpha 255", true, 255, false},
        {"no layered windows", false, 128, false},
        {"alpha 200", true, 200, true},
    };
    for (const Case& c : cases) {
        // Passing a null entry plays a system without layered windows. Clearing takes that back,
        // which the third case needs because it follows the second.
        if (c.layeredEntry)
            zk3x::skin::testing::ClearLayeredWindowEntry();
        else
            zk3x::skin::testing::SetLayeredWindowEntry(nullptr);
        TemplateDialog dialog(FramedTemplate());
        dialog.SetRenderMode(kFlatFramed);
        dialog.SetTransparency(c.alpha);
        ASSERT_TRUE(dialog.CreateModeless()) << c.name;
        dialog.ShowWindow(SW_SHOW);
        PumpMessages();
        HWND hwnd = dialog.m_hWnd;
        const RECT client = ClientOf(hwnd);
        // The BOOL is compared with FALSE first, so that any nonzero value matches the bool in the
        // table.
        EXPECT_EQ(dialog.IsTransparent() != FALSE, c.transparent) << c.name;
        EXPECT_EQ((dialog.GetExStyle() & WS_EX_LAYERED) != 0, c.transparent) << c.name;
        CRgn region;
        // GetWindowRgn copies into a region that already exists, so an empty one is made first. It
        // answers ERROR when the window has no region, which is what the transparent case expects.
        region.CreateRectRgn(0, 0, 0, 0);
        const int kind = ::GetWindowRgn(hwnd, region);
        if (c.transparent) {
            KeepPicture(hwnd, "dialog-colour-key");
            EXPECT_EQ(kind, ERROR) << c.name;
            // The corners and the edge outside the border are the key.
            EXPECT_EQ(ClientPixel(hwnd, 0, 0), COOL_COLOR_KEY) << c.name;
            // Column 1 lies outside the border line in column 3, so it shows the key colour, while
            // column 3 itself is drawn in the border colour.
            EXPECT_EQ(ClientPixel(hwnd, 1, client.bottom / 2), COOL_COLOR_KEY) << c.name;
            EXPECT_EQ(ClientPixel(hwnd, 3, client.bottom / 2), dialog.Color(COOL_BACK_DARK))
                << c.name;
        } else {
            EXPECT_NE(kind, ERROR) << c.name;
            EXPECT_FALSE(region.PtInRegion(0, 0)) << c.name;
            // At mid-height the region begins at column 3, exactly where the border is drawn:
            // column 2 is cut off and column 3 belongs to the window.
            EXPECT_FALSE(region.PtInRegion(2, client.bottom / 2)) << c.name;
            EXPECT_TRUE(region.PtInRegion(3, client.bottom / 2)) << c.name;
            EXPECT_TRUE(region.PtInRegion(client.right / 2, client.bottom / 2)) << c.name;
            // The opaque dialog must not paint the key colour, which nothing would make invisible
            // there.
            EXPECT_NE(ClientPixel(hwnd, 0, 0), COOL_COLOR_KEY) << c.name;
        }
        dialog.DestroyWindow();
    }
}

TEST_F(CoolDialogTest, ABackgroundImageWithResizeGivesTheClientAreaTheImagesSize) {
    const auto file = ScratchFolder() / "backgroundsce.bmp";
    // A red image with a blue marker of 4 by 4 pixels at its top left; the marker tells whether
    // the image is drawn the right way up.
    ASSERT_TRUE(WriteBitmapFile(file, 150, 70, RGB(200, 30, 90), RGB(0, 0, 255)));
    TemplateDialog dialog(BasicTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    dialog.SetRenderMode(kFlatMode);
    ASSERT_TRUE(dialog.CreateModeless());
    dialog.ShowWindow(SW_SHOW);
    PumpMessages();
    HWND hwnd = dialog.m_hWnd;
    // Remembered because the resize may change the size but not the top left corner.
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    EXPECT_EQ(ClientPixel(hwnd, 20, 20), dialog.Color(COOL_BACK));

    // TRUE asks for the resize. The client area, not the window, takes the image's size, so the
    // system frame is added around the 150 by 70.
    ASSERT_TRUE(dialog.SetBackgroundImage(file.wstring().c_str(), TRUE));
    PumpMessages();
    RECT client = ClientOf(hwnd);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 70);
    RECT moved{};
    ::GetWindowRect(hwnd, &moved);
    EXPECT_EQ(moved.left, window.left);
    EXPECT_EQ(moved.top, window.top);
    EXPECT_EQ(ClientPixel(hwnd, 75, 35), RGB(200, 30, 90));
    EXPECT_EQ(ClientPixel(hwnd, 1, 1), RGB(0, 0, 255));
    // The image is what the children get.
    CCoolBitmap* background = nullptr;
    // The message writes the bitmap's address through the pointer and answers 1. The bitmap is
    // only lent: the test reads it and does not delete it.
    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&background)),
              1);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Width(), 150);

    // A relative path with the panels' separators resolves against the
    // current folder.
    const auto skins = ScratchFolder() / "Skinz";
    std::filesystem::create_directories(skins);
    ASSERT_TRUE(WriteBitmapFile(skins / "back.bmp", 90, 60, RGB(10, 120, 10), 0));
    // The current folder belongs to the whole process, so it is restored right after the call and
    // before any result is checked.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(ScratchFolder());
    const BOOL relative = dialog.SetBackgroundImage(L"Skinz\\back.bmp", TRUE);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(relative);
    PumpMessages();
    EXPECT_EQ(ClientOf(hwnd).right, 90);
    EXPECT_EQ(ClientPixel(hwnd, 45, 30), RGB(10, 120, 10));

    // A file that cannot be loaded leaves the dialog without image and its
    // size as it was.
    EXPECT_FALSE(
        dialog.SetBackgroundImage((ScratchFolder() / "missing.bmp").wstring().c_str(), TRUE));
    // The failed load also drops the earlier image: the plain background shows again while the
    // width stays at 90.
    EXPECT_FALSE(dialog.HasBackgroundImage());
    PumpMessages();
    EXPECT_EQ(ClientOf(hwnd).right, 90);
    EXPECT_EQ(ClientPixel(hwnd, 45, 30), dialog.Color(COOL_BACK));
    // No path: only the picture is made again.
    EXPECT_TRUE(dialog.SetBackgroundImage(nullptr, TRUE));
    dialog.DestroyWindow();
}

TEST_F(CoolDialogTest, TheComposedPictureIsKeptUntilTheColoursChange) {
    TemplateDialog dialog(BasicTemplate(WS_POPUP | WS_VISIBLE));
    dialog.SetRenderMode(kFlatMode);
    ASSERT_TRUE(dialog.CreateModeless());
    PumpMessages();
    HWND hwnd = dialog.m_hWnd;
    CCoolBitmap* first = nullptr;
    dialog.GetBackgroundBitmap(&first);
    ASSERT_NE(first, nullptr);
    dialog.Invalidate(TRUE);
    PumpMessages();
    CCoolBitmap* second = nullptr;
    dialog.GetBackgroundBitmap(&second);
    // The same address after a full repaint shows that the picture was reused and not composed
    // again.
    EXPECT_EQ(first, second);

    // A new size: a new picture of the new size, no stale strip.
    dialog.SetWindowPos(nullptr, 0, 0, 300, 220, SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
    CCoolBitmap* resized = nullptr;
    dialog.GetBackgroundBitmap(&resized);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->Width(), ClientOf(hwnd).right);
    EXPECT_EQ(resized->Height(), ClientOf(hwnd).bottom);
    EXPECT_EQ(ClientPixel(hwnd, 290, 210), dialog.Color(COOL_BACK));

    // wParam carries the colour role and lParam the colour; 1 means accepted. The picture kept
    // until now must be given up, or the next paint would still show the old background.
    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_SETCOLOR, COOL_BACK, RGB(10, 200, 30)), 1);
    dialog.Invalidate(TRUE);
    PumpMessages();
    EXPECT_EQ(ClientPixel(hwnd, 30, 30), RGB(10, 200, 30));
    // The gradient: brightest (COOL_BACK_LIGHT) at the light point.
    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_SETRENDERMODE, 0, RM_DEFAULT), 1);
    POINT light{40, 30};
    // The light point travels by address. SendMessageW returns only after the dialog has handled
    // it, so a local variable is enough.
    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&light)), 1);
    dialog.Invalidate(TRUE);
    PumpMessages();
    KeepPicture(hwnd, "dialog-gradient");
    EXPECT_LE(ChannelDistance(ClientPixel(hwnd, 40, 30), dialog.Color(COOL_BACK_LIGHT)), 8);
    dialog.DestroyWindow();
}

// Each WM_SETMESSAGESTRING answers the identifier of the one before. The sequence 0, 4711, 0
// therefore answers 0, 0 and 4711.
TEST_F(CoolDialogTest, TheMessageBarShowsTextsAndStringsAndAnswersThePreviousIdentifier) {
    auto t = BasicTemplate(WS_POPUP | WS_VISIBLE);
    t.items.push_back(Item(COOL_ID_MESSAGE_BAR, zk3x::shell::kAtomStatic, L"", 0, 0, 70, 160, 10));
    t.items.push_back(Item(300, zk3x::shell::kAtomButton, L"Load", 0, 10, 10, 50, 14));
    TemplateDialog dialog(t);
    CCoolButton load;
    // The help text is set on the object before its window exists and must survive the binding.
    load.SetHelpText(L"Loads a scene");
    dialog.Bind(300, load);
    ASSERT_TRUE(dialog.CreateModeless());
    PumpMessages();
    HWND bar = ::GetDlgItem(dialog.m_hWnd, COOL_ID_MESSAGE_BAR);
    ASSERT_NE(bar, nullptr);
    // Reads the control anew on each call, so every check sees the current text.
    auto barText = [&] { return CWnd::FromHandle(bar)->GetWindowText(); };

    // With identifier 0 the text is taken from lParam; with another identifier lParam is null and
    // the string is looked up.
    EXPECT_EQ(::SendMessageW(dialog.m_hWnd, WM_SETMESSAGESTRING, 0,
                             reinterpret_cast<LPARAM>(L"Saves the mixer")),
              0);
    EXPECT_EQ(barText(), L"Saves the mixer");
    // A string identifier without a string empties the bar.
    EXPECT_EQ(::SendMessageW(dialog.m_hWnd, WM_SETMESSAGESTRING, 4711, 0), 0);
    EXPECT_EQ(barText(), L"");
    ::SetWindowTextW(bar, L"stale");
    EXPECT_EQ(::SendMessageW(dialog.m_hWnd, WM_SETMESSAGESTRING, 0, 0), 4711);
    EXPECT_EQ(barText(), L"");

    // A kit button of the dialog, with the dialog as the main window.
    zk3x::skin::SetMainWindow(dialog.m_hWnd);
    zk3x::ui::testing::MouseMove(CentreOnScreen(load.m_hWnd));
    PumpMessages();
    EXPECT_EQ(barText(), L"Loads a scene");
    dialog.DestroyWindow();
}

TEST_F(CoolDialogTest, ADialogTakesItsParentsSkinAndHandsItToItsKitChildren) {
    TemplateDialog parent(BasicTemplate(WS_POPUP | WS_VISIBLE, L"Parent"));
    // A render mode and five colours are set on the parent alone; nothing is set on the dialog or
    // its button, so whatever they show was inherited.
    parent.SetRenderMode(RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    parent.SetColor(COOL_BACK, RGB(65, 57, 56));
    parent.SetColor(COOL_TEXT, RGB(255, 255, 255));
    parent.SetColor(COOL_LUM, RGB(51, 111, 142));
    parent.SetColor(COOL_PEAK_HIGH, RGB(47, 196, 255));
    parent.SetColor(COOL_PEAK_LOW, RGB(0, 0, 0));
    ASSERT_TRUE(parent.CreateModeless());

    auto t = BasicTemplate(WS_POPUP | WS_VISIBLE | WS_CAPTION, L"Colours");
    t.items.push_back(Item(300, zk3x::shell::kAtomButton, L"OK", 0, 10, 10, 50, 14));
    t.items.push_back(Item(301, zk3x::shell::kAtomButton, L"plain", 0, 70, 10, 50, 14));
    TemplateDialog dialog(t, &parent);
    CCoolButton ok;
    dialog.Bind(300, ok);
    ASSERT_TRUE(dialog.CreateModeless(&parent));
    PumpMessages();
    KeepPicture(dialog.m_hWnd, "dialog-inherited");

    EXPECT_EQ(dialog.GetRenderMode(), RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    // Every role is compared, including those the parent was not given explicitly, so the derived
    // shades must agree as well.
    for (int role = 0; role < COOL_COLOR_COUNT; ++role) {
        EXPECT_EQ(dialog.Color(role), parent.Color(role)) << "role " << role;
        EXPECT_EQ(ok.Color(role), parent.Color(role)) << "role " << role;
    }
    EXPECT_EQ(ok.GetRenderMode(), dialog.GetRenderMode());
    // The plain button ignores the kit and keeps the system's look.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog.m_hWnd, 301), WM_COOL_GETRENDERMODE, 0, 0), 0);
    // The dialog's icon is the kit's.
    EXPECT_EQ(dialog.GetIcon(FALSE), GetAppIcon());
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(dialog.m_hWnd, WM_QUERYDRAGICON, 0, 0)),
              GetAppIcon());
    // The owned dialog is closed before its owner, whose destruction would otherwise take it
    // along.
    dialog.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace

namespace {

TEST_F(CoolDialogTest, OnTheNineXFamilyTheComposedPictureIsParkedAndStillHandedOut) {
    // Set before the dialog is created, so that its first composed picture is already made under
    // the older version.
    zk3x::skin::testing::SetWindowsVersion(1, 4, 10);
    auto t = BasicTemplate(WS_POPUP | WS_VISIBLE);
    t.items.push_back(Item(300, zk3x::shell::kAtomButton, L"", 0x8000, 10, 10, 50, 14));
    TemplateDialog dialog(t);
    dialog.SetRenderMode(kFlatMode);
    dialog.SetColor(COOL_BACK, RGB(120, 60, 30));
    CCoolButton flat;
    dialog.Bind(300, flat);
    ASSERT_TRUE(dialog.CreateModeless());
    PumpMessages();
    CCoolBitmap* composed = nullptr;
    dialog.GetBackgroundBitmap(&composed);
    ASSERT_NE(composed, nullptr);
    // Parked means that the bitmap object has no GDI handle while its pixels are kept. The dialog
    // still hands the object out, so a user of it must not rely on m_hObject being set.
    EXPECT_TRUE(composed->HasParkedPixels());
    EXPECT_EQ(composed->m_hObject, nullptr);
    // The dialog itself can still paint from the parked picture.
    EXPECT_EQ(ClientPixel(dialog.m_hWnd, 100, 80), RGB(120, 60, 30));
    // The flat button copied its part of the parked picture.
    EXPECT_EQ(ClientPixel(flat.m_hWnd, 5, 5), RGB(120, 60, 30));
    dialog.DestroyWindow();
}

} // namespace
