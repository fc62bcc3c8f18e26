/*
 * Creates dialogs from templates, runs modal ones and reaches their controls by identifier. The
 * Create and DialogBox entry points turn a resource or a memory template into the structured form
 * and meet in CreateDialogFromTemplate, which makes the window, attaches a DialogState, creates
 * the controls and sends WM_INITDIALOG. RunDialogBox adds a message loop that runs until EndDialog
 * sets a flag in that state or the window is gone. DefDlgProcW asks the program's procedure first
 * and then DefaultDialogHandling. The state has to be attached before the procedure runs, because
 * EndDialog fails on a window without it.
 */
#include "platform/ui/dialogs/dialog_manager.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/dialogs/dialog_font.h"
#include "platform/ui/dialogs/dialog_state.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/dialog_units.h"
#include "platform/ui/shell/resource.h"

#include <cwchar>
#include <mutex>
#include <string>

namespace zk3x::dialogs {

namespace detail {

std::shared_ptr<DialogState> StateOf(HWND dialog) {
    return zk3x::window::GetWindowExtension<DialogState>(dialog);
}

LRESULT DialogCode(HWND control) {
    return control ? SendMessageW(control, WM_GETDLGCODE, 0, 0) : 0;
}

// Compares what each child reports with what it should be, so buttons that already look right get
// no BM_SETSTYLE and are not redrawn. With a null `defaultButton` the default look is only taken
// away.
void SetDefaultLook(HWND dialog, HWND defaultButton) {
    for (HWND child : zk3x::window::ChildWindows(dialog)) {
        const LRESULT code = DialogCode(child);
        if (child == defaultButton) {
            if (code & DLGC_UNDEFPUSHBUTTON)
                SendMessageW(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        } else if (code & DLGC_DEFPUSHBUTTON) {
            SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
    }
}

// The identifier alone is not enough: the control must also report itself as a push button. When
// no control has the identifier, DialogCode answers 0 for the null handle and the result is null.
HWND DefaultButton(HWND dialog) {
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<DWORD_PTR>(def)) != DC_HASDEFID)
        return nullptr;
    HWND button = GetDlgItem(dialog, LOWORD(static_cast<DWORD_PTR>(def)));
    return (DialogCode(button) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? button : nullptr;
}

} // namespace detail

namespace {

using detail::DefaultButton;
using detail::DialogCode;
using detail::DialogState;
using detail::SetDefaultLook;
using detail::StateOf;

// Per thread, so a hook set on one thread cannot be taken by a dialog created on another.
thread_local std::function<void(HWND)> t_createdHook;

void RegisterDialogClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = DefDlgProcW;
        // Reserves the window's extra bytes that hold DWLP_MSGRESULT, DWLP_DLGPROC and DWLP_USER;
        // DefDlgProcW depends on the first two.
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_DIALOG;
        RegisterClassExW(&wc);
    });
}

// Where a pop-up dialog goes: its template position relative to the owner's
// client area (or the screen), or centred with DS_CENTER.
POINT PopupPosition(const zk3x::shell::DialogTemplate& t, HWND owner, const RECT& frame, int width,
                    int height, zk3x::shell::DialogBaseUnits units) {
    if (t.style & DS_CENTER) {
        // Centres on the screen unless there is an owner that is visible and not minimised, whose
        // rectangle would otherwise be of no use for placing anything.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner))
            GetWindowRect(owner, &area);
        return POINT{area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2};
    }
    POINT origin{0, 0};
    if (owner != nullptr && !(t.style & DS_ABSALIGN))
        ClientToScreen(owner, &origin);
    // The template gives the position of the client area, while the window is placed by its outer
    // edge. `frame` is the client rectangle grown by the borders, so its left and top are zero or
    // negative: with a left of -8 the window starts 8 pixels further left and the client area
    // lands on the template's x.
    return POINT{origin.x + zk3x::shell::DialogXToPixels(t.x, units) + frame.left,
                 origin.y + zk3x::shell::DialogYToPixels(t.y, units) + frame.top};
}

// The result may point into `storage`, so the caller has to keep that string alive and unchanged
// until the window is created. An ordinal with no known class name is passed on as an atom.
LPCWSTR ClassArgument(const zk3x::shell::NameOrOrdinal& name, std::wstring& storage) {
    if (name.isOrdinal) {
        storage = zk3x::shell::ClassNameOfAtom(name.ordinal);
        if (storage.empty())
            return MAKEINTATOMW(name.ordinal);
        return storage.c_str();
    }
    storage = name.name;
    return storage.c_str();
}

