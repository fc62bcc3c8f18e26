/*
 * Runs a static control as a link, from subclassing through painting and mouse or keyboard input
 * to opening the address. PreSubclassWindow settles text, font, hand cursor and tooltip once, and
 * later changes of text or font go through FitToText so that window and tooltip area keep matching
 * the text. Input handlers only set the hover, active and visited flags and call Repaint; CtlColor
 * then turns the flags into a colour through CurrentColour. The four colours and the hand cursor
 * are globals shared between the links, while style, address and font belong to each object.
 */
#include "desktop-utilities/QVHyperLink.h"

#include "platform/base/environment.h"
#include "platform/base/wide_stdio.h"
#include "platform/settings/registry.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/dc.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/shell_execute.h"

#include <cstdio>

namespace {

struct LinkColours {
    COLORREF normal = RGB(0, 0, 255);
    COLORREF active = RGB(0, 128, 128);
    COLORREF visited = RGB(128, 0, 128);
    COLORREF hover = RGB(255, 0, 0);
};
LinkColours g_colours;
HCURSOR g_handCursor = nullptr;

// The tooltip holds one tool per link under this id; AddTool, UpdateTipText and SetToolRect must
// all pass the same one.
constexpr UINT_PTR kToolId = 1;

// The default value of a key under HKEY_CLASSES_ROOT, read into 260 bytes.
bool ClassesDefault(const std::wstring& path, std::wstring& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // The array starts zeroed and the size offered to the query leaves out its last element, so
    // the text stays terminated even if the stored value carries no terminator. A value too long
    // for the buffer makes the query fail, and the function returns false.
    wchar_t data[130] = {};
    DWORD bytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value = data;
    return true;
}

} // namespace

CQVHyperLink::CQVHyperLink() = default;

CQVHyperLink::~CQVHyperLink() {
    if (g_handCursor != nullptr) {
        DestroyCursor(g_handCursor);
        g_handCursor = nullptr;
    }
}

void CQVHyperLink::SetLinkColours(COLORREF normal, COLORREF active, COLORREF visited,
                                  COLORREF hover) {
    g_colours = {normal, active, visited, hover};
}

COLORREF CQVHyperLink::NormalColour() {
    return g_colours.normal;
}
COLORREF CQVHyperLink::ActiveColour() {
    return g_colours.active;
}
COLORREF CQVHyperLink::VisitedColour() {
    return g_colours.visited;
}
COLORREF CQVHyperLink::HoverColour() {
    return g_colours.hover;
}
HCURSOR CQVHyperLink::SharedCursor() {
    return g_handCursor;
}

void CQVHyperLink::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // Address and caption stand in for each other: with no address set before, the caption becomes
    // the address, and an empty caption then shows the address.
    if (m_strURL.empty())
        m_strURL = GetWindowText();
    if (GetWindowText().empty())
        SetWindowText(m_strURL.c_str());
    ModifyStyleEx(0, WS_EX_TRANSPARENT);

    if (HFONT font = GetFont()) {
        LOGFONTW logFont{};
        ::GetObjectW(font, sizeof logFont, &logFont);
        // The link font is a copy of the control's own font with only the underline changed, so
        // face and size follow the dialog.
        logFont.lfUnderline = (m_dwStyle & LinkUnderline) ? 1 : 0;
        m_Font.DeleteObject();
        m_Font.CreateFontIndirect(&logFont);
        SetFont(m_Font, TRUE);
        FitToText();
    } else {
        // Without a font there is nothing to copy or measure by, so automatic sizing goes off and
        // later FitToText calls return at once.
        m_dwStyle &= ~LinkAutoSize;
    }

    // The cursor is loaded only while the shared handle is null, so later links reuse it.
    if (!(m_dwStyle & LinkNoHandCursor) && g_handCursor == nullptr) {
        wchar_t folder[MAX_PATH] = {};
        GetWindowsDirectoryW(folder, MAX_PATH);
        const std::wstring help = std::wstring(folder) + L"\\winhlp32.exe";
        if (HMODULE module = LoadLibraryW(help.c_str())) {
            if (HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(kHandCursorId)))
                g_handCursor = CopyCursor(cursor);
            FreeLibrary(module);
        }
    }

    m_ToolTip.Create(this);
    RECT client{};
    // The client area is read after FitToText has run, as that call came before the tooltip
    // existed and could not pass it the new size.
    GetClientRect(&client);
    m_ToolTip.AddTool(this, m_strURL.c_str(), &client, kToolId);
}

