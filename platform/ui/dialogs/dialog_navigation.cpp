// The default handling of dialog windows and their keyboard: focus order,
// groups, the default button, Enter, Escape and mnemonics.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/dialogs/dialog_state.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <cwctype>
#include <string>
#include <vector>

using zk3x::dialogs::SetDialogFocus;
using zk3x::dialogs::detail::DialogCode;
using zk3x::dialogs::detail::StateOf;

namespace {

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
}
DWORD ExStyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
}
// Looks at the window's own styles, not its parents'. A hidden or disabled page is left out by the
// callers, which test the page before looking inside.
bool Usable(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The controls Tab visits, in order: children in z-order, and the controls
// of children that are control parents in their place.
void CollectTabStops(HWND parent, std::vector<HWND>& out) {
    for (HWND child : zk3x::window::ChildWindows(parent)) {
        if (!Usable(child))
            continue;
        // A control parent is not a stop itself, even with WS_TABSTOP; its own stops take its
        // place in the order, to any depth.
        if (ExStyleOf(child) & WS_EX_CONTROLPARENT)
            CollectTabStops(child, out);
        else if (StyleOf(child) & WS_TABSTOP)
            out.push_back(child);
    }
}

bool IsInside(HWND dialog, HWND hwnd) {
    return hwnd != nullptr && (hwnd == dialog || IsChild(dialog, hwnd));
}

bool IsPushButton(LRESULT code) {
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// A focused push button is pressed whatever the default is, and its command goes to its own
// parent, which may be a page. Otherwise the dialog's default identifier is used, or IDOK when
// there is none.
void PressDefault(HWND dialog, HWND focus, LRESULT focusCode) {
    int id = 0;
    HWND button = nullptr;
    HWND target = dialog;
    if (IsPushButton(focusCode)) {
        button = focus;
        id = GetDlgCtrlID(focus);
        target = GetParent(focus);
    } else {
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        id = HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID
                 ? LOWORD(static_cast<DWORD_PTR>(def))
                 : IDOK;
        button = GetDlgItem(dialog, id);
    }
    // A disabled button blocks the command with a beep. A missing one does not: the command is
    // still sent with a null handle, so a dialog without an OK button can react to Enter.
    if (button != nullptr && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(target, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A disabled Cancel button swallows the key without a sound; with no such button the dialog still
// receives IDCANCEL.
void PressCancel(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    if (button != nullptr && !IsWindowEnabled(button))
        return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The letter after a single '&' of a control's text, 0 for none.
wchar_t MnemonicOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    for (const wchar_t* p = text; *p; ++p) {
        if (*p != L'&')
            continue;
        // A doubled '&' is a literal ampersand and both characters are skipped: "Save && E&xit"
        // gives 'X'. A single '&' at the end gives 0, as the terminator follows it.
        if (p[1] == L'&') {
            ++p;
            continue;
        }
        return static_cast<wchar_t>(std::towupper(p[1]));
    }
    return 0;
}

bool PressMnemonic(HWND dialog, wchar_t typed) {
    const wchar_t key = static_cast<wchar_t>(std::towupper(typed));
    // MnemonicOf returns 0 for a control without a mnemonic, so a key of 0 would match all of
    // those.
    if (key == 0 || key == L' ')
        return false;
    std::vector<HWND> controls;
    // Every usable control counts, not only tab stops: a label's mnemonic
    // leads to the control after it.
    for (HWND child : zk3x::window::ChildWindows(dialog)) {
        if (!Usable(child))
            continue;
        if (ExStyleOf(child) & WS_EX_CONTROLPARENT) {
            for (HWND inner : zk3x::window::ChildWindows(child))
                if (Usable(inner))
                    controls.push_back(inner);
        } else {
            controls.push_back(child);
        }
    }
    // The first match in child order wins. A control that is neither a label nor a button is
    // passed over even if its text contains the letter after an '&', and the search goes on.
    for (HWND control : controls) {
        if (MnemonicOf(control) != key)
            continue;
        const LRESULT code = DialogCode(control);
        if (code & DLGC_STATIC) {
            if (HWND next = GetNextDlgTabItem(dialog, control, FALSE))
                SetDialogFocus(dialog, next);
            return true;
        }
        // The command is sent straight to the button's parent, without a click on the button.
        if (IsPushButton(code)) {
            SetDialogFocus(dialog, control);
            SendMessageW(GetParent(control), WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                         reinterpret_cast<LPARAM>(control));
            return true;
        }
        // Check boxes and radio buttons get BM_CLICK instead, so that they can change their own
        // check state.
        if (code & DLGC_BUTTON) {
            SetDialogFocus(dialog, control);
            SendMessageW(control, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

} // namespace

namespace zk3x::dialogs::detail {

// `state` is null for messages that arrive while the window is being created, so the cases that
// use it test it. Cases left with `break` go on to DefWindowProcW.
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto state = StateOf(dialog);
    switch (message) {
    // Closing is turned into the Cancel command and does not destroy the window; that is up to the
    // dialog procedure. A disabled Cancel button makes the dialog impossible to close this way.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel != nullptr && !IsWindowEnabled(cancel))
            return 0;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_ERASEBKGND: {
        auto hdc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself by message, which gives the dialog procedure the chance to choose
        // the brush.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (brush == nullptr)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT client{};
        GetClientRect(dialog, &client);
        FillRect(hdc, &client, brush);
        return 1;
    }
    case WM_CTLCOLORDLG:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case DM_GETDEFID: {
        // 0 stands for "none recorded"; the children are then searched for a button that has the
        // default look at the moment.
        if (state && state->defaultId != 0)
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state->defaultId), DC_HASDEFID));
        for (HWND child : zk3x::window::ChildWindows(dialog)) {
            if (DialogCode(child) & DLGC_DEFPUSHBUTTON)
                return static_cast<LRESULT>(
                    MAKELONG(static_cast<WORD>(GetDlgCtrlID(child)), DC_HASDEFID));
        }
        return 0;
    }
    case DM_SETDEFID: {
        if (state)
            state->defaultId = static_cast<int>(wParam);
        HWND focus = GetFocus();
        // A focused push button keeps the default look, and the new default shows it once the
        // focus moves to another kind of control.
        const bool focusIsButton = IsInside(dialog, focus) && IsPushButton(DialogCode(focus));
        SetDefaultLook(dialog,
                       focusIsButton ? focus : GetDlgItem(dialog, static_cast<int>(wParam)));
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // With a nonzero low word in lParam, wParam is the control itself; otherwise wParam is a
        // direction, nonzero meaning backwards. A handle from outside the dialog is ignored.
        HWND target = LOWORD(static_cast<DWORD_PTR>(lParam))
                          ? reinterpret_cast<HWND>(wParam)
                          : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target != nullptr && IsInside(dialog, target))
            SetDialogFocus(dialog, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (!state)
            break;
        // Leaving saves the focused control and returning restores it. If that control has since
        // been destroyed, hidden or disabled, the first tab stop is used. Returning 0 keeps
        // DefWindowProcW from giving the focus to the dialog window itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(dialog, focus))
                state->savedFocus = focus;
        } else {
            HWND target = state->savedFocus;
            if (target == nullptr || !IsChild(dialog, target) || !Usable(target))
                target = GetNextDlgTabItem(dialog, nullptr, FALSE);
            if (target != nullptr)
                SetDialogFocus(dialog, target);
        }
        return 0;
    case WM_SETFOCUS: {
        if (!state)
            break;
        // The dialog passes on a focus it receives, to the saved control or the first tab stop,
        // and keeps it when there is neither.
        HWND target = state->savedFocus;
        if (target == nullptr || !IsChild(dialog, target) || !Usable(target))
            target = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target != nullptr)
            SetDialogFocus(dialog, target);
        return 0;
    }
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font.Get()) : 0;
    default:
        break;
    }
    return DefWindowProcW(dialog, message, wParam, lParam);
}

} // namespace zk3x::dialogs::detail

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    CollectTabStops(dialog, stops);
    // Without stops the caller gets its own argument back, which is null if it asked for the first
    // stop.
    if (stops.empty())
        return control;
    const auto count = static_cast<long>(stops.size());
    long at = -1;
    for (long i = 0; i < count; ++i)
        if (stops[static_cast<size_t>(i)] == control)
            at = i;
    // A null control has no place in the list, so the search starts at the near end: the first
    // stop forwards, the last one backwards.
    if (at < 0)
        return previous ? stops.back() : stops.front();
    // Adding `count` keeps the number from going negative: with three stops, backwards from 0
    // gives (0 + 3 - 1) % 3 = 2.
    const long next = previous ? (at + count - 1) % count : (at + 1) % count;
    return stops[static_cast<size_t>(next)];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (control == nullptr || !IsChild(dialog, control))
        return GetNextDlgTabItem(dialog, nullptr, previous);
    const std::vector<HWND> siblings = zk3x::window::ChildWindows(GetParent(control));
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != control)
        ++at;
    if (at == siblings.size())
        return control;
    // The group runs from the nearest WS_GROUP at or before the control up to the next one after
    // it. With A (WS_GROUP), B, C, D (WS_GROUP) and the control B, `first` is 0 and `end` is 3, so
    // D is left out.
    size_t first = at;
    while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP))
        --first;
    size_t end = at + 1;
    while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP))
        ++end;
    std::vector<HWND> group;
    // The control stays in the list even if it is hidden or disabled. That gives it a position to
    // count from and keeps the list from being empty, which the division by `count` below relies
    // on.
    for (size_t i = first; i < end; ++i)
        if (siblings[i] == control || Usable(siblings[i]))
            group.push_back(siblings[i]);
    const auto count = static_cast<long>(group.size());
    long mine = 0;
    for (long i = 0; i < count; ++i)
        if (group[static_cast<size_t>(i)] == control)
            mine = i;
    const long next = previous ? (mine + count - 1) % count : (mine + 1) % count;
    return group[static_cast<size_t>(next)];
}