// A control's text: a string, or a resource number given as 0xFFFF and the
// number, as controls that show a picture expect it.
std::wstring TextArgument(const zk3x::shell::NameOrOrdinal& text) {
    if (text.isOrdinal)
        return std::wstring{wchar_t(0xFFFF), wchar_t(text.ordinal)};
    return text.name;
}

} // namespace

void OnNextDialogCreated(std::function<void(HWND)> hook) {
    t_createdHook = std::move(hook);
}

void SetDialogFocus(HWND dialog, HWND control) {
    if (control == nullptr)
        return;
    const LRESULT code = DialogCode(control);
    // Only controls that report DLGC_HASSETSEL, as edits do, get EM_SETSEL; 0 to -1 selects the
    // whole text.
    if (code & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
    // The dialog the control sits in directly keeps the default button (a
    // page of a sheet is a dialog of its own).
    HWND owner = GetParent(control);
    if (owner == nullptr)
        owner = dialog;
    // A push button that gets the focus takes the default look. For other controls the look
    // returns to the button DM_GETDEFID names, so Enter and the drawn default agree again after
    // the focus leaves a push button.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
        SetDefaultLook(owner, control);
    else
        SetDefaultLook(owner, DefaultButton(owner));
    SetFocus(control);
}

void MarkModal(HWND dialog, bool modal) {
    if (auto state = StateOf(dialog))
        state->modal = modal;
}

// Answers false, with `result` untouched, both for a dialog still running and for a window without
// dialog state.
bool DialogEnded(HWND dialog, INT_PTR* result) {
    auto state = StateOf(dialog);
    if (!state || !state->ended)
        return false;
    if (result)
        *result = state->result;
    return true;
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const zk3x::shell::DialogTemplate& t, HWND parent,
                              DLGPROC proc, LPARAM initParam) {
    // Taken before anything else can fail or create another dialog, so the hook serves this
    // creation only and is gone after every return path.
    auto hook = std::exchange(t_createdHook, nullptr);
    RegisterDialogClass();
    zk3x::controls::EnsureStandardControls();

    const DWORD style = t.style;
    const DWORD exStyle = t.WindowExStyle() | ((style & DS_CONTROL) ? WS_EX_CONTROLPARENT : 0);
    zk3x::gdi::Owned<HFONT> font(CreateTemplateFont(t));
    // Without a font of its own a dialog draws with the system's dialog face.
    const zk3x::shell::DialogBaseUnits units = font ? BaseUnitsOf(font.Get()) : ShellDlgBaseUnits();

    const RECT client = zk3x::shell::DialogRectToPixels(0, 0, t.cx, t.cy, units);
    RECT frame = client;
    // Grows the client rectangle by the caption and borders the styles call for, because the
    // template's size is that of the client area.
    AdjustWindowRectEx(&frame, style & ~WS_VISIBLE, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    POINT at{};
    if (style & WS_CHILD)
        at = POINT{zk3x::shell::DialogXToPixels(t.x, units) + frame.left,
                   zk3x::shell::DialogYToPixels(t.y, units) + frame.top};
    else
        at = PopupPosition(t, parent, frame, width, height, units);

    std::wstring classStorage;
    LPCWSTR className =
        t.windowClass.Empty() ? WC_DIALOG : ClassArgument(t.windowClass, classStorage);
    // Made hidden whatever the template says, so that the user does not see the controls appear
    // one by one; the template's WS_VISIBLE is honoured at the end.
    HWND dialog = CreateWindowExW(exStyle, className, t.title.c_str(), style & ~WS_VISIBLE, at.x,
                                  at.y, width, height, parent, nullptr, instance, nullptr);
    if (dialog == nullptr)
        return nullptr;

    // This local reference keeps the state readable further down even if WM_INITDIALOG destroys
    // the window.
    auto state = std::make_shared<DialogState>();
    state->font = std::move(font);
    state->units = units;
    zk3x::window::SetWindowExtension(dialog, state);
    // Set only after CreateWindowExW returns, so DefDlgProcW finds no procedure during creation
    // and the program does not see messages such as WM_CREATE. The hook comes next, before the
    // first message sent from here.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (hook)
        hook(dialog);
    // Sent before the controls exist; each control gets its own WM_SETFONT below. The state owns
    // the font, so the controls must not delete it.
    if (state->font)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font.Get()), FALSE);

    for (const auto& item : t.items) {
        std::wstring itemClassStorage;
        LPCWSTR itemClass = ClassArgument(item.windowClass, itemClassStorage);
        const std::wstring text = TextArgument(item.text);
        // Uses the same units as the dialog itself, so controls and client area scale together
        // when the face is wider.
        const RECT r = zk3x::shell::DialogRectToPixels(item.x, item.y, item.cx, item.cy, units);
        void* data = item.creationData.empty()
                         ? nullptr
                         : const_cast<std::uint8_t*>(item.creationData.data());
        HWND control = CreateWindowExW(
            item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, text.c_str(), item.style | WS_CHILD,
            r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, data);
        if (control == nullptr) {
            // With DS_NOFAILCREATE the dialog opens without the control. Otherwise one failed
            // control fails the whole dialog; the error is set after DestroyWindow, which could
            // overwrite it.
            if (style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dialog);
            ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (state->font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font.Get()), FALSE);
    }

    // The button the template makes the default stays the default while
    // the focus visits other push buttons.
    for (HWND child : zk3x::window::ChildWindows(dialog)) {
        if (DialogCode(child) & DLGC_DEFPUSHBUTTON) {
            // The first such button wins if the template marks several.
            state->defaultId = static_cast<int>(GetWindowLongPtrW(child, GWLP_ID));
            break;
        }
    }

    // The procedure sees the first tab stop as wParam. By returning zero it says that it has set
    // the focus itself, and the focus is then left alone.
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT setFocus =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The procedure may destroy the dialog while handling WM_INITDIALOG, so the handle is checked
    // before further use.
    if (!IsWindow(dialog))
        return nullptr;
    if (setFocus && first != nullptr && !state->ended)
        SetDialogFocus(dialog, first);
    // A dialog ended during WM_INITDIALOG is neither focused nor shown, but its handle is still
    // returned so that RunDialogBox can collect the result. A child dialog is shown without being
    // activated.
    if ((style & WS_VISIBLE) && !state->ended)
        ShowWindow(dialog, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOWNORMAL);
    return dialog;
}

} // namespace zk3x::dialogs

