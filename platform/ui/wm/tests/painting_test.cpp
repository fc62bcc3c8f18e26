// The painting model: paint when idle and after posted messages, erase
// before paint, update regions that clip, children and siblings, locked
// windows, window regions, the quiet WS_VISIBLE flip and snapshots.
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/snapshot.h"
#include "platform/ui/wm/tests/ui_fixture.h"

#include <filesystem>
#include <unistd.h>

namespace zk3x::ui::test {
namespace {

using Painting = UiTest;

// Pure colours compare exactly, so one pixel tells which window drew there last.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// WM_PAINT is not queued like a posted message: it is made up when nothing else waits and a window
// has an update region. The second invalidation only adds to that region. The count of one also
// needs MakeShown to leave no earlier paint in the log.
TEST_F(Painting, PostedMessagesComeFirstAndTwoInvalidationsPaintOnce) {
    HWND hwnd = MakeShown({});
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessageW(hwnd, WM_USER + 1, 0, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    Pump();
    const int posted = IndexOf(hwnd, WM_USER + 1);
    const int paint = IndexOf(hwnd, WM_PAINT);
    ASSERT_GE(posted, 0);
    ASSERT_GE(paint, 0);
    EXPECT_LT(posted, paint);
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1);
    EXPECT_EQ(Count(hwnd, WM_ERASEBKGND), 0) << "invalidated without erasing";
}

TEST_F(Painting, EraseComesInsideBeginPaintBeforeTheDrawing) {
    std::vector<COLORREF> underPaint;
    WindowSpec spec;
    spec.background = kBlue;
    spec.handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Everything but WM_PAINT is left to the fixture, so the erase still happens with the blue
        // background.
        if (message != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        underPaint.push_back(GetPixel(hdc, 5, 5)); // what the erase left
        EndPaint(hwnd, &ps);
        return 0;
    };
    HWND hwnd = MakeShown(spec);
    // Drops what the paints during MakeShown recorded; only the paint below may count.
    underPaint.clear();
    InvalidateRect(hwnd, nullptr, TRUE);
    Pump();
    const int paint = IndexOf(hwnd, WM_PAINT), erase = IndexOf(hwnd, WM_ERASEBKGND);
    ASSERT_GE(erase, 0);
    // BeginPaint sends WM_ERASEBKGND while WM_PAINT is being handled, so the erase is logged
    // second although its colour is already there when BeginPaint returns.
    EXPECT_LT(paint, erase);
    ASSERT_EQ(underPaint.size(), 1u);
    EXPECT_EQ(underPaint[0], kBlue);
}

TEST_F(Painting, OnlyTheUpdateRegionIsDrawnAndTheRestStays) {
    WindowSpec spec;
    spec.handler = PaintWith(kRed);
    HWND hwnd = MakeShown(spec);
    EXPECT_EQ(testing::ClientPixel(hwnd, 50, 50), kRed);
    // Paint green into a small part only.
    RECT part{10, 10, 20, 20};
    InvalidateRect(hwnd, &part, FALSE);
    MSG msg;
    // The message is taken but not dispatched, so the red handler does not run and the test paints
    // in its place. Taking it does not empty the update region; BeginPaint does.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE));
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    RECT client;
    GetClientRect(hwnd, &client);
    gdi::Owned<HBRUSH> green(CreateSolidBrush(kGreen));
    // Fills the whole client area on purpose: only the clip of the paint context keeps the green
    // inside 10 to 20, so (15, 15) changes and (25, 25) stays red.
    FillRect(hdc, &client, green.Get());
    EndPaint(hwnd, &ps);
    EXPECT_EQ(testing::ClientPixel(hwnd, 15, 15), kGreen);
    EXPECT_EQ(testing::ClientPixel(hwnd, 25, 25), kRed);
    // A region that BeginPaint had not validated would bring WM_PAINT again and again.
    EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// Without WS_CLIPCHILDREN the parent's fill covers the child, so the child must be invalidated too
// and paint afterwards. With it the child's area is left out, and its pixels survive without a
// paint.
TEST_F(Painting, ChildrenAreInvalidatedWithTheirParentUnlessItClipsThem) {
    for (bool clipChildren : {false, true}) {
        SCOPED_TRACE(clipChildren ? "WS_CLIPCHILDREN" : "no clipping");
        WindowSpec parentSpec;
        parentSpec.style = WS_OVERLAPPEDWINDOW | (clipChildren ? WS_CLIPCHILDREN : 0);
        parentSpec.handler = PaintWith(kRed);
        HWND parent = MakeShown(parentSpec);
        WindowSpec childSpec;
        childSpec.style = WS_CHILD | WS_VISIBLE;
        childSpec.rect = RECT{20, 20, 60, 60};
        childSpec.parent = parent;
        childSpec.handler = PaintWith(kGreen);
        HWND child = Make(childSpec);
        Pump();
        EXPECT_EQ(testing::ClientPixel(child, 5, 5), kGreen);
        ClearLog();
        InvalidateRect(parent, nullptr, TRUE);
        Pump();
        EXPECT_EQ(Count(parent, WM_PAINT), 1);
        EXPECT_EQ(Count(child, WM_PAINT), clipChildren ? 0 : 1);
        if (!clipChildren) {
            EXPECT_LT(IndexOf(parent, WM_PAINT), IndexOf(child, WM_PAINT)) << "parent first";
        }
        EXPECT_EQ(testing::ClientPixel(child, 5, 5), kGreen) << "the child is never left covered";
        DestroyWindow(parent);
    }
}

// A page that paints nothing shows its top-level window's drawing; a
// see-through child on it that hides or moves must leave none of its pixels
// behind, so what lay under it is drawn again from the top down.
TEST_F(Painting, HidingOrMovingASeeThroughChildRedrawsWhatLayUnderIt) {
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "hidden");
        WindowSpec topSpec;
        topSpec.handler = PaintWith(kRed);
        HWND top = MakeShown(topSpec);
        WindowSpec pageSpec;
        pageSpec.style = WS_CHILD | WS_VISIBLE;
        pageSpec.rect = RECT{10, 10, 210, 160};
        pageSpec.parent = top;
        HWND page = Make(pageSpec);
        WindowSpec linkSpec;
        linkSpec.style = WS_CHILD | WS_VISIBLE;
        linkSpec.exStyle = WS_EX_TRANSPARENT;
        // In the top window the link covers (30, 30) to (90, 50), which holds (35, 35). After the
        // move it covers (110, 110) to (170, 130), which holds (115, 115).
        linkSpec.rect = RECT{20, 20, 80, 40};
        linkSpec.parent = page;
        linkSpec.handler = PaintWith(kGreen);
        HWND link = Make(linkSpec);
        Pump();
        ASSERT_EQ(testing::ClientPixel(top, 35, 35), kGreen);
        if (move)
            MoveWindow(link, 100, 100, 60, 20, TRUE);
        else
            ShowWindow(link, SW_HIDE);
        Pump();
        // The page has neither a handler nor a background, so this red can only come from the top
        // window painting again.
        EXPECT_EQ(testing::ClientPixel(top, 35, 35), kRed);
        if (move) {
            EXPECT_EQ(testing::ClientPixel(top, 115, 115), kGreen);
        }
        DestroyWindow(top);
    }
}

TEST_F(Painting, SiblingsClipEachOtherOnlyWithClipSiblings) {
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip ? "WS_CLIPSIBLINGS" : "no clipping");
        HWND parent = MakeShown({});
        WindowSpec top;
        top.style = WS_CHILD | WS_VISIBLE;
        top.rect = RECT{10, 10, 60, 60};
        top.parent = parent;
        top.handler = PaintWith(kGreen);
        HWND first = Make(top); // the first child is on top
        WindowSpec below = top;
        below.style |= clip ? WS_CLIPSIBLINGS : 0;
        below.rect = RECT{30, 30, 90, 90};
        below.handler = PaintWith(kBlue);
        HWND second = Make(below);
        Pump();
        EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
        // Only the lower window is invalidated, so the upper one does not repaint and hide the
        // result: without clipping the blue stays on top of it.
        InvalidateRect(second, nullptr, FALSE);
        Pump();
        // (40, 40) in the parent lies in both.
        POINT p{40, 40};
        MapWindowPoints(parent, first, &p, 1);
        EXPECT_EQ(testing::ClientPixel(first, p.x, p.y), clip ? kGreen : kBlue);
        DestroyWindow(parent);
    }
}

