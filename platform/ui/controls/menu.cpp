/*
 * Keeps the menus of the process in one table, keyed by handle, and carries out the Windows menu
 * calls on it. A call takes the table's lock, turns the handle into a Menu or an item position,
 * and reads or changes the item in place. New items are built from MF_* flags by MakeItem or from
 * a MENUITEMINFOW by ApplyInfo. Menus refer to their sub-menus by handle, not by pointer, so a
 * sub-menu is looked up again at each use and may turn out to be gone. Pointers into the table
 * hold only while the lock is held.
 */
#include "platform/ui/controls/menu.h"

#include "platform/base/wide_string.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/menu_model.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <map>
#include <memory>

namespace zk3x::controls::detail {

namespace {

// Owns the menus. Since they are held by unique_ptr, a Menu keeps its address while others are
// added or erased. The mutex is recursive because locked functions call others that lock again, as
// InsertMenuW does with InsertAt.
struct MenuTable {
    std::recursive_mutex lock;
    std::map<ULONG_PTR, std::unique_ptr<Menu>> menus;
    // The next handle to give out. It only grows, so the handle of a destroyed menu is not reused
    // and finds nothing.
    ULONG_PTR next = 0x10000;
};

// A local static is built at first use, and C++ makes that safe between threads, so menus can be
// created even while other globals are being initialised.
MenuTable& Table() {
    static MenuTable table;
    return table;
}

} // namespace

// Lets a caller hold the lock across MenuOf and the use of the pointer it returns.
std::recursive_mutex& MenuLock() {
    return Table().lock;
}

// Takes no lock itself: the caller must hold MenuLock for as long as it uses the result. Null and
// unknown handles give nullptr.
Menu* MenuOf(HMENU menu) {
    auto& menus = Table().menus;
    const auto it = menus.find(reinterpret_cast<ULONG_PTR>(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

// Copies the menu under the lock, so the caller can read its items afterwards without holding it.
// Sub-menus are copied as handles and still name the live menus. When the handle is unknown, the
// copy is left as it was.
bool SnapshotMenu(HMENU menu, Menu* copy) {
    std::lock_guard guard(MenuLock());
    const Menu* m = MenuOf(menu);
    if (m == nullptr)
        return false;
    *copy = *m;
    return true;
}

HMENU NewMenu(bool popup) {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    const ULONG_PTR handle = table.next;
    // Handles go up in steps of four: 0x10000, 0x10004, 0x10008.
    table.next += 4;
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    table.menus.emplace(handle, std::move(menu));
    return reinterpret_cast<HMENU>(handle);
}

namespace {

// Where an item is: its menu and its position there.
struct Place {
    // Points into the table, so a Place is valid only while the lock is held and until items are
    // inserted into or erased from that menu.
    Menu* menu = nullptr;
    int index = -1;
    explicit operator bool() const { return menu != nullptr; }
    // Call it only on a Place that tests true; the index is not checked here.
    MenuItem& item() const { return menu->items[static_cast<std::size_t>(index)]; }
};

// By position in this menu, or by command anywhere in it and its
// sub-menus, as Windows looks items up.
Place Locate(HMENU handle, UINT item, UINT flags, int depth = 0) {
    Menu* menu = MenuOf(handle);
    // The depth limit ends the search if a menu contains itself through its sub-menus. Depths 0 to
    // 16 are searched, 17 levels in all.
    if (menu == nullptr || depth > 16)
        return {};
    if (flags & MF_BYPOSITION) {
        // Positions refer to this menu alone. A negative position that was cast to UINT becomes a
        // huge number and is turned down here as well.
        if (item >= menu->items.size())
            return {};
        return Place{menu, static_cast<int>(item)};
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& entry = menu->items[i];
        if (entry.submenu != nullptr) {
            // Depth first: a command inside the sub-menu of item 0 is found before the same
            // command on item 1, and before the id of the item that opens the sub-menu.
            if (Place inner = Locate(entry.submenu, item, flags, depth + 1))
                return inner;
            if (entry.id == item)
                return Place{menu, static_cast<int>(i)};
            continue;
        }
        // Separators are passed over, so a search for command 0 does not stop at a separator whose
        // id is 0.
        if (entry.id == item && !entry.Separator())
            return Place{menu, static_cast<int>(i)};
    }
    return {};
}

// The caller must hold the lock. A handle that is no longer in the table is ignored, so a sub-menu
// opened by two items is destroyed once.
void DestroyTree(HMENU handle, int depth = 0) {
    auto& menus = Table().menus;
    const auto it = menus.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == menus.end() || depth > 16)
        return;
    // The menu is taken out of the table before its sub-menus are visited. A sub-menu that leads
    // back to it then finds nothing and the recursion ends, while the local pointer keeps the
    // items alive for the loop.
    std::unique_ptr<Menu> menu = std::move(it->second);
    menus.erase(it);
    for (const auto& item : menu->items)
        if (item.submenu != nullptr)
            DestroyTree(item.submenu, depth + 1);
}

// An item described by MF_* flags and the two arguments of AppendMenu.
bool MakeItem(UINT flags, UINT_PTR id, LPCWSTR content, MenuItem* item) {
    // Splits the flags into type and state; the rest, such as MF_BYPOSITION, is dropped. Some bits
    // have two names: MF_APPEND equals MF_OWNERDRAW, so passing it makes an owner-drawn item.
    item->type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK |
                          MF_RIGHTJUSTIFY | MFT_RADIOCHECK);
    item->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // Either flag sets both bits: MF_GRAYED (1) and MF_DISABLED (2) each end up as 3.
    if (item->state & (MF_GRAYED | MF_DISABLED))
        item->state |= MFS_GRAYED;
    // ModifyMenuW passes in a copy of an existing item, so the old sub-menu, id, text and data
    // must be cleared. The bitmaps are not reset and carry over.
    item->submenu = nullptr;
    item->id = 0;
    item->text.clear();
    item->data = 0;
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument is the handle of the sub-menu, which must exist. On
        // failure the item is half filled, so callers build into a local item and drop it.
        item->submenu = reinterpret_cast<HMENU>(id);
        if (MenuOf(item->submenu) == nullptr)
            return false;
        item->id = static_cast<UINT>(id);
    } else {
        item->id = static_cast<UINT>(id);
    }
    if (item->type & MF_SEPARATOR)
        return true;
    // The content argument depends on the type: a bitmap handle, a value of the program's own, or
    // a string. Only the string is copied; a null string leaves the text empty.
    if (item->type & MF_BITMAP)
        item->bitmap = reinterpret_cast<HBITMAP>(const_cast<wchar_t*>(content));
    else if (item->type & MF_OWNERDRAW)
        item->data = reinterpret_cast<ULONG_PTR>(content);
    else if (content != nullptr)
        item->text = content;
    return true;
}

BOOL InsertAt(HMENU handle, int index, UINT flags, UINT_PTR id, LPCWSTR content) {
    std::lock_guard guard(MenuLock());
    Menu* menu = MenuOf(handle);
    if (menu == nullptr)
        return FALSE;
    MenuItem item;
    if (!MakeItem(flags, id, content, &item))
        return FALSE;
    // A negative or too large index means the end: with three items, -1 and 7 both become 3.
    if (index < 0 || index > static_cast<int>(menu->items.size()))
        index = static_cast<int>(menu->items.size());
    menu->items.insert(menu->items.begin() + index, std::move(item));
    return TRUE;
}

std::wstring Wide(LPCSTR text, UINT flags) {
    // For bitmap and owner-drawn items the pointer is not text, and converting it would read
    // memory that is no string.
    if (text == nullptr || (flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)))
        return {};
    return zk3x::base::FromUtf8(text);
}

// Passes a handle or program value through unchanged and otherwise points into the converted
// string. The result is valid only as long as that string, which the callers keep in a local until
// the call returns.
LPCWSTR NarrowContent(LPCSTR text, UINT flags, const std::wstring& wide) {
    if (flags & (MF_BITMAP | MF_OWNERDRAW))
        return reinterpret_cast<LPCWSTR>(text);
    return text == nullptr ? nullptr : wide.c_str();
}

// Changes just the members named in fMask, so it serves for new items and for existing ones. The
// order counts where two bits write the same member: MIIM_STRING and MIIM_BITMAP come after
// MIIM_TYPE and win.
void ApplyInfo(MenuItem& item, LPCMENUITEMINFOW info) {
    // MF_POPUP is taken out of the type because an item opens a sub-menu by having its handle in
    // submenu.
    if (info->fMask & MIIM_FTYPE)
        item.type = info->fType & ~(MF_POPUP);
    // The older form sets type and content together. MFT_STRING is 0 and can't be tested, so a
    // string is what remains when the item is neither bitmap, separator nor owner-drawn.
    if (info->fMask & MIIM_TYPE) {
        item.type = info->fType;
        if (item.type & MFT_BITMAP)
            item.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
        else if (!(item.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            item.text = info->dwTypeData != nullptr ? info->dwTypeData : L"";
    }
    if (info->fMask & MIIM_STRING)
        item.text = info->dwTypeData != nullptr ? info->dwTypeData : L"";
    // Replaces the whole state, including the check mark and the default bit. To change one bit, a
    // caller has to read the state first.
    if (info->fMask & MIIM_STATE) {
        item.state = info->fState;
        if (item.state & (MF_GRAYED | MF_DISABLED))
            item.state |= MFS_GRAYED;
    }
    if (info->fMask & MIIM_ID)
        item.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        item.submenu = info->hSubMenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        item.checked = info->hbmpChecked;
        item.unchecked = info->hbmpUnchecked;
    }
    if (info->fMask & MIIM_DATA)
        item.data = info->dwItemData;
    if (info->fMask & MIIM_BITMAP)
        item.bitmap = info->hbmpItem;
}

} // namespace

} // namespace zk3x::controls::detail

