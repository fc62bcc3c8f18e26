// A menu handle's owner: CMenu destroys the menu it made or was given
// (DestroyMenu), unless the handle was taken back with Detach. The system
// menu of a window belongs to the window: FromHandle-style use goes through
// Attach / Detach or the plain handle.
#pragma once

#include "platform/ui/controls/menu.h"
#include "platform/ui/framework/object.h"

class CWnd;

class CMenu : public CObject {
public:
    CMenu() = default;
    ~CMenu() override { DestroyMenu(); }
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // An object for a menu that someone else owns (a window's system menu):
    // the same object for the same menu on this thread until the menu is
    // gone and DeleteTempMap runs; it never destroys the menu. Null for null.
    static CMenu* FromHandle(HMENU menu);
    static void DeleteTempMap();
    operator HMENU() const { return m_hMenu; }

    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const wchar_t* text = nullptr);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const wchar_t* text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, const wchar_t* text = nullptr);
    BOOL RemoveMenu(UINT position, UINT flags);
    BOOL DeleteMenu(UINT position, UINT flags);
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT item, UINT flags) const;
    HMENU GetSubMenu(int position) const;
    BOOL SetMenuItemBitmaps(UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
    UINT GetDefaultItem(UINT flags, BOOL byPosition = FALSE) const;
    // The record sizes are filled in.
    BOOL SetMenuInfo(MENUINFO* info);
    BOOL GetMenuInfo(MENUINFO* info) const;
    BOOL SetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition = FALSE);
    BOOL GetMenuItemInfo(UINT item, MENUITEMINFOW* info, BOOL byPosition = FALSE) const;
    BOOL InsertMenuItem(UINT item, MENUITEMINFOW* info, BOOL byPosition = FALSE);
    int GetMenuString(UINT item, wchar_t* buffer, int capacity, UINT flags) const;
};
