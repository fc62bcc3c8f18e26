// Class names, styles, messages, notification codes and records of the
// standard controls, with the values Windows gives them. The combo box, list
// box, list view, tab control, rich edit and menus keep their own messages in
// their own headers; what every control shares is here.
#pragma once

#include "platform/base/win_types.h"
#include "platform/window/window_messages.h"

// Class names. The unsuffixed names are the wide ones, as the panels are
// Unicode programs.
inline constexpr const char* WC_BUTTONA = "Button";
inline constexpr const wchar_t* WC_BUTTONW = L"Button";
// This is a second name for the same wide pointer, so passing it where a narrow class name is
// expected fails to compile instead of naming the wrong class.
inline constexpr const wchar_t* WC_BUTTON = WC_BUTTONW;
inline constexpr const char* WC_STATICA = "Static";
inline constexpr const wchar_t* WC_STATICW = L"Static";
inline constexpr const wchar_t* WC_STATIC = WC_STATICW;
inline constexpr const char* WC_EDITA = "Edit";
inline constexpr const wchar_t* WC_EDITW = L"Edit";
inline constexpr const wchar_t* WC_EDIT = WC_EDITW;
inline constexpr const char* WC_COMBOBOXA = "ComboBox";
inline constexpr const wchar_t* WC_COMBOBOXW = L"ComboBox";
inline constexpr const wchar_t* WC_COMBOBOX = WC_COMBOBOXW;
inline constexpr const char* WC_LISTBOXA = "ListBox";
inline constexpr const wchar_t* WC_LISTBOXW = L"ListBox";
inline constexpr const wchar_t* WC_LISTBOX = WC_LISTBOXW;
inline constexpr const char* WC_SCROLLBARA = "ScrollBar";
inline constexpr const wchar_t* WC_SCROLLBARW = L"ScrollBar";
inline constexpr const wchar_t* WC_SCROLLBAR = WC_SCROLLBARW;
inline constexpr const char* TRACKBAR_CLASSA = "msctls_trackbar32";
inline constexpr const wchar_t* TRACKBAR_CLASSW = L"msctls_trackbar32";
inline constexpr const wchar_t* TRACKBAR_CLASS = TRACKBAR_CLASSW;
inline constexpr const char* WC_LISTVIEWA = "SysListView32";
inline constexpr const wchar_t* WC_LISTVIEWW = L"SysListView32";
inline constexpr const wchar_t* WC_LISTVIEW = WC_LISTVIEWW;
inline constexpr const char* WC_TABCONTROLA = "SysTabControl32";
inline constexpr const wchar_t* WC_TABCONTROLW = L"SysTabControl32";
inline constexpr const wchar_t* WC_TABCONTROL = WC_TABCONTROLW;
inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";
inline constexpr const wchar_t* TOOLTIPS_CLASSW = L"tooltips_class32";
inline constexpr const wchar_t* TOOLTIPS_CLASS = TOOLTIPS_CLASSW;
inline constexpr const char* RICHEDIT_CLASSA = "RichEdit20A";
// Here the two strings themselves differ, ending in A and W, whereas the other pairs spell one
// name in two character types. Code that matches class names must therefore test for both
// spellings.
inline constexpr const wchar_t* RICHEDIT_CLASSW = L"RichEdit20W";

// Atoms by which dialog templates name the predefined classes.
inline constexpr WORD kButtonClassAtom = 0x0080;
// In a dialog template the word 0xFFFF comes before such an atom, which tells it from a class name
// spelled out as a string. An edit field thus appears as 0xFFFF, 0x0081.
inline constexpr WORD kEditClassAtom = 0x0081;
inline constexpr WORD kStaticClassAtom = 0x0082;
inline constexpr WORD kListBoxClassAtom = 0x0083;
inline constexpr WORD kScrollBarClassAtom = 0x0084;
inline constexpr WORD kComboBoxClassAtom = 0x0085;

