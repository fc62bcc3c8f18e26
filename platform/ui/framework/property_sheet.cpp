#include "platform/ui/framework/property_sheet.h"

#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/dialog_units.h"

#include <algorithm>

namespace {

// The tab control's messages and notifications.
constexpr UINT kTcmFirst = 0x1300;
constexpr UINT kTcmGetCurSel = kTcmFirst + 11;
constexpr UINT kTcmSetCurSel = kTcmFirst + 12;
constexpr UINT kTcmDeleteItem = kTcmFirst + 8;
constexpr UINT kTcmDeleteAllItems = kTcmFirst + 9;
constexpr UINT kTcmAdjustRect = kTcmFirst + 40;
constexpr UINT kTcmInsertItemW = kTcmFirst + 62;
// Notification codes are negative numbers held in an unsigned field; 0u - 551u wraps to
// 0xFFFFFDD9, which compares directly with NMHDR::code.
constexpr UINT kTcnSelChange = 0u - 551u;
constexpr UINT kTcnSelChanging = 0u - 552u;
constexpr UINT kTcifText = 0x0001;
// Sent to the tab control by pointer, so the order and types of the fields must match its TCITEMW.
// The mask says which fields count; here that is just the text.
struct TabItem {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

// Dialog-unit geometry of a sheet around pages of a given size.
constexpr int kMargin = 7;
constexpr int kTabExtraWidth = 4;
constexpr int kTabExtraHeight = 16;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// Pixels between the tab control's edges and its page area, when the tab
// control doesn't say.
constexpr RECT kTabInset{3, 21, 3, 3};

struct ButtonSpec {
    int id;
    const wchar_t* text;
    DWORD style;
};

// Narrows the numbers to the 16-bit fields of a dialog template and adds WS_CHILD. Visibility is
// left to the caller, which is how Finish can start hidden.
zk3x::shell::DialogItemTemplate Item(int id, const wchar_t* className, const wchar_t* text,
                                     DWORD style, int x, int y, int cx, int cy) {
    zk3x::shell::DialogItemTemplate item;
    item.id = static_cast<WORD>(id);
    item.windowClass = zk3x::shell::NameOrOrdinal::Text(className);
    item.text = zk3x::shell::NameOrOrdinal::Text(text);
    item.style = WS_CHILD | style;
    item.x = static_cast<short>(x);
    item.y = static_cast<short>(y);
    item.cx = static_cast<short>(cx);
    item.cy = static_cast<short>(cy);
    return item;
}

} // namespace

// ---- Pages ----

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
    // With a captionId of 0 the caption stays empty, and the sheet later fills it from the title
    // in the page's template.
    m_nIDCaption = captionId;
    if (captionId != 0)
        m_strCaption = zk3x::framework::LoadResourceString(captionId);
}

