#include "platform/ui/framework/color_dialog.h"

#include "platform/ui/framework/win_app.h"

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) {
    m_pParentWnd = parent;
    for (COLORREF& color : customColors_)
        color = RGB(255, 255, 255);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.lpCustColors = customColors_;
    m_cc.Flags = flags;
    m_cc.rgbResult = initial;
    if (initial != 0)
        m_cc.Flags |= CC_RGBINIT;
}

void CColorDialog::SetCurrentColor(COLORREF color) {
    m_cc.rgbResult = color;
    m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = ModalOwner();
    zk3x::framework::OwnerModalState ownerState(m_cc.hwndOwner);
    // The chooser disables a plain owner itself; a framework owner is
    // already in its modal state.
    const BOOL chosen = ::ChooseColorW(&m_cc);
    ownerState.End();
    return chosen ? IDOK : IDCANCEL;
}
