// CCoolCDNameDialog: asks for the name of a colour set in one edit, made
// from the colour dialog's template in memory. The caller may preset the
// name and reads it after IDOK.
#pragma once

#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolEdit.h"

#include <string>

class CCoolCDNameDialog : public CCoolDialog {
public:
    static constexpr UINT IDC_NAME = 21866;

    CCoolCDNameDialog(CWnd* parent, const DLGTEMPLATE* dialogTemplate);

    INT_PTR DoModal() override;
    BOOL CreateModeless();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    std::wstring m_strName;
    CCoolEdit& Edit() { return m_edtName; }

protected:
    const DLGTEMPLATE* m_pTemplate;
    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolEdit m_edtName;
};