// While the first-activation flag is set, this just clears it. On later visits UpdateData(FALSE)
// copies the members to the controls again, so values changed while another page was shown become
// visible.
BOOL CPropertyPage::OnSetActive() {
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

// Reads the controls into the members. A FALSE from a failed check keeps the user on this page,
// since Activate and Apply stop when the page refuses to be left.
BOOL CPropertyPage::OnKillActive() {
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply() {
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() {
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel() {
    return TRUE;
}

// The sheet compares the answer with -1 alone: -1 stays on the page, and 0 lets it step to the
// neighbouring one. OnWizardNext follows the same rule.
LRESULT CPropertyPage::OnWizardBack() {
    return 0;
}

LRESULT CPropertyPage::OnWizardNext() {
    return 0;
}

BOOL CPropertyPage::OnWizardFinish() {
    return TRUE;
}

// The sheet has one Apply button for its pages together, so the latest call decides whether it is
// enabled, whichever page made it.
void CPropertyPage::SetModified(BOOL changed) {
    if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr)
        ::SendMessageW(m_pSheet->m_hWnd, changed ? PSM_CHANGED : PSM_UNCHANGED,
                       reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
    if (m_pSheet != nullptr && m_pSheet->m_hWnd != nullptr)
        ::SendMessageW(m_pSheet->m_hWnd, PSM_CANCELTOCLOSE, 0, 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const bool fromSheet =
        header != nullptr && ((m_pSheet != nullptr && header->hwndFrom == m_pSheet->m_hWnd) ||
                              header->hwndFrom == m_hWnd);
    // Notifications from the page's own controls are not the sheet's and go the normal dialog way.
    if (!fromSheet)
        return CDialog::OnNotify(wParam, lParam, result);
    // The result is what the sheet's Notify call receives, and its sense differs by code:
    // PSN_SETACTIVE refuses with -1, while PSN_KILLACTIVE, PSN_QUERYCANCEL and PSN_WIZFINISH
    // refuse with a nonzero value. So OnKillActive returning FALSE becomes TRUE here, and the page
    // stays open.
    switch (header->code) {
    case PSN_SETACTIVE:
        *result = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_KILLACTIVE:
        *result = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY:
        *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        return TRUE;
    case PSN_RESET:
        OnReset();
        *result = 0;
        return TRUE;
    case PSN_QUERYCANCEL:
        *result = OnQueryCancel() ? FALSE : TRUE;
        return TRUE;
    case PSN_WIZBACK:
        *result = OnWizardBack();
        return TRUE;
    case PSN_WIZNEXT:
        *result = OnWizardNext();
        return TRUE;
    case PSN_WIZFINISH:
        *result = OnWizardFinish() ? FALSE : TRUE;
        return TRUE;
    // PSN_HELP has no virtual method here and also ends up in the base class.
    default:
        return CDialog::OnNotify(wParam, lParam, result);
    }
}

// ---- The sheet ----

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_strCaption(zk3x::framework::LoadResourceString(captionId)),
      startPage_(static_cast<int>(selectPage)) {}

CPropertySheet::CPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_strCaption(caption ? caption : L""),
      startPage_(static_cast<int>(selectPage)) {}

// The sheet keeps the bare pointer and does not delete the page, so the page must outlive its stay
// in the sheet. If the window is already open, a tab is appended at pages_.size() - 1, the page's
// own position in pages_.
void CPropertySheet::AddPage(CPropertyPage* page) {
    if (page == nullptr)
        return;
    page->m_pSheet = this;
    pages_.push_back(page);
    if (m_hWnd != nullptr) {
        if (page->m_strCaption.empty())
            if (auto t = page->LoadTemplate())
                page->m_strCaption = t->title;
        if (HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL)) {
            TabItem item{};
            item.mask = kTcifText;
            item.pszText = page->m_strCaption.data();
            ::SendMessageW(tab, kTcmInsertItemW, pages_.size() - 1,
                           reinterpret_cast<LPARAM>(&item));
        }
    }
}

// Takes the page out of the sheet and destroys its window, but leaves the page object to its
// owner.
void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = pages_[static_cast<size_t>(index)];
    // Another page is shown first, while the indices still fit the full list. The leaving page is
    // not asked, as its input no longer matters.
    if (index == active_ && GetPageCount() > 1)
        Activate(index == 0 ? 1 : 0, false);
    if (page->m_hWnd != nullptr)
        page->DestroyWindow();
    page->m_pSheet = nullptr;
    pages_.erase(pages_.begin() + index);
    // Keeps active_ on the same page after the list has closed up. Removing active page 0 of three
    // first activates page 1; after the erase active_ goes from 1 to 0, where that page now is. If
    // no other page could take over, it becomes -1.
    if (active_ > index)
        --active_;
    else if (active_ == index)
        active_ = -1;
    if (m_hWnd != nullptr)
        if (HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL))
            ::SendMessageW(tab, kTcmDeleteItem, static_cast<WPARAM>(index), 0);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

// Before the window exists, the page that would open first counts as the active one.
CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_hWnd != nullptr ? active_ : startPage_);
}

int CPropertySheet::GetActiveIndex() const {
    return m_hWnd != nullptr ? active_ : startPage_;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// Without a window the index is just remembered for the opening. With one, the current page is
// asked and may refuse, which gives FALSE.
BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    if (m_hWnd == nullptr) {
        startPage_ = index;
        return TRUE;
    }
    return Activate(index, true);
}

// A page that is not in the sheet gets index -1, which the other overload rejects.
BOOL CPropertySheet::SetActivePage(CPropertyPage* page) {
    return SetActivePage(GetPageIndex(page));
}

CTabCtrl* CPropertySheet::GetTabControl() const {
    HWND tab = m_hWnd ? ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL) : nullptr;
    if (tab == nullptr)
        return nullptr;
    if (auto* own = dynamic_cast<CTabCtrl*>(CWnd::FromHandlePermanent(tab)))
        return own;
    // Not attached: the wrapper only names the window, so a strip that
    // subclasses the control later is not in its way.
    tabWrapper_.m_hWnd = tab;
    return &tabWrapper_;
}