TEST_F(Painting, ValidateAndUpdateWindow) {
    WindowSpec spec;
    spec.handler = PaintWith(kRed);
    HWND hwnd = MakeShown(spec);
    InvalidateRect(hwnd, nullptr, FALSE);
    // Empties the update region before the queue is pumped, so no WM_PAINT is made.
    ValidateRect(hwnd, nullptr);
    Pump();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd); // at once, not through the queue
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1);
    Pump();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1);
}

TEST_F(Painting, RedrawWindowFlags) {
    WindowSpec spec;
    spec.handler = PaintWith(kRed);
    HWND parent = MakeShown(spec);
    WindowSpec childSpec;
    childSpec.style = WS_CHILD | WS_VISIBLE;
    childSpec.rect = RECT{0, 0, 30, 30};
    childSpec.parent = parent;
    HWND child = Make(childSpec);
    Pump();
    ClearLog();
    // This paints the parent once and is part of the count of two below; the log is not cleared in
    // between.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    Pump();
    EXPECT_EQ(Count(child, WM_PAINT), 0);
    RedrawWindow(parent, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // RDW_UPDATENOW: painted before the queue is looked at.
    EXPECT_EQ(Count(parent, WM_NCPAINT), 1);
    EXPECT_EQ(Count(parent, WM_PAINT), 2);
    EXPECT_EQ(Count(child, WM_PAINT), 1);
}

TEST_F(Painting, LockedWindowPaintsNothingUntilUnlocked) {
    WindowSpec spec;
    spec.handler = PaintWith(kRed);
    HWND hwnd = MakeShown(spec);
    ASSERT_TRUE(LockWindowUpdate(hwnd));
    // The second window exists only to be refused; the first lock stays in force.
    EXPECT_FALSE(LockWindowUpdate(MakeShown({}))) << "one lock at a time";
    InvalidateRect(hwnd, nullptr, TRUE);
    HDC hdc = GetDC(hwnd);
    RECT box;
    // The lock empties every new context too, not just those of BeginPaint.
    EXPECT_EQ(GetClipBox(hdc, &box), NULLREGION);
    ReleaseDC(hwnd, hdc);
    Pump();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0);
    LockWindowUpdate(nullptr);
    Pump();
    // Nothing is invalidated after the unlock, so this paint must come from the unlock or from
    // what was held back.
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1);
}