BOOL CQVHyperLink::PreTranslateMessage(MSG* msg) {
    // The tooltip sees the mouse only through messages relayed here, before they are dispatched.
    if (m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

// Before the window exists the address is just stored, and PreSubclassWindow picks it up later.
// Afterwards the tooltip text changes too, but the caption stays as it is; SetLinkText changes
// that.
void CQVHyperLink::SetURL(const std::wstring& url) {
    m_strURL = url;
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_HIDE);
    FitToText();
    if (m_ToolTip.m_hWnd != nullptr)
        m_ToolTip.UpdateTipText(m_strURL.c_str(), this, kToolId);
    ShowWindow(SW_SHOW);
}

void CQVHyperLink::SetLinkText(const std::wstring& text) {
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_HIDE);
    SetWindowText(text.c_str());
    FitToText();
    ShowWindow(SW_SHOW);
}

// Removal comes before addition: from the default 0x15, removing 0x01 and adding 0x02 gives 0x16.
// With `apply` FALSE the bits are stored and the window is left as it is. Taking LinkAutoSize away
// keeps the current size.
BOOL CQVHyperLink::ModifyLinkStyle(DWORD remove, DWORD add, BOOL apply) {
    if ((remove & add) != 0)
        return FALSE;
    m_dwStyle = (m_dwStyle & ~remove) | add;
    if (apply && m_hWnd != nullptr) {
        if ((remove | add) & LinkUnderline)
            UpdateLinkFont();
        if (add & LinkAutoSize)
            FitToText();
        // A link under the mouse may be showing the hover colour at this moment, so losing that
        // style needs a repaint.
        if (remove & LinkHoverColour)
            Repaint();
    }
    return TRUE;
}

// Shrinks or grows the window to its caption, keeping the edge or centre that the static's
// alignment holds fixed. It works on the client size in the parent's coordinates and adds the
// frame back at the end.
void CQVHyperLink::FitToText() {
    if (!(m_dwStyle & LinkAutoSize) || m_hWnd == nullptr)
        return;
    CWnd* parent = GetParent();
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height; the rest
    // of the window size is frame.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    if (parent != nullptr)
        parent->ScreenToClient(&window);
    RECT rect{window.left, window.top, window.left + client.right, window.top + client.bottom};

    CSize text;
    {
        CClientDC dc(this);
        // The font the control draws with: a parent may have given it another.
        HGDIOBJ old = dc.SelectObject(GetFont());
        text = dc.GetTextExtent(GetWindowText());
        dc.SelectObject(old);
    }
    // A static breaks its text at words when the line is a hair too narrow;
    // a little room keeps the link on its one line.
    text.cx += 2;
    const DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
        // Half the spare height comes off each side: 20 rows with text 14 high give 3, leaving 14
        // around the same middle. Text higher than the window makes the figure negative, and the
        // window grows both ways.
        const int shrink = ((rect.bottom - rect.top) - text.cy) / 2;
        rect.top += shrink;
        rect.bottom -= shrink;
    } else {
        rect.bottom = rect.top + text.cy;
    }
    // The low two bits tell left, centre and right apart. A client 200 wide with text of 82, the
    // extra room included, loses 59 on each side when centred; right alignment moves only the left
    // edge, and otherwise only the right edge moves.
    const DWORD align = style & 0x3;
    if (align == SS_CENTER) {
        const int shrink = ((rect.right - rect.left) - text.cx) / 2;
        rect.left += shrink;
        rect.right -= shrink;
    } else if (align == SS_RIGHT) {
        rect.left = rect.right - text.cx;
    } else {
        rect.right = rect.left + text.cx;
    }
    MoveWindow(rect.left, rect.top, rect.right - rect.left + frameX,
               rect.bottom - rect.top + frameY, TRUE);
    // The tool's area is a fixed rectangle, so it has to be set again after each resize or the tip
    // would answer to the old area.
    if (m_ToolTip.m_hWnd != nullptr) {
        GetClientRect(&client);
        m_ToolTip.SetToolRect(this, kToolId, client);
    }
}