void CPropertySheet::SetTitle(const wchar_t* title) {
    m_strCaption = title ? title : L"";
    if (m_hWnd != nullptr)
        ::SetWindowTextW(m_hWnd, m_strCaption.c_str());
}

// Sets the wizard's buttons from PSWIZB_ flags; a flag left out disables its button. The default
// button follows whichever of Next and Finish is shown, so that Enter presses the visible one.
void CPropertySheet::SetWizardButtons(DWORD flags) {
    if (m_hWnd == nullptr)
        return;
    if (HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK))
        ::EnableWindow(back, (flags & PSWIZB_BACK) != 0);
    HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
    HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    // PSWIZB_DISABLEDFINISH shows Finish too, but greyed. With PSWIZB_BACK |
    // PSWIZB_DISABLEDFINISH, Back is enabled, Next is hidden and Finish is visible but can't be
    // pressed.
    const bool finishShown = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    if (next) {
        ::ShowWindow(next, finishShown ? SW_HIDE : SW_SHOWNA);
        ::EnableWindow(next, (flags & PSWIZB_NEXT) != 0);
    }
    if (finish) {
        ::ShowWindow(finish, finishShown ? SW_SHOWNA : SW_HIDE);
        ::EnableWindow(finish, (flags & PSWIZB_FINISH) != 0);
    }
    ::SendMessageW(m_hWnd, DM_SETDEFID, finishShown ? ID_WIZFINISH : ID_WIZNEXT, 0);
}

// The table must keep the order of the PSBTN_ constants, which index it: PSBTN_APPLYNOW is 4 and
// gives ID_APPLY_NOW. The command is posted, not sent, so a page can call this from its own
// handler and return before the sheet acts.
BOOL CPropertySheet::PressButton(int button) {
    static constexpr int kIds[] = {ID_WIZBACK,   ID_WIZNEXT, ID_WIZFINISH, IDOK,
                                   ID_APPLY_NOW, IDCANCEL,   IDHELP};
    if (m_hWnd == nullptr || button < 0 || button > PSBTN_HELP)
        return FALSE;
    const int id = kIds[button];
    ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, id)));
    return TRUE;
}