TEST_F(Painting, TheVisibleBitFlipsQuietly) {
    HWND hwnd = MakeShown({});
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    SetWindowLongW(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    InvalidateRect(hwnd, nullptr, TRUE); // as the standard procedure would: ignored
    // Setting the bit again does not bring back the dropped invalidation, so no paint follows.
    SetWindowLongW(hwnd, GWL_STYLE, style);
    Pump();
    EXPECT_EQ(Count(hwnd, WM_SHOWWINDOW), 0);
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(Painting, WindowRegionClipsDrawingAndHitTesting) {
    WindowSpec spec;
    spec.style = WS_POPUP;
    spec.rect = RECT{200, 200, 300, 300};
    spec.handler = PaintWith(kRed);
    HWND hwnd = MakeShown(spec);
    const COLORREF before = testing::WindowPixel(hwnd, 1, 1);
    // The circle has its centre at (50, 50) and radius 50. The corner (1, 1) is about 69 away and
    // so outside; on the screen it is (201, 201), as the popup starts at 200 and has no frame.
    SetWindowRgn(hwnd, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    InvalidateRect(hwnd, nullptr, FALSE);
    Pump();
    EXPECT_EQ(testing::WindowPixel(hwnd, 50, 50), kRed);
    EXPECT_EQ(testing::WindowPixel(hwnd, 1, 1), before) << "the corner is outside the region";
    EXPECT_EQ(WindowFromPoint(POINT{250, 250}), hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{201, 201}), nullptr);
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first.
    // The copy belongs to the test.
    gdi::Owned<HRGN> copy(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(hwnd, copy.Get()), COMPLEXREGION);
}

TEST_F(Painting, ChildFrameIsDrawnByDefault) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.exStyle = WS_EX_CLIENTEDGE;
    spec.rect = RECT{10, 10, 110, 60};
    spec.parent = parent;
    spec.handler = PaintWith(kGreen);
    HWND child = Make(spec);
    Pump();
    RECT client, window;
    GetClientRect(child, &client);
    GetWindowRect(child, &window);
    // The edge takes its width from both sides: with an edge of 2 the client area is 96 by 46.
    EXPECT_EQ(client.right, 100 - 2 * GetSystemMetrics(SM_CXEDGE));
    EXPECT_EQ(client.bottom, 50 - 2 * GetSystemMetrics(SM_CYEDGE));
    POINT corner{0, 0};
    // Gives the child's client origin in the parent; two pixels up and left of it lies the frame,
    // which the handler does not draw.
    MapWindowPoints(child, parent, &corner, 1);
    // The outer ring of a sunken edge: shadow at the top left.
    EXPECT_EQ(testing::ClientPixel(parent, corner.x - 2, corner.y - 2),
              GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(testing::ClientPixel(child, 0, 0), kGreen);
}

TEST_F(Painting, SnapshotIsWrittenWhenIdle) {
    WindowSpec spec;
    spec.handler = PaintWith(kBlue);
    // The style has no WS_VISIBLE, so the window cannot paint yet and the request has to wait
    // through the first Pump.
    HWND hwnd = Make(spec);
    const auto path = std::filesystem::temp_directory_path() /
                      ("zk3x-snapshot-" + std::to_string(::getpid()) + ".png");
    bool written = false;
    // Without thenQuit no WM_QUIT follows, and the window lives on for the checks.
    SnapshotWhenIdle(hwnd, path, false, [&](bool ok) { written = ok; });
    Pump();
    EXPECT_FALSE(written) << "not before the window painted";
    ShowWindow(hwnd, SW_SHOW);
    Pump();
    EXPECT_TRUE(written);
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

} // namespace
} // namespace zk3x::ui::test
