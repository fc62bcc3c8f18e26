// The menu objects behind HMENU, shared by the menu functions and the
// pop-up menu windows that show them.
#pragma once

#include "platform/ui/controls/menu.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zk3x::controls::detail {

struct MenuItem {
    UINT type = MFT_STRING; // MFT_* bits
    UINT state = 0;         // MFS_* bits
    UINT id = 0;
    HMENU submenu = nullptr;
    std::wstring text;
    HBITMAP bitmap = nullptr; // hbmpItem, or the picture of an MFT_BITMAP item
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    ULONG_PTR data = 0;

    bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool Disabled() const { return (state & MFS_GRAYED) != 0; }
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = true;
    DWORD style = 0;
    UINT maxHeight = 0;
    HBRUSH background = nullptr;
    DWORD helpId = 0;
    ULONG_PTR menuData = 0;
    bool system = false; // a window's system menu
};

// Every menu lives under this lock; it is never held while a message is sent.
std::recursive_mutex& MenuLock();
// The menu behind a handle, or null (lock held by the caller).
Menu* MenuOf(HMENU menu);
// A copy of a menu's items for drawing and tracking, taken under the lock.
bool SnapshotMenu(HMENU menu, Menu* copy);

} // namespace zk3x::controls::detail