// Sends a notification to a page and returns its answer. A page without a window yields 0, which
// the callers read as no objection, so pages that were not opened don't block the sheet. OnNotify
// recognises the sheet by hwndFrom.
LRESULT CPropertySheet::Notify(CPropertyPage* page, UINT code, LPARAM lParam) const {
    if (page == nullptr || page->m_hWnd == nullptr)
        return 0;
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    notify.lParam = lParam;
    return ::SendMessageW(page->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// Gives the rectangle for a page in the sheet's client pixels, the coordinates SetWindowPos needs
// for a child window.
RECT CPropertySheet::PageArea() const {
    RECT area{};
    HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
    if (tab == nullptr) {
        // A wizard: the pages take the space above the buttons.
        ::GetClientRect(m_hWnd, &area);
        const RECT margin = zk3x::shell::DialogRectToPixels(kMargin, kMargin, 0, 0);
        // The strip below the pages is 14 + 2 * 7 = 28 dialog units. CreateSheet makes a wizard
        // with pages 140 units high 175 units high, and 175 - 28 = 147 is the page's top margin of
        // 7 plus its 140.
        const int buttons = zk3x::shell::DialogYToPixels(kButtonHeight + 2 * kMargin);
        return RECT{margin.left, margin.top, area.right - margin.left, area.bottom - buttons};
    }
    ::GetWindowRect(tab, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&area), 2);
    // Passing FALSE asks the tab control to turn its outer rectangle into the area inside it,
    // below the tabs.
    RECT adjusted = area;
    ::SendMessageW(tab, kTcmAdjustRect, FALSE, reinterpret_cast<LPARAM>(&adjusted));
    // An unchanged rectangle means the control did not answer, so the fixed inset is used: (10,
    // 10, 210, 160) becomes (13, 31, 207, 157).
    if (adjusted.left == area.left && adjusted.top == area.top && adjusted.right == area.right &&
        adjusted.bottom == area.bottom)
        adjusted = RECT{area.left + kTabInset.left, area.top + kTabInset.top,
                        area.right - kTabInset.right, area.bottom - kTabInset.bottom};
    return adjusted;
}

// Changes the page shown. The old page is asked to leave, the new one is created if needed and
// told it is becoming active, and only then are the windows swapped and active_ set; a failure on
// the way leaves the old page in place. Pass askActive as false when the old page has already been
// asked or must not be able to refuse.
BOOL CPropertySheet::Activate(int index, bool askActive) {
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    CPropertyPage* current = GetPage(active_);
    CPropertyPage* next = pages_[static_cast<size_t>(index)];
    // The page is already showing, so it gets no further notifications.
    if (index == active_ && next->m_hWnd != nullptr)
        return TRUE;
    if (askActive && current != nullptr && current->m_hWnd != nullptr &&
        Notify(current, PSN_KILLACTIVE) != 0)
        return FALSE;
    if (next->m_hWnd == nullptr) {
        auto t = next->LoadTemplate();
        if (!t)
            return FALSE;
        if (next->m_strCaption.empty())
            next->m_strCaption = t->title;
        // A page template may describe a free-standing dialog; its frame, title and popup style
        // must go before it can be a child. WS_VISIBLE goes too, so the page stays hidden until it
        // is placed and has accepted activation.
        t->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                      DS_MODALFRAME | WS_DISABLED);
        t->style |= WS_CHILD | DS_CONTROL;
        // WS_EX_CONTROLPARENT lets the Tab key move from the sheet's buttons into the page's
        // controls.
        t->exStyle = (t->exStyle & ~WS_EX_DLGMODALFRAME) | WS_EX_CONTROLPARENT;
        t->x = 0;
        t->y = 0;
        if (!next->CreateFromTemplate(*t, m_hWnd))
            return FALSE;
        const RECT area = PageArea();
        ::SetWindowPos(next->m_hWnd, HWND_TOP, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, SWP_NOACTIVATE);
    }
    // During this call active_ still holds the previous page, so a page's OnSetActive that asks
    // for the active page does not get itself.
    if (Notify(next, PSN_SETACTIVE) == -1)
        return FALSE;
    if (current != nullptr && current != next && current->m_hWnd != nullptr)
        ::ShowWindow(current->m_hWnd, SW_HIDE);
    ::ShowWindow(next->m_hWnd, SW_SHOWNA);
    active_ = index;
    // Needed when the change did not come from a tab click. TCM_SETCURSEL sends no selection
    // notifications, so this does not lead back into Activate.
    if (HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL)) {
        if (::SendMessageW(tab, kTcmGetCurSel, 0, 0) != index)
            ::SendMessageW(tab, kTcmSetCurSel, static_cast<WPARAM>(index), 0);
    }
    return TRUE;
}

