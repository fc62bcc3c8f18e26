/*
 * Lets the user rename and delete saved colour sets, with a list and two buttons added in code to
 * a template that supplies OK and Cancel. OnInitDialog creates these controls, places them by the
 * OK button's rectangle and fills the list from m_Store. OnCommand then sends clicks to
 * DeleteSelected or RenameSelected, which change the store and have FillUserSetList read the names
 * again. Renaming borrows the name prompt of the parent colour dialog.
 */
#include "skin-kit/colors/CoolCDListDialog.h"

#include "platform/ui/dialogs/message_box.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/colors/CoolColorDialog.h"

#include <vector>

CCoolCDListDialog::CCoolCDListDialog(CWnd* parent, const DLGTEMPLATE* dialogTemplate)
    : CCoolDialog(parent), m_pTemplate(dialogTemplate) {}

INT_PTR CCoolCDListDialog::DoModal() {
    InitModalIndirect(m_pTemplate, m_pParentWnd);
    return CCoolDialog::DoModal();
}

BOOL CCoolCDListDialog::CreateModeless() {
    return CreateIndirect(m_pTemplate, m_pParentWnd);
}

void CCoolCDListDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CCoolCDListDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    m_btnOK.SetWindowText(L"OK");
    m_btnCancel.SetWindowText(L"Cancel");

    RECT ok{};
    m_btnOK.GetWindowRect(&ok);
    ScreenToClient(&ok);
    const int width = ok.right - ok.left;
    const int height = ok.bottom - ok.top;
    // The layout is two OK-sized columns with a gap of 8. For an OK button at 10 to 60 across, 10
    // to 24 down, right is 118: the list spans 10 to 118, Rename 10 to 60 and Delete 68 to 118.
    // Their row starts at 98 and OK moves to 120.
    const int right = ok.right + width + 8;
    HFONT font = m_btnOK.GetFont();
    m_lstSets.CreateEx(0, WC_LISTVIEW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x13,
                       RECT{ok.left, ok.top, right, ok.top + 80}, this, IDC_SETS);
    m_lstSets.SetFont(font, FALSE);
    const int row = ok.top + 88;
    constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x0F00;
    m_btnRename.CreateEx(0, WC_BUTTON, L"Rename", kButtonStyle,
                         RECT{ok.left, row, ok.right, row + height}, this, IDC_RENAME);
    m_btnDelete.CreateEx(0, WC_BUTTON, L"Delete", kButtonStyle,
                         RECT{ok.right + 8, row, right, row + height}, this, IDC_DELETE);
    m_btnRename.SetFont(font, FALSE);
    m_btnDelete.SetFont(font, FALSE);
    const int okTop = row + height + 8;
    m_btnOK.MoveWindow(ok.left, okTop, right - ok.left, height, FALSE);
    m_btnCancel.ShowWindow(SW_HIDE);

    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window height minus client height is the frame's share, kept while the client height becomes
    // okTop + height + 8. A window 200 high with a client 170 high, okTop 120 and height 14 ends
    // at 30 + 142 = 172.
    SetWindowPos(nullptr, 0, 0, window.right - window.left,
                 (window.bottom - window.top) - client.bottom + okTop + height + 8,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowText(L"Color Settings");
    // The rounded region is the own frame's: a system frame stays whole.
    if (DrawsOwnFrame() && !IsTransparent()) {
        GetClientRect(&client);
        // SetWindowRgn hands the region over to the system, so Detach keeps the CRgn destructor
        // from deleting it.
        CRgn region;
        if (region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3,
                                      client.bottom - 3, 3, 3))
            SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }
    // Comes after the list and buttons are created, so that they are among the children.
    ApplySkinToChildren();
    FillUserSetList();
    m_lstSets.SetFocus();
    CenterWindow();
    return FALSE; // the focus is set
}

void CCoolCDListDialog::FillUserSetList() {
    m_lstSets.DeleteAllItems();
    int index = 0;
    for (const std::wstring& name : m_Store.UserSetNames())
        m_lstSets.InsertItem(index++, name.c_str());
    // Both buttons depend on the list having entries, not on a selection.
    const BOOL any = m_lstSets.GetItemCount() > 0;
    m_btnRename.EnableWindow(any);
    m_btnDelete.EnableWindow(any);
}

bool CCoolCDListDialog::AskYesNo(const std::wstring& text) {
    return MessageBox(text.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

CCoolColorDialog* CCoolCDListDialog::ColorDialog() const {
    return dynamic_cast<CCoolColorDialog*>(m_pParentWnd);
}

void CCoolCDListDialog::DeleteSelected() {
    if (m_lstSets.GetSelectedCount() > 0 &&
        AskYesNo(L"Are you sure to delete the selected color sets?")) {
        // The names are collected before the first deletion, so the walk through the selection is
        // finished when the store changes.
        std::vector<std::wstring> names;
        for (int i = m_lstSets.GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = m_lstSets.GetNextItem(i, LVNI_SELECTED))
            names.push_back(m_lstSets.GetItemText(i, 0));
        for (const std::wstring& name : names)
            m_Store.DeleteUserSet(name);
    }
    FillUserSetList();
}

void CCoolCDListDialog::RenameSelected() {
    CCoolColorDialog* owner = ColorDialog();
    if (owner == nullptr)
        return;
    // Only the first selected set is renamed, even when several are selected.
    const int first = m_lstSets.GetNextItem(-1, LVNI_SELECTED);
    const std::wstring old = first >= 0 ? m_lstSets.GetItemText(first, 0) : std::wstring();
    std::wstring name = old;
    if (!owner->AskName(name) || name == old)
        return;
    if (m_Store.RenameUserSet(old, name))
        FillUserSetList();
}

BOOL CCoolCDListDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base class gets each command first; one it handles does not reach the switch.
    if (CCoolDialog::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_DELETE:
        DeleteSelected();
        return TRUE;
    case IDC_RENAME:
        RenameSelected();
        return TRUE;
    default:
        return FALSE;
    }
}