// Common notification codes (WM_NOTIFY).
inline constexpr UINT NM_FIRST = 0u;
// The codes count down from zero in unsigned arithmetic and wrap: NM_FIRST - 1 is 0xFFFFFFFF and
// NM_FIRST - 12 is 0xFFFFFFF4. Test them for equality as UINT; a test such as "less than zero" can
// never hold.
inline constexpr UINT NM_OUTOFMEMORY = NM_FIRST - 1;
inline constexpr UINT NM_CLICK = NM_FIRST - 2;
inline constexpr UINT NM_DBLCLK = NM_FIRST - 3;
inline constexpr UINT NM_RETURN = NM_FIRST - 4;
inline constexpr UINT NM_RCLICK = NM_FIRST - 5;
inline constexpr UINT NM_RDBLCLK = NM_FIRST - 6;
inline constexpr UINT NM_SETFOCUS = NM_FIRST - 7;
inline constexpr UINT NM_KILLFOCUS = NM_FIRST - 8;
inline constexpr UINT NM_CUSTOMDRAW = NM_FIRST - 12;
inline constexpr UINT NM_HOVER = NM_FIRST - 13;
inline constexpr UINT NM_RELEASEDCAPTURE = NM_FIRST - 16;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
// The answers are bits to be joined with OR: a control that wants arrow keys and characters
// returns 0x0001 | 0x0080 = 0x0081. A key type left out stays with the dialog's own keyboard
// handling.
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// This is the same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart, and a switch
// cannot list both names.
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- Buttons ----
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
// The values from 0x0000 to 0x000B are numbers, not bits to combine. BS_AUTOCHECKBOX (3) is no
// mixture of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2), so a style holds exactly one of them.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_USERBUTTON = 0x0008;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_PUSHBOX = 0x000A;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
// Mask the style with this before comparing types: 0x50010009 & 0x000F gives 0x0009,
// BS_AUTORADIOBUTTON. Testing a type with a plain AND misleads, since 0x0009 & BS_AUTOCHECKBOX is
// 1 and not zero.
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
inline constexpr DWORD BS_RIGHTBUTTON = BS_LEFTTEXT;
// Being zero, this cannot be found with an AND; a button shows text when neither BS_ICON nor
// BS_BITMAP is set.
inline constexpr DWORD BS_TEXT = 0x0000;
inline constexpr DWORD BS_ICON = 0x0040;
inline constexpr DWORD BS_BITMAP = 0x0080;
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
// Both side bits together mean centred, so the two bits form one field. Compare style & BS_CENTER
// with each value; testing BS_LEFT alone would also match a centred button. A field of zero leaves
// the alignment to the button's type.
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
// Top and bottom together, read in the same way as BS_CENTER: mask with 0x0C00 first, then
// compare.
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr DWORD BS_FLAT = 0x8000;

inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BM_GETIMAGE = 0x00F6;
inline constexpr UINT BM_SETIMAGE = 0x00F7;
inline constexpr UINT BM_SETDONTCLICK = 0x00F8;

inline constexpr LRESULT BST_UNCHECKED = 0x0000;
inline constexpr LRESULT BST_CHECKED = 0x0001;
// The check state is a number from 0 to 2 in the low two bits, while the two values after it are
// separate flags. A state of 0x000D is pushed (8 + 4 + 1 with the focus) and checked: 0x000D &
// 0x0003 gives 1.
inline constexpr LRESULT BST_INDETERMINATE = 0x0002;
inline constexpr LRESULT BST_PUSHED = 0x0004;
inline constexpr LRESULT BST_FOCUS = 0x0008;

// Zero is a real notification here. A menu command also arrives in WM_COMMAND with a high word of
// zero, so lParam, which holds the control's window, has to tell the two apart.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_PAINT = 1;
inline constexpr WORD BN_HILITE = 2;
inline constexpr WORD BN_UNHILITE = 3;
inline constexpr WORD BN_DISABLE = 4;
inline constexpr WORD BN_DOUBLECLICKED = 5;
// The aliases repeat the values of older names, so a switch that lists BN_HILITE and BN_PUSHED
// together does not compile. The same goes for the next two.
inline constexpr WORD BN_PUSHED = BN_HILITE;
inline constexpr WORD BN_UNPUSHED = BN_UNHILITE;
inline constexpr WORD BN_DBLCLK = BN_DOUBLECLICKED;
inline constexpr WORD BN_SETFOCUS = 6;
inline constexpr WORD BN_KILLFOCUS = 7;