// Validates the active page, then sends PSN_APPLY to the opened pages in order. It stops at the
// first refusal and shows that page: if page 2 of four opened pages refuses, pages 0 and 1 have
// already applied and page 3 is not asked. Apply is greyed only after complete success.
BOOL CPropertySheet::Apply() {
    CPropertyPage* current = GetPage(active_);
    if (current != nullptr && Notify(current, PSN_KILLACTIVE) != 0)
        return FALSE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = pages_[static_cast<size_t>(i)];
        if (page->m_hWnd == nullptr)
            continue;
        const LRESULT answer = Notify(page, PSN_APPLY);
        if (answer == PSNRET_INVALID_NOCHANGEPAGE || answer == PSNRET_INVALID) {
            Activate(i, false);
            return FALSE;
        }
    }
    if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW))
        ::EnableWindow(apply, FALSE);
    return TRUE;
}

// Just the active page can prevent the cancel; after that the opened pages are told to reset.
void CPropertySheet::Cancel() {
    if (Notify(GetPage(active_), PSN_QUERYCANCEL) != 0)
        return;
    for (CPropertyPage* page : pages_)
        Notify(page, PSN_RESET);
    Finish(IDCANCEL);
}

// A modal sheet is only hidden here, because DoModal still needs the window after its loop ends
// and destroys it there. A modeless sheet has no such caller and is destroyed at once.
void CPropertySheet::Finish(int result) {
    if (modal_) {
        EndModalLoop(result);
        ::ShowWindow(m_hWnd, SW_HIDE);
    } else {
        DestroyWindow();
    }
}

void CPropertySheet::EndDialog(int result) {
    if (m_hWnd != nullptr)
        Finish(result);
}