using zk3x::dialogs::detail::StateOf;

namespace {

constexpr DWORD kErrorControlIdNotFound = 1421;

// Messages whose dialog-procedure result is the message result itself.
bool IsSpecialResult(UINT message) {
    // The range works because the WM_CTLCOLOR messages are numbered consecutively. Their result is
    // a brush, which the procedure returns directly instead of through DWLP_MSGRESULT.
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_INITDIALOG || message == WM_QUERYDRAGICON || message == WM_COMPAREITEM ||
           message == 0x002E /*WM_VKEYTOITEM*/ || message == 0x002F /*WM_CHARTOITEM*/;
}

// Sets the last error itself only when the resource is not found; a resource that cannot be parsed
// also gives an empty optional.
std::optional<zk3x::shell::DialogTemplate> ResourceTemplate(HINSTANCE instance, LPCWSTR name) {
    const auto id = zk3x::shell::ResourceId::FromArgument(name);
    auto data = zk3x::shell::FindResourceData(
        static_cast<HMODULE>(instance), zk3x::shell::ResourceId::Number(zk3x::shell::kTypeDialog),
        id);
    if (data.empty()) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return std::nullopt;
    }
    return zk3x::shell::ParseDialogTemplate(data);
}

INT_PTR RunDialogBox(HINSTANCE instance, const zk3x::shell::DialogTemplate& t, HWND parent,
                     DLGPROC proc, LPARAM initParam) {
    // A child window given as parent is replaced by its top-level window; disabling only the child
    // would leave the rest of that window open to input.
    HWND owner = parent != nullptr ? GetAncestor(parent, GA_ROOT) : nullptr;
    if (owner == nullptr)
        owner = parent;
    HWND dialog = zk3x::dialogs::CreateDialogFromTemplate(instance, t, owner, proc, initParam);
    if (dialog == nullptr)
        return -1;
    auto state = StateOf(dialog);
    // Set after creation, so an EndDialog called from WM_INITDIALOG sees a dialog that is not
    // modal yet and leaves the owner alone. The loop below is then skipped and the result is
    // returned at once.
    state->modal = true;
    // Remembered so that an owner that was already disabled, for instance by an outer dialog, is
    // not enabled by the cleanup below.
    const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    // A modal dialog is shown even if its template lacks WS_VISIBLE, since otherwise the user
    // could not end it.
    if (!state->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);

    bool quit = false;
    int quitCode = 0;
    while (!state->ended && IsWindow(dialog)) {
        MSG msg{};
        // No window filter, so the thread's other windows keep getting their messages while the
        // dialog is open.
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A dialog destroyed without EndDialog, or left because of WM_QUIT, gives 0.
    const INT_PTR result = state->ended ? state->result : 0;
    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // over the activation and another program's window could come to the front.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        if (owner != nullptr && GetActiveWindow() == dialog)
            SetActiveWindow(owner);
        DestroyWindow(dialog);
    }
    // Posted again only after the dialog is gone, so the outer loop receives the quit with its
    // original code.
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

} // namespace

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    auto t = dialogTemplate ? zk3x::shell::ParseDialogTemplate(dialogTemplate) : std::nullopt;
    if (!t) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return zk3x::dialogs::CreateDialogFromTemplate(instance, *t, parent, proc, initParam);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    auto t = ResourceTemplate(instance, name);
    return t ? zk3x::dialogs::CreateDialogFromTemplate(instance, *t, parent, proc, initParam)
             : nullptr;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    auto t = dialogTemplate ? zk3x::shell::ParseDialogTemplate(dialogTemplate) : std::nullopt;
    if (!t) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        // Failure is -1 and not 0, since 0 is also what an ended dialog can return.
        return -1;
    }
    return RunDialogBox(instance, *t, parent, proc, initParam);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    auto t = ResourceTemplate(instance, name);
    return t ? RunDialogBox(instance, *t, parent, proc, initParam) : -1;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (proc != nullptr) {
        // Cleared so that a procedure that returns TRUE without setting a result answers 0 and not
        // the value of an earlier message. A message sent to the same dialog clears it as well, so
        // a procedure should set its result last.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (IsSpecialResult(message))
            return handled;
        // The procedure may have destroyed the dialog, and its result slot with it.
        if (handled)
            return IsWindow(dialog) ? GetWindowLongPtrW(dialog, DWLP_MSGRESULT) : 0;
    } else if (message == WM_INITDIALOG) {
        // Without a procedure the answer TRUE lets the creation code focus the first tab stop.
        return TRUE;
    }
    return zk3x::dialogs::detail::DefaultDialogHandling(dialog, message, wParam, lParam);
}

