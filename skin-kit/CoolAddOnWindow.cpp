// The add-on's window operations: handing the skin down to children, laying
// children out again, measuring a control's place and copying the parent's
// picture under a control. Kept apart from the colour model, which needs no
// window system.
#include "platform/ui/wm/winuser.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"

namespace {

// GetWindowRect answers in screen coordinates. Mapping from the null window, which stands for the
// screen, turns both corners into the parent's client coordinates; the count of 2 makes the call
// treat the RECT as two points.
RECT ChildRectInParent(HWND parent, HWND child) {
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The layout's divisions truncate; a divisor of 0 (a record no control of
// this system makes) counts as no share instead of ending the program.
std::int32_t Share(std::int32_t a, std::int32_t b, std::int32_t divisor) {
    // Multiplies before dividing so that the share is not lost to truncation: 40 * 70 / 200 gives
    // 14, while 70 / 200 taken first would give 0.
    return divisor == 0 ? 0 : a * b / divisor;
}

// One axis of a child's new place: `nearFlag` anchors its left (top) edge,
// `farFlag` its right (bottom) edge, `fixed` keeps its size.
void ArrangeAxis(std::int32_t flags, std::int32_t nearFlag, std::int32_t farFlag, bool fixed,
                 std::int32_t extent, std::int32_t nearEdge, std::int32_t farDistance,
                 std::int32_t size, std::int32_t* start, std::int32_t* end) {
    // Only the two anchor bits of this axis choose the branch, so one flags word serves both the
    // horizontal and the vertical call.
    const std::int32_t anchors = flags & (nearFlag | farFlag);
    // With one anchor and no fixed size, the child and its free side keep their measured
    // proportion. Near edge 10, size 50 and far distance 40 in an extent grown to 200 give an end
    // of 10 + 190 * 50 / 90 = 115.
    if (anchors == nearFlag) {
        *start = nearEdge;
        *end =
            fixed ? nearEdge + size : nearEdge + Share(extent - nearEdge, size, farDistance + size);
    } else if (anchors == farFlag) {
        *end = extent - farDistance;
        *start = fixed ? *end - size : *end - Share(*end, size, size + nearEdge);
    } else if (anchors == (nearFlag | farFlag)) {
        *start = nearEdge;
        *end = extent - farDistance;
    } else if (fixed) {
        *start = Share(extent - size, nearEdge, farDistance + nearEdge);
        *end = *start + size;
    } else {
        // Without anchors or a fixed size, all three parts scale together. Parts of 10, 50 and 40
        // make a total of 100, so an extent of 200 puts the child from 20 to 120.
        const std::int32_t total = nearEdge + size + farDistance;
        *start = Share(extent, nearEdge, total);
        *end = extent - Share(extent, farDistance, total);
    }
}

} // namespace

POINT CCoolAddOn::ChildLightPoint(HWND window, POINT light, HWND child) {
    RECT client{};
    ::GetClientRect(window, &client);
    const std::int32_t width = client.right - client.left;
    const std::int32_t height = client.bottom - client.top;
    const RECT r = ChildRectInParent(window, child);
    const std::int32_t cx = (r.left + r.right) / 2;
    const std::int32_t cy = (r.top + r.bottom) / 2;
    // Moves from the child's centre towards the light by the child's share of the window, then
    // subtracts the child's corner. In a window 200 wide with the light at 0, a child from 50 to
    // 90 has its centre at 70 and gets 70 - 40 * 70 / 200 - 50 = 6.
    return POINT{cx - Share(r.right - r.left, cx - light.x, width) - r.left,
                 cy - Share(r.bottom - r.top, cy - light.y, height) - r.top};
}

void CCoolAddOn::SendSkinTo(HWND child, POINT childLight) const {
    // SendMessageW returns only after the child has handled the message, so passing a pointer to
    // the local childLight below is valid for the length of the call.
    for (int role = 0; role < COOL_COLOR_COUNT; ++role)
        ::SendMessageW(child, WM_COOL_SETCOLOR, static_cast<WPARAM>(role),
                       static_cast<LPARAM>(m_Colors[role]));
    ::SendMessageW(child, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&childLight));
    ::SendMessageW(child, WM_COOL_SETRENDERMODE, 0, static_cast<LPARAM>(GetRenderMode()));
}

void CCoolAddOn::TakeSkinFrom(HWND parent) {
    if (parent == nullptr)
        return;
    for (int role : {COOL_BACK, COOL_TEXT, COOL_LUM, COOL_PEAK_LOW, COOL_PEAK_HIGH}) {
        COLORREF color = 0;
        // A zero answer means the parent does not supply this colour; the add-on then keeps its
        // own instead of taking the 0 the variable starts with.
        if (::SendMessageW(parent, WM_COOL_GETCOLOR, static_cast<WPARAM>(role),
                           reinterpret_cast<LPARAM>(&color)) != 0)
            SetColor(role, color);
    }
    // The mode comes after the colours, so each SetColor above still runs under the mode this
    // add-on had before.
    int mode = 0;
    if (::SendMessageW(parent, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)) != 0)
        SetRenderMode(mode);
}

