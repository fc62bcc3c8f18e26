#include "desktop-utilities/QVTaskbar.h"

#include "platform/ui/controls/menu.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/locale.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

struct TrayTexts {
    WORD primaryLanguage;
    const wchar_t* show;
    const wchar_t* hide;
    const wchar_t* exit;
};

// Row 0 serves every language without a row of its own.
constexpr TrayTexts kTrayMenuTexts[] = {
    {0, L"&Show", L"&Hide", L"&Exit"},
    {7, L"&Anzeigen", L"&Verbergen", L"&Beenden"},
    {16, L"&Mostra", L"&Nascondi", L"&Esci"},
    {10, L"&Mostrar", L"&Ocultar", L"&Salir"},
    {12, L"&Afficher", L"&Masquer", L"&Quitter"},
    {19, L"&Weergeven", L"&Verbergen", L"&Afsluiten"},
    {4, L"\u663E\u793A", L"\u9690\u85CF", L"\u9000\u51FA"},
};

const TrayTexts& TextsForThreadLocale() {
    const WORD primary = PRIMARYLANGID(LANGIDFROMLCID(GetThreadLocale()));
    for (const TrayTexts& row : kTrayMenuTexts)
        if (row.primaryLanguage == primary)
            return row;
    return kTrayMenuTexts[0];
}

// The panel parks a window it wants centred at its next showing at x = 2000.
constexpr LONG kParkedLeft = 2000;

void SetItemBitmap(HMENU menu, UINT item, BOOL byPosition, HBITMAP bitmap) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_BITMAP;
    info.hbmpItem = bitmap;
    SetMenuItemInfoW(menu, item, byPosition, &info);
}

} // namespace

CQVTaskbar::CQVTaskbar() {
    m_iconData.cbSize = 952;
}

CQVTaskbar::~CQVTaskbar() = default;

BOOL CQVTaskbar::AddTrayIcon(const wchar_t* tip, UINT iconId, CWnd* owner) {
    m_pOwner = owner != nullptr ? owner : AfxGetMainWnd();
    if (m_pOwner == nullptr)
        return FALSE;
    m_iconData.cbSize = 952;
    m_iconData.hWnd = m_pOwner->GetSafeHwnd();
    m_iconData.uID = 1;
    m_iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_iconData.uCallbackMessage = WM_TRAYNOTIFY;
    if (iconId != 0)
        m_iconData.hIcon =
            LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(static_cast<WORD>(iconId)));
    else
        m_iconData.hIcon = reinterpret_cast<HICON>(m_pOwner->SendMessage(WM_GETICON, ICON_SMALL));

    std::wstring text = tip != nullptr ? std::wstring(tip) : m_pOwner->GetWindowText();
    text.resize(std::min<std::size_t>(text.size(), tip != nullptr ? 127 : 63));
    std::fill(std::begin(m_iconData.szTip), std::end(m_iconData.szTip), L'\0');
    std::copy(text.begin(), text.end(), m_iconData.szTip);

    m_popupMenu.DestroyMenu();
    m_popupMenu.CreatePopupMenu();
    return Shell_NotifyIconW(NIM_ADD, &m_iconData);
}

BOOL CQVTaskbar::RemoveTrayIcon() {
    m_popupMenu.DestroyMenu();
    return Shell_NotifyIconW(NIM_DELETE, &m_iconData);
}

void CQVTaskbar::ShowOwner(bool raise) {
    RECT rect{};
    m_pOwner->GetWindowRect(&rect);
    if (rect.left == kParkedLeft)
        m_pOwner->CenterWindow(CWnd::FromHandle(GetDesktopWindow()));
    m_pOwner->ShowWindow(SW_RESTORE);
    m_pOwner->SetForegroundWindow();
    if (raise) {
        // Topmost and back at once puts it above every window that is not
        // topmost itself.
        constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE;
        ::SetWindowPos(m_pOwner->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, kKeep);
        ::SetWindowPos(m_pOwner->GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
    }
}

LRESULT CQVTaskbar::OnTrayNotify(WPARAM, LPARAM lParam) {
    if (m_pOwner == nullptr)
        return 1;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDOWN:
        if (m_pOwner->IsWindowVisible())
            m_pOwner->ShowWindow(SW_HIDE);
        else
            ShowOwner(false);
        break;
    case WM_RBUTTONDOWN: {
        BuildMenu();
        POINT cursor{};
        GetCursorPos(&cursor);
        m_popupMenu.TrackPopupMenu(TPM_RIGHTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, m_pOwner);
        break;
    }
    default:
        break;
    }
    return 1;
}

void CQVTaskbar::BuildMenu() {
    if (m_popupMenu.GetSafeHmenu() == nullptr)
        m_popupMenu.CreatePopupMenu();
    const HMENU menu = m_popupMenu.GetSafeHmenu();
    const TrayTexts& texts = TextsForThreadLocale();
    const bool visible = m_pOwner->IsWindowVisible() != FALSE;

    // Submenus belong to whoever gave them (the extra menu): take them out
    // without destroying them.
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; --position) {
        if (GetSubMenu(menu, position) != nullptr)
            RemoveMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        else
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }

    if (m_bStandardItems) {
        AppendMenuW(menu, MF_STRING, ID_TRAY_SHOWHIDE, visible ? texts.hide : texts.show);
        SetMenuDefaultItem(menu, ID_TRAY_SHOWHIDE, FALSE);
    }
    if (m_pExtraMenu != nullptr && m_pExtraMenu->GetSafeHmenu() != nullptr) {
        const HMENU extra = m_pExtraMenu->GetSafeHmenu();
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const int count = GetMenuItemCount(extra);
        for (int position = 0; position < count; ++position) {
            wchar_t text[256] = L"";
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = 256;
            if (!GetMenuItemInfoW(extra, static_cast<UINT>(position), TRUE, &info))
                continue;
            if (info.fType & MFT_SEPARATOR) {
                AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            } else if ((info.fType & (MFT_BITMAP | MFT_OWNERDRAW)) == 0) {
                UINT flags = MF_STRING | (info.fState & MFS_CHECKED ? MF_CHECKED : MF_UNCHECKED);
                UINT_PTR id = info.wID;
                if (info.hSubMenu != nullptr) {
                    flags |= MF_POPUP;
                    id = reinterpret_cast<UINT_PTR>(info.hSubMenu);
                }
                AppendMenuW(menu, flags, id, text);
            }
        }
    }
    if (m_bStandardItems) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, ID_TRAY_EXIT, texts.exit);
        MENUINFO style{};
        style.cbSize = sizeof(style);
        style.fMask = MIM_STYLE;
        style.dwStyle = MNS_CHECKORBMP;
        SetMenuInfo(menu, &style);
        SetItemBitmap(menu, 0, TRUE, visible ? HBMMENU_POPUP_MINIMIZE : HBMMENU_POPUP_RESTORE);
        SetItemBitmap(menu, ID_TRAY_EXIT, FALSE, HBMMENU_POPUP_CLOSE);
    }
}

BOOL CQVTaskbar::OnTrayCommand(WPARAM wParam) {
    if (m_pOwner == nullptr)
        return 1;
    switch (LOWORD(wParam)) {
    case ID_TRAY_SHOWHIDE:
        if (m_pOwner->IsWindowVisible())
            m_pOwner->ShowWindow(SW_HIDE);
        else
            ShowOwner(true);
        break;
    case ID_TRAY_EXIT:
        m_pOwner->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
    return 1;
}
