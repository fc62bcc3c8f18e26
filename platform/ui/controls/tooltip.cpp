/*
 * Runs a tip window from a list of tools and two timers. A relayed mouse move goes to Relay, which
 * finds the tool under the pointer, keeps its index in current and starts the show timer. When
 * that fires, Show fetches the text, measures it, places the window near the pointer and starts
 * the pop timer, which ends in Hide. Painting draws the text saved by Show, so the owner is not
 * asked again at a repaint. A tool has to be added before relayed messages can find it, and
 * current has to follow changes in the order of the list.
 */
#include "platform/ui/controls/tooltip.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/timer.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zk3x::controls {
namespace {

using namespace tooltip;
using util::StateOf;

// One registered area. The pair hwnd and id identifies it, as FindTool compares both. The text is
// the tool's own copy, so the caller's buffer may go once the message returns.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd. Hit testing ignores it when flags holds TTF_IDISHWND.
    RECT rect{};
    std::wstring text;
    // Set when the text is to be asked from hwnd each time it is needed; text is then empty.
    bool callback = false;
    // Kept to be handed back by TTM_GETTOOLINFOW; no string is loaded with it here.
    HINSTANCE instance = nullptr;
    LPARAM lParam = 0;
};

struct TooltipState : window::WindowExtension {
    std::vector<Tool> tools;
    bool active = true;
    unsigned initial = kInitialDelayMs;
    unsigned autoPop = kAutoPopDelayMs;
    unsigned reshow = kReshowDelayMs;
    // An index into tools, -1 for none. Erasing a tool has to adjust it, or it would name a
    // neighbour.
    int current = -1; // the tool under the mouse
    bool shown = false;
    bool popped = false; // a press ended the tip: none until the mouse leaves the tool
    // Limit for the text in pixels, margins not included. Zero or less means no limit and a single
    // line.
    int maxWidth = -1;
    HFONT font = nullptr;
    // Stored so that measuring and painting work on the same string, even if a callback would
    // answer differently the next time.
    std::wstring showing; // the text of the tip on screen
};

std::wstring TextOfA(const char* text) {
    return text ? window::detail::ToWide(text) : std::wstring();
}

