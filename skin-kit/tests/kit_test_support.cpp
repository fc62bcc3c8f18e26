/*
 * Sets the stage for the kit's tests and reads back what windows show. KitTest::SetUp empties
 * g_bar, creates the main window and hands it to the kit; MainProcedure then logs the message
 * texts that window is sent, and TearDown takes the window away again. Painting goes through kit
 * memory contexts, while the counting helpers read a window pixel by pixel. KitParent owns one
 * picture, which its paint methods replace and which it lends out as a background.
 */
#include "skin-kit/tests/kit_test_support.h"

#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/image_library.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "tests/support/private_run.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdlib.h>

namespace zk3x::skin::testing {
namespace {

// Before any window.
const bool isolated = zk3x::testing::UsePrivateHeadlessRun("kit-test");

LRESULT MainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null text is stored as an empty one, so that id 0 with no text counts as cleared(). The
    // text is copied, so the sender's buffer need not outlive the call.
    if (message == WM_SETMESSAGESTRING) {
        g_bar.push_back({wParam, lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L""});
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

std::vector<BarEntry> g_bar;

std::filesystem::path ScratchFolder() {
    return std::filesystem::path(std::getenv("XDG_STATE_HOME"));
}

// ---- Pictures without windows ----

Picture::Picture(int width, int height, COLORREF fill) : width_(width), height_(height) {
    dc.CreateCompatibleDC(static_cast<CDC*>(nullptr));
    bitmap_.Reset(::CreateCompatibleBitmap(nullptr, width, height));
    previous_ = dc.SelectObject(bitmap_.Get());
    dc.FillSolidRect(0, 0, width, height, fill);
}

Picture::~Picture() {
    // The bitmap must leave the context first: bitmap_ is destroyed before dc, and GDI doesn't
    // delete a bitmap that is still selected.
    dc.SelectObject(previous_);
}

int ChannelDistance(COLORREF a, COLORREF b) {
    // The channels widen to int before the subtraction, so it can't wrap: RGB(10, 20, 30) and
    // RGB(13, 15, 30) differ by 3, 5 and 0, which gives 5.
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

std::unique_ptr<CCoolBitmap> ScreenPicture(int width, int height) {
    auto picture = std::make_unique<CCoolBitmap>(TRUE);
    HDC screen = ::GetDC(nullptr);
    picture->CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

zk3x::gdi::Owned<HBITMAP> TwoColourBitmap(int width, int height, COLORREF left, COLORREF right) {
    HDC screen = ::GetDC(nullptr);
    zk3x::gdi::Owned<HBITMAP> bitmap(::CreateCompatibleBitmap(screen, width, height));
    ::ReleaseDC(nullptr, screen);
    // Painted through a kit picture that lends the handle and gives it back.
    CCoolBitmap wrap(TRUE);
    wrap.Attach(bitmap.Get());
    PictureContext picture(nullptr, wrap);
    picture.dc().FillSolidRect(0, 0, width / 2, height, left);
    // Taking the rest of the width covers odd sizes: 5 columns split into 2 and 3, with none left
    // unpainted.
    picture.dc().FillSolidRect(width / 2, 0, width - width / 2, height, right);
    wrap.Detach();
    return bitmap;
}

// ---- Windows read back ----

RECT ClientOf(HWND hwnd) {
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    return rect;
}

POINT ScreenPointOf(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(hwnd, &point);
    return point;
}

POINT CentreOnScreen(HWND hwnd) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

int CountPixels(HWND hwnd, const RECT& area, COLORREF color) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (ClientPixel(hwnd, x, y) == color)
                ++count;
    return count;
}

int CountPixels(HWND hwnd, COLORREF color) {
    return CountPixels(hwnd, ClientOf(hwnd), color);
}

std::pair<int, int> RowsHolding(HWND hwnd, COLORREF color, int inset) {
    const RECT client = ClientOf(hwnd);
    int top = -1;
    int bottom = -1;
    // An inset of 2 in a 300 × 200 client looks at rows 2 to 197. The first match fixes `top` and
    // later ones move `bottom` down, so both are inclusive, and rows between them may lack the
    // colour.
    for (int y = inset; y < client.bottom - inset; ++y)
        for (int x = inset; x < client.right - inset; ++x)
            if (ClientPixel(hwnd, x, y) == color) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

// ---- Pictures for a person to look at ----

const char* PicturesFolder() {
    return std::getenv("ZK3X_KIT_PICTURES");
}

void KeepPicture(HWND topLevel, const std::string& name) {
    const char* folder = PicturesFolder();
    if (folder == nullptr || *folder == '\0')
        return;
    if (auto picture = zk3x::ui::testing::WindowPicture(topLevel))
        zk3x::gdi::WritePng(std::filesystem::path(folder) / (name + ".png"), *picture);
}

void WritePicture(HWND topLevel, const char* folder, const std::string& name) {
    const auto picture = zk3x::ui::testing::WindowPicture(topLevel);
    // A fatal assertion returns from this function, so a null picture is not dereferenced below;
    // the calling test goes on.
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(zk3x::gdi::WritePng(std::filesystem::path(folder) / (name + ".png"), *picture));
}

void UsePanelColours(CCoolAddOn& skin) {
    skin.SetColor(COOL_BACK, 0x413938);
    skin.SetColor(COOL_TEXT, 0xFFFFFF);
    skin.SetColor(COOL_LUM, 0x8E6F33);
    skin.SetColor(COOL_PEAK_HIGH, 0xFFC42F);
    skin.SetColor(COOL_PEAK_LOW, 0x000000);
    skin.SetRenderMode(RM_DEFAULT);
}

// ---- Fixtures ----

void SkinTest::TearDown() {
    zk3x::gdi::testing::SetImageLibraryAvailable(true);
    ClearWindowsVersion();
    ClearLayeredWindowEntry();
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
    static std::set<std::wstring> registered;
    // The name alone decides: a second call with another procedure leaves the first one in place.
    if (!registered.insert(name).second)
        return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
}

HWND MakeMainWindow() {
    RegisterWindowClass(L"KitTestMain", &MainProcedure);
    return ::CreateWindowExW(0, L"KitTestMain", L"main", WS_POPUP, 600, 600, 20, 20, nullptr,
                             nullptr, nullptr, nullptr);
}

void KitTest::SetUp() {
    (void)isolated;
    zk3x::controls::EnsureStandardControls();
    g_bar.clear();
    main_ = MakeMainWindow();
    SetMainWindow(main_);
    // The main window covers 600 to 619 both ways, so this point lies outside it.
    zk3x::ui::testing::MouseMove(POINT{900, 700});
}

void KitTest::TearDown() {
    // The kit lets go of the window first, so it isn't left with a dead handle.
    SetMainWindow(nullptr);
    if (::IsWindow(main_))
        ::DestroyWindow(main_);
    SkinTest::TearDown();
    // Handles what the teardown left in the queue, so that it doesn't run in the next test.
    PumpMessages();
}

BOOL KitParent::Create() {
    if (!CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                  kHeight, nullptr, nullptr))
        return FALSE;
    SetRenderMode(kFlatMode);
    return TRUE;
}

// A null `bitmap` only asks whether there is a picture. The pointer handed out is borrowed and
// dies with the next Paint, which replaces the picture.
BOOL KitParent::GetBackgroundBitmap(CCoolBitmap** bitmap) {
    if (bitmap != nullptr)
        *bitmap = picture.get();
    return picture != nullptr;
}

BOOL KitParent::GetBackgroundOrigin(RECT* origin) {
    POINT corner{0, 0};
    ::ClientToScreen(m_hWnd, &corner);
    if (origin != nullptr)
        *origin = RECT{corner.x, corner.y, corner.x + kWidth, corner.y + kHeight};
    return TRUE;
}

void KitParent::Paint(COLORREF color) {
    picture = ScreenPicture(kWidth, kHeight);
    PictureContext context(nullptr, *picture);
    context.dc().FillSolidRect(0, 0, kWidth, kHeight, color);
}

void KitParent::PaintSkin() {
    Paint(RGB(0, 0, 0));
    // Paint's own context is gone by now, which matters because a bitmap can be selected into only
    // one context at a time.
    PictureContext context(nullptr, *picture);
    POINT light = LightPoint();
    context.dc().DrawGradient(RECT{0, 0, kWidth, kHeight}, Color(COOL_BACK_DARK), Color(COOL_BACK),
                              &light, COOL_GRADIENT_RADIAL);
}

void KitParent::PaintPanelSkin() {
    // Colours and light point come first because PaintSkin reads them while drawing; changing them
    // later leaves the picture as it was.
    UsePanelColours(*this);
    SetLightPoint(POINT{150, 40});
    PaintSkin();
}

} // namespace zk3x::skin::testing
