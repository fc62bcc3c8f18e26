// Input: raw events from the display (or a test) queued per thread and
// turned into messages when the thread takes them, so that hit testing,
// capture and double clicks are judged at that moment; focus, activation,
// capture, key states, the cursor and the pointer position.
#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/wm_state.h"
#include "platform/window/event_loop.h"

#include <cstdlib>

namespace zk3x::ui::detail {

using zk3x::window::ChildWindows;

namespace {

// Tests the rectangle first and then the window's shape, if it has one; the shape's coordinates
// start at the window's top left corner. The window must exist, as the state is used unchecked.
bool Contains(HWND hwnd, POINT screen) {
    const RECT rect = WindowRectOnScreen(hwnd);
    if (!PtInRect(&rect, screen))
        return false;
    auto state = Get(hwnd);
    std::lock_guard guard(Wm().lock);
    return !state->shape || state->shape->Contains(screen.x - rect.left, screen.y - rect.top);
}

// Searches depth first and lets the first child that accepts the point win. Children are tried
// only when the point is in the client area; hidden and disabled ones are passed over, so a click
// on a disabled child lands on its parent. `hit` is written only when a window is found.
HWND FindIn(HWND hwnd, POINT screen, LRESULT* hit) {
    RECT client = ClientRectOf(hwnd);
    const POINT origin = ClientOriginOnScreen(hwnd);
    OffsetRect(&client, origin.x, origin.y);
    if (PtInRect(&client, screen)) {
        for (HWND child : ChildWindows(hwnd)) {
            const DWORD style = StyleOf(child);
            if (!(style & WS_VISIBLE) || (style & WS_DISABLED) || !Contains(child, screen))
                continue;
            if (HWND found = FindIn(child, screen, hit))
                return found;
        }
    }
    const LRESULT code = SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // Null sends the caller's loop on to the next sibling, and after the last one to the parent
    // itself.
    if (code == HTTRANSPARENT)
        return nullptr;
    *hit = code;
    return hwnd;
}

// The top-level window under the point, from geometry alone.
HWND TopLevelAt(POINT screen) {
    for (HWND top : ChildWindows(nullptr)) {
        const DWORD style = StyleOf(top);
        if ((style & WS_VISIBLE) && !(style & WS_MINIMIZE) && Contains(top, screen))
            return top;
    }
    return nullptr;
}

// Builds the MK_ bits from the down bits of the key table. Cook updates that table event by event,
// so the flags match the event being judged and not later ones still in the queue. Shift with the
// left button gives 4 | 1 = 5.
WPARAM KeyFlags() {
    auto& wm = Wm();
    WPARAM flags = 0;
    if (wm.keys[VK_LBUTTON] & 0x80)
        flags |= MK_LBUTTON;
    if (wm.keys[VK_RBUTTON] & 0x80)
        flags |= MK_RBUTTON;
    if (wm.keys[VK_MBUTTON] & 0x80)
        flags |= MK_MBUTTON;
    if (wm.keys[VK_SHIFT] & 0x80)
        flags |= MK_SHIFT;
    if (wm.keys[VK_CONTROL] & 0x80)
        flags |= MK_CONTROL;
    return flags;
}

// Bit 0x80 means down and bit 0x01 is the toggle, which flips only when an up key goes down, so
// auto-repeat leaves it alone. From 0x00 a press gives 0x81, a repeat 0x81, the release 0x01, and
// the next press and release 0x80 and 0x00.
void SetKey(UINT vk, bool down) {
    auto& wm = Wm();
    BYTE& k = wm.keys[vk & 0xFF];
    if (down) {
        if (!(k & 0x80))
            k ^= 0x01; // toggle state
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
}

UINT ButtonMessage(int button, bool down, bool client) {
    static const UINT clientDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT clientUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT ncDown[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
    static const UINT ncUp[] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
    // The tables are in the order of RawInput::button; a number outside 0 to 2 counts as the left
    // button.
    const int b = button < 0 || button > 2 ? 0 : button;
    if (client)
        return down ? clientDown[b] : clientUp[b];
    return down ? ncDown[b] : ncUp[b];
}

// The character for a key when the display reported none; 0 means the key makes no character, and
// Translate then posts nothing.
wchar_t CharOfKey(UINT vk) {
    const bool shift = (Wm().keys[VK_SHIFT] & 0x80) != 0;
    const bool caps = (Wm().keys[VK_CAPITAL] & 0x01) != 0;
    // Shift and Caps Lock cancel each other out. The virtual key of a letter is its capital, so
    // 'A' (65) becomes 'a' (97) by adding 32.
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<wchar_t>((shift != caps) ? vk : vk + 32);
    if (vk >= '0' && vk <= '9' && !shift)
        return static_cast<wchar_t>(vk);
    switch (vk) {
    case VK_SPACE:
        return L' ';
    case VK_RETURN:
        return L'\r';
    case VK_ESCAPE:
        return 0x1B;
    case VK_BACK:
        return L'\b';
    case VK_TAB:
        return L'\t';
    default:
        return 0;
    }
}

// Turns one raw event into its message, or marks it dropped when there is nothing to deliver. It
// works on the caller's copy and sends messages to windows on the way, so by its return the queue
// and the window state may have changed.
void Cook(QueuedInput& item) {
    auto& wm = Wm();
    item.cooked = true;
    const RawInput& raw = item.raw;
    const POINT pt = raw.screen;
    MSG& msg = item.msg;
    msg.time = raw.time;
    msg.pt = pt;

    if (raw.kind == RawInput::Kind::Key) {
        BYTE before;
        HWND target;
        {
            std::lock_guard guard(wm.lock);
            // The state has to be read before SetKey changes it; it later tells an auto-repeat
            // from a first press.
            before = wm.keys[raw.vk & 0xFF];
            SetKey(raw.vk, raw.down);
            // The left and right variants also set the general key, which is the one KeyFlags,
            // CharOfKey and the Alt test below look at.
            if (raw.vk == VK_LSHIFT || raw.vk == VK_RSHIFT)
                SetKey(VK_SHIFT, raw.down);
            if (raw.vk == VK_LCONTROL || raw.vk == VK_RCONTROL)
                SetKey(VK_CONTROL, raw.down);
            if (raw.vk == VK_LMENU || raw.vk == VK_RMENU)
                SetKey(VK_MENU, raw.down);
            // With no focus window the active window gets the keys, as system key messages (see
            // `sys`).
            target = wm.focus != nullptr ? wm.focus : wm.active;
            msg.pt = wm.pointer;
        }
        if (target == nullptr || !Get(target)) {
            item.dropped = true;
            return;
        }
        const bool alt = (wm.keys[VK_MENU] & 0x80) != 0;
        // When Alt is released its down bit is already cleared, so the key itself is tested too;
        // otherwise its release would come as a plain WM_KEYUP.
        const bool sys = alt || raw.vk == VK_MENU || raw.vk == VK_LMENU || raw.vk == VK_RMENU ||
                         raw.vk == VK_F10 || GetFocus() == nullptr;
        msg.hwnd = target;
        msg.message =
            raw.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = raw.vk;
        // Repeat count 1 in the low word, the scan code in bits 16 to 23, Alt in bit 29, "was down
        // before" in bit 30 and "released" in bit 31. For scan code 0x1E without Alt the first
        // press gives 0x001E0001, a repeat 0x401E0001 and the release 0xC01E0001.
        LPARAM lp = 1 | (static_cast<LPARAM>(raw.scan & 0xFF) << 16);
        if (alt)
            lp |= 1 << 29;
        if (!raw.down)
            lp |= (1l << 30) | (1l << 31);
        else if (before & 0x80)
            lp |= 1l << 30;
        msg.lParam = static_cast<LPARAM>(static_cast<DWORD>(lp));
        return;
    }

    {
        std::lock_guard guard(wm.lock);
        // The offsets 0, 1 and 3 lead to VK_LBUTTON, VK_RBUTTON and VK_MBUTTON (1, 2 and 4). This
        // comes before anything can drop the event, so the table stays right even for buttons that
        // no window hears about.
        if (raw.kind == RawInput::Kind::Button)
            SetKey(VK_LBUTTON + (raw.button == 1 ? 1 : raw.button == 2 ? 3 : 0), raw.down);
    }

    // A caption drag in progress takes the moves and the release.
    HWND dragging;
    POINT dragStart;
    RECT dragRect;
    {
        std::lock_guard guard(wm.lock);
        dragging = wm.dragging;
        dragStart = wm.dragStart;
        dragRect = wm.dragRect;
    }
    // The new corner is worked out from where the drag began, not from the last move, so skipped
    // moves do no harm. With the window at 100 and the press at 150, a pointer at 180 puts it at
    // 130. The wheel and the other buttons are handled as usual during a drag.
    if (dragging != nullptr) {
        if (raw.kind == RawInput::Kind::Move ||
            (raw.kind == RawInput::Kind::Button && raw.button == 0)) {
            if (Get(dragging))
                SetWindowPos(dragging, nullptr, dragRect.left + pt.x - dragStart.x,
                             dragRect.top + pt.y - dragStart.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The release still moves the window to its final place before the drag ends.
            if (raw.kind == RawInput::Kind::Button && !raw.down)
                DropDrag();
            item.dropped = true;
            return;
        }
    }

    if (raw.kind == RawInput::Kind::Wheel) {
        HWND target;
        {
            std::lock_guard guard(wm.lock);
            // The wheel goes to the focus window, wherever the pointer is.
            target = wm.focus != nullptr ? wm.focus : wm.active;
        }
        if (target == nullptr) {
            item.dropped = true;
            return;
        }
        msg.hwnd = target;
        msg.message = WM_MOUSEWHEEL;
        msg.wParam = MAKEWPARAM(static_cast<int>(KeyFlags()), raw.wheel);
        // Wheel messages carry screen coordinates, unlike the client-area messages below.
        msg.lParam = MAKELPARAM(pt.x, pt.y);
        return;
    }

    HWND capture;
    {
        std::lock_guard guard(wm.lock);
        capture = wm.capture;
    }
    // A capturing window gets the event as client-area input without any hit test, even when the
    // pointer is outside it.
    HWND target = capture;
    LRESULT hit = HTCLIENT;
    if (target == nullptr || !Get(target)) {
        target = HitTarget(pt, raw.window, &hit);
        // Also forgets a capture window that no longer exists, so that activation and the cursor
        // are handled below as for any window without capture.
        capture = nullptr;
    }
    if (target == nullptr) {
        item.dropped = true;
        return;
    }
    const bool client = hit == HTCLIENT;
    const UINT base = raw.kind == RawInput::Kind::Move
                          ? (client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE)
                          : ButtonMessage(raw.button, raw.down, client);
    // A press in a window that isn't active first asks whether to activate it. This has to happen
    // before the press is delivered, since the answer may also swallow it. A disabled top-level
    // window (HTERROR) is not asked.
    if (raw.kind == RawInput::Kind::Button && raw.down && capture == nullptr) {
        const HWND root = RootOf(target);
        HWND active;
        {
            std::lock_guard guard(wm.lock);
            active = wm.active;
        }
        if (root != active && hit != HTERROR) {
            const LRESULT how =
                SendMessageW(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                             MAKELPARAM(static_cast<int>(hit), base));
            if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT)
                ActivateWindow(root, WA_CLICKACTIVE);
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) {
                item.dropped = true;
                return;
            }
        }
    }
    // Sent even for HTERROR and HTNOWHERE, which is why those are dropped only afterwards. The
    // mouse message in the high word lets the window tell a press from a move.
    if (capture == nullptr && (raw.kind == RawInput::Kind::Move || raw.down))
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<int>(hit), base));
    if (hit == HTERROR || hit == HTNOWHERE) {
        item.dropped = true;
        return;
    }
    UINT message = base;
    if (raw.kind == RawInput::Kind::Button && raw.down) {
        // In the client area only classes with CS_DBLCLKS get double clicks; outside it every
        // window does.
        const bool allowed = !client || (zk3x::window::ClassStyleOf(target) & CS_DBLCLKS);
        std::lock_guard guard(wm.lock);
        const int slackX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        const int slackY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // Comparing `base` requires the same button and the same kind of area for both presses.
        // The slack is half the metric to either side, so a width of 4 allows 2 pixels left or
        // right.
        const bool second = wm.lastPressValid && wm.lastPressWindow == target &&
                            wm.lastPressMessage == base &&
                            raw.time - wm.lastPressTime < wm.doubleClickTime &&
                            std::abs(pt.x - wm.lastPressPoint.x) <= slackX &&
                            std::abs(pt.y - wm.lastPressPoint.y) <= slackY;
        if (second && allowed) {
            // A double click is the press message plus 2 for each button, in the client area and
            // outside it.
            message = base + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
            // Forgetting the pair makes a third quick press a single one again, which may start a
            // new pair.
            wm.lastPressValid = false;
        } else {
            wm.lastPressValid = true;
            wm.lastPressWindow = target;
            wm.lastPressMessage = base;
            wm.lastPressTime = raw.time;
            wm.lastPressPoint = pt;
        }
    }
    msg.hwnd = target;
    msg.message = message;
    // Client messages carry the key flags and client coordinates; the others carry the hit code
    // and screen coordinates.
    if (client) {
        POINT local = pt;
        ScreenToClient(target, &local);
        std::lock_guard guard(wm.lock);
        msg.wParam = KeyFlags();
        msg.lParam = MAKELPARAM(local.x, local.y);
    } else {
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = MAKELPARAM(pt.x, pt.y);
    }
}

} // namespace

