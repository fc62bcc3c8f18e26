// The window manager as the programs call it: window rectangles and
// z-order, showing and moving, painting (update regions, paint and window
// contexts), window regions and layered windows, focus, activation, capture,
// mouse and keyboard, cursors, system metrics and rectangle helpers. The
// windows themselves, their classes and messages are the windows core
// (platform/window); the drawing calls are GDI (platform/ui/gdi).
//
// Every window of a top-level window draws into one picture that belongs to
// the top-level window; a display backend (X11 or headless) shows it.
// Coordinates: a top-level window's rectangle is in screen coordinates, a
// child's in its parent's client coordinates.
#pragma once

#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

// Messages the window manager adds to the core's list.
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
// The codes from 0x00A4 to 0x00A9 run down, up, double-click for the right button and then for the
// middle one, so a handler can test the whole group as one range.
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_UPDATEUISTATE = 0x0128;
inline constexpr UINT WM_CHANGEUISTATE = 0x0127;
inline constexpr UINT WM_QUERYUISTATE = 0x0129;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
// The frame's message bar: wParam a string identifier, lParam a text or 0.
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;
inline constexpr UINT WM_KICKIDLE = 0x036A;

// ShowWindow.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
// Same value as SW_SHOWNORMAL, so a switch over the command can name just one of the two;
// SW_MAXIMIZE and SW_SHOWMAXIMIZED share 3 in the same way.
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// WM_SIZE wParam.
inline constexpr WPARAM SIZE_RESTORED = 0;
// These codes do not match the ShowWindow commands: maximized is 2 here but 3 there, where 2 means
// minimized, so neither can stand in for the other.
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SHOWWINDOW lParam (0 when ShowWindow is the cause).
inline constexpr LPARAM SW_PARENTCLOSING = 1;
inline constexpr LPARAM SW_PARENTOPENING = 3;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
// The HWND_ values mark a place in the z-order and are not windows, so they must be compared
// before a handle is looked up. This one and the next two are const, not constexpr, because a
// constant expression may not contain a reinterpret_cast; they cannot be case labels.
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<LONG_PTR>(1));
// The cast to LONG_PTR widens -1 with its sign before it becomes a pointer, so the marker has all
// bits set at either pointer size.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2));
// The SWP_NO bits switch parts of the call off, so flags of 0 move, size and restack the window
// together. To resize alone, pass SWP_NOMOVE | SWP_NOZORDER (0x0006); x, y and insertAfter are
// then ignored.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// In WM_WINDOWPOSCHANGED: what did not change for the client area.
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
// With SWP_NOCLIENTSIZE this fills the gap between 0x0400 and 0x2000, so both can travel in
// WINDOWPOS::flags beside the caller's bits without colliding.
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED lParam.
struct WINDOWPOS {
    HWND hwnd;
    // May hold one of the HWND_ markers instead of a real window; it has no meaning when flags
    // contains SWP_NOZORDER.
    HWND hwndInsertAfter;
    int x;
    int y;
    // Width and height, not a right and bottom edge; they do not count when flags contains
    // SWP_NOSIZE.
    int cx;
    int cy;
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

// WM_NCCALCSIZE lParam when wParam is TRUE (rgrc[0]: the new window
// rectangle in, the client rectangle out; both in the parent's client
// coordinates). With wParam FALSE, lParam is one RECT.
struct NCCALCSIZE_PARAMS {
    // The handler shrinks rgrc[0] in place. With a frame 2 pixels wide on all sides, {10, 10, 110,
    // 90} comes in as the window and {12, 12, 108, 88} goes out as the client area.
    RECT rgrc[3];
    // Borrowed from the sender of the message; a handler must not keep the pointer after it
    // returns.
    WINDOWPOS* lppos;
};

// The lParam of WM_GETMINMAXINFO. The window edits it in place, and the fields it leaves alone
// keep the values they came with. In the size fields x is a width and y a height; ptMaxPosition is
// a real position.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// BeginPaint fills this and EndPaint needs the same structure back, so it has to live, unchanged,
// for the whole paint.
struct PAINTSTRUCT {
    // Valid between BeginPaint and EndPaint; EndPaint gives it back, so it must not go to
    // ReleaseDC as well.
    HDC hdc;
    // Nonzero when the background has not been erased and the painting code must do it itself.
    BOOL fErase;
    // In client coordinates: the bounding box of what needs painting, which can be larger than the
    // update region itself.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// RedrawWindow.
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
// Most RDW bits come in opposing pairs, such as INVALIDATE and VALIDATE, ERASE and NOERASE, FRAME
// and NOFRAME. Giving neither bit of a pair leaves that state as it was, which is not the same as
// giving the NO bit.
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
// With neither this nor RDW_NOCHILDREN, the window's own WS_CLIPCHILDREN style decides whether its
// children are included.
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx.
inline constexpr DWORD DCX_WINDOW = 0x00000001;
inline constexpr DWORD DCX_CACHE = 0x00000002;
inline constexpr DWORD DCX_NORESETATTRS = 0x00000004;
inline constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
inline constexpr DWORD DCX_PARENTCLIP = 0x00000020;
inline constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
// This bit and DCX_EXCLUDERGN say how GetDCEx uses its clip region: kept as the only drawable
// part, or cut out of it. Without either bit the region has no effect.
inline constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
inline constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
inline constexpr DWORD DCX_VALIDATE = 0x00200000;

// WM_PRINT / WM_PRINTCLIENT lParam.
inline constexpr LPARAM PRF_CHECKVISIBLE = 0x0001;
inline constexpr LPARAM PRF_NONCLIENT = 0x0002;
inline constexpr LPARAM PRF_CLIENT = 0x0004;
inline constexpr LPARAM PRF_ERASEBKGND = 0x0008;
inline constexpr LPARAM PRF_CHILDREN = 0x0010;
inline constexpr LPARAM PRF_OWNED = 0x0020;

// Layered windows.
inline constexpr DWORD LWA_COLORKEY = 0x00000001;
// Each flag says that one value given to SetLayeredWindowAttributes counts. PresentStyleOf uses an
// alpha of 255 when this bit is absent, whatever alpha was stored; both bits together (3) apply
// key and alpha.
inline constexpr DWORD LWA_ALPHA = 0x00000002;

// System commands of the non-client area (WM_SYSCOMMAND; the low four bits
// carry the hit-test code of a press).
inline constexpr WPARAM SC_VSCROLL = 0xF070;
// Mask wParam with 0xFFF0 before comparing it. A press on the horizontal scroll bar adds HTHSCROLL
// (6) and arrives as 0xF086, which equals no SC_ constant until the low bits are cleared.
inline constexpr WPARAM SC_HSCROLL = 0xF080;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;

// WM_NCHITTEST results.
inline constexpr LRESULT HTERROR = -2;
// This and HTERROR are negative, so a hit-test result must stay in a signed type; as an unsigned
// number it would pass for a huge code.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTGROWBOX = 4;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing codes run from 10 to 17 without a gap, so one range test finds them. They are
// built from 9, 12 for the top or 15 for the bottom, plus 1 for left or 2 for right: bottom right
// is 15 + 2 = 17.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// WM_MOUSEACTIVATE results.
inline constexpr LRESULT MA_ACTIVATE = 1;
// The two EAT results also drop the mouse message that caused the question, so the click does not
// reach the window.
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Mouse message wParam key flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
// These bits are not the virtual key codes: the middle button is 0x0010 here but VK_MBUTTON is
// 0x04, the value of MK_SHIFT. Wheel messages carry them in the low word of wParam, so mask off
// the delta first.
inline constexpr WPARAM MK_MBUTTON = 0x0010;
// One notch of the wheel. Finer wheels send parts of it, so keep the remainder: three messages of
// 40 make one notch, while dividing each by 120 gives 0 three times.
inline constexpr int WHEEL_DELTA = 120;

// Virtual keys.
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_CANCEL = 0x03;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
// The left and right half of the arrow block: 0x25 to 0x28 run left, up, right, down, directly
// after VK_HOME.
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
// Function keys are consecutive, so key n is VK_F1 + n - 1: F4 is 0x70 + 3 = 0x73 and F12 is 0x70
// + 11 = 0x7B.
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F12 = 0x7B;
// Codes that tell the left key from the right one; key messages carry the common VK_SHIFT,
// VK_CONTROL or VK_MENU, so comparing their wParam with these finds nothing.
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;
inline constexpr UINT VK_LMENU = 0xA4;
inline constexpr UINT VK_RMENU = 0xA5;

// GetSystemMetrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
// The indices have gaps (18 and 22, for example), so a loop over all numbers would also ask for
// metrics that have no name here.
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
// Another name for the same index, like the three lines that follow; a switch in GetSystemMetrics
// can hold one name of each pair.
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38;
inline constexpr int SM_CYICONSPACING = 39;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXSMSIZE = 52;
inline constexpr int SM_CYSMSIZE = 53;
inline constexpr int SM_CXMENUSIZE = 54;
inline constexpr int SM_CYMENUSIZE = 55;
inline constexpr int SM_CXMINIMIZED = 57;
inline constexpr int SM_CYMINIMIZED = 58;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_CXMENUCHECK = 71;
inline constexpr int SM_CYMENUCHECK = 72;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin of the virtual screen can be negative, when a monitor lies left of or above the
// primary one, so 0 is not its smallest coordinate.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_CXFOCUSBORDER = 83;
inline constexpr int SM_CYFOCUSBORDER = 84;

// DrawEdge.
inline constexpr UINT BDR_RAISEDOUTER = 0x0001;
inline constexpr UINT BDR_SUNKENOUTER = 0x0002;
inline constexpr UINT BDR_RAISEDINNER = 0x0004;
inline constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is one outer bit plus one inner bit. Raised is 1 | 4 = 5 and sunken 2 | 8 = 10; etched
// (6) and bump (9) mix the two kinds so that the line looks like a groove or a ridge.
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001;
inline constexpr UINT BF_TOP = 0x0002;
inline constexpr UINT BF_RIGHT = 0x0004;
inline constexpr UINT BF_BOTTOM = 0x0008;
inline constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr UINT BF_MIDDLE = 0x0800;
// Makes DrawEdge shrink the caller's rectangle to what lies inside the edge, which is why its rect
// parameter is not const.
inline constexpr UINT BF_ADJUST = 0x2000;

// Windows: rectangles, showing, moving, z-order.
BOOL GetWindowRect(HWND hwnd, LPRECT rect); // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect); // (0, 0, width, height)
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// From the client coordinates of `from` to those of `to` (null: the screen).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
// Takes the wanted client rectangle and turns it into the window rectangle in place. Left and top
// can become negative when they start at 0, so a width must be computed as right - left.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL ShowWindow(HWND hwnd, int command);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd); // the window and every ancestor have WS_VISIBLE
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable); // returns whether it was disabled
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
HWND WindowFromPoint(POINT screen);
// Zero means no filter; it cannot be tested with a bitwise and.
inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
// Takes client coordinates of the parent, unlike WindowFromPoint. A point inside the parent but on
// no child gives the parent itself, and a point outside gives null.
HWND ChildWindowFromPoint(HWND parent, POINT client);
HWND ChildWindowFromPointEx(HWND parent, POINT client, UINT flags);
HWND GetDesktopWindow();

// Painting.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Validates the update region as it hands out the context. A WM_PAINT handler that skips it leaves
// the region in place, and WM_PAINT keeps coming.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Pairs with GetDC, GetWindowDC and GetDCEx; contexts from BeginPaint go back through EndPaint.
int ReleaseDC(HWND hwnd, HDC hdc);
HWND WindowFromDC(HDC hdc);
// While a window is locked its contexts draw nothing and it gets no
// WM_PAINT; unlocking (null) repaints what was invalidated meanwhile.
BOOL LockWindowUpdate(HWND hwnd);
// The window takes the region (window coordinates) and deletes it when it no
// longer needs it; null removes the region.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
int DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags);

