// The skin's window side: transparency, finding a window's skin, handing the
// skin to children, laying them out and copying the parent's picture.
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/wm/layered_windows.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/tests/kit_test_support.h"

#include <vector>

namespace {

using namespace zk3x::skin::testing;

// Windows of this class behave as kit windows do: their skin (found through
// the window) answers the kit messages it was given to answer.
unsigned g_answers = COOL_ANSWER_CONTROL;

// The skin is looked up again for each message, so a window changes behaviour as soon as a skin is
// attached or destroyed. A Control skin answers as a control whatever g_answers says; other kinds
// answer what the running test chose. Refused messages, and those that find no skin, go to
// DefWindowProcW.
LRESULT KitProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CCoolAddOn* skin = CCoolAddOn::FromHandle(hwnd)) {
        const unsigned answers =
            skin->GetCoolWindowKind() == CoolWindowKind::Control ? COOL_ANSWER_CONTROL : g_answers;
        LRESULT result = 0;
        if (skin->HandleCoolMessage(message, wParam, lParam, &result, answers))
            return result;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Both classes are registered on each call, so a test does not depend on an earlier one having
// done it. SkinTestKit can pass messages to a skin; SkinTestPlain is a window that knows nothing
// of the kit.
HWND MakeWindow(const wchar_t* cls, DWORD style, int x, int y, int w, int h, HWND parent) {
    RegisterWindowClass(L"SkinTestKit", &KitProcedure);
    RegisterWindowClass(L"SkinTestPlain", &::DefWindowProcW);
    return ::CreateWindowExW(0, cls, L"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// A skin whose layout record and kind a test may set.
class TestSkin : public CCoolAddOn {
public:
    // The kind decides which messages KitProcedure lets the skin answer and whether
    // CopyParentBackground calls the skin directly or asks by message.
    explicit TestSkin(CoolWindowKind kind = CoolWindowKind::Control) : kind_(kind) {}
    CoolWindowKind GetCoolWindowKind() const override { return kind_; }
    BOOL SetTransparency(BYTE alpha) override { return ApplyWindowAlpha(GetSkinHwnd(), alpha); }
    // Hands out a borrowed pointer: the test owns the bitmap and must keep it alive while the skin
    // can be asked. With none set, the caller's pointer becomes null and the answer is FALSE.
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override {
        if (bitmap != nullptr)
            *bitmap = background;
        return background != nullptr;
    }
    // The rectangle is written even when originAnswer is a refusal, so the tests can tell whether
    // a caller obeyed the answer or merely used the coordinates.
    BOOL GetBackgroundOrigin(RECT* origin) override {
        if (origin != nullptr)
            *origin = backgroundOrigin;
        return originAnswer;
    }
    LayoutRecord& Layout() { return m_Layout; }

    CCoolBitmap* background = nullptr;
    RECT backgroundOrigin{};
    BOOL originAnswer = TRUE;

private:
    CoolWindowKind kind_;
};

struct LayeredCall {
    HWND hwnd;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
};
std::vector<LayeredCall> g_layeredCalls;
// Takes the place of the system's entry and reports success without touching the window, so the
// WS_EX_LAYERED style has to be checked on the window itself.
BOOL RecordLayered(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    g_layeredCalls.push_back({hwnd, key, alpha, flags});
    return TRUE;
}

DWORD ExStyle(HWND hwnd) {
    return static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
}

// Owns the windows made through Window(). They outlive the skins, which are locals of the test
// body and are gone before TearDown runs.
class SkinWindowTest : public SkinTest {
protected:
    void SetUp() override {
        // Both globals outlast a test, so a test may change g_answers without putting it back.
        g_layeredCalls.clear();
        g_answers = COOL_ANSWER_WINDOW;
    }
    void TearDown() override {
        // Handles stand in order of creation, parents before children. Destroying a parent
        // destroys its children too, so IsWindow skips handles that are already dead, and null
        // ones from a failed creation.
        for (HWND hwnd : windows_)
            if (::IsWindow(hwnd))
                ::DestroyWindow(hwnd);
        SkinTest::TearDown();
    }
    HWND Window(const wchar_t* cls, DWORD style, int x, int y, int w, int h,
                HWND parent = nullptr) {
        HWND hwnd = MakeWindow(cls, style, x, y, w, h, parent);
        windows_.push_back(hwnd);
        return hwnd;
    }

private:
    std::vector<HWND> windows_;
};

// SetTransparency answers whether the window is now layered, not whether the call worked: 255
// gives FALSE on a fresh window and again on the way back from 200.
TEST_F(SkinWindowTest, AnAlphaOf255NeverLayersTheWindow) {
    zk3x::skin::testing::SetLayeredWindowEntry(&RecordLayered);
    TestSkin skin(CoolWindowKind::Dialog);
    HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
    skin.AttachSkinWindow(hwnd);

    EXPECT_FALSE(skin.SetTransparency(255));
    EXPECT_FALSE(skin.IsTransparent());
    EXPECT_EQ(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
    EXPECT_TRUE(g_layeredCalls.empty());

    EXPECT_TRUE(skin.SetTransparency(200));
    EXPECT_TRUE(skin.IsTransparent());
    EXPECT_NE(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
    ASSERT_EQ(g_layeredCalls.size(), 1u);
    EXPECT_EQ(g_layeredCalls[0].hwnd, hwnd);
    EXPECT_EQ(g_layeredCalls[0].key, RGB(5, 0, 5));
    EXPECT_EQ(g_layeredCalls[0].alpha, 200);
    // 3 is LWA_COLORKEY | LWA_ALPHA, 1 | 2: the key colour turns transparent and the rest is
    // blended.
    EXPECT_EQ(g_layeredCalls[0].flags, 3u);

    // Back to opaque: the layered style goes, the entry is not called.
    EXPECT_FALSE(skin.SetTransparency(255));
    EXPECT_EQ(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
    EXPECT_EQ(g_layeredCalls.size(), 1u);
    EXPECT_EQ(skin.GetWindowAlpha(), 255);
}

TEST_F(SkinWindowTest, WithoutTheLayeredEntryWindowsStayOpaque) {
    zk3x::skin::testing::SetLayeredWindowEntry(nullptr);
    TestSkin skin(CoolWindowKind::Dialog);
    HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
    skin.AttachSkinWindow(hwnd);
    EXPECT_FALSE(skin.SetTransparency(128));
    EXPECT_FALSE(skin.IsTransparent());
    // The wished alpha is kept although it could not be applied, so GetWindowAlpha does not tell
    // whether the window is transparent; IsTransparent does.
    EXPECT_EQ(skin.GetWindowAlpha(), 128);
    EXPECT_EQ(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
}

TEST_F(SkinWindowTest, ControlsOnlyStoreTheirAlpha) {
    zk3x::skin::testing::SetLayeredWindowEntry(&RecordLayered);
    // The base class itself, because TestSkin's override would layer the window.
    CCoolAddOn skin;
    HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
    skin.AttachSkinWindow(hwnd);
    EXPECT_FALSE(skin.SetTransparency(100));
    EXPECT_EQ(skin.GetWindowAlpha(), 100);
    EXPECT_EQ(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
    EXPECT_TRUE(g_layeredCalls.empty());
}

TEST_F(SkinWindowTest, AWindowsSkinIsFoundWhileAttached) {
    HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
    EXPECT_EQ(CCoolAddOn::FromHandle(hwnd), nullptr);
    {
        CCoolAddOn skin;
        skin.AttachSkinWindow(hwnd);
        EXPECT_EQ(CCoolAddOn::FromHandle(hwnd), &skin);
        EXPECT_EQ(skin.GetSkinHwnd(), hwnd);
        // Answers as a kit control now.
        int mode = 0;
        EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)),
                  1);
        EXPECT_EQ(mode, 9);
    }
    EXPECT_EQ(CCoolAddOn::FromHandle(hwnd), nullptr);
    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_GETRENDERMODE, 0, 0), 0);
    EXPECT_EQ(CCoolAddOn::FromHandle(nullptr), nullptr);
}

TEST_F(SkinWindowTest, TheSystemsLayeredWindowsTakeTheKitsKey) {
    // No skin may be alive yet: the first one made is the one that looks for the system's entry,
    // and here that has to be this test's own.
    ASSERT_EQ(CCoolAddOn::LiveCount(), 0);
    TestSkin skin(CoolWindowKind::Dialog);
    ASSERT_NE(zk3x::skin::LayeredWindowEntry(), nullptr);
    HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
    skin.AttachSkinWindow(hwnd);
    ASSERT_TRUE(skin.SetTransparency(180));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(5, 0, 5));
    EXPECT_EQ(alpha, 180);
    EXPECT_EQ(flags, LWA_COLORKEY | LWA_ALPHA);
}

TEST_F(SkinWindowTest, WhereTheSystemLacksLayeredWindowsTheFirstSkinFindsNone) {
    ASSERT_EQ(CCoolAddOn::LiveCount(), 0);
    zk3x::ui::testing::SetLayeredWindowsAvailable(false);
    {
        TestSkin skin(CoolWindowKind::Dialog);
        HWND hwnd = Window(L"SkinTestKit", WS_POPUP, 0, 0, 50, 50);
        skin.AttachSkinWindow(hwnd);
        EXPECT_FALSE(skin.SetTransparency(100));
        EXPECT_EQ(ExStyle(hwnd) & WS_EX_LAYERED, 0u);
    }
    // Put back so that later tests find layered windows again. The checks inside the block are
    // EXPECTs, which do not leave the function on failure, so this line is reached.
    zk3x::ui::testing::SetLayeredWindowsAvailable(true);
}

// A framework window with the skin as its second base, as every kit class
// is made.
class SkinnedWnd : public CWnd, public CCoolAddOn {
public:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL))
            return result;
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
};