// Finds the window for a point among the visible, not minimised top-level windows and their
// children. `hit` gets the hit code, HTNOWHERE when nothing is found and HTERROR for a disabled
// top-level window. It sends WM_NCHITTEST, so the windows' procedures run during the call.
HWND HitTarget(POINT screen, HWND hint, LRESULT* hit) {
    *hit = HTNOWHERE;
    auto tryTop = [&](HWND top) -> HWND {
        const DWORD style = StyleOf(top);
        if (!(style & WS_VISIBLE) || (style & WS_MINIMIZE) || !Contains(top, screen))
            return nullptr;
        HWND found = FindIn(top, screen, hit);
        // The disabled window is still returned: it covers what lies beneath it, so the search
        // must not go on to the windows below.
        if (found != nullptr && (style & WS_DISABLED))
            *hit = HTERROR;
        return found;
    };
    // The window the display named goes first, whatever our own order says. When it doesn't hold
    // the point or lets it through, all top-level windows are tried.
    if (hint != nullptr && Get(hint))
        if (HWND found = tryTop(RootOf(hint)))
            return found;
    for (HWND top : ChildWindows(nullptr))
        if (HWND found = tryTop(top))
            return found;
    return nullptr;
}

// Looks for the first input message of the calling thread that the filter takes. An event not yet
// cooked is cooked and then looked at again at the same place; one the filter refuses stays queued
// for a later call with another filter.
bool NextInput(const zk3x::window::MessageFilter& filter, bool remove, MSG* out) {
    auto& wm = Wm();
    const DWORD self = zk3x::window::CallingThreadId();
    // Events are cooked in order, and only up to the first one that is
    // taken, so that each is judged after the ones before it were handled
    // (a press on a caption starts a drag before the moves after it arrive).
    for (std::size_t i = 0;;) {
        QueuedInput item;
        {
            std::lock_guard guard(wm.lock);
            auto& queue = wm.input[self];
            if (i >= queue.size())
                return false;
            auto& entry = queue[i];
            if (entry.cooked) {
                // A window may have been destroyed after its event was cooked. `i` stays as it is,
                // because the next entry moves into this place.
                if (entry.dropped || (entry.msg.hwnd != nullptr && !Get(entry.msg.hwnd))) {
                    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                if (zk3x::window::FilterTakes(filter, entry.msg.hwnd, entry.msg.message)) {
                    *out = entry.msg;
                    // When the caller only peeks, the entry stays cooked in the queue, so the next
                    // call gives the same message without asking the windows again.
                    if (remove) {
                        wm.lastMessagePos =
                            MAKELONG(static_cast<WORD>(out->pt.x), static_cast<WORD>(out->pt.y));
                        // Kept for Translate, as the MSG has no room for the character. What the
                        // display reported goes before our own key table.
                        if (out->message == WM_KEYDOWN || out->message == WM_SYSKEYDOWN) {
                            wm.lastKey = *out;
                            wm.lastKeyChar =
                                entry.raw.ch != 0 ? entry.raw.ch : CharOfKey(entry.raw.vk);
                        }
                        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                    return true;
                }
                ++i;
                continue;
            }
            item = entry;
        }
        // Cooking sends WM_NCHITTEST and WM_SETCURSOR: not under the lock.
        Cook(item);
        std::lock_guard guard(wm.lock);
        auto& queue = wm.input[self];
        // A window procedure called during cooking may itself have fetched input, so the entry may
        // be gone or cooked by now. Only one still uncooked is replaced.
        if (i < queue.size() && !queue[i].cooked)
            queue[i] = item;
    }
}

// Posts the character message for a key press. TRUE means that it was a key message, even when no
// character came of it, as for each release.
BOOL Translate(const MSG* msg) {
    if (msg == nullptr)
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP ? TRUE : FALSE;
    wchar_t ch;
    {
        std::lock_guard guard(Wm().lock);
        const MSG& last = Wm().lastKey;
        // The character noted by NextInput belongs to one message only, so all the fields must
        // agree. For any other key message, such as one the program made up, it is worked out from
        // the current key states.
        if (last.hwnd == msg->hwnd && last.message == msg->message && last.wParam == msg->wParam &&
            last.lParam == msg->lParam && last.time == msg->time)
            ch = Wm().lastKeyChar;
        else
            ch = CharOfKey(static_cast<UINT>(msg->wParam));
    }
    // Posted and not sent, so the character arrives after the key message now being handled.
    if (ch != 0)
        PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    return TRUE;
}

// Removes a window from all the input state, so that no later event is sent to its handle. No
// focus, activation or capture messages are sent for it.
void ForgetWindowInput(HWND hwnd) {
    auto& wm = Wm();
    std::lock_guard guard(wm.lock);
    if (wm.focus == hwnd)
        wm.focus = nullptr;
    if (wm.active == hwnd)
        wm.active = nullptr;
    if (wm.capture == hwnd) {
        wm.capture = nullptr;
        if (wm.display)
            wm.display->UngrabPointer();
    }
    if (wm.locked == hwnd) {
        wm.locked = nullptr;
        GeometryChanged();
    }
    if (wm.dragging == hwnd)
        wm.dragging = nullptr;
    // The next press must not pair up with one made in this window.
    if (wm.lastPressWindow == hwnd)
        wm.lastPressValid = false;
}

void DropDrag() {
    HWND capture = nullptr;
    {
        std::lock_guard guard(Wm().lock);
        // The start point and rectangle may keep their old values, since Cook uses them only while
        // `dragging` is set.
        Wm().dragging = nullptr;
    }
    (void)capture;
}

// Makes the top-level window of `hwnd` the active one; null leaves none active. The old window
// hears of it first, then the focus window if it lies outside the new one, then the new window.
// Focus is only taken away here, not given: SetFocus does that after calling this.
void ActivateWindow(HWND hwnd, WPARAM how) {
    auto& wm = Wm();
    if (hwnd != nullptr)
        hwnd = RootOf(hwnd);
    HWND old, focus;
    {
        std::lock_guard guard(wm.lock);
        old = wm.active;
        if (old == hwnd)
            return;
        // Set before any message goes out, so a handler that asks sees the new window, and
        // activating the same one again returns at once.
        wm.active = hwnd;
        focus = wm.focus;
    }
    if (old != nullptr && Get(old)) {
        SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                     reinterpret_cast<LPARAM>(hwnd));
    }
    if (focus != nullptr && (hwnd == nullptr || RootOf(focus) != hwnd)) {
        {
            std::lock_guard guard(wm.lock);
            // The handlers called above may have moved the focus already; a newer choice is left
            // alone.
            if (wm.focus == focus)
                wm.focus = nullptr;
        }
        if (Get(focus))
            SendMessageW(focus, WM_KILLFOCUS, 0, 0);
    }
    // Those handlers may also have destroyed the window.
    if (hwnd == nullptr || !Get(hwnd))
        return;
    zk3x::window::SetZOrder(hwnd, zk3x::window::ZPlace::Top);
    // Raising an ordinary window puts it above the topmost ones, so these are raised again over
    // it.
    if (!(ExStyleOf(hwnd) & WS_EX_TOPMOST))
        for (HWND top : ChildWindows(nullptr))
            if (ExStyleOf(top) & WS_EX_TOPMOST)
                zk3x::window::SetZOrder(top, zk3x::window::ZPlace::Top);
    if (auto* display = DisplayIfOpen())
        display->Raise(hwnd);
    SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(how), IsIconic(hwnd) ? 1 : 0),
                 reinterpret_cast<LPARAM>(old));
}

} // namespace zk3x::ui::detail

