// The framework's colour dialog: the system's colour chooser run modally
// over the owner window. The chooser works on m_cc; its sixteen custom
// colours are the dialog's own unless the caller points lpCustColors at its
// own table.
#pragma once

#include "platform/ui/controls/color_chooser.h"
#include "platform/ui/framework/dialog.h"

class CColorDialog : public CDialog {
public:
    // A non-zero `initial` colour is preselected (CC_RGBINIT).
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    // IDOK when a colour was chosen, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF color);
    COLORREF* GetSavedCustomColors() { return customColors_; }

    CHOOSECOLORW m_cc{};

private:
    COLORREF customColors_[16];
};