// The skin takes its handle from the framework object it is joined with: it has one once CreateEx
// succeeds and none after DestroyWindow, without any AttachSkinWindow call.
TEST_F(SkinWindowTest, AFrameworkWindowsSkinNeedsNoAttaching) {
    SkinnedWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr));
    EXPECT_EQ(wnd.GetSkinHwnd(), wnd.m_hWnd);
    // As the second base, the skin part lies at another address than the CWnd part; the cast makes
    // that adjustment, and FromHandle must return the adjusted pointer.
    EXPECT_EQ(CCoolAddOn::FromHandle(wnd.m_hWnd), static_cast<CCoolAddOn*>(&wnd));
    COLORREF back = 0;
    EXPECT_EQ(wnd.SendMessage(WM_COOL_GETCOLOR, COOL_BACK, reinterpret_cast<LPARAM>(&back)), 1);
    EXPECT_EQ(back, RGB(55, 68, 89));
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.GetSkinHwnd(), nullptr);
}

TEST_F(SkinWindowTest, KitWindowsShowTheMainWindowsSmallIcon) {
    const HICON standard = ::LoadIconW(nullptr, IDI_APPLICATION);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(zk3x::skin::MainWindow(), nullptr);
    EXPECT_EQ(GetAppIcon(), standard);

    HWND main = Window(L"SkinTestPlain", WS_POPUP, 0, 0, 30, 30);
    zk3x::skin::SetMainWindow(main);
    EXPECT_EQ(GetAppIcon(), standard); // a main window without an icon
    // A copy has a handle of its own, so the next check can tell the window's icon from the
    // fallback.
    zk3x::gdi::Owned<HICON> icon(::CopyIcon(standard));
    ::SendMessageW(main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.Get()));
    EXPECT_EQ(GetAppIcon(), icon.Get());
    // The main window is held globally; cleared here, it does not go on naming a window that
    // TearDown destroys.
    zk3x::skin::SetMainWindow(nullptr);
    EXPECT_EQ(GetAppIcon(), standard);
}