// Focus, activation, capture.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Mouse, keyboard and cursor.
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
// Both halves are signed 16-bit values, so unpack them with GET_X_LPARAM and GET_Y_LPARAM; plain
// LOWORD breaks left of the primary monitor.
DWORD GetMessagePos(); // screen position of the last input message taken
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The high bit means pressed, so a negative result is the usual test; the low bit is the toggle
// state. This is the state as of the last message taken, while GetAsyncKeyState asks for the
// present one.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
int GetSystemMetrics(int index);

// Rectangles.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT to, const RECT* from);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
// Left and top edges are inside, right and bottom are outside, so rectangles that share an edge do
// not both claim a point.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// Moves all four sides, so the width changes by 2 * dx; negative values shrink the rectangle.
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
// The result must be one rectangle, so b is cut off only where it spans a completely in one
// direction. From {0, 0, 10, 10}, taking {6, 0, 10, 10} leaves {0, 0, 6, 10}, but taking {6, 6,
// 10, 10} leaves a whole.
BOOL SubtractRect(LPRECT out, const RECT* a, const RECT* b);

// Message parameter helpers.
inline constexpr LPARAM MAKELPARAM(int lo, int hi) {
    // The WORD casts keep the low 16 bits, so -5 is stored as 0xFFFB. Values outside -32768 to
    // 32767 do not survive: 40000 reads back as -25536.
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline constexpr WPARAM MAKEWPARAM(int lo, int hi) {
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
inline constexpr int GET_X_LPARAM(LPARAM lp) {
    // The cast to short brings the sign back; without it a point 5 pixels left of the origin would
    // read as 65531.
    return static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lp)));
}
inline constexpr int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lp)));
}
inline constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) {
    // The cast to short matters for turning the wheel backwards: 0xFF88 becomes -120 and not
    // 65416.
    return static_cast<short>(HIWORD(wp));
}