// Builds a new font from the one in use and hands it to the control before the old one goes. After
// the swap `replacement` owns the old handle and frees it on return.
void CQVHyperLink::UpdateLinkFont() {
    HFONT current = GetFont();
    if (current == nullptr)
        return;
    LOGFONTW logFont{};
    ::GetObjectW(current, sizeof logFont, &logFont);
    logFont.lfUnderline = (m_dwStyle & LinkUnderline) ? 1 : 0;
    CFont replacement;
    replacement.CreateFontIndirect(&logFont);
    ShowWindow(SW_HIDE);
    SetFont(replacement, TRUE);
    // The old font is released only after the control has the new one.
    std::swap(m_Font.m_hObject, replacement.m_hObject);
    FitToText();
    ShowWindow(SW_SHOW);
}

// Hover wins over the rest, but only with LinkHoverColour, which the default style lacks. The
// active colour comes next and hides the visited one, unless LinkNoActiveColour is set; otherwise
// the visited flag decides.
COLORREF CQVHyperLink::CurrentColour() const {
    if (m_bHover && (m_dwStyle & LinkHoverColour))
        return g_colours.hover;
    if ((m_dwStyle & LinkNoActiveColour) || !m_bActive)
        return m_bVisited ? g_colours.visited : g_colours.normal;
    return g_colours.active;
}

// The null brush leaves the background unpainted, so old text stays until the windows beneath are
// redrawn; Repaint sees to that.
HBRUSH CQVHyperLink::CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(CurrentColour());
    dc->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CQVHyperLink::Repaint() {
    if (m_hWnd == nullptr)
        return;
    // Redraws from the root window, since the link cannot erase its own background. The link's
    // screen rectangle is mapped to the root's client coordinates first, and RDW_ALLCHILDREN
    // brings in the parents between as well as the link itself.
    HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    RECT rect{};
    GetWindowRect(&rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::MapWindowPoints(nullptr, top, corners, 2);
    const RECT area{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ::RedrawWindow(top, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A plain static answers HTTRANSPARENT, which would pass mouse messages to the window beneath;
// HTCLIENT keeps them here.
LRESULT CQVHyperLink::OnNcHitTest(CPoint) {
    return HTCLIENT;
}

BOOL CQVHyperLink::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (g_handCursor != nullptr) {
        ::SetCursor(g_handCursor);
        return TRUE;
    }
    return CStatic::OnSetCursor(wnd, hitTest, message);
}

void CQVHyperLink::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bHover) {
        m_bHover = TRUE;
        Repaint();
        // With the mouse captured, moves outside the window still arrive here, which is how the
        // branch below notices that the pointer has left.
        SetCapture();
    } else {
        RECT client{};
        GetClientRect(&client);
        if (!::PtInRect(&client, point)) {
            m_bHover = FALSE;
            ::ReleaseCapture();
            Repaint();
        }
    }
    CStatic::OnMouseMove(flags, point);
}

void CQVHyperLink::OpenLink() {
    if (m_strURL.empty()) {
        std::fprintf(stderr, "%s\n", "link without an address: nothing opened");
        return;
    }
    const int result = OpenURL(m_strURL.c_str(), SW_SHOW);
    // ShellExecute's convention: values up to 32 are errors. Only a successful opening marks the
    // link visited.
    if (result > 32) {
        m_bVisited = TRUE;
        Repaint();
    } else {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ReportOpenError(result);
    }
}

// SetFocus leads to OnSetFocus, which marks the link active and repaints. The flag is set again at
// the end for links without LinkTakeFocus, because OnLButtonUp opens only an active link.
void CQVHyperLink::OnLButtonDown(UINT, CPoint) {
    if (m_dwStyle & LinkTakeFocus)
        SetFocus();
    if (m_dwStyle & LinkOpenOnPress)
        OpenLink();
    m_bActive = TRUE;
}

// With LinkOpenOnPress the press has already opened the address, so the release must not open it
// again.
void CQVHyperLink::OnLButtonUp(UINT, CPoint) {
    if (m_bActive && !(m_dwStyle & LinkOpenOnPress))
        OpenLink();
}

void CQVHyperLink::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_SPACE) {
        OpenLink();
        return;
    }
    CStatic::OnKeyDown(ch, repeat, flags);
}