TEST_F(SkinWindowTest, APaintContextValidatesAndGivesItsContextBack) {
    HWND hwnd = Window(L"SkinTestPlain", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    RECT update{};
    ASSERT_TRUE(::GetUpdateRect(hwnd, &update, FALSE));
    {
        // The constructor begins the paint and the destructor ends it. Ending it validates the
        // window, so the block must close before the update rectangle is asked for again.
        CCoolPaintDC dc(hwnd);
        ASSERT_NE(dc.m_hDC, nullptr);
        EXPECT_EQ(dc.m_hPaintWnd, hwnd);
        EXPECT_EQ(dc.m_ps.rcPaint.right, 40);
        dc.FillSolidRect(0, 0, 40, 30, RGB(1, 2, 3));
    }
    EXPECT_FALSE(::GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_THROW(CCoolPaintDC(static_cast<HWND>(nullptr)), CResourceException);

    // A context that goes while painting ends the paint.
    ::InvalidateRect(hwnd, nullptr, TRUE);
    {
        CCoolDC dc;
        ASSERT_TRUE(dc.BeginPaint(hwnd));
        EXPECT_FALSE(dc.BeginPaint(hwnd));
    }
    EXPECT_FALSE(::GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(SkinWindowTest, ChildrenGetTheColoursTheirLightPointAndTheMode) {
    TestSkin parentSkin(CoolWindowKind::Dialog);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 100, 50, 200, 100);
    parentSkin.AttachSkinWindow(parent);
    parentSkin.SetColor(COOL_BACK, RGB(200, 200, 200));
    parentSkin.SetColor(COOL_PEAK_LOW, RGB(1, 2, 3));
    parentSkin.SetRenderMode(RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    parentSkin.SetLightPoint(POINT{151, 20});

    // A child without a skin sits beside the kit child and must not stop the hand-down.
    HWND plain = Window(L"SkinTestPlain", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent);
    CCoolAddOn childSkin;
    HWND child = Window(L"SkinTestKit", WS_CHILD | WS_VISIBLE, 20, 40, 60, 20, parent);
    childSkin.AttachSkinWindow(child);
    ASSERT_NE(plain, nullptr);

    parentSkin.ApplySkinToChildren();
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        EXPECT_EQ(childSkin.Color(role), parentSkin.Color(role)) << "role " << role;
    EXPECT_EQ(childSkin.GetRenderMode(), RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
    // Centre (50, 50): x = 50 − 60·(50 − 151)/200 − 20 (−30.3 truncates to
    // −30), y = 50 − 20·(50 − 20)/100 − 40.
    EXPECT_EQ(childSkin.LightPoint().x, 60);
    EXPECT_EQ(childSkin.LightPoint().y, 4);
}

// The scaled term of the light formula divides by the parent's width and height, both 0 here, so
// it must drop out. What remains is x = 4 + 5 − 4 and y = 6 + 5 − 6, the child's own centre.
TEST_F(SkinWindowTest, AZeroSizedWindowStillHandsDownItsSkin) {
    TestSkin parentSkin(CoolWindowKind::Dialog);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 0, 0, 0, 0);
    parentSkin.AttachSkinWindow(parent);
    parentSkin.SetLightPoint(POINT{30, 30});
    CCoolAddOn childSkin;
    HWND child = Window(L"SkinTestKit", WS_CHILD, 4, 6, 10, 10, parent);
    childSkin.AttachSkinWindow(child);
    parentSkin.ApplySkinToChildren();
    EXPECT_EQ(childSkin.LightPoint().x, 5);
    EXPECT_EQ(childSkin.LightPoint().y, 5);
}

// Left and top are distances to the parent's near edges, right and bottom distances to its far
// edges, not coordinates: 200 − (30 + 40) = 130 and 100 − (20 + 25) = 55.
TEST_F(SkinWindowTest, AControlMeasuresItsPlaceOnce) {
    HWND parent = Window(L"SkinTestPlain", WS_POPUP, 10, 10, 200, 100);
    TestSkin skin;
    HWND control = Window(L"SkinTestKit", WS_CHILD, 30, 20, 40, 25, parent);
    skin.AttachSkinWindow(control);
    skin.MeasureLayout(control);
    const LayoutRecord& r = skin.GetLayoutRecord();
    // A new record holds 0x80000033. Measuring clears the top bit, the mark of an unmeasured
    // record, and leaves left 0x01, top 0x02, fixed height 0x10 and fixed width 0x20.
    EXPECT_EQ(r.flags, 0x33);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 130);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 55);
    EXPECT_EQ(r.width, 40);
    EXPECT_EQ(r.height, 25);
    ::MoveWindow(control, 0, 0, 5, 5, FALSE);
    // With the mark gone this call changes nothing. Measuring again after a move would replace the
    // distances that arranging starts from.
    skin.MeasureLayout(control);
    EXPECT_EQ(skin.GetLayoutRecord().left, 30);
}

// Gives a child's rectangle in its parent's client coordinates, as the layout records count. A
// RECT is laid out as two POINTs, so one call maps both corners; the null handle means the screen.
RECT RectInParent(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(SkinWindowTest, ArrangingSkipsUnmeasuredAndPlainChildren) {
    TestSkin parentSkin(CoolWindowKind::Dialog);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 0, 0, 200, 100);
    parentSkin.AttachSkinWindow(parent);

    TestSkin measured, unmeasured;
    HWND a = Window(L"SkinTestKit", WS_CHILD, 10, 10, 40, 20, parent);
    HWND b = Window(L"SkinTestKit", WS_CHILD, 60, 10, 40, 20, parent);
    HWND c = Window(L"SkinTestPlain", WS_CHILD, 110, 10, 40, 20, parent);
    measured.AttachSkinWindow(a);
    unmeasured.AttachSkinWindow(b);
    // Must run while the parent is still 200 by 100: that gives the distances 150 and 70 which the
    // expectations below subtract from the new size.
    measured.MeasureLayout(a);
    // Stretched both ways; the unmeasured one would be too, but must stay.
    measured.Layout().flags = 0x0F;
    // These are the distances b really has, so nothing but the top bit of the flags holds it back.
    // Were that bit ignored, its right edge would move from 100 to 300 − 100 = 200.
    unmeasured.Layout() =
        LayoutRecord{static_cast<std::int32_t>(0x8000000F), 60, 100, 10, 70, 40, 20};

    ::MoveWindow(parent, 0, 0, 300, 200, FALSE);
    parentSkin.ArrangeChildren();
    const RECT ra = RectInParent(a);
    EXPECT_EQ(ra.left, 10);
    EXPECT_EQ(ra.top, 10);
    EXPECT_EQ(ra.right, 150);  // 300 − 150
    EXPECT_EQ(ra.bottom, 130); // 200 − 70
    const RECT rb = RectInParent(b);
    EXPECT_EQ(rb.left, 60);
    EXPECT_EQ(rb.right, 100);
    const RECT rc = RectInParent(c);
    EXPECT_EQ(rc.left, 110);
    EXPECT_EQ(rc.right, 150);
}

// Horizontally, 0x01 holds the left edge, 0x04 the right edge and 0x20 the width.
struct AnchorCase {
    std::int32_t flags; // horizontal bits; vertical stays top-anchored, fixed
    LONG left, right;   // expected in a 300 pixels wide parent
};

class ArrangeAnchorTest : public SkinWindowTest,
                          public ::testing::WithParamInterface<AnchorCase> {};

// Record: L = 20, R = 100, w = 80, measured in a 200 pixels wide parent.
TEST_P(ArrangeAnchorTest, FollowsTheAnchorArithmetic) {
    TestSkin parentSkin(CoolWindowKind::Dialog);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 0, 0, 300, 100);
    parentSkin.AttachSkinWindow(parent);
    TestSkin skin;
    // Made 1 by 1 at the corner, so the expected edges can come from the record alone.
    HWND child = Window(L"SkinTestKit", WS_CHILD, 0, 0, 1, 1, parent);
    skin.AttachSkinWindow(child);
    // 0x12 anchors the top and fixes the height, so the child spans 5 to 25 vertically in each
    // case and the bottom distance 75 plays no part.
    skin.Layout() = LayoutRecord{GetParam().flags | 0x12, 20, 100, 5, 75, 80, 20};
    parentSkin.ArrangeChildren();
    const RECT r = RectInParent(child);
    EXPECT_EQ(r.left, GetParam().left);
    EXPECT_EQ(r.right, GetParam().right);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.bottom, 25);
}

