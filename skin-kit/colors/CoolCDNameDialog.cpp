/*
 * Prompts for one name in a window made from a template that holds two buttons. OnInitDialog
 * measures the OK button, creates the edit in its place and moves both buttons and the window's
 * lower edge down to make room. The name goes in and out through m_strName: the caller may set it
 * before DoModal, and OnOK fills it from the edit before the dialog ends.
 */
#include "skin-kit/colors/CoolCDNameDialog.h"

#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"

CCoolCDNameDialog::CCoolCDNameDialog(CWnd* parent, const DLGTEMPLATE* dialogTemplate)
    : CCoolDialog(parent), m_pTemplate(dialogTemplate) {}

INT_PTR CCoolCDNameDialog::DoModal() {
    InitModalIndirect(m_pTemplate, m_pParentWnd);
    return CCoolDialog::DoModal();
}

BOOL CCoolCDNameDialog::CreateModeless() {
    return CreateIndirect(m_pTemplate, m_pParentWnd);
}

void CCoolCDNameDialog::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDCANCEL, m_btnCancel);
}

BOOL CCoolCDNameDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    m_btnOK.SetWindowText(L"OK");
    m_btnCancel.SetWindowText(L"Cancel");
    SetWindowText(L"Save as");

    RECT ok{};
    m_btnOK.GetWindowRect(&ok);
    ScreenToClient(&ok);
    const int width = ok.right - ok.left;
    const int height = ok.bottom - ok.top;
    // Over OK and a copy of it one column to the right, 2 pixels less high.
    const RECT edit{ok.left, ok.top, ok.right + width + 8, ok.bottom - 2};
    m_edtName.CreateEx(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_CENTER, edit, this,
                       IDC_NAME);
    m_edtName.SetFont(m_btnOK.GetFont(), FALSE);
    m_edtName.SetWindowText(m_strName.empty() ? L"New" : m_strName.c_str());

    // The edit's height plus a gap of 8: with buttons 20 high the edit gets 18 and the rest moves
    // down by 26.
    const int down = (edit.bottom - edit.top) + 8;
    m_btnOK.MoveWindow(ok.left, ok.top + down, width, height, FALSE);
    m_btnCancel.MoveWindow(ok.left + width + 8, ok.top + down, width, height, FALSE);
    RECT window{};
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + down,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The rounded region is the own frame's: a system frame stays whole.
    if (DrawsOwnFrame() && !IsTransparent()) {
        RECT client{};
        GetClientRect(&client);
        CRgn region;
        // Detach gives the region up because a window owns the region set on it; CRgn must not
        // delete it.
        if (region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3,
                                      client.bottom - 3, 3, 3))
            SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }
    ApplySkinToChildren();
    m_edtName.SetFocus();
    // Selected whole, the preset name is replaced by the first character typed.
    m_edtName.SetSel(0, -1);
    CenterWindow();
    return FALSE; // the focus is set
}

void CCoolCDNameDialog::OnOK() {
    m_strName = m_edtName.GetWindowText();
    EndDialog(IDOK);
}