void CQVHyperLink::OnSetFocus(CWnd*) {
    m_bActive = TRUE;
    Repaint();
}

void CQVHyperLink::OnKillFocus(CWnd*) {
    m_bHover = FALSE;
    m_bActive = FALSE;
    Repaint();
}

// Tries the shell first, then the program registered for .htm files. If either registry value
// cannot be read, the shell's own error is returned; otherwise the result is that of the second
// attempt.
int CQVHyperLink::OpenURL(const wchar_t* address, int show) {
    const int shell = static_cast<int>(reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, show)));
    if (shell > 32)
        return shell;
    std::wstring fileClass, command;
    if (!ClassesDefault(L".htm", fileClass))
        return shell;
    // The quoted placeholder is looked for before the bare one, so its opening quote is cut too:
    // `prog -url "%1"` becomes `prog -url `. A command without a placeholder is used whole.
    if (!ClassesDefault(fileClass + L"\\shell\\open\\command", command))
        return shell;
    // The command's program and its own arguments up to the placeholder; the
    // address follows as one argument of its own, never re-read as text.
    if (const auto quoted = command.find(L"\"%1\""); quoted != std::wstring::npos)
        command.resize(quoted);
    else if (const auto bare = command.find(L"%1"); bare != std::wstring::npos)
        command.resize(bare);
    return static_cast<int>(zk3x::shell::WinExecWithArgument(command, address));
}

std::wstring CQVHyperLink::OpenErrorText(int code) {
    const wchar_t* text = nullptr;
    switch (code) {
    case 0:
        text = L"The operating system is out\nof memory or resources.";
        break;
    case 2:
        text = L"The specified file was not found.";
        break;
    case 3:
        text = L"The specified path was not found.";
        break;
    case 5:
        text = L"The operating system denied\naccess to the specified file.";
        break;
    case 8:
        text = L"There was not enough memory to complete the operation.";
        break;
    case 11:
        text = L"The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        break;
    case 26:
        text = L"A sharing violation occurred. ";
        break;
    case 27:
        text = L"The filename association is\nincomplete or invalid.";
        break;
    case 28:
        text = L"The DDE transaction could not\nbe completed because the request timed out.";
        break;
    case 29:
        text = L"The DDE transaction failed.";
        break;
    case 30:
        text = L"The DDE transaction could not\nbe completed because other DDE "
               L"transactions\nwere being processed.";
        break;
    case 31:
        text = L"There is no application associated\nwith the given filename extension.";
        break;
    case 32:
        text = L"The specified dynamic-link library was not found.";
        break;
    // Returns by itself, as `text` is still null here. The longest number has 11 characters and
    // makes a message of 37, well within the 64.
    default: {
        wchar_t unknown[64];
        swprintf_s(unknown, 64, L"Unknown Error (%d) occurred.", code);
        return std::wstring(L"Can't open link:\n\n") + unknown;
    }
    }
    return std::wstring(L"Can't open link:\n\n") + text;
}

void CQVHyperLink::ReportOpenError(int code) {
    const std::wstring text = OpenErrorText(code);
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
}
