#include "platform/ui/framework/dialog.h"

#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/resource.h"

#include <cwchar>

namespace {

// List and combo box messages the exchange functions use.
constexpr UINT kCbGetCurSel = 0x0147;
constexpr UINT kCbSetCurSel = 0x014E;
constexpr UINT kLbGetCurSel = 0x0188;
constexpr UINT kLbSetCurSel = 0x0186;

} // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_nIDTemplate(templateId) {}

// A template name may be a small number packed into the pointer, as MAKEINTRESOURCE does:
// MAKEINTRESOURCE(130) sets m_nIDTemplate to 130. A null pointer also counts as a number, 0, for
// which LoadTemplate finds nothing.
CDialog::CDialog(const wchar_t* templateName, CWnd* parent) : m_pParentWnd(parent) {
    if (IS_INTRESOURCE(templateName))
        m_nIDTemplate = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
    else
        m_strTemplateName = templateName;
}

// Reads a template from a global block, bounded by the block's size.
static std::optional<zk3x::shell::DialogTemplate> TemplateFromBlock(HGLOBAL block) {
    const SIZE_T size = ::GlobalSize(block);
    const void* data = ::GlobalLock(block);
    if (data == nullptr)
        return std::nullopt;
    auto t = zk3x::shell::ParseDialogTemplate(
        std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
    ::GlobalUnlock(block);
    return t;
}

std::optional<zk3x::shell::DialogTemplate> CDialog::LoadTemplate() const {
    if (m_lpDialogTemplate != nullptr)
        return zk3x::shell::ParseDialogTemplate(m_lpDialogTemplate);
    if (m_hDialogTemplate != nullptr)
        return TemplateFromBlock(m_hDialogTemplate);
    zk3x::shell::ResourceId name =
        m_strTemplateName.empty()
            ? zk3x::shell::ResourceId::Number(static_cast<WORD>(m_nIDTemplate))
            : zk3x::shell::ResourceId::FromArgument(m_strTemplateName.c_str());
    if (m_strTemplateName.empty() && m_nIDTemplate == 0)
        return std::nullopt;
    auto data = zk3x::shell::FindResourceData(
        static_cast<HMODULE>(AfxGetResourceHandle()),
        zk3x::shell::ResourceId::Number(zk3x::shell::kTypeDialog), name);
    if (data.empty())
        return std::nullopt;
    return zk3x::shell::ParseDialogTemplate(data);
}

BOOL CDialog::CreateFromTemplate(const zk3x::shell::DialogTemplate& t, HWND parent, DLGPROC proc,
                                 LPARAM initParam) {
    // One object holds one window at a time, so a second creation is refused while the first is
    // attached.
    if (m_hWnd != nullptr)
        return FALSE;
    // The callback must be registered before the creation call: it runs while the window is being
    // made and sets m_hWnd, so early messages such as WM_INITDIALOG already reach this object.
    zk3x::dialogs::OnNextDialogCreated([this](HWND hwnd) { SubclassWindow(hwnd); });
    HWND hwnd = zk3x::dialogs::CreateDialogFromTemplate(
        static_cast<HINSTANCE>(AfxGetResourceHandle()), t, parent, proc, initParam);
    if (hwnd == nullptr || m_hWnd != hwnd) {
        // The window can be destroyed during its own creation. Its dead handle is dropped here so
        // that the object can be used for another creation.
        if (m_hWnd != nullptr && !::IsWindow(m_hWnd))
            Detach();
        return m_hWnd != nullptr;
    }
    m_nFlags |= WF_CREATED;
    return TRUE;
}

// Climbs to the top-level window because disabling just a child would leave the rest of its frame
// usable. The main window is skipped when it is this dialog, which can't own itself.
HWND CDialog::ModalOwner() const {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr) {
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main != this && ::IsWindow(main->m_hWnd))
            parent = main->m_hWnd;
    }
    if (parent == nullptr)
        return nullptr;
    HWND root = ::GetAncestor(parent, GA_ROOT);
    return root ? root : parent;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_strTemplateName.clear();
    m_lpDialogTemplate = nullptr;
    m_hDialogTemplate = nullptr;
    if (parent)
        m_pParentWnd = parent;
    auto t = LoadTemplate();
    return t ? CreateFromTemplate(*t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) : FALSE;
}

