/*
 * Shows message boxes as modal dialogs whose controls are made at run time. The A and W forms end
 * in MessageBoxExW, which turns the flags into a Request and opens a dialog template without
 * controls. On WM_INITDIALOG MessageBoxProc lets Layout measure the text, create the icon, text
 * and buttons and resize the window; on WM_COMMAND it ends the dialog with the button's
 * identifier. The Request lives on MessageBoxExW's stack and is reached through a pointer in
 * DWLP_USER, which works because that call does not return before the dialog has ended.
 */
#include "platform/ui/dialogs/message_box.h"

#include "platform/base/thread.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/bell.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Button {
    int id;
    const wchar_t* text;
};

struct Request {
    std::wstring text;
    UINT type = 0;
    std::vector<Button> buttons;
};

constexpr int kMargin = 10;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75; // 50 x 14 dialog units
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 420;

// The order here is the order on screen, and the MB_DEFBUTTON flags count along it. An unknown
// type gets a single OK, so the list is not empty and Layout can index it.
std::vector<Button> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, L"&Abort"}, {IDRETRY, L"&Retry"}, {IDIGNORE, L"&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, L"&Yes"}, {IDNO, L"&No"}, {IDCANCEL, L"Cancel"}};
    case MB_YESNO:
        return {{IDYES, L"&Yes"}, {IDNO, L"&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, L"&Retry"}, {IDCANCEL, L"Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, L"Cancel"}, {IDTRYAGAIN, L"&Try Again"}, {IDCONTINUE, L"&Continue"}};
    default:
        return {{IDOK, L"OK"}};
    }
}

LPCWSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

// Gives the child the dialog's own font, the one MeasureText measures with; with another font the
// text would not fit the rectangle computed for it.
HWND MakeChild(HWND dialog, LPCWSTR className, LPCWSTR text, DWORD style, int id, const RECT& r) {
    HWND child =
        CreateWindowExW(WS_EX_NOPARENTNOTIFY, className, text, WS_CHILD | style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (child != nullptr)
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
                     FALSE);
    return child;
}

SIZE MeasureText(HWND dialog, const std::wstring& text) {
    // DT_CALCRECT draws nothing and sets the rectangle to the wrapped text's size. The 420 pixels
    // are where lines break, though a single longer word can make it wider.
    RECT r{0, 0, kMaxTextWidth, 0};
    if (HDC dc = GetDC(dialog)) {
        auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        // DT_NOPREFIX matches the SS_NOPREFIX of the text control, so an ampersand is measured and
        // shown as a character.
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(dialog, dc);
    }
    // Empty text still gets 1 × 13 pixels, so that the control and the row below keep a sensible
    // place.
    return SIZE{std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, 13)};
}

void Layout(HWND dialog, const Request& request) {
    LPCWSTR iconName = IconOf(request.type);
    const int textLeft = kMargin + (iconName ? kIconSize + kMargin : 0);
    const SIZE text = MeasureText(dialog, request.text);
    const int top = kMargin;
    // Text lower than the icon is centred beside it: one line of 13 pixels starts at 10 + (32 -
    // 13) / 2 = 19. Taller text starts level with the icon.
    const int textTop = iconName && text.cy < kIconSize ? top + (kIconSize - text.cy) / 2 : top;
    const int bodyHeight = std::max<int>(iconName ? kIconSize : 0, text.cy);

    const int buttonCount = static_cast<int>(request.buttons.size());
    // Three buttons take 3 × 75 + 2 × 6 = 237 pixels, so the client area is at least 257 wide
    // however short the text is.
    const int rowWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
    const int clientWidth =
        std::max(textLeft + static_cast<int>(text.cx) + kMargin, rowWidth + 2 * kMargin);
    const int rowTop = top + bodyHeight + kMargin + 4;
    const int clientHeight = rowTop + kButtonHeight + kMargin;

    if (iconName) {
        HWND icon = MakeChild(dialog, WC_STATIC, L"", WS_VISIBLE | SS_ICON,
                              zk3x::dialogs::kMessageBoxIconId,
                              RECT{kMargin, top, kMargin + kIconSize, top + kIconSize});
        if (icon)
            SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)),
                         0);
    }
    MakeChild(dialog, WC_STATIC, request.text.c_str(),
              WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, zk3x::dialogs::kMessageBoxTextId,
              RECT{textLeft, textTop, textLeft + static_cast<int>(text.cx), textTop + text.cy});

    // The flags hold the index in bits 8 and up: MB_DEFBUTTON2, 0x100, gives 1. An index past the
    // last button, such as MB_DEFBUTTON3 on a Yes/No box, falls back to the first.
    size_t defaultIndex = ((request.type & MB_DEFMASK) >> 8);
    if (defaultIndex >= request.buttons.size())
        defaultIndex = 0;
    int x = (clientWidth - rowWidth) / 2;
    HWND defaultButton = nullptr;
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        const auto& b = request.buttons[i];
        // WS_GROUP on the first button alone makes the row one group, so the arrow keys move among
        // the buttons.
        const DWORD style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = MakeChild(dialog, WC_BUTTON, b.text, style, b.id,
                                RECT{x, rowTop, x + kButtonWidth, rowTop + kButtonHeight});
        if (i == defaultIndex)
            defaultButton = button;
        x += kButtonWidth + kButtonGap;
    }

    // The window is sized only now, because the client size depends on the measured text and the
    // button row.
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    // The default identifier is set before the focus moves, so that the dialog already knows its
    // default button when SetDialogFocus updates the looks.
    SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(request.buttons[defaultIndex].id), 0);
    if (defaultButton)
        zk3x::dialogs::SetDialogFocus(dialog, defaultButton);
}

