/*
 * Builds a gallery page of live Windows controls and answers the few that open something: a popup
 * menu, the colour dialog and a message box. One file-wide record holds the page's window, its
 * tooltip and the choices made, so the builders, the window procedure and the message relay share
 * it without passing it around. CreateControlsPage must store the page window before a builder
 * runs, since the controls are created as its children. Clicks then arrive at the window procedure
 * as WM_COMMAND, and their outcome is written to labels or a swatch beside the buttons. The
 * tooltip sees mouse messages only if the message loop hands them to RelayToTooltip.
 */
#include "platform/ui/gallery/controls_page.h"

#include "platform/ui/controls/color_chooser.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/rich_edit.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/winuser.h"

#include <string>

namespace zk3x::gallery {

namespace {

constexpr wchar_t kPageClass[] = L"ZK3X_UI_GALLERY_CONTROLS";

// The 11xx and 14xx values are control identifiers, the 20xx ones menu commands. kMenuLow to
// kMenuHigh must stay consecutive, because ShowMenu passes them as a range to CheckMenuRadioItem.
enum : int {
    kPush = 1101,
    kDefault = 1102,
    kChecked = 1104,
    kThreeState = 1105,
    kRadioOne = 1106,
    kRadioTwo = 1107,
    kPushLike = 1108,
    kDisabled = 1109,
    kMenuButton = 1401,
    kColours = 1402,
    kColourSwatch = 1403,
    kMessageBox = 1404,
    kAnswer = 1405,
    kMenuChoice = 1406,
    kMenuLow = 2001,
    kMenuMedium = 2002,
    kMenuHigh = 2003,
    kMenuReset = 2004,
    kMenuAbout = 2005,
};

// There is one instance, so it describes one page at a time: creating another page overwrites the
// handles.
struct Page {
    HWND hwnd = nullptr;
    HWND tooltip = nullptr;
    HWND tool = nullptr; // the control the tooltip is over
    COLORREF colour = RGB(250, 182, 107);
    // ChooseColorW reads and writes these sixteen entries; keeping them here preserves custom
    // colours between openings of the dialog.
    COLORREF custom[16] = {};
    // The brush last returned for the swatch. The page owns it, because a control does not take
    // over a brush it gets from WM_CTLCOLORSTATIC.
    HBRUSH swatch = nullptr;
    // Holds the menu command itself, not a level, so it can go straight to CheckMenuRadioItem as
    // the item to mark.
    int latency = kMenuMedium;
};
Page page;

// Created on the first call and shared afterwards. WM_SETFONT does not hand over ownership, so the
// font has to outlive the controls using it, which the static ensures.
HFONT DialogFont() {
    static HFONT font = [] {
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading: 11 pixels,
        // about 8 points at 96 dpi (11 * 72 / 96 = 8.25).
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        wcscpy(lf.lfFaceName, L"MS Shell Dlg");
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// Creates a visible child of page.hwnd, which must already be set, and gives it the dialog font.
// For a child window the menu argument carries the control identifier, hence the widening cast to
// a handle. Returns null when creation fails.
HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
          int id = 0, DWORD exStyle = 0) {
    HWND hwnd =
        CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, page.hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (hwnd != nullptr)
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
    return hwnd;
}

// BM_SETCHECK changes the state without a BN_CLICKED, so setting up the page does not run the
// click handling.
void Check(HWND button, LRESULT state) {
    SendMessageW(button, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

// As in the other builders, x and y are the group box's top left corner and the controls sit at
// offsets from it. Two columns of 114 at offsets 12 and 138 leave 12 pixels at both sides and
// between them in the width of 264. Creation order is also the tab order.
void MakeButtons(int x, int y) {
    Make(WC_BUTTONW, L"Buttons", BS_GROUPBOX, x, y, 264, 178);
    Make(WC_BUTTONW, L"&Push", BS_PUSHBUTTON | WS_TABSTOP, x + 12, y + 20, 114, 24, kPush);
    // Remembered as the tooltip's target: MakeTooltip measures it and RelayToTooltip compares
    // message windows with it.
    page.tool = Make(WC_BUTTONW, L"&Default", BS_DEFPUSHBUTTON | WS_TABSTOP, x + 138, y + 20, 114,
                     24, kDefault);
    Make(WC_BUTTONW, L"Disabled", BS_PUSHBUTTON | WS_DISABLED, x + 12, y + 50, 114, 24, kDisabled);
    Check(Make(WC_BUTTONW, L"Push-&like", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, x + 138,
               y + 50, 114, 24, kPushLike),
          BST_CHECKED);
    Make(WC_BUTTONW, L"&Check box", BS_AUTOCHECKBOX | WS_TABSTOP, x + 12, y + 84, 114, 18,
         kCheckBoxId);
    Check(Make(WC_BUTTONW, L"C&hecked", BS_AUTOCHECKBOX | WS_TABSTOP, x + 138, y + 84, 114, 18,
               kChecked),
          BST_CHECKED);
    Check(Make(WC_BUTTONW, L"&Indeterminate", BS_AUTO3STATE | WS_TABSTOP, x + 12, y + 106, 114, 18,
               kThreeState),
          BST_INDETERMINATE);
    Make(WC_BUTTONW, L"Disabled", BS_AUTOCHECKBOX | WS_DISABLED, x + 138, y + 106, 114, 18);
    // WS_GROUP starts the radio group, which runs until the next control with that style. The
    // right-aligned check box below carries it too, so the group holds exactly the two radio
    // buttons.
    Check(Make(WC_BUTTONW, L"Radio &one", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, x + 12,
               y + 130, 114, 18, kRadioOne),
          BST_CHECKED);
    Make(WC_BUTTONW, L"Radio &two", BS_AUTORADIOBUTTON, x + 138, y + 130, 114, 18, kRadioTwo);
    Make(WC_BUTTONW, L"Right-aligned text", BS_AUTOCHECKBOX | BS_LEFTTEXT | BS_RIGHT | WS_GROUP,
         x + 12, y + 152, 240, 18);
}

void MakeStatics(int x, int y) {
    Make(WC_BUTTONW, L"Statics", BS_GROUPBOX, x, y, 264, 132);
    Make(WC_STATICW, L"Left-aligned text", SS_LEFT, x + 12, y + 20, 150, 14);
    Make(WC_STATICW, L"Centred", SS_CENTER | SS_SUNKEN, x + 12, y + 40, 150, 16);
    Make(WC_STATICW, L"Right-aligned", SS_RIGHT, x + 12, y + 62, 150, 14);
    Make(WC_STATICW, L"A longer text that wraps onto a second line", SS_LEFT, x + 12, y + 82, 150,
         28);
    HWND icon = Make(WC_STATICW, L"", SS_ICON | SS_CENTERIMAGE, x + 176, y + 20, 36, 36);
    // The icon is set by message because the control is created with empty text. A system icon
    // loaded with a null instance is shared and must not be destroyed.
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_APPLICATION)),
                 0);
    Make(WC_STATICW, L"", SS_ETCHEDFRAME, x + 176, y + 64, 36, 20);
    Make(WC_STATICW, L"", SS_BLACKFRAME, x + 218, y + 64, 36, 20);
    Make(WC_STATICW, L"", SS_GRAYRECT, x + 176, y + 90, 36, 20);
    Make(WC_STATICW, L"", SS_ETCHEDHORZ, x + 12, y + 116, 240, 2);
}

void MakeSliders(int x, int y) {
    Make(WC_BUTTONW, L"Trackbars and a scroll bar", BS_GROUPBOX, x, y, 264, 196);
    HWND across = Make(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_BOTTOM | WS_TABSTOP, x + 12,
                       y + 20, 190, 32);
    // The low word is the minimum and the high word the maximum, here 0 to 10; the TRUE in wParam
    // redraws the trackbar.
    SendMessageW(across, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageW(across, TBM_SETPOS, TRUE, 4);
    HWND both =
        Make(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP, x + 12, y + 58, 190, 40);
    SendMessageW(both, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    // With TBS_AUTOTICKS the default is a tick for every unit. A frequency of 10 over 0 to 100
    // leaves ticks at 0, 10, 20 and so on up to 100.
    SendMessageW(both, TBM_SETTICFREQ, 10, 0);
    SendMessageW(both, TBM_SETPOS, TRUE, 70);
    HWND plain = Make(TRACKBAR_CLASSW, L"", TBS_NOTICKS | WS_TABSTOP, x + 12, y + 104, 190, 24);
    SendMessageW(plain, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    SendMessageW(plain, TBM_SETPOS, TRUE, 15);
    HWND upright = Make(TRACKBAR_CLASSW, L"", TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP,
                        x + 212, y + 18, 40, 140);
    SendMessageW(upright, TBM_SETRANGE, TRUE, MAKELPARAM(0, 8));
    SendMessageW(upright, TBM_SETPOS, TRUE, 2);
    HWND bar = Make(WC_SCROLLBARW, L"", SBS_HORZ, x + 12, y + 140, 190, 17);
    // In field order: minimum 0, maximum 100, page 20, position 30. The page takes up part of the
    // range, so the highest position the bar can reach is 100 - 20 + 1 = 81.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 30, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    Make(WC_STATICW, L"Drag, click or use the keys.", SS_LEFT, x + 12, y + 168, 240, 14);
}

void MakeTexts(int x, int y) {
    Make(WC_BUTTONW, L"Edits, combo box, list box", BS_GROUPBOX, x, y, 284, 226);
    // A label has to be created directly before its control: in dialog keyboard handling the
    // mnemonic of a static moves the focus to the control that follows it.
    Make(WC_STATICW, L"&Edit:", SS_LEFT, x + 12, y + 24, 66, 14);
    Make(WC_EDITW, L"Type here", ES_AUTOHSCROLL | WS_TABSTOP, x + 82, y + 20, 190, 21, 0,
         WS_EX_CLIENTEDGE);
    Make(WC_STATICW, L"Read-only:", SS_LEFT, x + 12, y + 50, 66, 14);
    Make(WC_EDITW, L"Selectable, not changeable", ES_AUTOHSCROLL | ES_READONLY | WS_TABSTOP, x + 82,
         y + 46, 190, 21, 0, WS_EX_CLIENTEDGE);
    Make(WC_STATICW, L"C&ombo:", SS_LEFTNOWORDWRAP, x + 12, y + 76, 66, 14);
    const DWORD dropList = CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
    // The height of 160 includes the dropped-down list; the closed field takes its height from the
    // font.
    HWND combo = Make(WC_COMBOBOXW, L"", dropList, x + 82, y + 72, 190, 160, kComboId);
    for (const wchar_t* rate :
         {L"44.1 kHz", L"48 kHz", L"88.2 kHz", L"96 kHz", L"176.4 kHz", L"192 kHz"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
    // Indexes start at 0, so this selects "48 kHz".
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    Make(WC_STATICW, L"&List box:", SS_LEFT, x + 12, y + 104, 66, 14);
    // Eight rows of 13 pixels plus one pixel of border above and below make 106. The sixteen items
    // below exceed that, so the list scrolls.
    HWND list = Make(WC_LISTBOXW, L"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, x + 82,
                     y + 102, 190, 8 * 13 + 2);
    for (int i = 1; i <= 16; ++i) {
        const std::wstring item = L"Channel " + std::to_wstring(i);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    // Index 2 is "Channel 3", as the names count from 1.
    SendMessageW(list, LB_SETCURSEL, 2, 0);
}

void MakeListView(int x, int y) {
    Make(WC_BUTTONW, L"List view, report view", BS_GROUPBOX, x, y, 284, 176);
    HWND view = Make(WC_LISTVIEWW, L"", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, x + 12, y + 20,
                     260, 144, 0, WS_EX_CLIENTEDGE);
    // wParam is the mask of the styles to change and lParam their new values, so other extended
    // styles stay as they are.
    SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* headings[] = {L"Unit", L"Firmware", L"Status"};
    // The widths add up to 256, the view's 260 less the two-pixel client edge on both sides, so
    // the columns fit without horizontal scrolling.
    const int widths[] = {84, 66, 106};
    // Columns go in before the rows, so the subitem texts set further down have columns to belong
    // to.
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = widths[c];
        column.pszText = const_cast<wchar_t*>(headings[c]);
        column.iSubItem = c;
        SendMessageW(view, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    const wchar_t* rows[][3] = {{L"ZK-32 #1", L"2.14", L"Ready"},
                                {L"ZK-32 #2", L"2.14", L"Ready"},
                                {L"ZK-16", L"1.90", L"Update needed"},
                                {L"ZK-8 Mobile", L"3.02", L"Ready"},
                                {L"ZK-32 #3", L"2.10", L"Not connected"}};
    for (int r = 0; r < 5; ++r) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // Rows are inserted in ascending order into an unsorted view, so row r ends up at index r.
        // The LVM_SETITEMTEXTW calls below rely on that; a sorting style would put the texts in
        // the wrong rows.
        item.iItem = r;
        item.pszText = const_cast<wchar_t*>(rows[r][0]);
        item.lParam = r;
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // Starts at 1 because column 0 is the item's own text, set by the insertion.
        for (int c = 1; c < 3; ++c) {
            LVITEMW sub{};
            sub.iSubItem = c;
            sub.pszText = const_cast<wchar_t*>(rows[r][c]);
            SendMessageW(view, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&sub));
        }
    }
    // LVM_SETITEMSTATE takes the row from wParam, here 1 for "ZK-32 #2", and uses just the state
    // and its mask. LVS_SHOWSELALWAYS keeps the selection visible without the focus.
    LVITEMW selected{};
    selected.stateMask = LVIS_SELECTED;
    selected.state = LVIS_SELECTED;
    SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&selected));
}

void MakeTabs(int x, int y) {
    Make(WC_BUTTONW, L"Tab controls", BS_GROUPBOX, x, y, 264, 100);
    HWND tabs = Make(WC_TABCONTROLW, L"", WS_TABSTOP, x + 12, y + 20, 240, 42);
    HWND buttons = Make(WC_TABCONTROLW, L"", TCS_BUTTONS | WS_TABSTOP, x + 12, y + 66, 240, 26);
    for (HWND control : {tabs, buttons}) {
        // The index restarts for both controls, giving them the same three tabs in the same order.
        int i = 0;
        for (const wchar_t* name : {L"General", L"Audio", L"MIDI"}) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(name);
            SendMessageW(control, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&item));
        }
    }
    SendMessageW(buttons, TCM_SETCURSEL, 1, 0);
}

// Appends a paragraph run in its own format; `cp` counts the characters
// so far, each paragraph break one.
void AddRichText(HWND edit, LONG& cp, const wchar_t* text, DWORD effects, LONG twips,
                 COLORREF colour, WORD alignment) {
    // The text goes in at an empty selection at the end, then the same characters are selected
    // again for formatting, since replacing a selection leaves the caret behind the new text. The
    // first title has 18 characters and a break, so it covers 0 to 19 and the next run starts at
    // 19. A wrong count would format the wrong characters.
    const LONG start = cp;
    cp += static_cast<LONG>(wcslen(text));
    CHARRANGE end{start, start};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
    CHARRANGE range{start, cp};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    // Bold and italic are in the mask even when `effects` is 0, which switches them off: "plain
    // green" would otherwise continue the italic of the run before it.
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_SIZE | CFM_COLOR;
    format.dwEffects = effects;
    // Twips are twentieths of a point, so 280 is 14 points and 160 is 8.
    format.yHeight = twips;
    format.crTextColor = colour;
    SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    // Alignment belongs to the whole paragraph, not to the selected characters. Runs that share a
    // paragraph should therefore pass the same alignment, or the last one decides.
    para.dwMask = PFM_ALIGNMENT;
    para.wAlignment = alignment;
    SendMessageW(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
}

void MakeRichEdit(int x, int y) {
    Make(WC_BUTTONW, L"Rich edit", BS_GROUPBOX, x, y, 264, 148);
    HWND edit = Make(L"RichEdit20W", L"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
                     x + 12, y + 20, 240, 116, 0, WS_EX_CLIENTEDGE);
    // A wParam of 0 makes the control use the colour in lParam instead of the system window
    // colour.
    SendMessageW(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(RGB(252, 250, 240)));
    LONG cp = 0;
    AddRichText(edit, cp, L"ZK3X control panel\r", CFE_BOLD, 280, RGB(55, 68, 89), PFA_CENTER);
    AddRichText(edit, cp, L"Version 3.2, build 1187\r", 0, 160, RGB(90, 90, 90), PFA_CENTER);
    // This run and the next have no break, so together with the green one they form a single
    // paragraph of three formats.
    AddRichText(edit, cp, L"Bold red, ", CFE_BOLD, 180, RGB(200, 30, 30), PFA_LEFT);
    AddRichText(edit, cp, L"italic blue, ", CFE_ITALIC, 180, RGB(30, 60, 200), PFA_LEFT);
    AddRichText(edit, cp, L"plain green.\r", 0, 180, RGB(20, 130, 60), PFA_LEFT);
    AddRichText(edit, cp, L"Right-aligned, small\r", 0, 140, RGB(0, 0, 0), PFA_RIGHT);
    AddRichText(edit, cp,
                L"A longer paragraph wraps at the edge of the control, line by line, as the "
                L"version report does.",
                0, 160, RGB(0, 0, 0), PFA_LEFT);
    // Drops the selection left by the last run and puts the caret back at the start.
    CHARRANGE none{0, 0};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
}

void MakeOpeners(int x, int y) {
    Make(WC_BUTTONW, L"Menus, colours, message boxes", BS_GROUPBOX, x, y, 264, 122);
    Make(WC_BUTTONW, L"&Menu  \x25BE", BS_PUSHBUTTON | WS_TABSTOP, x + 12, y + 20, 110, 24,
         kMenuButton);
    // The text has to agree with the initial page.latency; afterwards ShowMenu rewrites it.
    Make(WC_STATICW, L"Latency: medium", SS_LEFT | SS_NOPREFIX, x + 132, y + 25, 120, 14,
         kMenuChoice);
    Make(WC_BUTTONW, L"Co&lours\x2026", BS_PUSHBUTTON | WS_TABSTOP, x + 12, y + 52, 110, 24,
         kColours);
    // An empty static used as a colour sample: its background is the brush that PageProcedure
    // returns for it.
    Make(WC_STATICW, L"", SS_LEFT, x + 132, y + 54, 120, 20, kColourSwatch, WS_EX_STATICEDGE);
    Make(WC_BUTTONW, L"Message &box\x2026", BS_PUSHBUTTON | WS_TABSTOP, x + 12, y + 84, 110, 24,
         kMessageBox);
    Make(WC_STATICW, L"No answer yet", SS_LEFT | SS_NOPREFIX, x + 132, y + 89, 120, 14, kAnswer);
}

void MakeTooltip() {
    // A popup cannot be owned by a child window, so its owner becomes the page's top-level window.
    // It would outlive the page, which is why WM_DESTROY destroys it explicitly.
    page.tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
                                   0, page.hwnd, nullptr, nullptr, nullptr);
    if (page.tooltip == nullptr || page.tool == nullptr)
        return;
    // The tool is a rectangle in the button's client coordinates, measured once here. Without
    // TTF_SUBCLASS the tooltip does not watch the button itself, so RelayToTooltip has to pass on
    // the mouse messages.
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = page.tool;
    info.uId = 1;
    GetClientRect(page.tool, &info.rect);
    info.lpszText = const_cast<wchar_t*>(L"The default button answers Enter");
    SendMessageW(page.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void ShowMenu(HWND button) {
    HMENU menu = CreatePopupMenu();
    HMENU latency = CreatePopupMenu();
    AppendMenuW(latency, MF_STRING, kMenuLow, L"&Low");
    AppendMenuW(latency, MF_STRING, kMenuMedium, L"&Medium");
    AppendMenuW(latency, MF_STRING, kMenuHigh, L"&High");
    CheckMenuRadioItem(latency, kMenuLow, kMenuHigh, static_cast<UINT>(page.latency), MF_BYCOMMAND);
    // Once attached, the submenu belongs to `menu`, and the DestroyMenu below frees both.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(latency), L"&Latency");
    AppendMenuW(menu, MF_STRING, kMenuReset, L"&Reset to defaults");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"Disabled item");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kMenuAbout, L"&About the gallery");
    SetMenuDefaultItem(menu, kMenuAbout, FALSE);
    RECT at{};
    GetWindowRect(button, &at);
    // TPM_RETURNCMD makes the call return the chosen command, so it does not reach PageProcedure
    // as WM_COMMAND. The result is 0 when the menu is dismissed. The position is in screen
    // coordinates, as GetWindowRect delivers them, and opens the menu under the button's left
    // edge.
    const auto chosen =
        static_cast<int>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.left,
                                        at.bottom, 0, page.hwnd, nullptr));
    DestroyMenu(menu);
    const wchar_t* text = nullptr;
    switch (chosen) {
    case kMenuLow:
    case kMenuMedium:
    case kMenuHigh:
        page.latency = chosen;
        text = chosen == kMenuLow    ? L"Latency: low"
               : chosen == kMenuHigh ? L"Latency: high"
                                     : L"Latency: medium";
        break;
    case kMenuReset:
        page.latency = kMenuMedium;
        text = L"Latency: medium";
        break;
    case kMenuAbout:
        text = L"About: chosen";
        break;
    // Dismissed without a choice: the label and the latency stay as they were.
    default:
        return;
    }
    SetDlgItemTextW(page.hwnd, kMenuChoice, text);
}

void ChooseColour() {
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    // The owner is the top-level window, so the modal dialog disables the whole window and not
    // merely this page.
    choose.hwndOwner = GetAncestor(page.hwnd, GA_ROOT);
    choose.rgbResult = page.colour;
    choose.lpCustColors = page.custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    // FALSE means cancelled or failed; the previous colour is then kept.
    if (!ChooseColorW(&choose))
        return;
    page.colour = choose.rgbResult;
    // Repainting makes the swatch ask for its brush again, and the WM_CTLCOLORSTATIC case builds
    // one from the new colour.
    InvalidateRect(GetDlgItem(page.hwnd, kColourSwatch), nullptr, TRUE);
}

void AskQuestion() {
    const int answer =
        MessageBoxW(GetAncestor(page.hwnd, GA_ROOT), L"Keep the changes made on this page?",
                    L"zk3x UI gallery", MB_YESNO | MB_ICONEXCLAMATION);
    // The box offers Yes and No, so the last text covers other results, such as the 0 returned
    // when it cannot be shown.
    SetDlgItemTextW(page.hwnd, kAnswer,
                    answer == IDYES  ? L"Answered: Yes"
                    : answer == IDNO ? L"Answered: No"
                                     : L"Answered: none");
}

LRESULT PageProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // The high word is the notification code and the low word the control identifier; lParam
        // is the control's window, which ShowMenu uses to place the menu. Other notifications,
        // such as a selection change in the list box, end in the return 0 below.
        if (HIWORD(wParam) == BN_CLICKED) {
            switch (LOWORD(wParam)) {
            case kMenuButton:
                ShowMenu(reinterpret_cast<HWND>(lParam));
                return 0;
            case kColours:
                ChooseColour();
                return 0;
            case kMessageBox:
                AskQuestion();
                return 0;
            default:
                break;
            }
        }
        return 0;
    case WM_CTLCOLORSTATIC:
        // Other statics and the read-only edit send this message too, so the sender is compared
        // with the swatch; the rest get the default colours.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, kColourSwatch)) {
            // The old brush is deleted just before its replacement is made, so repeated repaints
            // do not pile up brushes and the returned one stays valid while the control paints.
            if (page.swatch != nullptr)
                DeleteObject(page.swatch);
            page.swatch = CreateSolidBrush(page.colour);
            return reinterpret_cast<LRESULT>(page.swatch);
        }
        break;
    case WM_DESTROY:
        if (page.tooltip != nullptr)
            DestroyWindow(page.tooltip);
        // Cleared so that RelayToTooltip stops sending to a window that no longer exists.
        page.tooltip = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// `area` is in the parent's client coordinates. The page is created without WS_VISIBLE, so the