using namespace zk3x::ui::detail;

namespace zk3x::ui {

// Picks the thread whose queue gets the event. The window found here serves only that purpose;
// Cook chooses the real target when the thread takes the event.
void ReportInput(RawInput input) {
    auto& wm = Wm();
    if (input.time == 0)
        input.time = GetTickCount();
    HWND target;
    {
        std::lock_guard guard(wm.lock);
        // The pointer position changes at once, before the event is handled. Keys carry no
        // position and take the last known one.
        if (input.kind != RawInput::Kind::Key)
            wm.pointer = input.screen;
        else
            input.screen = wm.pointer;
        target = wm.capture;
        if (target == nullptr && input.kind == RawInput::Kind::Key)
            target = wm.focus != nullptr ? wm.focus : wm.active;
    }
    // TopLevelAt sends no messages, so no window procedure runs on the reporting thread.
    if (target == nullptr && input.kind != RawInput::Kind::Key)
        target = input.window != nullptr ? input.window : TopLevelAt(input.screen);
    // Without a window under the pointer the event still goes to the thread of the focus or active
    // window; with neither it is discarded.
    if (target == nullptr) {
        std::lock_guard guard(wm.lock);
        target = wm.focus != nullptr ? wm.focus : wm.active;
    }
    if (target == nullptr)
        return;
    const DWORD thread = GetWindowThreadProcessId(target, nullptr);
    if (thread == 0)
        return;
    {
        std::lock_guard guard(wm.lock);
        QueuedInput item;
        item.raw = input;
        wm.input[thread].push_back(item);
    }
    // The event is already in the queue, so the woken thread will find it.
    if (auto* loop = zk3x::window::EventLoop::ForThread(thread))
        loop->Wake();
}

} // namespace zk3x::ui

