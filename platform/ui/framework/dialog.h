// Framework dialogs: made from a template (a dialog resource of the program
// or a binary template in memory), modal with DoModal or modeless with
// Create. The dialog manager makes the window and its controls; the CDialog
// takes the window over before the controls exist, so OnInitDialog,
// DoDataExchange and every handler see the dialog from its first message.
// Enter, Escape and Tab work through PreTranslateMessage (IsDialogMessage);
// IDOK and IDCANCEL reach OnOK and OnCancel, and closing the window is
// IDCANCEL.
#pragma once

#include "platform/base/global_memory.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/shell/dialog_template.h"

#include <optional>
#include <string>

class CDataExchange;

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const wchar_t* templateName, CWnd* parent = nullptr);

    // Modeless.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(const wchar_t* templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    // From a global memory block holding a template (locked while it is read;
    // the caller keeps owning the block).
    BOOL CreateIndirect(HGLOBAL dialogTemplate, CWnd* parent = nullptr);
    // Modal from a template in memory; DoModal then uses it.
    BOOL InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);
    // The block must live until DoModal has made the window.
    BOOL InitModalIndirect(HGLOBAL dialogTemplate, CWnd* parent = nullptr);
    // IDOK, IDCANCEL or what EndDialog was given; -1 when the dialog could
    // not be made or a WM_QUIT ended it.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    // FALSE when a value failed to validate (the user has been told).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    std::wstring m_strTemplateName;
    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    HGLOBAL m_hDialogTemplate = nullptr;

protected:
    // The template DoModal and Create use: the in-memory one, else the
    // resource. nullopt when there is none or it is damaged.
    virtual std::optional<zk3x::shell::DialogTemplate> LoadTemplate() const;
    // Makes the window from `t` and takes it over; TRUE when it exists.
    BOOL CreateFromTemplate(const zk3x::shell::DialogTemplate& t, HWND parent,
                            DLGPROC proc = nullptr, LPARAM initParam = 0);
    // The owner of a modal dialog: the parent's top-level window, else the
    // main window (unless that is this dialog).
    HWND ModalOwner() const;
};

// Data exchange between a dialog's members and its controls.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    // The control `id` of the dialog; throws (ending the exchange) when
    // there is none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Gives the focus back to the last control prepared and ends the
    // exchange (UpdateData returns FALSE).
    [[noreturn]] void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// Binds `control` to the dialog's existing control `id`: the object
// subclasses the window, so its handlers and DefWindowProc take over.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, std::wstring& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at `id`, -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MaxChars(CDataExchange* dx, const std::wstring& value, int maximum);