// Divisions drop the remainder. Growing from the left, the child had 80 of the 180 pixels right of
// its left edge and gets that share of 280: 22400 / 180 = 124, so 20 to 144. Growing from the
// right it takes 80/100 of 200, so 40 to 200. Centred, 220 free pixels are split 20 to 100: 4400 /
// 120 = 36, so 36 to 116. With no bits both distances scale with the parent, giving 30 to 150.
INSTANTIATE_TEST_SUITE_P(
    Anchors, ArrangeAnchorTest,
    ::testing::Values(AnchorCase{0x21, 20, 100},                 // left, fixed
                      AnchorCase{0x01, 20, 20 + 280 * 80 / 180}, // left, grows with its share
                      AnchorCase{0x24, 120, 200},                // right, fixed
                      AnchorCase{0x04, 200 - 200 * 80 / 100, 200},
                      AnchorCase{0x05, 20, 200},                                 // both edges
                      AnchorCase{0x20, 220 * 20 / 120, 220 * 20 / 120 + 80},     // centred, fixed
                      AnchorCase{0x00, 300 * 20 / 200, 300 - 300 * 100 / 200})); // proportional

// Red holds the column, so a copied pixel tells where it came from, and the blue row at 30 does
// the same for the height. With the control at (40, 20), pixel (29, 5) must show red 40 + 29 = 69
// and pixel (3, 10) the blue row, 20 + 10.
TEST_F(SkinWindowTest, SnapshotCopiesTheParentsPictureUnderTheControl) {
    CCoolBitmap background;
    ASSERT_TRUE(background.CreateCompatibleBitmap(nullptr, 200, 100));
    {
        CCoolDC dc;
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        HGDIOBJ previous = dc.SelectObject(background);
        for (int x = 0; x < 200; ++x)
            dc.FillSolidRect(x, 0, 1, 100, RGB(x, 100, 0));
        dc.FillSolidRect(0, 30, 200, 1, RGB(0, 0, 255));
        // GDI lets a bitmap be selected into one device context at a time, so it must be released
        // before the copy can select it elsewhere.
        dc.SelectObject(previous);
    }
    TestSkin parentSkin(CoolWindowKind::Window);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 100, 50, 200, 100);
    parentSkin.AttachSkinWindow(parent);
    parentSkin.background = &background;
    // The origin is in screen coordinates: the control's place (140, 70) less the origin (100, 50)
    // gives the source point (40, 20).
    POINT origin{0, 0};
    ::ClientToScreen(parent, &origin);
    parentSkin.backgroundOrigin = RECT{origin.x, origin.y, origin.x + 200, origin.y + 100};

    HWND control = Window(L"SkinTestKit", WS_CHILD | WS_VISIBLE, 40, 20, 30, 20, parent);
    Picture picture(30, 20);
    ASSERT_TRUE(CCoolAddOn::CopyParentBackground(control, picture.dc));
    EXPECT_EQ(picture.At(0, 0), RGB(40, 100, 0));
    EXPECT_EQ(picture.At(29, 5), RGB(69, 100, 0));
    EXPECT_EQ(picture.At(3, 10), RGB(0, 0, 255));

    // An origin answered with something other than 1 is refused, except by
    // the slider's rule.
    parentSkin.originAnswer = 2;
    // Filled with a colour the background does not hold, to show that a refused copy leaves the
    // target untouched.
    Picture refused(30, 20, RGB(7, 7, 7));
    EXPECT_FALSE(CCoolAddOn::CopyParentBackground(control, refused.dc));
    EXPECT_EQ(refused.At(0, 0), RGB(7, 7, 7));
    EXPECT_TRUE(CCoolAddOn::CopyParentBackground(control, refused.dc, CoolOriginAnswer::NonZero));
    EXPECT_EQ(refused.At(0, 0), RGB(40, 100, 0));

    // The origin still answers 2, so this refusal comes from the absent bitmap alone.
    parentSkin.background = nullptr;
    EXPECT_FALSE(CCoolAddOn::CopyParentBackground(control, refused.dc, CoolOriginAnswer::NonZero));
}

