// Layered windows as the platform composes the screen: the colour key shows
// what lies below, constant alpha blends; the switch that takes the entry
// away.
#include "platform/ui/wm/layered_windows.h"
#include "platform/ui/wm/tests/ui_fixture.h"

namespace zk3x::ui::test {
namespace {

using Layered = UiTest;

// Puts a layered popup exactly over a plain blue one and reads pixels of the composed screen, so
// that what shows through proves the colour key and the alpha. HalfKey paints the key colour and
// red side by side, which lets one window show both effects. The attributes are set, read back and
// dropped with the extended style. The second test switches the layered entry off and on again.
constexpr COLORREF kKey = RGB(5, 0, 5);

// Left half painted in the key, right half red.
Handler HalfKey() {
    return [](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT)
            return std::nullopt;
        // The key is painted like any other colour; it becomes see-through only when the screen is
        // composed.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        RECT left = client, right = client;
        // The client area is 200 wide from screen x 100, so the halves meet at 200: x 150 samples
        // the key and x 250 the red.
        left.right = right.left = client.right / 2;
        HBRUSH key = CreateSolidBrush(kKey), red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(hdc, &left, key);
        FillRect(hdc, &right, red);
        DeleteObject(key);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    };
}

TEST_F(Layered, ColourKeyAndConstantAlphaAreComposed) {
    WindowSpec back;
    back.style = WS_POPUP;
    back.rect = RECT{100, 100, 300, 300};
    back.handler = PaintWith(RGB(0, 0, 255));
    HWND below = MakeShown(back);
    WindowSpec front = back;
    // Everything else is copied from the window behind, so the two cover the same rectangle.
    front.exStyle = WS_EX_LAYERED;
    front.handler = HalfKey();
    HWND above = MakeShown(front);

    EXPECT_EQ(testing::ScreenPixel(150, 150), RGB(5, 0, 5)) << "not layered yet: opaque";
    ASSERT_TRUE(SetLayeredWindowAttributes(above, kKey, 255, LWA_COLORKEY));
    EXPECT_EQ(testing::ScreenPixel(150, 150), RGB(0, 0, 255)) << "the key shows the window below";
    EXPECT_EQ(testing::ScreenPixel(250, 150), RGB(255, 0, 0));

    ASSERT_TRUE(SetLayeredWindowAttributes(above, kKey, 128, LWA_COLORKEY | LWA_ALPHA));
    const COLORREF blended = testing::ScreenPixel(250, 150);
    // Red over blue at alpha 128 gives 255 * 128 / 255 = 128 red and 255 * 127 / 255 = 127 blue;
    // the tolerance of 1 allows for rounding.
    EXPECT_NEAR(GetRValue(blended), 128, 1);
    EXPECT_NEAR(GetBValue(blended), 127, 1);
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    ASSERT_TRUE(GetLayeredWindowAttributes(above, &key, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(flags, LWA_COLORKEY | LWA_ALPHA);

    SetWindowLongW(above, GWL_EXSTYLE, 0);
    EXPECT_EQ(testing::ScreenPixel(150, 150), RGB(5, 0, 5)) << "no longer layered";
    (void)below;
}

TEST_F(Layered, WithoutTheEntryWindowsStayOpaque) {
    WindowSpec spec;
    spec.style = WS_POPUP;
    spec.exStyle = WS_EX_LAYERED;
    HWND hwnd = MakeShown(spec);
    ASSERT_NE(LayeredWindowEntry(), nullptr);
    zk3x::ui::testing::SetLayeredWindowsAvailable(false);
    EXPECT_EQ(LayeredWindowEntry(), nullptr);
    // While the entry is off, the checks are EXPECTs, which don't leave the test on failure, so
    // the line that switches it on again is still reached.
    EXPECT_FALSE(SetLayeredWindowAttributes(hwnd, kKey, 100, LWA_ALPHA));
    zk3x::ui::testing::SetLayeredWindowsAvailable(true);
    EXPECT_TRUE(LayeredWindowEntry()(hwnd, kKey, 100, LWA_ALPHA));
    // The window had accepted the same call just before; only the missing style makes it fail now.
    SetWindowLongW(hwnd, GWL_EXSTYLE, 0);
    EXPECT_FALSE(SetLayeredWindowAttributes(hwnd, kKey, 100, LWA_ALPHA)) << "needs WS_EX_LAYERED";
}

} // namespace
} // namespace zk3x::ui::test