// Only records the result and hides the window. RunDialogBox destroys a modal dialog once its loop
// sees the flag; a modeless one has to be destroyed by its creator.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto state = StateOf(dialog);
    if (!state) {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    if (state->modal) {
        // Enabled before the dialog is hidden, so that the owner can become active when the dialog
        // gives up the activation.
        HWND owner = GetWindow(dialog, GW_OWNER);
        if (owner != nullptr)
            EnableWindow(owner, TRUE);
    }
    ShowWindow(dialog, SW_HIDE);
    // Wakes the loop that runs the dialog, should it be waiting.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// With duplicate identifiers the first child in the window order is found.
HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child : zk3x::window::ChildWindows(dialog)) {
        if (static_cast<int>(GetWindowLongPtrW(child, GWLP_ID)) == id)
            return child;
    }
    ::SetLastError(kErrorControlIdNotFound);
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // Leaves an empty string instead of the caller's old buffer contents when the control does
        // not exist.
        if (buffer && size > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, size));
}

// The sign only changes how the same 32 bits are written: 0xFFFFFFFF becomes "-1" when signed and
// "4294967295" otherwise.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    const std::wstring text =
        isSigned ? std::to_wstring(static_cast<int>(value)) : std::to_wstring(value);
    return SetDlgItemTextW(dialog, id, text.c_str());
}

// Accepts blanks, a sign if `isSigned`, digits and more blanks, and nothing else: "12a" fails.
// Failure returns 0 with `translated` FALSE, so only that flag tells it from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    wchar_t buffer[64] = {};
    GetDlgItemTextW(dialog, id, buffer, 64);
    const wchar_t* p = buffer;
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (isSigned && (*p == L'-' || *p == L'+'))
        negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9')
        return 0;
    unsigned long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - L'0');
        // Checked after each digit, so a long number stops here before the 64-bit value can
        // overflow. The signed limit is one above the largest positive int to let "-2147483648"
        // through; the same digits without the minus are refused after the loop.
        if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull))
            return 0;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    if (*p != L'\0' || (isSigned && !negative && value > 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
        return FALSE;
    SendMessageW(control, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control gives 0, the same as an unchecked button.
UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

// Touches only controls numbered `first` to `last`. With 10, 12 and 11 it checks 11 and clears 10
// and 12; if no control in the range has the identifier `check`, all of them end up cleared and
// the result is FALSE.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    bool found = false;
    for (HWND child : zk3x::window::ChildWindows(dialog)) {
        const int id = GetDlgCtrlID(child);
        if (id < first || id > last)
            continue;
        SendMessageW(child, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        found = found || id == check;
    }
    return found ? TRUE : FALSE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (rect == nullptr)
        return FALSE;
    // A null dialog means the system dialog face. A window that is not a dialog fails, with the
    // rectangle unchanged.
    auto state = dialog != nullptr ? StateOf(dialog) : nullptr;
    if (dialog != nullptr && !state)
        return FALSE;
    *rect = zk3x::shell::MapDialogUnits(*rect,
                                        state ? state->units : zk3x::dialogs::ShellDlgBaseUnits());
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const auto units = zk3x::dialogs::ShellDlgBaseUnits();
    return static_cast<LONG>(MAKELONG(units.cx, units.cy));
}