TEST_F(SkinWindowTest, DialogsAndPagesAreAskedDirectly) {
    CCoolBitmap background;
    ASSERT_TRUE(background.CreateCompatibleBitmap(nullptr, 100, 100));
    {
        CCoolDC dc;
        dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
        HGDIOBJ previous = dc.SelectObject(background);
        dc.FillSolidRect(0, 0, 100, 100, RGB(9, 90, 190));
        dc.SelectObject(previous);
    }
    // The window procedure answers no background messages: only the direct
    // call can find the picture, and its origin answer does not matter.
    g_answers = COOL_ANSWER_SETCOLOR;
    for (CoolWindowKind kind : {CoolWindowKind::Dialog, CoolWindowKind::PropertyPage}) {
        TestSkin parentSkin(kind);
        HWND parent = Window(L"SkinTestKit", WS_POPUP, 0, 0, 100, 100);
        parentSkin.AttachSkinWindow(parent);
        parentSkin.background = &background;
        parentSkin.originAnswer = FALSE;
        HWND control = Window(L"SkinTestKit", WS_CHILD, 10, 10, 20, 20, parent);
        Picture picture(20, 20);
        EXPECT_TRUE(CCoolAddOn::CopyParentBackground(control, picture.dc));
        EXPECT_EQ(picture.At(5, 5), RGB(9, 90, 190));
    }
    // The counter-check: a parent of kind Window is asked by message, which g_answers now keeps
    // unanswered. The same bitmap is set and the origin would answer TRUE, yet the copy fails.
    TestSkin window(CoolWindowKind::Window);
    HWND parent = Window(L"SkinTestKit", WS_POPUP, 0, 0, 100, 100);
    window.AttachSkinWindow(parent);
    window.background = &background;
    HWND control = Window(L"SkinTestKit", WS_CHILD, 10, 10, 20, 20, parent);
    Picture picture(20, 20);
    EXPECT_FALSE(CCoolAddOn::CopyParentBackground(control, picture.dc));
}

TEST_F(SkinWindowTest, PlainParentsGiveNoBackground) {
    HWND parent = Window(L"SkinTestPlain", WS_POPUP, 0, 0, 100, 100);
    HWND control = Window(L"SkinTestKit", WS_CHILD, 10, 10, 20, 20, parent);
    Picture picture(20, 20, RGB(7, 7, 7));
    EXPECT_FALSE(CCoolAddOn::CopyParentBackground(control, picture.dc));
    EXPECT_EQ(picture.At(0, 0), RGB(7, 7, 7));
    // A window without a parent has nobody to ask and must end in FALSE as well.
    HWND orphan = Window(L"SkinTestKit", WS_POPUP, 0, 0, 20, 20);
    EXPECT_FALSE(CCoolAddOn::CopyParentBackground(orphan, picture.dc));
}

} // namespace