int FindTool(const TooltipState& s, HWND hwnd, UINT_PTR id) {
    for (std::size_t i = 0; i < s.tools.size(); ++i)
        if (s.tools[i].hwnd == hwnd && s.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The callback value is a marker, not a readable string, so it is compared as a pointer before
// anything is copied. Null and resource identifiers leave the text empty, and a tool with empty
// text shows no tip.
void SetText(Tool& tool, LPCWSTR text) {
    tool.callback = text == LPSTR_TEXTCALLBACKW;
    tool.text.clear();
    if (!tool.callback && text && !IS_INTRESOURCE(text))
        tool.text = text;
}

Tool FromInfo(const TOOLINFOW& info) {
    Tool tool;
    tool.flags = info.uFlags;
    tool.hwnd = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    tool.instance = info.hinst;
    tool.lParam = info.lParam;
    SetText(tool, info.lpszText);
    return tool;
}

// Converts the ANSI structure so that the rest of the code handles one form. The returned lpszText
// may point into keep, so the caller must keep that string alive and unchanged while it uses the
// result.
TOOLINFOW WideInfo(const TOOLINFOA& a, std::wstring& keep) {
    TOOLINFOW w{};
    w.cbSize = sizeof w;
    w.uFlags = a.uFlags;
    w.hwnd = a.hwnd;
    w.uId = a.uId;
    w.rect = a.rect;
    w.hinst = a.hinst;
    w.lParam = a.lParam;
    // The marker is translated rather than converted, as reading through it would fail. A null or
    // a resource identifier leaves lpszText null.
    if (a.lpszText == LPSTR_TEXTCALLBACKA) {
        w.lpszText = LPSTR_TEXTCALLBACKW;
    } else if (a.lpszText && !IS_INTRESOURCE(a.lpszText)) {
        keep = TextOfA(a.lpszText);
        w.lpszText = keep.data();
    }
    return w;
}

// The tool a relayed mouse message is over, or -1.
int ToolAt(const TooltipState& s, const MSG& msg) {
    // The first match wins: where two rectangles overlap, the tool added earlier gets the tip.
    for (std::size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& tool = s.tools[i];
        // With this flag id is itself a window handle, and a message for that window matches
        // wherever the pointer is in it. Otherwise the message must be for hwnd and its point
        // inside the rectangle.
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == msg.hwnd)
                return static_cast<int>(i);
        } else if (tool.hwnd == msg.hwnd &&
                   util::Contains(tool.rect, util::XOf(msg.lParam), util::YOf(msg.lParam))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Gives the text of the current tool, asking the owner for callback tools. An empty result means
// there is nothing to show. The owner runs inside SendMessageW and may send messages back to this
// tooltip, so the tool reference is not used after that call.
std::wstring CurrentText(HWND hwnd, TooltipState& s) {
    if (s.current < 0 || s.current >= static_cast<int>(s.tools.size()))
        return {};
    Tool& tool = s.tools[static_cast<std::size_t>(s.current)];
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = tool.flags;
    info.lParam = tool.lParam;
    // The owner may write into szText or point lpszText at its own string. An owner that does
    // neither leaves the zeroed szText, which reads as empty.
    info.lpszText = info.szText;
    if (tool.hwnd)
        SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (!info.lpszText || IS_INTRESOURCE(info.lpszText) || info.lpszText == LPSTR_TEXTCALLBACKW)
        return {};
    return info.lpszText;
}

// Measures the text with the same choice between word break and single line as PaintTip; if the
// two differed, the text would not fit its window.
SIZE TipSize(const TooltipState& s, const std::wstring& text) {
    detail::MeasureDC dc(s.font);
    RECT box{0, 0, s.maxWidth > 0 ? s.maxWidth : 0x7FFF, 0};
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
    format |= s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextW(dc.get(), text.c_str(), -1, &box, format);
    // Margins on both sides plus a one pixel frame on each: with kMargin at 3 that adds 8, so text
    // of 60 by 13 needs a window of 68 by 21.
    return SIZE{box.right - box.left + 2 * kMargin + 2, box.bottom - box.top + 2 * kMargin + 2};
}

// Stops the pop timer even when no tip is up, so that it cannot end a later tip early. The show
// timer is left alone; callers that want no new tip kill it themselves.
void Hide(HWND hwnd, TooltipState& s) {
    KillTimer(hwnd, kPopTimerId);
    if (!s.shown)
        return;
    s.shown = false;
    host::HidePopup(hwnd);
}

void Show(HWND hwnd, TooltipState& s) {
    KillTimer(hwnd, kShowTimerId);
    if (!s.active || s.current < 0)
        return;
    s.showing = CurrentText(hwnd, s);
    if (s.showing.empty())
        return;
    const SIZE size = TipSize(s, s.showing);
    const POINT pointer = host::CursorPos();
    RECT at{pointer.x, pointer.y + kPointerOffset, pointer.x + size.cx,
            pointer.y + kPointerOffset + size.cy};
    const int screenWidth = host::SystemMetric(SM_CXSCREEN);
    const int screenHeight = host::SystemMetric(SM_CYSCREEN);
    // Pushed left to end at the screen edge. On a screen 1024 wide, a 200 wide tip at x 900 would
    // end at 1100, so it moves to 824. A tip wider than the screen starts at 0.
    if (screenWidth > 0 && at.right > screenWidth) {
        at.left = std::max(0, screenWidth - static_cast<int>(size.cx));
        at.right = at.left + size.cx;
    }
    if (screenHeight > 0 && at.bottom > screenHeight) {
        // No room below: above the pointer.
        at.top = std::max(0, static_cast<int>(pointer.y) - static_cast<int>(size.cy));
        at.bottom = at.top + size.cy;
    }
    s.shown = true;
    host::ShowPopup(hwnd, at);
    host::Invalidate(hwnd, true);
    SetTimer(hwnd, kPopTimerId, s.autoPop, nullptr);
}

// Follows the mouse through the owner's messages. Nothing happens while the pointer stays on the
// same tool, so moves inside a tool do not restart the delay.
void Relay(HWND hwnd, TooltipState& s, const MSG& msg) {
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        const int tool = ToolAt(s, msg);
        if (tool == s.current)
            return;
        // Read before Hide clears it. Going straight from a visible tip to another tool uses the
        // short reshow delay, 100 ms by default; crossing a gap between tools hides the tip first,
        // and the next tool then waits the full 500 ms.
        const bool wasShown = s.shown;
        Hide(hwnd, s);
        s.current = tool;
        s.popped = false;
        if (tool < 0 || !s.active) {
            KillTimer(hwnd, kShowTimerId);
            return;
        }
        SetTimer(hwnd, kShowTimerId, wasShown ? s.reshow : s.initial, nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
        KillTimer(hwnd, kShowTimerId);
        Hide(hwnd, s);
        // Checked when the show timer fires, and cleared by the next move that changes the current
        // tool.
        s.popped = true;
        return;
    default:
        return;
    }
}

void PaintTip(HWND hwnd, HDC hdc) {
    if (!hdc)
        return;
    auto s = StateOf<TooltipState>(hwnd);
    const RECT client = host::ClientRect(hwnd);
    zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_INFOBK));
    zk3x::gdi::Draw3dRect(hdc, client, GetSysColor(COLOR_INFOTEXT), GetSysColor(COLOR_INFOTEXT));
    // The font, text colour and background mode are changed below; saving the state hands the
    // caller's device context back as it came.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, detail::FontOr(s->font));
    SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
    SetBkMode(hdc, TRANSPARENT);
    // The same inset that TipSize added: one pixel of frame and kMargin on each side.
    RECT text{client.left + 1 + kMargin, client.top + 1 + kMargin, client.right - 1 - kMargin,
              client.bottom - 1 - kMargin};
    DrawTextW(hdc, s->showing.c_str(), -1, &text,
              DT_NOPREFIX | DT_EXPANDTABS | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    RestoreDC(hdc, saved);
}

// Copies at most room characters, the terminator included, and cuts longer text: with room 80, 79
// characters fit. Markers and resource identifiers in place of a buffer are not written to.
void CopyOut(const std::wstring& text, LPWSTR out, std::size_t room) {
    if (!out || IS_INTRESOURCE(out) || out == LPSTR_TEXTCALLBACKW || room == 0)
        return;
    const std::size_t n = std::min(text.size(), room - 1);
    std::copy_n(text.c_str(), n, out);
    out[n] = L'\0';
}

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled before the state is looked up, so this last message does not touch it.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto state = StateOf<TooltipState>(hwnd);
    TooltipState& s = *state;
    switch (message) {
    case WM_NCCREATE:
        // Always a topmost tool pop-up, whatever the creator asked for.
        SetWindowLongW(hwnd, GWL_EXSTYLE,
                       static_cast<LONG>(util::ExStyleOf(hwnd) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
        // WS_VISIBLE is taken off too, so the window stays hidden until Show has a text and a
        // position for it.
        SetWindowLongW(
            hwnd, GWL_STYLE,
            static_cast<LONG>((util::StyleOf(hwnd) & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP));
        break;
    case TTM_ADDTOOLW:
    case TTM_ADDTOOLA: {
        if (!lParam)
            return FALSE;
        // Declared outside the conversion because info may point into it until FromInfo has made
        // its copy.
        std::wstring keep;
        const TOOLINFOW info = message == TTM_ADDTOOLW
                                   ? *reinterpret_cast<const TOOLINFOW*>(lParam)
                                   : WideInfo(*reinterpret_cast<const TOOLINFOA*>(lParam), keep);
        // Adding a known tool replaces it in place, so its index, and with it current, stays
        // valid.
        const int existing = FindTool(s, info.hwnd, info.uId);
        if (existing >= 0)
            s.tools[static_cast<std::size_t>(existing)] = FromInfo(info);
        else
            s.tools.push_back(FromInfo(info));
        return TRUE;
    }
    case TTM_DELTOOLW:
    case TTM_DELTOOLA: {
        if (!lParam)
            return 0;
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam); // same head in both
        const int i = FindTool(s, info->hwnd, info->uId);
        if (i >= 0) {
            // Erasing shifts later tools down by one. With current at 3, deleting tool 1 makes it
            // 2; deleting the current tool itself ends its tip and leaves none current.
            if (i == s.current) {
                KillTimer(hwnd, kShowTimerId);
                Hide(hwnd, s);
                s.current = -1;
            } else if (i < s.current) {
                --s.current;
            }
            s.tools.erase(s.tools.begin() + i);
        }
        return 0;
    }
    case TTM_NEWTOOLRECTW:
    case TTM_NEWTOOLRECTA: {
        if (!lParam)
            return 0;
        const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
        const int i = FindTool(s, info->hwnd, info->uId);
        if (i >= 0)
            s.tools[static_cast<std::size_t>(i)].rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTW:
    case TTM_UPDATETIPTEXTA: {
        if (!lParam)
            return 0;
        std::wstring keep;
        const TOOLINFOW info = message == TTM_UPDATETIPTEXTW
                                   ? *reinterpret_cast<const TOOLINFOW*>(lParam)
                                   : WideInfo(*reinterpret_cast<const TOOLINFOA*>(lParam), keep);
        const int i = FindTool(s, info.hwnd, info.uId);
        if (i < 0)
            return 0;
        SetText(s.tools[static_cast<std::size_t>(i)], info.lpszText);
        s.tools[static_cast<std::size_t>(i)].instance = info.hinst;
        // A tip on screen is fetched and measured again at once and keeps its place; otherwise the
        // new text waits for the next Show.
        if (s.shown && i == s.current) {
            s.showing = CurrentText(hwnd, s);
            const SIZE size = TipSize(s, s.showing);
            SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            host::Invalidate(hwnd, true);
        }
        return 0;
    }
    case TTM_GETTEXTW:
    case TTM_GETTOOLINFOW: {
        if (!lParam)
            return 0;
        auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
        const int i = FindTool(s, info->hwnd, info->uId);
        if (i < 0)
            return FALSE;
        const Tool& tool = s.tools[static_cast<std::size_t>(i)];
        // The caller's buffer: wParam characters, or the customary 80.
        CopyOut(tool.text, info->lpszText,
                message == TTM_GETTEXTW && wParam ? static_cast<std::size_t>(wParam) : 80);
        // The text was copied first because the callback marker replaces the caller's buffer
        // pointer here.
        if (message == TTM_GETTOOLINFOW) {
            info->uFlags = tool.flags;
            info->rect = tool.rect;
            info->hinst = tool.instance;
            info->lParam = tool.lParam;
            if (tool.callback)
                info->lpszText = LPSTR_TEXTCALLBACKW;
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT:
        if (lParam)
            Relay(hwnd, s, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    // While inactive, Relay still records the current tool but starts no timer. Activating starts
    // none either; that takes a move onto another tool.
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) {
            KillTimer(hwnd, kShowTimerId);
            Hide(hwnd, s);
        }
        return 0;
    case TTM_POP:
        KillTimer(hwnd, kShowTimerId);
        Hide(hwnd, s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The time is the signed low word of lParam, so -1 arrives as a negative number and
        // selects the defaults.
        const int given = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        const bool reset = given < 0;
        const unsigned t = static_cast<unsigned>(given);
        switch (wParam) {
        // One value sets all three in the ratio of the defaults: 200 gives 200 before the tip,
        // 2000 until it goes and 40 between tools.
        case TTDT_AUTOMATIC:
            s.initial = reset ? kInitialDelayMs : t;
            s.autoPop = reset ? kAutoPopDelayMs : t * 10;
            s.reshow = reset ? kReshowDelayMs : t / 5;
            break;
        case TTDT_INITIAL:
            s.initial = reset ? kInitialDelayMs : t;
            break;
        case TTDT_AUTOPOP:
            s.autoPop = reset ? kAutoPopDelayMs : t;
            break;
        case TTDT_RESHOW:
            s.reshow = reset ? kReshowDelayMs : t;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wParam) {
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC:
            return s.initial;
        case TTDT_AUTOPOP:
            return s.autoPop;
        case TTDT_RESHOW:
            return s.reshow;
        default:
            return 0;
        }
    case TTM_SETMAXTIPWIDTH: {
        const int previous = s.maxWidth;
        s.maxWidth = static_cast<int>(lParam);
        return previous;
    }
    case TTM_GETMAXTIPWIDTH:
        return s.maxWidth;
    case WM_TIMER:
        if (wParam == kShowTimerId) {
            // Window timers repeat until killed, so this one is stopped first, even when a press
            // has ruled the tip out.
            KillTimer(hwnd, kShowTimerId);
            if (!s.popped)
                Show(hwnd, s);
            return 0;
        }
        // The time on screen is over. Marking the tip as popped keeps it away until the pointer
        // changes tools.
        if (wParam == kPopTimerId) {
            Hide(hwnd, s);
            s.popped = true;
            return 0;
        }
        break;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    // Lets the mouse through to the window below, so a tip under the pointer does not cut off the
    // moves its owner relays.
    case WM_NCHITTEST:
        return host::kHitTransparent;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // PaintTip fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PRINTCLIENT:
        PaintTip(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        if (wParam) {
            PaintTip(hwnd, reinterpret_cast<HDC>(wParam));
        } else {
            host::PaintScope paint(hwnd);
            PaintTip(hwnd, paint.hdc);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

void RegisterTooltipClass() {
    detail::RegisterControlClass(TOOLTIPS_CLASSW, CS_GLOBALCLASS | CS_SAVEBITS, TooltipProc);
}

} // namespace zk3x::controls