BOOL CDialog::Create(const wchar_t* templateName, CWnd* parent) {
    if (IS_INTRESOURCE(templateName))
        return Create(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName)), parent);
    m_strTemplateName = templateName;
    m_nIDTemplate = 0;
    m_lpDialogTemplate = nullptr;
    m_hDialogTemplate = nullptr;
    if (parent)
        m_pParentWnd = parent;
    auto t = LoadTemplate();
    return t ? CreateFromTemplate(*t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) : FALSE;
}

// Parses the template at once and doesn't store the pointer, unlike InitModalIndirect.
BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
    if (parent)
        m_pParentWnd = parent;
    auto t = dialogTemplate ? zk3x::shell::ParseDialogTemplate(dialogTemplate) : std::nullopt;
    return t ? CreateFromTemplate(*t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) : FALSE;
}

BOOL CDialog::CreateIndirect(HGLOBAL dialogTemplate, CWnd* parent) {
    if (parent)
        m_pParentWnd = parent;
    auto t = dialogTemplate ? TemplateFromBlock(dialogTemplate) : std::nullopt;
    return t ? CreateFromTemplate(*t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) : FALSE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL dialogTemplate, CWnd* parent) {
    m_hDialogTemplate = dialogTemplate;
    m_lpDialogTemplate = nullptr;
    if (parent)
        m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

BOOL CDialog::InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent) {
    m_lpDialogTemplate = dialogTemplate;
    m_hDialogTemplate = nullptr;
    if (parent)
        m_pParentWnd = parent;
    return dialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
    auto t = LoadTemplate();
    if (!t)
        return -1;
    HWND owner = ModalOwner();
    zk3x::framework::OwnerModalState ownerState(owner);
    ResetModal();
    // A modal dialog is shown by its loop whatever its template says.
    t->style &= ~WS_VISIBLE;
    if (!CreateFromTemplate(*t, owner))
        return -1;
    if (!(m_nFlags & WF_MODALENDED) && ::IsWindow(m_hWnd))
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RunModalLoop(0);
    if (m_hWnd != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    ownerState.End();
    if (owner != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd != nullptr)
        DestroyWindow();
    return m_nModalResult;
}

// Ends the loop and hides the window but doesn't destroy it; DoModal does that. A dialog made with
// Create stays allocated, so modeless classes usually override OnOK and OnCancel to call
// DestroyWindow.
void CDialog::EndDialog(int result) {
    EndModalLoop(result);
    if (m_hWnd != nullptr)
        ::EndDialog(m_hWnd, result);
}

// TRUE lets the dialog manager set the initial focus; an override that sets the focus itself
// returns FALSE. Controls get their values here, so an override normally calls this version first.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed check leaves the dialog open with the focus on the rejected field.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Fields are exchanged one after another, so those read before a failing field keep their new
// values. Only CUserException is caught; a missing control raises CNotSupportedException, which
// goes on to the caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// With lParam 0, wParam gives the direction: 0 for the next control, nonzero for the previous.
// With lParam nonzero, as in GotoDlgCtrl, wParam is the handle of the control itself.
void CDialog::NextDlgCtrl() const {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control != nullptr)
        ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}

void CDialog::SetDefID(UINT id) {
    ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0);
}

// The value is packed: the low word is the id and the high word is DC_HASDEFID. It is 0 when there
// is no default button.
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0));
}