using zk3x::controls::detail::Locate;
using zk3x::controls::detail::Menu;
using zk3x::controls::detail::MenuItem;
using zk3x::controls::detail::MenuLock;
using zk3x::controls::detail::MenuOf;

HMENU CreateMenu() {
    return zk3x::controls::detail::NewMenu(false);
}

HMENU CreatePopupMenu() {
    return zk3x::controls::detail::NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard guard(MenuLock());
    // A second call for the same handle ends here, because the first one removed it from the
    // table.
    if (MenuOf(menu) == nullptr)
        return FALSE;
    zk3x::controls::detail::DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard guard(MenuLock());
    return MenuOf(menu) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    return zk3x::controls::detail::InsertAt(menu, -1, flags, idNewItem, newItem);
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    const std::wstring wide = zk3x::controls::detail::Wide(newItem, flags);
    return AppendMenuW(menu, flags, idNewItem,
                       zk3x::controls::detail::NarrowContent(newItem, flags, wide));
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    std::lock_guard guard(MenuLock());
    if (MenuOf(menu) == nullptr)
        return FALSE;
    // -1 appends whether or not MF_BYPOSITION is given, so it has to be tested before the lookup
    // by command.
    if (position == static_cast<UINT>(-1))
        return zk3x::controls::detail::InsertAt(menu, -1, flags, idNewItem, newItem);
    if (flags & MF_BYPOSITION)
        return zk3x::controls::detail::InsertAt(menu, static_cast<int>(position), flags, idNewItem,
                                                newItem);
    // Before the item with that command, in whichever menu holds it.
    const auto place = Locate(menu, position, MF_BYCOMMAND);
    // A command that is not found inserts nothing, unlike in InsertMenuItemW, which then appends.
    if (!place)
        return FALSE;
    MenuItem item;
    if (!zk3x::controls::detail::MakeItem(flags, idNewItem, newItem, &item))
        return FALSE;
    place.menu->items.insert(place.menu->items.begin() + place.index, std::move(item));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    const std::wstring wide = zk3x::controls::detail::Wide(newItem, flags);
    return InsertMenuW(menu, position, flags, idNewItem,
                       zk3x::controls::detail::NarrowContent(newItem, flags, wide));
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) {
    std::lock_guard guard(MenuLock());
    // Only the position bit is passed on; the other flags describe the new item and not the
    // search.
    const auto place = Locate(menu, position, flags & MF_BYPOSITION);
    if (!place)
        return FALSE;
    // Starts from a copy, so the check mark bitmaps survive and the item in the menu stays
    // untouched if MakeItem fails.
    MenuItem replacement = place.item();
    if (!zk3x::controls::detail::MakeItem(flags, idNewItem, newItem, &replacement))
        return FALSE;
    // Must be read before the assignment below, which overwrites the handle.
    HMENU old = place.item().submenu;
    if (!(flags & MF_BITMAP))
        replacement.bitmap = place.item().bitmap;
    place.item() = std::move(replacement);
    // A sub-menu that the item no longer opens goes with it.
    if (old != nullptr && old != place.item().submenu)
        zk3x::controls::detail::DestroyTree(old);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, position, flags & MF_BYPOSITION);
    if (!place)
        return FALSE;
    // The sub-menu remains in the table under its own handle; the caller then has to attach it
    // elsewhere or destroy it.
    place.menu->items.erase(place.menu->items.begin() + place.index);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, position, flags & MF_BYPOSITION);
    if (!place)
        return FALSE;
    // Read before the erase, after which the same index means the following item or lies past the
    // end.
    HMENU submenu = place.item().submenu;
    place.menu->items.erase(place.menu->items.begin() + place.index);
    if (submenu != nullptr)
        zk3x::controls::detail::DestroyTree(submenu);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, check & MF_BYPOSITION);
    if (!place)
        return static_cast<DWORD>(-1);
    MenuItem& entry = place.item();
    const DWORD previous = (entry.state & MF_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    // MF_UNCHECKED is 0, so a missing MF_CHECKED is what asks for removing the mark.
    if (check & MF_CHECKED)
        entry.state |= MF_CHECKED;
    else
        entry.state &= ~MF_CHECKED;
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard guard(MenuLock());
    const auto from = Locate(menu, first, flags & MF_BYPOSITION);
    const auto to = Locate(menu, last, flags & MF_BYPOSITION);
    const auto chosen = Locate(menu, check, flags & MF_BYPOSITION);
    // Commands are searched through the sub-menus too, so the three may lie in different menus.
    // That is refused before anything has changed.
    if (!from || !to || !chosen || from.menu != to.menu || chosen.menu != from.menu)
        return FALSE;
    // The ends may come in either order. With positions 2 to 5 and 3 chosen, item 3 gets the mark
    // and 2, 4 and 5 lose theirs.
    for (int i = std::min(from.index, to.index); i <= std::max(from.index, to.index); ++i) {
        MenuItem& entry = from.menu->items[static_cast<std::size_t>(i)];
        if (i == chosen.index) {
            entry.state |= MF_CHECKED;
            entry.type |= MFT_RADIOCHECK;
        } else {
            entry.state &= ~MF_CHECKED;
        }
    }
    return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, enable & MF_BYPOSITION);
    if (!place)
        return -1;
    MenuItem& entry = place.item();
    const BOOL previous = static_cast<BOOL>(entry.state & (MF_GRAYED | MF_DISABLED));
    // Clears both bits and sets just those asked for. MF_ENABLED is 0 and leaves them clear;
    // MF_GRAYED is stored as 1, not widened to 3 as in MakeItem. The previous state was read
    // before this.
    entry.state &= ~MFS_GRAYED;
    entry.state |= enable & (MF_GRAYED | MF_DISABLED);
    return previous;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard guard(MenuLock());
    const Menu* m = MenuOf(menu);
    return m == nullptr ? -1 : static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // A bad position, a negative one included, gives the same -1 as an item with a sub-menu.
    if (!place || place.item().submenu != nullptr)
        return static_cast<UINT>(-1);
    return place.item().id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // Null stands for a missing item as well as for one without a sub-menu.
    return place ? place.item().submenu : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, flags & MF_BYPOSITION);
    if (!place)
        return static_cast<UINT>(-1);
    const MenuItem& entry = place.item();
    UINT state =
        entry.type | (entry.state & ~MFS_GRAYED) | (entry.state & (MF_GRAYED | MF_DISABLED));
    if (entry.submenu != nullptr) {
        const Menu* sub = MenuOf(entry.submenu);
        const UINT count = sub != nullptr ? static_cast<UINT>(sub->items.size()) : 0;
        // For a sub-menu the item count goes above the low byte: five items and no other flags
        // give 0x0510. The mask keeps higher flags such as MFS_DEFAULT (0x1000) out of the count.
        return (count << 8) | ((state | MF_POPUP) & 0xFF);
    }
    return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, flags & MF_BYPOSITION);
    if (!place)
        return 0;
    const std::wstring& text = place.item().text;
    // Without a usable buffer the call is a question for the length, which does not include a
    // terminator.
    if (buffer == nullptr || capacity <= 0)
        return static_cast<int>(text.size());
    return zk3x::controls::detail::CopyText(text, buffer, capacity);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard guard(MenuLock());
    Menu* m = MenuOf(menu);
    if (m == nullptr)
        return FALSE;
    int chosen = -1;
    // -1 asks for no default: chosen stays -1, matches no index, and the last loop clears the bit
    // everywhere. Unlike Locate, the search here does not enter sub-menus.
    if (item != static_cast<UINT>(-1)) {
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const bool match =
                byPosition ? i == item : (m->items[i].id == item && !m->items[i].Separator());
            if (match) {
                chosen = static_cast<int>(i);
                break;
            }
        }
        // Returns before any state is changed, so the former default stays in force.
        if (chosen < 0)
            return FALSE;
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        if (static_cast<int>(i) == chosen)
            m->items[i].state |= MFS_DEFAULT;
        else
            m->items[i].state &= ~MFS_DEFAULT;
    }
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
    std::lock_guard guard(MenuLock());
    const Menu* m = MenuOf(menu);
    if (m == nullptr)
        return static_cast<UINT>(-1);
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& entry = m->items[i];
        if (!(entry.state & MFS_DEFAULT))
            continue;
        // A disabled default ends the search with -1 unless the caller accepts disabled items;
        // later items are not tried.
        if (entry.Disabled() && !(flags & GMDI_USEDISABLED))
            return static_cast<UINT>(-1);
        // If the sub-menu has no default of its own, the item that opens it is the answer. With
        // byPosition, a result from inside is a position in that inner menu.
        if (entry.submenu != nullptr && (flags & GMDI_GOINTOPOPUPS)) {
            const UINT inner = GetMenuDefaultItem(entry.submenu, byPosition, flags);
            if (inner != static_cast<UINT>(-1))
                return inner;
        }
        return byPosition ? static_cast<UINT>(i) : entry.id;
    }
    return static_cast<UINT>(-1);
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
    if (info == nullptr)
        return FALSE;
    std::lock_guard guard(MenuLock());
    Menu* m = MenuOf(menu);
    if (m == nullptr)
        return FALSE;
    // Shared by the menu itself and its sub-menus, so both follow the same mask.
    auto apply = [info](Menu& target) {
        if (info->fMask & MIM_STYLE)
            target.style = info->dwStyle;
        if (info->fMask & MIM_MAXHEIGHT)
            target.maxHeight = info->cyMax;
        if (info->fMask & MIM_BACKGROUND)
            target.background = info->hbrBack;
        if (info->fMask & MIM_HELPID)
            target.helpId = info->dwContextHelpID;
        if (info->fMask & MIM_MENUDATA)
            target.menuData = info->dwMenuData;
    };
    apply(*m);
    if (info->fMask & MIM_APPLYTOSUBMENUS) {
        std::vector<HMENU> pending;
        for (const auto& item : m->items)
            if (item.submenu != nullptr)
                pending.push_back(item.submenu);
        // Works through the sub-menus level by level while the list grows, hence the index:
        // push_back may move the elements and would invalidate an iterator. The cap of 256 entries
        // ends the walk when menus contain each other.
        for (std::size_t k = 0; k < pending.size() && k < 256; ++k) {
            Menu* sub = MenuOf(pending[k]);
            if (sub == nullptr)
                continue;
            apply(*sub);
            for (const auto& item : sub->items)
                if (item.submenu != nullptr)
                    pending.push_back(item.submenu);
        }
    }
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
    if (info == nullptr)
        return FALSE;
    std::lock_guard guard(MenuLock());
    const Menu* m = MenuOf(menu);
    if (m == nullptr)
        return FALSE;
    // Here fMask is input: it chooses what is filled in, and the other members keep their values.
    if (info->fMask & MIM_STYLE)
        info->dwStyle = m->style;
    if (info->fMask & MIM_MAXHEIGHT)
        info->cyMax = m->maxHeight;
    if (info->fMask & MIM_BACKGROUND)
        info->hbrBack = m->background;
    if (info->fMask & MIM_HELPID)
        info->dwContextHelpID = m->helpId;
    if (info->fMask & MIM_MENUDATA)
        info->dwMenuData = m->menuData;
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (info == nullptr)
        return FALSE;
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!place)
        return FALSE;
    // Checked before ApplyInfo so that a failed call leaves the item as it was. A null handle is
    // allowed and detaches the sub-menu, which stays alive, whereas ModifyMenuW destroys it.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != nullptr &&
        MenuOf(info->hSubMenu) == nullptr)
        return FALSE;
    zk3x::controls::detail::ApplyInfo(place.item(), info);
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (info == nullptr)
        return FALSE;
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!place)
        return FALSE;
    const MenuItem& entry = place.item();
    if (info->fMask & (MIIM_FTYPE | MIIM_TYPE))
        info->fType = entry.type;
    if (info->fMask & MIIM_STATE)
        info->fState = entry.state;
    if (info->fMask & MIIM_ID)
        info->wID = entry.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = entry.submenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = entry.checked;
        info->hbmpUnchecked = entry.unchecked;
    }
    if (info->fMask & MIIM_DATA)
        info->dwItemData = entry.data;
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = entry.bitmap;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        // For a bitmap item dwTypeData receives the handle itself, replacing the caller's buffer
        // pointer.
        if ((info->fMask & MIIM_TYPE) && (entry.type & MFT_BITMAP)) {
            info->dwTypeData = reinterpret_cast<LPWSTR>(entry.bitmap);
        } else if (info->dwTypeData == nullptr || info->cch == 0) {
            // With no buffer, cch receives the length needed, without a terminator: 4 for "Open".
            // Since cch is both size and answer, set it again before each call.
            info->cch = static_cast<UINT>(entry.text.size());
        } else {
            info->cch = static_cast<UINT>(zk3x::controls::detail::CopyText(
                entry.text, info->dwTypeData, static_cast<int>(info->cch)));
        }
    }
    return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (info == nullptr)
        return FALSE;
    std::lock_guard guard(MenuLock());
    Menu* target = MenuOf(menu);
    if (target == nullptr)
        return FALSE;
    // The end is the fallback for a position beyond the last item and for a command that is not
    // found.
    int index = static_cast<int>(target->items.size());
    if (byPosition) {
        if (item < target->items.size())
            index = static_cast<int>(item);
    } else if (const auto place = Locate(menu, item, MF_BYCOMMAND)) {
        // The command may be in a sub-menu, and the new item then goes into that menu, before the
        // item found.
        target = place.menu;
        index = place.index;
    }
    MenuItem entry;
    zk3x::controls::detail::ApplyInfo(entry, info);
    target->items.insert(target->items.begin() + index, std::move(entry));
    return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    std::lock_guard guard(MenuLock());
    const auto place = Locate(menu, position, flags & MF_BYPOSITION);
    if (!place)
        return FALSE;
    place.item().checked = checked;
    place.item().unchecked = unchecked;
    return TRUE;
}