void CCoolAddOn::ApplySkinToChildren() {
    HWND window = GetSkinHwnd();
    if (window == nullptr)
        return;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The light point is worked out anew for each child because it depends on the child's
        // place and size.
        SendSkinTo(child, ChildLightPoint(window, m_ptLight, child));
        ::InvalidateRect(child, nullptr, TRUE);
    }
}

void CCoolAddOn::ArrangeChildren() {
    HWND window = GetSkinHwnd();
    if (window == nullptr)
        return;
    RECT client{};
    ::GetClientRect(window, &client);
    const std::int32_t width = client.right - client.left;
    const std::int32_t height = client.bottom - client.top;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        LayoutRecord record{};
        // Only an answer of exactly 1 means the record was filled in; other children, such as
        // plain system controls, stay where they are.
        if (::SendMessageW(child, WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&record)) != 1)
            continue;
        // Until the child's first paint has run MeasureLayout, the record holds no usable
        // distances to place it by.
        if (record.flags & COOL_LAYOUT_UNMEASURED)
            continue;
        std::int32_t x = 0, right = 0, y = 0, bottom = 0;
        // The new place is worked out from the recorded measurements and not from the current
        // position, so rounding does not add up over repeated resizing.
        ArrangeAxis(record.flags, COOL_ANCHOR_LEFT, COOL_ANCHOR_RIGHT,
                    (record.flags & COOL_ANCHOR_FIXED_WIDTH) != 0, width, record.left, record.right,
                    record.width, &x, &right);
        ArrangeAxis(record.flags, COOL_ANCHOR_TOP, COOL_ANCHOR_BOTTOM,
                    (record.flags & COOL_ANCHOR_FIXED_HEIGHT) != 0, height, record.top,
                    record.bottom, record.height, &y, &bottom);
        ::MoveWindow(child, x, y, right - x, bottom - y, FALSE);
        ::InvalidateRect(child, nullptr, FALSE);
    }
    ::InvalidateRect(window, nullptr, TRUE);
}

void CCoolAddOn::MeasureLayout(HWND control) {
    // Measures once only. Later calls must leave the record alone, because ArrangeChildren takes
    // it as the original place.
    if (!(m_Layout.flags & COOL_LAYOUT_UNMEASURED))
        return;
    HWND parent = ::GetParent(control);
    RECT parentClient{};
    ::GetClientRect(parent, &parentClient);
    const RECT r = ChildRectInParent(parent, control);
    m_Layout.flags &= ~COOL_LAYOUT_UNMEASURED;
    m_Layout.left = r.left;
    // Right and bottom are distances, not coordinates: in a parent 200 wide, a control from 10 to
    // 60 records left 10, right 140 and width 50.
    m_Layout.right = parentClient.right - r.right;
    m_Layout.top = r.top;
    m_Layout.bottom = parentClient.bottom - r.bottom;
    m_Layout.width = r.right - r.left;
    m_Layout.height = r.bottom - r.top;
}

bool CCoolAddOn::CopyParentBackground(HWND control, HDC dest, CoolOriginAnswer rule) {
    HWND parent = ::GetParent(control);
    if (parent == nullptr)
        return false;
    CCoolBitmap* bitmap = nullptr;
    RECT origin{};
    bool answered = false;
    CCoolAddOn* host = FromHandle(parent);
    if (host != nullptr && (host->GetCoolWindowKind() == CoolWindowKind::Dialog ||
                            host->GetCoolWindowKind() == CoolWindowKind::PropertyPage)) {
        // Dialogs and pages are asked directly; whatever they answer counts.
        host->GetBackgroundBitmap(&bitmap);
        host->GetBackgroundOrigin(&origin);
        answered = true;
    } else if (::SendMessageW(parent, WM_COOL_GETBACKGROUND, 0,
                              reinterpret_cast<LPARAM>(&bitmap)) != 0) {
        // The origin is asked for only once the parent has answered with a picture; the caller's
        // rule then decides whether the answer counts.
        const LRESULT r =
            ::SendMessageW(parent, WM_COOL_GETBKORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        answered = rule == CoolOriginAnswer::One ? r == 1 : r != 0;
    }
    if (!answered || bitmap == nullptr)
        return false;
    // The control's client corner and the picture's origin are compared in screen coordinates. A
    // corner at (150, 90) and an origin at (100, 50) make the copy start at (50, 40) in the
    // picture.
    POINT screen{0, 0};
    ::ClientToScreen(control, &screen);
    RECT client{};
    ::GetClientRect(control, &client);
    // Source and destination extents are the same, so Draw copies the block without stretching it.
    bitmap->Draw(dest, 0, 0, client.right, client.bottom, screen.x - origin.left,
                 screen.y - origin.top, client.right, client.bottom, SRCCOPY);
    return true;
}