// Handles keyboard messages for the dialog or its children and leaves the others to the caller.
// IsDialogMessage also dispatches what it processes, so after TRUE the message must not be
// dispatched again.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (m_hWnd == nullptr || msg == nullptr)
        return FALSE;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
    if (nCode == BN_CLICKED) {
        if (nID == IDOK) {
            OnOK();
            return TRUE;
        }
        if (nID == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCmdMsg(nID, nCode);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// ---- Data exchange ----

HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (control == nullptr)
        AfxThrowNotSupportedException();
    m_hWndLastControl = control;
    // Cleared on each lookup; PrepareEditCtrl sets it again afterwards, so its call to PrepareCtrl
    // has to come first.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail() {
    // When the controls are being filled there is no user input to correct, so the focus stays
    // where it is.
    if (!m_bSaveAndValidate)
        throw CUserException();
    if (m_hWndLastControl != nullptr) {
        zk3x::dialogs::SetDialogFocus(m_pDlgWnd->m_hWnd, m_hWndLastControl);
        // Selects the whole text so that typing replaces the rejected entry.
        if (m_bEditLastControl)
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // UpdateData runs this many times in a dialog's life; after the first pass the control is
    // already bound.
    if (control.m_hWnd != nullptr)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(window))
        AfxThrowNotSupportedException();
}

void DDX_Text(CDataExchange* dx, int id, std::wstring& value) {
    HWND control = dx->PrepareEditCtrl(id);
    CWnd* wnd = CWnd::FromHandle(control);
    if (dx->m_bSaveAndValidate)
        value = wnd->GetWindowText();
    else
        wnd->SetWindowText(value.c_str());
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        // GetDlgItemInt returns an unsigned value even for signed input: "-5" arrives as
        // 4294967291 and the cast below restores -5. Empty, non-numeric or out-of-range text
        // clears ok, and Fail then throws before value is changed.
        const UINT read = ::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, TRUE);
        if (!ok) {
            AfxMessageBox(L"Please enter an integer.", MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = static_cast<int>(read);
    } else {
        ::SetWindowTextW(control, std::to_wstring(value).c_str());
    }
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        BOOL ok = FALSE;
        const UINT read = ::GetDlgItemInt(dx->m_pDlgWnd->m_hWnd, id, &ok, FALSE);
        if (!ok) {
            AfxMessageBox(L"Please enter a positive integer.", MB_ICONEXCLAMATION);
            dx->Fail();
        }
        value = read;
    } else {
        ::SetWindowTextW(control, std::to_wstring(value).c_str());
    }
}

// The value is the button state: 0 unchecked, 1 checked, 2 indeterminate for a three-state box.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// Walks the siblings in z-order from the first button until another control with WS_GROUP starts
// the next group. Controls that aren't radio buttons take no index: for a button, a label and a
// button, the indexes are 0 and 1. When filling, -1 matches no index and so clears the group.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND control = first; control != nullptr; control = ::GetWindow(control, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
        if (control != first && (style & WS_GROUP))
            break;
        if (!(::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageW(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// An index of -1 means no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageW(control, kCbGetCurSel, 0, 0));
    else
        ::SendMessageW(control, kCbSetCurSel, static_cast<WPARAM>(index), 0);
}

// These messages suit single-selection list boxes; -1 again stands for no selection.
void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageW(control, kLbGetCurSel, 0, 0));
    else
        ::SendMessageW(control, kLbSetCurSel, static_cast<WPARAM>(index), 0);
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(control, TBM_GETPOS, 0, 0));
    else
        ::SendMessageW(control, TBM_SETPOS, TRUE, value);
}

// Both limits are allowed: with 1 and 10, 10 passes and 11 is refused. Values being written to the
// controls aren't checked.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    AfxMessageBox(
        zk3x::framework::FormatString(L"Enter an integer between %d and %d.", minimum, maximum)
            .c_str(),
        MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int maximum) {
    if (dx->m_bSaveAndValidate && static_cast<int>(value.size()) > maximum) {
        AfxMessageBox(
            zk3x::framework::FormatString(L"Enter no more than %d characters.", maximum).c_str(),
            MB_ICONEXCLAMATION);
        dx->Fail();
    }
}
