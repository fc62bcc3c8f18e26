// CCoolCDListDialog: the saved colour sets in a list, to rename one or
// delete the selected ones. Made from the colour dialog's template in
// memory; its Rename asks for the new name with that dialog's name dialog
// and so works only under a CCoolColorDialog.
#pragma once

#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolListCtrl.h"
#include "skin-kit/colors/CoolColorStore.h"

#include <string>

class CCoolColorDialog;

class CCoolCDListDialog : public CCoolDialog {
public:
    enum : UINT { IDC_SETS = 21867, IDC_DELETE = 21868, IDC_RENAME = 21869 };

    CCoolCDListDialog(CWnd* parent, const DLGTEMPLATE* dialogTemplate);

    INT_PTR DoModal() override;
    BOOL CreateModeless();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The questions; a derived class may answer them.
    virtual bool AskYesNo(const std::wstring& text);

    CCoolListCtrl& List() { return m_lstSets; }
    CCoolColorStore& Store() { return m_Store; }

protected:
    void FillUserSetList();
    void DeleteSelected();
    void RenameSelected();
    CCoolColorDialog* ColorDialog() const;

    const DLGTEMPLATE* m_pTemplate;
    CCoolButton m_btnOK;
    CCoolButton m_btnCancel;
    CCoolListCtrl m_lstSets;
    CCoolButton m_btnDelete;
    CCoolButton m_btnRename;
    CCoolColorStore m_Store;
};