// Moves the keyboard focus, activating the top-level window first if needed. Returns the focus
// window from before the call, or null with an error code for a handle that is no window.
HWND SetFocus(HWND hwnd) {
    auto& wm = Wm();
    if (hwnd != nullptr && !Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    HWND previous;
    {
        std::lock_guard guard(wm.lock);
        previous = wm.focus;
        if (previous == hwnd)
            return previous;
    }
    if (hwnd != nullptr) {
        const HWND root = RootOf(hwnd);
        HWND active;
        {
            std::lock_guard guard(wm.lock);
            active = wm.active;
        }
        if (root != active)
            ActivateWindow(root, WA_ACTIVE);
    }
    HWND old;
    {
        std::lock_guard guard(wm.lock);
        // Read again because activation may have cleared the focus or its handlers moved it. The
        // messages name this window, while the return value stays the one from the start.
        old = wm.focus;
        if (old == hwnd)
            return previous;
        wm.focus = hwnd;
    }
    if (old != nullptr && Get(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    bool still;
    {
        std::lock_guard guard(wm.lock);
        // The WM_KILLFOCUS handler may have moved the focus on; WM_SETFOCUS is then not sent to a
        // window that has lost it again.
        still = wm.focus == hwnd;
    }
    if (hwnd != nullptr && still)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard guard(Wm().lock);
    return Wm().focus;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND previous;
    {
        std::lock_guard guard(Wm().lock);
        // Read before the activation, which replaces it.
        previous = Wm().active;
    }
    if (hwnd != nullptr && !Get(hwnd))
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), nullptr;
    ActivateWindow(hwnd, WA_ACTIVE);
    return previous;
}

HWND GetActiveWindow() {
    std::lock_guard guard(Wm().lock);
    return Wm().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!Get(hwnd))
        return FALSE;
    ActivateWindow(hwnd, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() {
    // No difference is made between foreground and active window: one active window is kept for
    // all threads.
    return GetActiveWindow();
}

// The new capture is in place before the old window is told, so its handler sees the new owner.
// Setting the same window again sends nothing.
HWND SetCapture(HWND hwnd) {
    auto& wm = Wm();
    if (hwnd != nullptr && !Get(hwnd))
        return nullptr;
    HWND previous;
    {
        std::lock_guard guard(wm.lock);
        previous = wm.capture;
        wm.capture = hwnd;
    }
    if (hwnd != nullptr)
        if (auto* display = DisplayIfOpen())
            display->GrabPointer(RootOf(hwnd));
    if (previous != nullptr && previous != hwnd && Get(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

// Succeeds without a message when nothing has the capture. Otherwise it is cleared first, so
// GetCapture in the WM_CAPTURECHANGED handler no longer names the old window.
BOOL ReleaseCapture() {
    auto& wm = Wm();
    HWND previous;
    {
        std::lock_guard guard(wm.lock);
        previous = wm.capture;
        wm.capture = nullptr;
    }
    if (previous == nullptr)
        return TRUE;
    if (auto* display = DisplayIfOpen())
        display->UngrabPointer();
    if (Get(previous))
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard guard(Wm().lock);
    return Wm().capture;
}

// Gives the position of the latest reported event, which may be ahead of the message being
// handled; GetMessagePos goes with the message.
BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr)
        return FALSE;
    std::lock_guard guard(Wm().lock);
    *point = Wm().pointer;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    {
        std::lock_guard guard(Wm().lock);
        Wm().pointer = POINT{x, y};
    }
    if (auto* display = DisplayIfOpen())
        display->WarpPointer(POINT{x, y});
    return TRUE;
}

DWORD GetMessagePos() {
    std::lock_guard guard(Wm().lock);
    // 0 stands for no message taken yet; the current pointer answers instead.
    if (Wm().lastMessagePos == 0)
        return MAKELONG(static_cast<WORD>(Wm().pointer.x), static_cast<WORD>(Wm().pointer.y));
    return Wm().lastMessagePos;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous;
    {
        std::lock_guard guard(Wm().lock);
        previous = Wm().cursor;
        Wm().cursor = cursor;
    }
    // Programs may set the same cursor on every mouse move, so the display hears only of changes.
    if (cursor != previous)
        if (auto* display = DisplayIfOpen())
            display->SetCursor(cursor);
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard guard(Wm().lock);
    return Wm().cursor;
}

SHORT GetKeyState(int key) {
    std::lock_guard guard(Wm().lock);
    const BYTE k = Wm().keys[key & 0xFF];
    // A key that is down and toggled (0x81) gives 0x8001, which is negative as a SHORT, so callers
    // can test for less than 0.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int key) {
    std::lock_guard guard(Wm().lock);
    // Reads the same table as GetKeyState, without the toggle bit.
    return static_cast<SHORT>((Wm().keys[key & 0xFF] & 0x80) ? 0x8000 : 0);
}

UINT GetDoubleClickTime() {
    std::lock_guard guard(Wm().lock);
    return Wm().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms) {
    std::lock_guard guard(Wm().lock);
    // 0 brings back the default of 500 milliseconds.
    Wm().doubleClickTime = ms == 0 ? 500 : ms;
    return TRUE;
}

// Asks the windows through HitTarget, so their procedures run. A point over a disabled top-level
// window gives null.
HWND WindowFromPoint(POINT screen) {
    LRESULT hit = HTNOWHERE;
    HWND found = HitTarget(screen, nullptr, &hit);
    return hit == HTERROR || hit == HTNOWHERE ? nullptr : found;
}