// ---- Statics ----
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_GRAYRECT = 0x0005;
inline constexpr DWORD SS_WHITERECT = 0x0006;
inline constexpr DWORD SS_BLACKFRAME = 0x0007;
inline constexpr DWORD SS_GRAYFRAME = 0x0008;
inline constexpr DWORD SS_WHITEFRAME = 0x0009;
inline constexpr DWORD SS_USERITEM = 0x000A;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_ENHMETAFILE = 0x000F;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD SS_ETCHEDVERT = 0x0011;
inline constexpr DWORD SS_ETCHEDFRAME = 0x0012;
// Static types need five bits, not the four of buttons. With 0x000F, SS_ETCHEDFRAME (0x0012) would
// shrink to 2 and be taken for SS_RIGHT.
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_REALSIZECONTROL = 0x0040;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_RIGHTJUST = 0x0400;
inline constexpr DWORD SS_REALSIZEIMAGE = 0x0800;
inline constexpr DWORD SS_SUNKEN = 0x1000;
inline constexpr DWORD SS_EDITCONTROL = 0x2000;
inline constexpr DWORD SS_ENDELLIPSIS = 0x4000;
inline constexpr DWORD SS_PATHELLIPSIS = 0x8000;
// This equals SS_ENDELLIPSIS | SS_PATHELLIPSIS, so the three are values of one two-bit field. Mask
// with SS_ELLIPSISMASK and compare for equality, or word ellipsis will also pass as the other two.
inline constexpr DWORD SS_WORDELLIPSIS = 0xC000;
inline constexpr DWORD SS_ELLIPSISMASK = 0xC000;

inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD STN_DBLCLK = 1;
inline constexpr WORD STN_ENABLE = 2;
inline constexpr WORD STN_DISABLE = 3;

// ---- Edits ----
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
// Edit styles do not share their numbers with the combo box styles: 0x0040 is vertical scrolling
// here but CBS_AUTOHSCROLL there, and 0x2000 is ES_NUMBER here but CBS_UPPERCASE there. Styles
// must be translated one by one, not copied across.
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_OEMCONVERT = 0x0400;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_SETRECT = 0x00B3;
inline constexpr UINT EM_SETRECTNP = 0x00B4;
inline constexpr UINT EM_SCROLL = 0x00B5;
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
inline constexpr UINT EM_LINELENGTH = 0x00C1;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_GETLINE = 0x00C4;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
// The numbers do not follow the order of the list: the setter is 0x00CC and the getter 0x00D2. Do
// not work out one message from its neighbour.
inline constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_SETMARGINS = 0x00D3;
inline constexpr UINT EM_GETMARGINS = 0x00D4;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr UINT EM_POSFROMCHAR = 0x00D6;
inline constexpr UINT EM_CHARFROMPOS = 0x00D7;

inline constexpr WPARAM EC_LEFTMARGIN = 0x0001;
// Each bit says which margin a set request changes. The widths travel in lParam, left in the low
// word and right in the high word: 4 and 6 make 0x00060004, with wParam 0x0003 to apply both.
inline constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
// This is a width value placed in a margin word, not a further bit for wParam; it asks for a
// margin derived from the font.
inline constexpr WORD EC_USEFONTINFO = 0xFFFF;

inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
// The code fills the high word of wParam and the control's identifier the low word, so a change in
// edit 10 arrives as 0x0300000A.
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_ERRSPACE = 0x0500;
inline constexpr WORD EN_MAXTEXT = 0x0501;
inline constexpr WORD EN_HSCROLL = 0x0601;
inline constexpr WORD EN_VSCROLL = 0x0602;

// ---- Scroll bars (the window's own and the scroll-bar control) ----
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
// These four are numbers, not bits: SB_HORZ | SB_VERT is 1, which is SB_VERT, not SB_BOTH. Both
// bars must be asked for by this value.
inline constexpr int SB_BOTH = 3;

// Scroll codes of WM_HSCROLL / WM_VSCROLL (low word of wParam).
inline constexpr WORD SB_LINEUP = 0;
// Horizontal and vertical names share values, and the message, WM_HSCROLL or WM_VSCROLL, gives the
// direction. One handler can serve both, but a switch may list only one name of each pair.
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
// Thumb codes carry the position in the high word of wParam, which has only 16 bits: 70000 would
// arrive as 4464. For larger ranges, read nTrackPos with SIF_TRACKPOS.
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_LEFT = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_RIGHT = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

inline constexpr DWORD SBS_HORZ = 0x0000;
inline constexpr DWORD SBS_VERT = 0x0001;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// The sum is 0x0017. SIF_DISABLENOSCROLL (0x0008) is not part of it, because it asks for a
// behaviour instead of naming a field, and must be added separately.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// The bits name the arrows to switch off, so 0x0001 | 0x0002 disables both and zero enables both.
// Left and up share a bit, as do right and down.
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;
inline constexpr UINT ESB_DISABLE_LEFT = 0x0001;
inline constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
inline constexpr UINT ESB_DISABLE_UP = 0x0001;
inline constexpr UINT ESB_DISABLE_DOWN = 0x0002;
inline constexpr UINT ESB_DISABLE_LTUP = ESB_DISABLE_LEFT;
inline constexpr UINT ESB_DISABLE_RTDN = ESB_DISABLE_RIGHT;