// The dialog procedure of the sheet's window. The sheet's pointer comes with WM_INITDIALOG and is
// kept in DWLP_USER for later messages.
INT_PTR CPropertySheet::SheetProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* sheet = reinterpret_cast<CPropertySheet*>(lParam);
        HWND tab = ::GetDlgItem(hwnd, AFX_IDC_TAB_CONTROL);
        if (tab != nullptr) {
            ::SendMessageW(tab, kTcmDeleteAllItems, 0, 0);
            // The tabs are inserted in the order of pages_, so that a tab's index can be used as a
            // page index.
            for (size_t i = 0; i < sheet->pages_.size(); ++i) {
                TabItem item{};
                item.mask = kTcifText;
                item.pszText = sheet->pages_[i]->m_strCaption.data();
                ::SendMessageW(tab, kTcmInsertItemW, i, reinterpret_cast<LPARAM>(&item));
            }
        }
        // An index that doesn't fit, such as 5 in a sheet of three pages, opens the first page.
        int start = sheet->startPage_;
        if (start < 0 || start >= sheet->GetPageCount())
            start = 0;
        sheet->Activate(start, false);
        if (sheet->IsWizard())
            sheet->SetWizardButtons(PSWIZB_NEXT);
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer and get the default handling.
    auto* sheet = reinterpret_cast<CPropertySheet*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (sheet == nullptr)
        return FALSE;
    // A dialog procedure's return value just says whether it handled the message; the real result
    // for the sender goes into DWLP_MSGRESULT.
    auto answer = [hwnd](LRESULT value) {
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
        return TRUE;
    };
    switch (message) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(AFX_IDC_TAB_CONTROL))
            return FALSE;
        // Sent while the old tab is still selected, and a nonzero answer stops the change. The
        // page is asked here, so the later kTcnSelChange activates without asking again.
        if (header->code == kTcnSelChanging) {
            CPropertyPage* current = sheet->GetPage(sheet->active_);
            return answer(current != nullptr && sheet->Notify(current, PSN_KILLACTIVE) != 0);
        }
        if (header->code == kTcnSelChange) {
            const auto selected =
                static_cast<int>(::SendMessageW(header->hwndFrom, kTcmGetCurSel, 0, 0));
            // The tab control has already moved its selection; if the new page can't be opened,
            // the selection goes back to the page still shown.
            if (!sheet->Activate(selected, false))
                ::SendMessageW(header->hwndFrom, kTcmSetCurSel, static_cast<WPARAM>(sheet->active_),
                               0);
            return answer(0);
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (sheet->Apply())
                sheet->Finish(IDOK);
            return TRUE;
        case IDCANCEL:
            sheet->Cancel();
            return TRUE;
        case ID_APPLY_NOW:
            sheet->Apply();
            return TRUE;
        case IDHELP:
            sheet->Notify(sheet->GetPage(sheet->active_), PSN_HELP);
            return TRUE;
        case ID_WIZBACK:
        case ID_WIZNEXT: {
            const bool back = LOWORD(wParam) == ID_WIZBACK;
            const LRESULT go =
                sheet->Notify(sheet->GetPage(sheet->active_), back ? PSN_WIZBACK : PSN_WIZNEXT);
            if (go == -1)
                return TRUE;
            // Activate rejects an index outside the list, so Back on page 0, which gives -1,
            // leaves the wizard where it is. The page was asked through PSN_WIZBACK or PSN_WIZNEXT
            // and gets no PSN_KILLACTIVE.
            const int target = sheet->active_ + (back ? -1 : 1);
            sheet->Activate(target, false);
            return TRUE;
        }
        case ID_WIZFINISH:
            // An answer of 0 means the page agrees. Finishing sends neither PSN_KILLACTIVE nor
            // PSN_APPLY, so a wizard does its final work in OnWizardFinish.
            if (sheet->Notify(sheet->GetPage(sheet->active_), PSN_WIZFINISH) == 0)
                sheet->Finish(ID_WIZFINISH);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        // The close box is Cancel, whatever the program does with IDCANCEL.
        sheet->Cancel();
        return TRUE;
    case PSM_CHANGED:
        if (HWND apply = ::GetDlgItem(hwnd, ID_APPLY_NOW))
            ::EnableWindow(apply, TRUE);
        return answer(TRUE);
    case PSM_UNCHANGED:
        if (HWND apply = ::GetDlgItem(hwnd, ID_APPLY_NOW))
            ::EnableWindow(apply, FALSE);
        return answer(TRUE);
    // For changes that can't be taken back: OK now reads Close, and Cancel can't be pressed.
    case PSM_CANCELTOCLOSE:
        ::SetDlgItemTextW(hwnd, IDOK, L"Close");
        if (HWND cancel = ::GetDlgItem(hwnd, IDCANCEL))
            ::EnableWindow(cancel, FALSE);
        return answer(TRUE);
    case PSM_SETCURSEL: {
        // A page window in lParam takes precedence over the index in wParam, which stays in use if
        // no page has that window.
        int index = static_cast<int>(wParam);
        if (lParam != 0)
            for (int i = 0; i < sheet->GetPageCount(); ++i)
                if (sheet->pages_[static_cast<size_t>(i)]->m_hWnd == reinterpret_cast<HWND>(lParam))
                    index = i;
        return answer(sheet->Activate(index, true));
    }
    case PSM_SETWIZBUTTONS:
        sheet->SetWizardButtons(static_cast<DWORD>(lParam));
        return answer(TRUE);
    case PSM_PRESSBUTTON:
        return answer(sheet->PressButton(static_cast<int>(wParam)));
    case PSM_GETTABCONTROL:
        return answer(reinterpret_cast<LRESULT>(::GetDlgItem(hwnd, AFX_IDC_TAB_CONTROL)));
    case PSM_GETCURRENTPAGEHWND: {
        CPropertyPage* page = sheet->GetPage(sheet->active_);
        return answer(page ? reinterpret_cast<LRESULT>(page->m_hWnd) : 0);
    }
    default:
        return FALSE;
    }
}

