// Property sheets and their pages. The sheet is a dialog holding a tab
// control (identifier 12320), one tab per page, and the standard buttons OK
// (1), Cancel (2), Apply (12321) and Help (9), or in a wizard Back (12323),
// Next (12324), Finish (12325) and Cancel. Both the tab control and the
// buttons exist before the sheet's OnInitDialog runs; its base handling
// (CPropertySheet::OnInitDialog) fills the tabs and activates the first page.
// A page's window is made when it is first activated.
//
// Changing pages asks the active page with PSN_KILLACTIVE (non-zero keeps
// it) and tells the new one with PSN_SETACTIVE. A page answers the
// notifications its sheet sends through OnSetActive, OnKillActive, OnApply
// and the rest, before any DefWindowProc override of the page sees them.
#pragma once

#include "platform/ui/framework/controls.h"
#include "platform/ui/framework/dialog.h"

#include <string>
#include <vector>

// Notifications a sheet sends its pages (WM_NOTIFY with a PSHNOTIFY).
inline constexpr UINT PSN_FIRST = 0u - 200u;
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_HELP = PSN_FIRST - 5;
inline constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
inline constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
inline constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
inline constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

// Messages to a sheet.
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;

inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;

// Sheet flags (CPropertySheet::m_dwFlags).
inline constexpr DWORD PSH_WIZARD = 0x00000020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr DWORD PSH_HASHELP = 0x00000200;

// Control identifiers of a sheet.
inline constexpr int AFX_IDC_TAB_CONTROL = 12320;
inline constexpr int ID_APPLY_NOW = 12321;
inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    explicit CPropertyPage(UINT templateId, UINT captionId = 0);

    virtual BOOL OnSetActive();
    // FALSE keeps the page (UpdateData(TRUE) failed, by default).
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    void OnOK() override {}
    void OnCancel() override {}

    void SetModified(BOOL changed = TRUE);
    void CancelToClose();

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The sheet handles the keyboard for its pages.
    BOOL PreTranslateMessage(MSG*) override { return FALSE; }

    CPropertySheet* GetSheet() const { return m_pSheet; }
    // The tab text: the caption string, else the template's title.
    std::wstring m_strCaption;
    UINT m_nIDCaption = 0;

protected:
    CPropertySheet* m_pSheet = nullptr;
    bool m_bFirstSetActive = true;

    friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
public:
    CPropertySheet() = default;
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);

    void AddPage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    int GetPageIndex(const CPropertyPage* page) const;
    // FALSE when the active page refuses to be left or the page can't be made.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    // The sheet's tab control: the object that took it over (a skinned strip)
    // when it is a CTabCtrl, else a wrapper of the sheet's that does not own
    // the window. Null before the window exists.
    CTabCtrl* GetTabControl() const;
    void SetTitle(const wchar_t* title);
    void SetWizardMode() { m_dwFlags |= PSH_WIZARD; }
    BOOL IsWizard() const { return (m_dwFlags & PSH_WIZARD) != 0; }
    void SetWizardButtons(DWORD flags);
    BOOL PressButton(int button);

    virtual INT_PTR DoModal();
    // Modeless.
    virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1),
                        DWORD exStyle = 0);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    DWORD m_dwFlags = 0;
    CWnd* m_pParentWnd = nullptr;
    std::wstring m_strCaption;

protected:
    // Where the pages lie in the sheet's client area: inside the tab
    // control, or above the buttons in a wizard.
    RECT PageArea() const;

private:
    BOOL CreateSheet(HWND owner, DWORD style, DWORD exStyle);
    BOOL Activate(int index, bool askActive);
    LRESULT Notify(CPropertyPage* page, UINT code, LPARAM lParam = 0) const;
    BOOL Apply();
    void Cancel();
    void Finish(int result);
    static INT_PTR SheetProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<CPropertyPage*> pages_;
    mutable CTabCtrl tabWrapper_;
    int active_ = -1;
    int startPage_ = 0;
    bool modal_ = false;
};
