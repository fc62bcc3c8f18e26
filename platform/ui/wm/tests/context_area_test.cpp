// What a window context may draw is kept between contexts: every change of a
// rectangle, a style, the z-order, a window region, the lock or the set of
// windows must show in the next context.
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/tests/ui_fixture.h"

namespace zk3x::ui::test {
namespace {

using ContextArea = UiTest;

// Takes a fresh context on every call, so the box shows what the window may draw at that moment,
// in its client coordinates.
RECT ClipBoxOf(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    RECT box{};
    // An empty clip is turned into all zeros, so callers can compare with RECT{}.
    if (GetClipBox(hdc, &box) == NULLREGION)
        box = RECT{};
    ReleaseDC(hwnd, hdc);
    return box;
}

void ExpectBox(HWND hwnd, RECT want, const char* after) {
    const RECT got = ClipBoxOf(hwnd);
    EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                got.bottom == want.bottom)
        << "after " << after << ": " << got.left << "," << got.top << "," << got.right << ","
        << got.bottom;
}

// The steps build on each other: each expected box depends on the positions and styles left by the
// step before. Both children span y 10 to 60, so covering the target always leaves one rectangle.
TEST_F(ContextArea, FollowsEveryChangeOfWhatItDerivesFrom) {
    HWND parent = MakeShown({});
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WS_CHILD | WS_VISIBLE;
    spec.rect = RECT{40, 10, 100, 60};
    HWND cover = Make(spec); // first child: on top
    spec.style |= WS_CLIPSIBLINGS;
    spec.rect = RECT{10, 10, 60, 60};
    HWND target = Make(spec);
    Pump();
    // In the parent the target spans x 10 to 60 and the sibling above it starts at 40, so 40 - 10
    // = 30 columns stay visible.
    ExpectBox(target, RECT{0, 0, 30, 50}, "creation");

    SetWindowPos(cover, nullptr, 50, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectBox(target, RECT{0, 0, 40, 50}, "moving the sibling");
    ShowWindow(cover, SW_HIDE);
    ExpectBox(target, RECT{0, 0, 50, 50}, "hiding the sibling");
    ShowWindow(cover, SW_SHOWNA);
    ExpectBox(target, RECT{0, 0, 40, 50}, "showing the sibling");
    SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Only siblings higher in the z-order are cut out, so the raised target has its full width.
    ExpectBox(target, RECT{0, 0, 50, 50}, "raising the window");
    SetWindowPos(target, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ExpectBox(target, RECT{0, 0, 40, 50}, "lowering it again");
    const LONG style = GetWindowLongW(target, GWL_STYLE);
    SetWindowLongW(target, GWL_STYLE, style & ~WS_CLIPSIBLINGS);
    ExpectBox(target, RECT{0, 0, 50, 50}, "dropping WS_CLIPSIBLINGS");
    SetWindowLongW(target, GWL_STYLE, style);
    ExpectBox(target, RECT{0, 0, 40, 50}, "setting it again");

    // The window owns the region once it is set, so the test must not delete it.
    SetWindowRgn(target, CreateRectRgn(0, 0, 20, 20), FALSE);
    ExpectBox(target, RECT{0, 0, 20, 20}, "a window region");
    SetWindowRgn(target, nullptr, FALSE);
    ExpectBox(target, RECT{0, 0, 40, 50}, "no window region");
    SetWindowPos(target, nullptr, 0, 0, 30, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The target now ends at x = 40, short of the sibling at 50, so nothing is cut off.
    ExpectBox(target, RECT{0, 0, 30, 30}, "shrinking the window");

    const LONG parentStyle = GetWindowLongW(parent, GWL_STYLE);
    SetWindowLongW(parent, GWL_STYLE, parentStyle & ~WS_VISIBLE);
    // The target still has its own WS_VISIBLE; a hidden ancestor is enough to empty its clip.
    ExpectBox(target, RECT{}, "hiding the parent quietly");
    SetWindowLongW(parent, GWL_STYLE, parentStyle);
    ExpectBox(target, RECT{0, 0, 30, 30}, "showing it again");
    ASSERT_TRUE(LockWindowUpdate(parent));
    ExpectBox(target, RECT{}, "locking the parent");
    LockWindowUpdate(nullptr);
    ExpectBox(target, RECT{0, 0, 30, 30}, "unlocking it");

    SetWindowPos(target, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The target reaches x = 70 and runs under the sibling at 50 again: 50 - 10 = 40.
    ExpectBox(target, RECT{0, 0, 40, 50}, "growing the window");
    DestroyWindow(cover);
    ExpectBox(target, RECT{0, 0, 60, 50}, "destroying the sibling");
    spec.style = WS_CHILD | WS_VISIBLE;
    // Taller than the target, so it cuts columns 0 to 30 over the full height. A shorter child
    // would leave the bounding box unchanged.
    spec.rect = RECT{0, 0, 30, 100};
    spec.parent = target;
    const LONG targetStyle = GetWindowLongW(target, GWL_STYLE);
    SetWindowLongW(target, GWL_STYLE, targetStyle | WS_CLIPCHILDREN);
    ExpectBox(target, RECT{0, 0, 60, 50}, "WS_CLIPCHILDREN without children");
    Make(spec);
    ExpectBox(target, RECT{30, 0, 60, 50}, "a child that clips");

    // The origin follows a move too: drawing at (0, 0) lands where the
    // window is now.
    SetWindowPos(target, nullptr, 70, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HDC hdc = GetDC(target);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Column 40 lies outside the child that clips. In the parent it is 70 + 40 = 110, at y = 20.
    RECT pixel{40, 0, 41, 1};
    FillRect(hdc, &pixel, red);
    ReleaseDC(target, hdc);
    DeleteObject(red);
    EXPECT_EQ(testing::ClientPixel(parent, 110, 20), RGB(255, 0, 0));
    DestroyWindow(parent);
}

} // namespace
} // namespace zk3x::ui::test