// Builds the sheet's template in dialog units and creates the window from it. It fails if the
// sheet is already open, has no pages, or a page's template can't be loaded.
BOOL CPropertySheet::CreateSheet(HWND owner, DWORD style, DWORD exStyle) {
    if (m_hWnd != nullptr || pages_.empty())
        return FALSE;
    int pageCx = 0;
    int pageCy = 0;
    // The sheet is made large enough for the widest and the tallest page; Activate later stretches
    // the pages to the common area.
    for (CPropertyPage* page : pages_) {
        auto t = page->LoadTemplate();
        if (!t)
            return FALSE;
        if (page->m_strCaption.empty())
            page->m_strCaption = t->title;
        pageCx = std::max<int>(pageCx, t->cx);
        pageCy = std::max<int>(pageCy, t->cy);
    }

    zk3x::shell::DialogTemplate t;
    // DS_SETFONT makes the point size and typeface below count, and with them the pixel size of a
    // dialog unit.
    t.style = style | DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_CLIPSIBLINGS;
    t.exStyle = exStyle | WS_EX_CONTROLPARENT;
    t.title = m_strCaption;
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.style |= DS_CENTER;

    std::vector<ButtonSpec> buttons;
    int areaCx = pageCx;
    int areaBottom = 0;
    if (IsWizard()) {
        areaBottom = kMargin + pageCy;
        buttons = {{ID_WIZBACK, L"< &Back", BS_PUSHBUTTON},
                   {ID_WIZNEXT, L"&Next >", BS_DEFPUSHBUTTON},
                   {ID_WIZFINISH, L"Finish", BS_PUSHBUTTON},
                   {IDCANCEL, L"Cancel", BS_PUSHBUTTON}};
        if (m_dwFlags & PSH_HASHELP)
            buttons.push_back({IDHELP, L"&Help", BS_PUSHBUTTON});
    } else {
        areaCx = pageCx + kTabExtraWidth;
        areaBottom = kMargin + pageCy + kTabExtraHeight;
        // The pages are siblings lying above the tab control, and WS_CLIPSIBLINGS keeps the
        // control from painting over them.
        t.items.push_back(Item(AFX_IDC_TAB_CONTROL, L"SysTabControl32", L"",
                               WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS, kMargin,
                               kMargin, areaCx, pageCy + kTabExtraHeight));
        buttons = {{IDOK, L"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, L"Cancel", BS_PUSHBUTTON}};
        // Apply starts greyed and is enabled by PSM_CHANGED, which a page sends with SetModified.
        if (!(m_dwFlags & PSH_NOAPPLYNOW))
            buttons.push_back({ID_APPLY_NOW, L"&Apply", BS_PUSHBUTTON | WS_DISABLED});
        if (m_dwFlags & PSH_HASHELP)
            buttons.push_back({IDHELP, L"Help", BS_PUSHBUTTON});
    }
    const int rowY = areaBottom + kMargin;
    const int count = static_cast<int>(buttons.size());
    // Lines the row up with the right edge of the page area. For pages 200 units wide with OK,
    // Cancel and Apply, areaCx is 204 and the row 3 * 50 + 2 * 4 = 158, so x starts at 7 + 204 -
    // 158 = 53 and the row ends at 211.
    int x = kMargin + areaCx - (count * kButtonWidth + (count - 1) * kButtonGap);
    for (const auto& b : buttons) {
        DWORD buttonStyle = WS_TABSTOP | b.style;
        // Finish starts hidden in the place of Next; SetWizardButtons swaps the two.
        if (b.id != ID_WIZFINISH)
            buttonStyle |= WS_VISIBLE;
        t.items.push_back(
            Item(b.id, L"Button", b.text, buttonStyle, x, rowY, kButtonWidth, kButtonHeight));
        // Next and Finish share their place, as a wizard shows one of them.
        if (b.id != ID_WIZNEXT)
            x += kButtonWidth + kButtonGap;
    }
    // In a tabbed sheet with pages of 200 by 100 units, the width is 7 + 204 + 7 = 218. The area
    // ends at 7 + 100 + 16 = 123, the buttons start at 130, and the height is 151.
    t.cx = static_cast<short>(kMargin + areaCx + kMargin);
    t.cy = static_cast<short>(rowY + kButtonHeight + kMargin);

    // The window must be attached as soon as it exists, because WM_INITDIALOG arrives before the
    // creating call returns and Activate already works with m_hWnd.
    zk3x::dialogs::OnNextDialogCreated([this](HWND hwnd) { SubclassWindow(hwnd); });
    HWND hwnd = zk3x::dialogs::CreateDialogFromTemplate(
        static_cast<HINSTANCE>(AfxGetResourceHandle()), t, owner, &SheetProcedure,
        reinterpret_cast<LPARAM>(this));
    // The window may be gone again by now, for instance when it was closed during its
    // initialisation. A handle to a dead window is dropped, and the result says whether the sheet
    // still holds one.
    if (hwnd == nullptr || m_hWnd != hwnd) {
        if (m_hWnd != nullptr && !::IsWindow(m_hWnd))
            Detach();
        return m_hWnd != nullptr;
    }
    m_nFlags |= WF_CREATED;
    return TRUE;
}

// Default passes the message on to SheetProcedure, which fills the tabs and opens the start page.
// An override should call this first if it needs the tabs or the active page.
BOOL CPropertySheet::OnInitDialog() {
    return static_cast<BOOL>(Default());
}

BOOL CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// Takes keyboard messages for the sheet and its children, and leaves the rest to the caller.
BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    if (m_hWnd == nullptr || msg == nullptr)
        return FALSE;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0 &&
        GetPageCount() > 1 && !IsWizard()) {
        // Going back is done by adding one less than the page count, so the index doesn't turn
        // negative: with four pages, Shift from page 0 gives (0 + 3) % 4 = 3.
        const int step = ::GetKeyState(VK_SHIFT) < 0 ? GetPageCount() - 1 : 1;
        HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
        // Sends the sheet the notification a tab click would cause, so the active page is asked in
        // the same way and can refuse with a nonzero answer.
        NMHDR header{tab, static_cast<UINT_PTR>(AFX_IDC_TAB_CONTROL), kTcnSelChanging};
        if (tab != nullptr && ::SendMessageW(m_hWnd, WM_NOTIFY, AFX_IDC_TAB_CONTROL,
                                             reinterpret_cast<LPARAM>(&header)) == 0)
            Activate((active_ + step) % GetPageCount(), false);
        return TRUE;
    }
    // Handles the usual dialog keys, such as Tab, Enter and Escape.
    return ::IsDialogMessageW(m_hWnd, msg);
}

// Opens the sheet modeless and returns at once. A style of -1 stands for the default popup with a
// caption, visible from the start.
BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    if (parent)
        m_pParentWnd = parent;
    if (style == static_cast<DWORD>(-1))
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    modal_ = false;
    return CreateSheet(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, style, exStyle);
}

INT_PTR CPropertySheet::DoModal() {
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (parent == nullptr) {
        CWnd* main = AfxGetMainWnd();
        if (main != nullptr && main != this && ::IsWindow(main->m_hWnd))
            parent = main->m_hWnd;
    }
    HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
    zk3x::framework::OwnerModalState ownerState(owner);
    modal_ = true;
    ResetModal();
    if (!CreateSheet(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0)) {
        modal_ = false;
        return -1;
    }
    if (!(m_nFlags & WF_MODALENDED) && ::IsWindow(m_hWnd))
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    RunModalLoop(0);
    ownerState.End();
    if (m_hWnd != nullptr) {
        if (owner != nullptr && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(owner);
        DestroyWindow();
    }
    active_ = -1;
    modal_ = false;
    return m_nModalResult;
}