inline constexpr UINT SBM_SETPOS = 0x00E0;
inline constexpr UINT SBM_GETPOS = 0x00E1;
inline constexpr UINT SBM_SETRANGE = 0x00E2;
inline constexpr UINT SBM_GETRANGE = 0x00E3;
inline constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
inline constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

// One record serves both setting and getting scroll state. The fMask bits say which fields take
// part; the rest are not to be relied on.
struct SCROLLINFO {
    // The caller sets this to sizeof(SCROLLINFO) before every use, 28 bytes for seven four-byte
    // fields.
    UINT cbSize;
    UINT fMask;
    int nMin;
    // The range includes this value. With a range of 0 to 99 and a page of 10, the furthest
    // position is 99 - 10 + 1 = 90, not 99.
    int nMax;
    // This is the one unsigned quantity among the signed ones. In nMax - nPage + 1 with a maximum
    // of 5 and a page of 10, the result wraps to 4294967292 instead of -4, so convert the page to
    // int first.
    UINT nPage;
    int nPos;
    // The thumb's place during a drag, filled in when the state is read; a set request does not
    // change it.
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

// ---- Trackbars ----
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
inline constexpr DWORD TBS_HORZ = 0x0000;
// The top and left names share one bit, and which is meant depends on TBS_VERT. Their opposites
// are zero, so bottom or right is simply the absence of this bit.
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTTOM = 0x0000;
inline constexpr DWORD TBS_LEFT = 0x0004;
inline constexpr DWORD TBS_RIGHT = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_ENABLESELRANGE = 0x0020;
inline constexpr DWORD TBS_FIXEDLENGTH = 0x0040;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;
inline constexpr DWORD TBS_TOOLTIPS = 0x0100;
inline constexpr DWORD TBS_REVERSED = 0x0200;
inline constexpr DWORD TBS_DOWNISLEFT = 0x0400;

inline constexpr UINT TBM_GETPOS = WM_USER;
// Messages from WM_USER upwards have a meaning only within one window class: WM_USER + 1 is this
// request to a trackbar but TTM_ACTIVATE to a tooltip. Know the class of the target before sending
// one.
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_GETTIC = WM_USER + 3;
inline constexpr UINT TBM_SETTIC = WM_USER + 4;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
// Both limits are packed into the two words of lParam, so each has 16 bits. The two messages after
// this one take a single limit each and suit larger values.
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_CLEARTICS = WM_USER + 9;
inline constexpr UINT TBM_SETSEL = WM_USER + 10;
inline constexpr UINT TBM_SETSELSTART = WM_USER + 11;
inline constexpr UINT TBM_SETSELEND = WM_USER + 12;
inline constexpr UINT TBM_GETPTICS = WM_USER + 14;
inline constexpr UINT TBM_GETTICPOS = WM_USER + 15;
inline constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
inline constexpr UINT TBM_GETSELSTART = WM_USER + 17;
inline constexpr UINT TBM_GETSELEND = WM_USER + 18;
inline constexpr UINT TBM_CLEARSEL = WM_USER + 19;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
inline constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
inline constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;
inline constexpr UINT TBM_SETTHUMBLENGTH = WM_USER + 27;
inline constexpr UINT TBM_GETTHUMBLENGTH = WM_USER + 28;
inline constexpr UINT TBM_SETPOSNOTIFY = WM_USER + 34;

// Scroll codes a trackbar sends with WM_HSCROLL / WM_VSCROLL.
inline constexpr WORD TB_LINEUP = 0;
// The values match the SB_ codes from SB_LINEUP to SB_ENDSCROLL, so a scroll handler can treat
// both alike; lParam tells which control sent the message.
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// ---- Tooltips ----
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;

// With this bit, uId of the tool record holds a window handle instead of a number chosen by the
// caller, and the whole window is the tool.
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_RTLREADING = 0x0004;
// The tooltip then watches the tool window's mouse messages itself. Without it, the owner has to
// pass them on with TTM_RELAYEVENT, or the tip does not appear by hovering.
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_TRACK = 0x0020;
inline constexpr UINT TTF_ABSOLUTE = 0x0080;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;

inline constexpr WPARAM TTDT_AUTOMATIC = 0;
// These are numbers that pick one delay, not bits; they cannot be joined to set several at once.
inline constexpr WPARAM TTDT_RESHOW = 1;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr WPARAM TTDT_INITIAL = 3;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
inline constexpr UINT TTM_DELTOOLA = WM_USER + 5;
inline constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLINFOA = WM_USER + 8;
inline constexpr UINT TTM_SETTOOLINFOA = WM_USER + 9;
inline constexpr UINT TTM_GETTEXTA = WM_USER + 11;
inline constexpr UINT TTM_UPDATETIPTEXTA = WM_USER + 12;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_POP = WM_USER + 28;
// The gap between narrow and wide messages is not constant: 46 for adding a tool (4 to 50) but 45
// for reading its information (8 to 53). Name each message instead of adding an offset.
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
inline constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
inline constexpr UINT TTM_SETTOOLINFOW = WM_USER + 54;
inline constexpr UINT TTM_GETTEXTW = WM_USER + 56;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
// The plain names pick the wide messages and belong with TOOLINFO, which is the wide record. Sent
// with a narrow message, the wide text "Tip" would be read as bytes and end after "T".
inline constexpr UINT TTM_ADDTOOL = TTM_ADDTOOLW;
inline constexpr UINT TTM_DELTOOL = TTM_DELTOOLW;
inline constexpr UINT TTM_NEWTOOLRECT = TTM_NEWTOOLRECTW;
inline constexpr UINT TTM_GETTOOLINFO = TTM_GETTOOLINFOW;
inline constexpr UINT TTM_SETTOOLINFO = TTM_SETTOOLINFOW;
inline constexpr UINT TTM_GETTEXT = TTM_GETTEXTW;
inline constexpr UINT TTM_UPDATETIPTEXT = TTM_UPDATETIPTEXTW;

// Unsigned wrapping gives 0xFFFFFDF8. Further codes count down from there, so TTN_GETDISPINFOW,
// ten lower, is 0xFFFFFDEE.
inline constexpr UINT TTN_FIRST = 0u - 520u;
inline constexpr UINT TTN_GETDISPINFOA = TTN_FIRST - 0;
inline constexpr UINT TTN_SHOW = TTN_FIRST - 1;
inline constexpr UINT TTN_POP = TTN_FIRST - 2;
inline constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;

// A tool's text asked of its window with TTN_GETDISPINFO when shown.
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1));
// The address -1 is a marker, not text, so compare the pointer with it before reading any
// character. A cast from integer to pointer is not allowed in a constant expression, hence const
// and not constexpr.
inline const LPSTR LPSTR_TEXTCALLBACKA = reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1));