// caller has to show it. Returns null when the page window cannot be created.
HWND CreateControlsPage(HWND parent, const RECT& area) {
    controls::EnsureStandardControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PageProcedure;
    wc.lpszClassName = kPageClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // The result is not checked: on a later call registration fails because the class exists, and
    // the earlier registration serves.
    RegisterClassW(&wc);
    // WS_EX_CONTROLPARENT lets dialog navigation step into the page's controls. page.hwnd is not
    // assigned until this call returns, so messages sent during creation have to be handled
    // through the procedure's own hwnd.
    page.hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"Controls", WS_CHILD, area.left,
                                area.top, area.right - area.left, area.bottom - area.top, parent,
                                nullptr, nullptr, nullptr);
    if (page.hwnd == nullptr)
        return nullptr;
    // The columns start at 12, 288 and 584, 12 pixels apart (12 + 264 + 12 = 288, 288 + 284 + 12 =
    // 584). Groups in a column are 8 apart: the buttons end at 8 + 178 = 186 and the statics start
    // at 194. Changing a group's size means moving those after it. The call order also sets the
    // tab order across groups.
    MakeButtons(12, 8);
    MakeStatics(12, 194);
    MakeSliders(12, 334);
    MakeTexts(288, 8);
    MakeListView(288, 242);
    MakeTabs(584, 8);
    MakeRichEdit(584, 116);
    MakeOpeners(584, 272);
    Make(WC_STATICW,
         L"Rest the pointer on \"Default\" for its tooltip. Menu, Colours\x2026 and Message "
         L"box\x2026 open their windows; Tab moves between the controls, Ctrl+Tab turns the "
         L"page.",
         SS_LEFT | SS_NOPREFIX, 288, 432, 560, 30);
    // Needs page.tool, which MakeButtons sets.
    MakeTooltip();
    return page.hwnd;
}

// Meant to be called from the message loop with the messages it retrieves; those for windows other
// than the tooltip's button are ignored.
void RelayToTooltip(const MSG& msg) {
    if (page.tooltip == nullptr || msg.hwnd != page.tool)
        return;
    // WM_MOUSELEAVE lies outside the WM_MOUSEFIRST to WM_MOUSELAST range and needs its own test.
    if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
        msg.message == WM_MOUSELEAVE) {
        // The tooltip gets a pointer to a copy, which keeps the caller's message unchanged.
        MSG copy = msg;
        SendMessageW(page.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
    }
}

} // namespace zk3x::gallery