bool HasButton(const Request& request, int id) {
    return std::any_of(request.buttons.begin(), request.buttons.end(),
                       [id](const Button& b) { return b.id == id; });
}

INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<Request*>(lParam);
        // Kept for WM_COMMAND, which does not carry the pointer; a command that arrives earlier
        // finds null and is ignored.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Layout(dialog, *request);
        return FALSE; // the focus is on the default button already
    }
    case WM_COMMAND: {
        auto* request = reinterpret_cast<Request*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (request == nullptr)
            return FALSE;
        const int id = LOWORD(wParam);
        // An identifier that matches no button is ignored, so Escape does not close a Yes/No box:
        // the user has to choose.
        if (HasButton(*request, id)) {
            EndDialog(dialog, id);
        } else if (id == IDCANCEL && request->buttons.size() == 1) {
            // Escape and the close box answer a box with one button with it.
            EndDialog(dialog, request->buttons.front().id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

struct DisabledWindows {
    std::vector<HWND> windows;
    DWORD thread = 0;
};

BOOL DisableThreadWindow(HWND hwnd, LPARAM lParam) {
    auto* disabled = reinterpret_cast<DisabledWindows*>(lParam);
    // Records only windows that were enabled, so that restoring them does not enable one the
    // program had disabled itself.
    if (GetWindowThreadProcessId(hwnd, nullptr) == disabled->thread && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        disabled->windows.push_back(hwnd);
    }
    return TRUE;
}

} // namespace

int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD /*language*/) {
    Request request;
    request.text = text ? text : L"";
    request.type = type;
    request.buttons = ButtonsOf(type);

    zk3x::shell::DialogTemplate t;
    // DS_SETFONT makes the dialog carry the font that MeasureText and MakeChild ask for with
    // WM_GETFONT.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    t.title = caption ? caption : L"Error";
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    // Only a starting size; Layout replaces it before the box is shown.
    t.cx = 100;
    t.cy = 40;
    const std::vector<std::uint8_t> binary = zk3x::shell::EncodeDialogTemplate(t);

    DisabledWindows disabled;
    // Without an owner the modal loop has no window to disable, so a task-modal or system-modal
    // box disables this thread's top-level windows itself. It does so before the box exists, which
    // therefore stays enabled.
    if (owner == nullptr && (type & MB_MODEMASK) != MB_APPLMODAL) {
        disabled.thread = GetCurrentThreadId();
        EnumWindows(DisableThreadWindow, reinterpret_cast<LPARAM>(&disabled));
    }
    // The box sounds the warning of its kind as it opens.
    MessageBeep(type & MB_ICONMASK);
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(binary.data()), owner,
                                MessageBoxProc, reinterpret_cast<LPARAM>(&request));
    // A window may have been destroyed while the box was open, so each handle is checked first.
    for (HWND hwnd : disabled.windows)
        if (IsWindow(hwnd))
            EnableWindow(hwnd, TRUE);
    // Turns the -1 of a dialog that could not be made into 0, which is no button's identifier.
    return result < 0 ? 0 : static_cast<int>(result);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return MessageBoxExW(owner, text, caption, type, 0);
}

// Reads both strings as UTF-8. Null is replaced here, before the conversion, with the same
// defaults as in MessageBoxExW.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::wstring wideText = zk3x::base::FromUtf8(text ? text : "");
    const std::wstring wideCaption = zk3x::base::FromUtf8(caption ? caption : "Error");
    return MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), type);
}

BOOL MessageBeep(UINT type) {
    zk3x::ui::RingBell(type);
    return TRUE;
}