// The narrow record has the same fields in the same order as the wide one; only the type of
// lpszText differs. A mix-up therefore shows in the text, not in the size.
struct TTTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    // Together with hwnd this identifies the tool, so later requests to change or delete it must
    // repeat the same pair.
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
struct TTTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    // The area is in client coordinates of hwnd, and has no effect when uFlags holds TTF_IDISHWND.
    RECT rect;
    HINSTANCE hinst;
    // This may be a string, the callback marker, or a string resource identifier to be loaded from
    // hinst, so it is not necessarily a readable address.
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using TOOLINFOA = TTTOOLINFOA;
using TOOLINFOW = TTTOOLINFOW;
using TOOLINFO = TOOLINFOW;
using LPTOOLINFOA = TOOLINFOA*;
using LPTOOLINFOW = TOOLINFOW*;

struct NMTTDISPINFOW {
    // The header has to stay first: the receiver of WM_NOTIFY reads lParam as an NMHDR, checks the
    // code, and only then treats the same address as this record.
    NMHDR hdr;
    LPWSTR lpszText;
    // There is room for 79 characters and the terminating null. For longer text, point lpszText at
    // a buffer that outlives the handler's return, not at a local array.
    wchar_t szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;

// ---- Start-up ----
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

inline constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
inline constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
inline constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
inline constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
inline constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
inline constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
inline constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040;
inline constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
inline constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
inline constexpr DWORD ICC_USEREX_CLASSES = 0x00000200;
inline constexpr DWORD ICC_COOL_CLASSES = 0x00000400;
inline constexpr DWORD ICC_INTERNET_CLASSES = 0x00000800;
inline constexpr DWORD ICC_PAGESCROLLER_CLASS = 0x00001000;
inline constexpr DWORD ICC_NATIVEFNTCTL_CLASS = 0x00002000;
inline constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;
inline constexpr DWORD ICC_LINK_CLASS = 0x00008000;

// Registers the standard controls. TRUE when every group asked for exists
// here: the list view, the bar group's trackbar and tooltip, the tab control
// and the standard classes. Groups that don't (tree view, up-down, progress,
// dates, ...) make the answer FALSE; the rest is registered all the same.
// FALSE for no record or a record of the wrong size.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();
