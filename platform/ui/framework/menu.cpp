#include "platform/ui/framework/menu.h"

#include "platform/ui/framework/wnd.h"

#include <map>
#include <memory>
#include <utility>

namespace {

// Temporary objects hand their menu back before they go, so that neither
// DeleteTempMap nor the end of the thread destroys a menu they don't own.
struct Borrowed {
    std::unique_ptr<CMenu> menu = std::make_unique<CMenu>();
    Borrowed() = default;
    Borrowed(Borrowed&&) = default;
    ~Borrowed() {
        if (menu)
            menu->Detach();
    }
};

thread_local std::map<HMENU, Borrowed> t_borrowed;

} // namespace

CMenu* CMenu::FromHandle(HMENU menu) {
    if (menu == nullptr)
        return nullptr;
    Borrowed& slot = t_borrowed[menu];
    slot.menu->m_hMenu = menu;
    return slot.menu.get();
}

void CMenu::DeleteTempMap() {
    for (auto it = t_borrowed.begin(); it != t_borrowed.end();) {
        if (!::IsMenu(it->first))
            it = t_borrowed.erase(it);
        else
            ++it;
    }
}

BOOL CMenu::Attach(HMENU menu) {
    if (menu == nullptr)
        return FALSE;
    if (menu != m_hMenu)
        DestroyMenu();
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() {
    return std::exchange(m_hMenu, nullptr);
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr)
        return FALSE;
    return ::DestroyMenu(std::exchange(m_hMenu, nullptr));
}

// With MF_POPUP in flags, id carries a submenu handle, and the submenu then belongs to this menu.
// A CMenu that made it must Detach it, or it would be destroyed twice.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const wchar_t* text) {
    return ::AppendMenuW(m_hMenu, flags, id, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, const wchar_t* text) {
    return ::InsertMenuW(m_hMenu, position, flags, id, text);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR id, const wchar_t* text) {
    return ::ModifyMenuW(m_hMenu, position, flags, id, text);
}

// Takes the item out but leaves its submenu alive, whereas DeleteMenu destroys the submenu too.
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::DeleteMenu(m_hMenu, position, flags);
}

UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check));
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable));
}

BOOL CMenu::SetDefaultItem(UINT item, BOOL byPosition) {
    return ::SetMenuDefaultItem(m_hMenu, item, static_cast<UINT>(byPosition));
}

// A failure, -1 from Windows, becomes 0xFFFFFFFF here.
UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}

UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    return ::GetMenuState(m_hMenu, item, flags);
}

// The submenu still belongs to this menu, so don't leave it attached to another CMenu.
HMENU CMenu::GetSubMenu(int position) const {
    return ::GetSubMenu(m_hMenu, position);
}

BOOL CMenu::SetMenuItemBitmaps(UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    return ::SetMenuItemBitmaps(m_hMenu, position, flags, unchecked, checked);
}

// With TPM_RETURNCMD the result is the chosen command's id, not a success flag.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

UINT CMenu::GetDefaultItem(UINT flags, BOOL byPosition) const {
    return ::GetMenuDefaultItem(m_hMenu, static_cast<UINT>(byPosition), flags);
}

int CMenu::GetMenuString(UINT item, wchar_t* buffer, int capacity, UINT flags) const {
    return ::GetMenuStringW(m_hMenu, item, buffer, capacity, flags);
}

BOOL CMenu::SetMenuInfo(MENUINFO* info) {
    if (info == nullptr)
        return FALSE;
    info->cbSize = sizeof(MENUINFO);
    return ::SetMenuInfo(m_hMenu, info);
}

BOOL CMenu::GetMenuInfo(MENUINFO* info) const {
    if (info == nullptr)
        return FALSE;
    info->cbSize = sizeof(MENUINFO);
    return ::GetMenuInfo(m_hMenu, info);
}

BOOL CMenu::SetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition) {
    if (info == nullptr)
        return FALSE;
    info->cbSize = sizeof(MENUITEMINFOW);
    return ::SetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::GetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition) const {
    if (info == nullptr)
        return FALSE;
    info->cbSize = sizeof(MENUITEMINFOW);
    return ::GetMenuItemInfoW(m_hMenu, item, byPosition, info);
}

BOOL CMenu::InsertMenuItem(UINT item, MENUITEMINFOW* info, BOOL byPosition) {
    if (info == nullptr)
        return FALSE;
    info->cbSize = sizeof(MENUITEMINFOW);
    return ::InsertMenuItemW(m_hMenu, item, byPosition, info);
}
