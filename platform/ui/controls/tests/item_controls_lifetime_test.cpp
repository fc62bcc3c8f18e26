/*
 * Counts graphics objects before and after controls and a menu are shown, and expects both counts
 * to match. Fill puts twenty items or lines into whichever control it is given, so that painting
 * has something to draw. The first test then paints, drops and destroys each control; the second
 * shows a menu that a timer closes. Messages have to be pumped before a final count, since
 * painting and clean-up still waiting in the queue would otherwise be missed.
 */
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/rich_edit.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"

#include <gtest/gtest.h>
#include <string>

namespace zk3x::controls::item_testing {
namespace {

// Picks the message by class name; a class that matches none of the four compared here is filled
// as a rich edit.
void Fill(HWND control, const std::wstring& cls) {
    for (int i = 0; i < 20; ++i) {
        const std::wstring text = L"Item " + std::to_wstring(i);
        const auto p = reinterpret_cast<LPARAM>(text.c_str());
        if (cls == WC_LISTBOXW) {
            ::SendMessageW(control, LB_ADDSTRING, 0, p);
        } else if (cls == WC_COMBOBOXW) {
            ::SendMessageW(control, CB_ADDSTRING, 0, p);
        } else if (cls == WC_LISTVIEWW) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<wchar_t*>(text.c_str());
            ::SendMessageW(control, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        } else if (cls == WC_TABCONTROLW) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(text.c_str());
            ::SendMessageW(control, TCM_INSERTITEMW, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&item));
        } else {
            ::SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(-1), -1);
            ::SendMessageW(control, EM_REPLACESEL, 0,
                           reinterpret_cast<LPARAM>((text + L"\n").c_str()));
            // The whole text is left selected after this formatting, so the EM_SETSEL of -1 in the
            // next pass must drop that selection first, or the new line would replace everything.
            // Heights are in twips, a twentieth of a point: i = 19 gives 160 + 20 * 1 = 180, or 9
            // points, and bold because 19 is odd.
            CHARFORMAT2W bold{};
            bold.cbSize = sizeof(bold);
            bold.dwMask = CFM_BOLD | CFM_SIZE;
            bold.dwEffects = i % 2 ? CFE_BOLD : 0;
            bold.yHeight = 160 + 20 * (i % 3);
            ::SendMessageW(control, EM_SETSEL, 0, -1);
            ::SendMessageW(control, EM_SETCHARFORMAT, SCF_SELECTION,
                           reinterpret_cast<LPARAM>(&bold));
        }
    }
}

// Every control gives back what it made to draw: pens, brushes, fonts and
// pictures, once it is painted, dropped and destroyed.
TEST(ItemControls, PaintingAndDestroyingLeaveNoGraphicsObjectsBehind) {
    ItemParent parent;
    // The first round makes what the system keeps for good (its colour
    // brushes, the stock fonts); the second must give back everything.
    for (int round = 0; round < 2; ++round) {
        for (const wchar_t* cls :
             {WC_LISTBOXW, WC_COMBOBOXW, WC_LISTVIEWW, WC_TABCONTROLW, RICHEDIT_CLASSW}) {
            HDC screen = ::GetDC(nullptr);
            HDC memory = ::CreateCompatibleDC(screen);
            HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 120);
            HGDIOBJ old = ::SelectObject(memory, bitmap);
            // Taken once the memory context and its bitmap exist, and compared before they are
            // released, so neither shows up as a difference.
            const std::size_t before = gdi::GdiObjectCount();
            const DWORD style =
                std::wstring(cls) == WC_COMBOBOXW ? CBS_DROPDOWNLIST | CBS_HASSTRINGS : WS_VSCROLL;
            HWND control = parent.Child(cls, style, 9, 10, 10, 200, 120);
            ASSERT_NE(control, nullptr);
            Fill(control, cls);
            ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
            if (std::wstring(cls) == WC_COMBOBOXW) {
                ::SendMessageW(control, CB_SHOWDROPDOWN, TRUE, 0);
                ui::testing::PumpMessages();
                ::SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
            }
            ui::testing::PumpMessages();
            ::DestroyWindow(control);
            ui::testing::PumpMessages();
            if (round == 1) {
                EXPECT_EQ(gdi::GdiObjectCount(), before) << std::wstring(cls).size();
            }
            ::SelectObject(memory, old);
            ::DeleteObject(bitmap);
            ::DeleteDC(memory);
            ::ReleaseDC(nullptr, screen);
        }
    }
}

TEST(ItemControls, AShownMenuLeavesNoGraphicsObjectsBehind) {
    ItemParent owner;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"&Default");
    SetMenuDefaultItem(menu, 1, FALSE);
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 2, L"&Checked");
    ui::testing::PumpMessages();
    // The menu exists at both counts and the owner's waiting paint is already done, so a
    // difference can only come from showing the menu.
    const std::size_t before = gdi::GdiObjectCount();
    struct Close {
        // TrackPopupMenu does not return until the menu closes, so the close has to come from a
        // timer that runs inside its message loop. Ticks do nothing until the menu window exists.
        static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
            if (TrackedMenuWindow(0) == nullptr)
                return;
            // Stopped before pumping, or the pump could dispatch another tick and enter this
            // function again.
            KillTimer(nullptr, id);
            ui::testing::PumpMessages(); // let it paint
            EndMenu();
        }
    };
    SetTimer(nullptr, 0, 10, &Close::Tick);
    TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, owner.hwnd(), nullptr);
    ui::testing::PumpMessages();
    EXPECT_EQ(gdi::GdiObjectCount(), before);
    DestroyMenu(menu);
}

} // namespace
} // namespace zk3x::controls::item_testing