// TRUE means the message has been dealt with, including by dispatching it here, so the calling
// loop must not dispatch it again.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (msg == nullptr || dialog == nullptr || !IsInside(dialog, msg->hwnd))
        return FALSE;
    HWND focus = GetFocus();
    if (!IsInside(dialog, focus))
        focus = nullptr;
    switch (msg->message) {
    case WM_KEYDOWN: {
        // Unlike DialogCode, this passes the key and the message, so a control can decide key by
        // key what it wants to keep.
        const LRESULT code =
            focus ? SendMessageW(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))
                  : 0;
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg->wParam) {
        case VK_TAB:
            // Leaves the inner switch only; the break after it then takes the key to the ordinary
            // dispatch, and the control receives the Tab.
            if (code & DLGC_WANTTAB)
                break;
            if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0))
                SetDialogFocus(dialog, next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, back);
            // Equal when the control is alone in its group; the arrow key is then used up without
            // any effect.
            if (next != nullptr && next != focus) {
                SetDialogFocus(dialog, next);
                if ((DialogCode(next) & DLGC_RADIOBUTTON) &&
                    (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN:
            PressDefault(dialog, focus, code);
            return TRUE;
        case VK_ESCAPE:
            PressCancel(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        const LRESULT code =
            focus ? SendMessageW(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))
                  : 0;
        // Edits ask for characters, so a letter typed there is text and not a mnemonic.
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        const auto ch = static_cast<wchar_t>(msg->wParam);
        if (ch == L'\t' && (code & DLGC_WANTTAB))
            break;
        // The characters of the keys handled above are not typed.
        if (ch == L'\t' || ch == L'\r' || ch == 0x1B)
            return TRUE;
        if (PressMnemonic(dialog, ch))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // Alt with a letter does not ask the focused control first, so mnemonics can be reached
        // from an edit too.
        if (PressMnemonic(dialog, static_cast<wchar_t>(msg->wParam)))
            return TRUE;
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
