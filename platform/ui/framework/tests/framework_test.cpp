/*
 * Drives the framework's windows, dialogs, property sheets, application start-up and value helpers
 * through real messages and checks what comes back. Dialog and page templates are built in memory,
 * encoded to bytes and handed over by pointer, so each test class keeps its bytes as long as the
 * object that uses them. A modal run blocks the test, so its input is queued beforehand and plays
 * once the dialog's own loop is idle. The queued scripts are plain functions without captures,
 * which is why keys, call order and reported errors travel through globals. Those globals outlive
 * a test, so they have to be reset before they are read again.
 */
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/tests/stand_in_controls.h"
#include "platform/ui/framework/command_line_info.h"
#include "platform/ui/framework/dc.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/ui_testing.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zk3x::framework::test {
namespace {

using zk3x::dialogs::test::AtNextIdle;
using zk3x::dialogs::test::ControlLog;
using zk3x::dialogs::test::Press;
using zk3x::shell::DialogItemTemplate;
using zk3x::shell::DialogTemplate;
using zk3x::shell::NameOrOrdinal;

// Adds WS_CHILD and WS_VISIBLE itself, so callers pass only the styles that differ. Position and
// size are in dialog units, not pixels.
DialogItemTemplate Control(WORD id, WORD atom, const wchar_t* text, DWORD style, short x, short y,
                           short cx, short cy) {
    DialogItemTemplate item;
    item.id = id;
    item.windowClass = NameOrOrdinal::Ordinal(atom);
    item.text = NameOrOrdinal::Text(text);
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// The order of the items is the tab order: edit 100, check box 101, OK, Cancel. The keyboard tests
// count Tab presses against it, so inserting or moving a tab stop changes their results. The
// position is not set here, which the centring test relies on.
std::vector<std::uint8_t> FormTemplate(const wchar_t* title = L"Form") {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.title = title;
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.cx = 160;
    t.cy = 80;
    t.items.push_back(Control(100, zk3x::shell::kAtomEdit, L"", WS_TABSTOP, 7, 7, 100, 14));
    t.items.push_back(Control(101, zk3x::shell::kAtomButton, L"Loud", WS_TABSTOP | BS_AUTOCHECKBOX,
                              7, 25, 60, 10));
    t.items.push_back(Control(IDOK, zk3x::shell::kAtomButton, L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON,
                              7, 59, 50, 14));
    t.items.push_back(
        Control(IDCANCEL, zk3x::shell::kAtomButton, L"Cancel", WS_TABSTOP, 61, 59, 50, 14));
    return zk3x::shell::EncodeDialogTemplate(t);
}

// Stands in for the error message box: each report is kept as its text and its message box flags.
std::vector<std::pair<std::wstring, UINT>> g_reported;
void Capture(const std::wstring& text, UINT type) {
    g_reported.emplace_back(text, type);
}

class FrameworkTest : public ::testing::Test {
protected:
    // The reporter is replaced before a test body runs, so an exception in a handler is recorded
    // instead of opening a box that would wait for a user. g_order is not cleared here; a test
    // that reads it clears it first.
    void SetUp() override {
        zk3x::dialogs::test::PrepareUiTests();
        ControlLog().clear();
        g_reported.clear();
        SetExceptionReporter(Capture);
    }
    void TearDown() override { SetExceptionReporter(nullptr); }
};

// ---- Dispatch order, reflection, exceptions ----

std::vector<std::string> g_order;

// A control bound by data exchange that sees each message on the way to the
// control's own procedure.
class CWatchedEdit : public CWnd {
public:
    // The zeros passed on do not lose the character: the data exchange test still expects the
    // typed x to arrive, so the base must work from the message being handled and not from these
    // arguments.
    void OnChar(UINT, UINT, UINT) override {
        g_order.push_back("handler");
        CWnd::OnChar(0, 0, 0);
    }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CHAR)
            g_order.push_back("DefWindowProc");
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Returning FALSE lets the key continue to normal translation and dispatch. Only key-downs are
    // logged, so the WM_CHAR that follows adds no entry of its own here.
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN)
            g_order.push_back("PreTranslateMessage");
        return FALSE;
    }
    // The return value decides whether the parent hears of the command: FALSE passes it on to the
    // dialog's OnCmdMsg, TRUE ends it here.
    BOOL OnReflectedCommand(UINT code) override {
        reflected.push_back(code);
        return swallow;
    }
    // The text colour is set on the device context of the sender, so whoever sent the colour
    // message can read it back from that same context. Only the edit kind gets a brush.
    HBRUSH CtlColor(CDC* dc, UINT kind) override {
        dc->SetTextColor(RGB(1, 2, 3));
        return kind == CTLCOLOR_EDIT ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : nullptr;
    }
    std::vector<UINT> reflected;
    BOOL swallow = FALSE;
};

class CFormDialog : public CDialog {
public:
    // binary_ is filled in the initialiser list, before the body takes its address. Keeping the
    // bytes as a member keeps that pointer valid until DoModal has used it.
    CFormDialog() : binary_(FormTemplate()) {
        InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()));
    }
    // One list serves both directions: at the start the members fill the controls, and on OK the
    // controls are read back into the members. Control 100 is both bound to a window object and
    // exchanged as text.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 100, edit);
        DDX_Text(dx, 100, text);
        DDX_Check(dx, 101, loud);
    }
    // The base call comes first so that the controls are bound and filled before the script is
    // queued. The script must wait for idle, because keys pressed at this point would come before
    // the modal loop runs.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++initialised;
        if (script)
            AtNextIdle(script);
        return TRUE;
    }
    // Counted before the base call ends the dialog. Cancel does not pass through here, so the
    // count tells the two ways out apart.
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    // Records the id whatever the notification code is. A command swallowed by the control's
    // reflection does not get this far.
    BOOL OnCmdMsg(UINT id, int code) override {
        commands.push_back(id);
        return CDialog::OnCmdMsg(id, code);
    }
    CWatchedEdit edit;
    std::wstring text = L"first";
    int loud = 1;
    int initialised = 0;
    int oks = 0;
    std::vector<UINT> commands;
    // A plain function pointer, so a script cannot capture anything and takes its input from
    // globals such as g_keys.
    void (*script)() = nullptr;

private:
    std::vector<std::uint8_t> binary_;
};

std::vector<std::pair<UINT, wchar_t>> g_keys;
void TypeKeys() {
    for (auto [vk, ch] : g_keys)
        Press(vk, ch);
}

// Each case gets a fresh dialog, so the counters start at zero and the focus starts on the edit.
// The handle must be null again after DoModal, which shows that the window is gone and the object
// detached.
TEST_F(FrameworkTest, EnterEscapeAndTabInAModalDialog) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, wchar_t>> keys;
        INT_PTR result;
        int oks;
    };
    // From the edit, Tab goes to the check box, then OK, then Cancel. Two Tabs and Enter therefore
    // press OK, and three press Cancel even though OK is the template's default button, because a
    // focused push button takes Enter.
    const std::vector<Case> cases = {
        {"Enter is OK", {{VK_RETURN, 0}}, IDOK, 1},
        {"Escape is Cancel", {{VK_ESCAPE, 0}}, IDCANCEL, 0},
        {"Tab to Cancel and Enter",
         {{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}},
         IDCANCEL,
         0},
        {"Tab to OK and Enter", {{VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}}, IDOK, 1},
    };
    for (const Case& c : cases) {
        CFormDialog dialog;
        g_keys = c.keys;
        dialog.script = TypeKeys;
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(dialog.oks, c.oks) << c.name;
        EXPECT_EQ(dialog.initialised, 1) << c.name;
        EXPECT_EQ(dialog.m_hWnd, nullptr) << c.name;
    }
}

TEST_F(FrameworkTest, DataExchangeBindsTheControlAndMovesValues) {
    CFormDialog dialog;
    // Return carries no character, so it adds a key-down to the log but no WM_CHAR.
    g_keys = {{'X', L'x'}, {VK_RETURN, 0}};
    dialog.script = TypeKeys;
    // Entries left by an earlier dialog would otherwise come before the expected ones.
    g_order.clear();
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Typed into the bound edit: the key was offered to the control first,
    // then the handler ran, its default handling went through the
    // DefWindowProc override and ended in the control's procedure.
    const std::vector<std::string> expected = {"PreTranslateMessage", "handler", "DefWindowProc",
                                               "PreTranslateMessage"};
    // The X key-down gives the first entry, its WM_CHAR the next two, and the Return key-down the
    // last.
    EXPECT_EQ(g_order, expected);
    // "first" was loaded from the member, x was appended in the edit, and OK copied the result
    // back.
    EXPECT_EQ(dialog.text, L"firstx");
    EXPECT_EQ(dialog.loud, 1);
    EXPECT_EQ(dialog.edit.m_hWnd, nullptr); // gone with the dialog
}

// Uses a modeless dialog so that the test itself can send messages between the checks. The window
// then has to be destroyed by hand at the end.
TEST_F(FrameworkTest, NotificationsAreReflectedToTheControlFirst) {
    CFormDialog dialog;
    const auto binary = FormTemplate(L"Modeless");
    ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary.data())));
    ASSERT_NE(dialog.edit.m_hWnd, nullptr);
    const WPARAM change = MAKEWPARAM(100, EN_CHANGE);
    SendMessageW(dialog.m_hWnd, WM_COMMAND, change, reinterpret_cast<LPARAM>(dialog.edit.m_hWnd));
    // Exactly one entry, so filling the edit during creation must not have left a reflected code
    // behind.
    EXPECT_EQ(dialog.edit.reflected, std::vector<UINT>{EN_CHANGE});
    EXPECT_EQ(dialog.commands, std::vector<UINT>{100}); // not swallowed: the dialog sees it
    dialog.edit.swallow = TRUE;
    SendMessageW(dialog.m_hWnd, WM_COMMAND, change, reinterpret_cast<LPARAM>(dialog.edit.m_hWnd));
    // Still one: with swallow set, the second notification stops at the control.
    EXPECT_EQ(dialog.commands.size(), 1u);

    // The colour message goes to the dialog with the edit's handle in lParam, as a real edit sends
    // it. The dialog has to find the bound object by that handle and return its brush. The text
    // colour must be read before the context is released.
    HDC dc = GetDC(dialog.m_hWnd);
    const LRESULT brush = SendMessageW(dialog.m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(dialog.edit.m_hWnd));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    ReleaseDC(dialog.m_hWnd, dc);

    // The close box is Cancel.
    SendMessageW(dialog.m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.commands.back(), static_cast<UINT>(IDCANCEL));
    dialog.DestroyWindow();
}

// A dialog whose template leaves it at the screen's corner goes to the middle
// of the screen once started; one that places itself while starting stays
// where it put itself.
class CPlacedDialog : public CDialog {
public:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // SWP_NOSIZE makes the two zero sizes ignored, so only the position changes.
        if (moveTo)
            SetWindowPos(nullptr, moveTo->x, moveTo->y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
    std::optional<POINT> moveTo;
};

// Runs once without a position and once with 40, 30. The window is measured as soon as
// CreateIndirect returns, so centring has to be finished by then and must not undo a move made in
// OnInitDialog.
TEST_F(FrameworkTest, ADialogAtTheTemplatesOriginIsCentredUnlessItPlacedItself) {
    const auto binary = FormTemplate(L"Placed");
    for (const std::optional<POINT> moveTo :
         {std::optional<POINT>{}, std::optional<POINT>{{40, 30}}}) {
        CPlacedDialog dialog;
        dialog.moveTo = moveTo;
        ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary.data())));
        RECT r{};
        GetWindowRect(dialog.m_hWnd, &r);
        if (moveTo) {
            EXPECT_EQ(r.left, 40);
            EXPECT_EQ(r.top, 30);
        } else {
            // For example, a dialog 300 pixels wide on a screen 1920 wide is expected at (1920 -
            // 300) / 2 = 810.
            EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
            EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
        }
        dialog.DestroyWindow();
    }
}

class CThrowing : public CWnd {
public:
    // Timer 1 throws the framework's own exception and other ids a standard one, so both kinds can
    // be tested through one window.
    void OnTimer(UINT_PTR id) override {
        if (id == 1)
            AfxThrowResourceException();
        throw std::runtime_error("Server - the call failed");
    }
};

TEST_F(FrameworkTest, ExceptionsOfAHandlerAreReportedWithAStopIconAndTheLoopGoesOn) {
    CThrowing wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), L"throwing", WS_POPUP, 0, 0, 10, 10,
                             nullptr, nullptr));
    // A message sent within one thread calls the window procedure directly, without a message
    // loop. The exception must therefore be caught inside the procedure, which then answers 0.
    EXPECT_EQ(SendMessageW(wnd.m_hWnd, WM_TIMER, 1, 0), 0);
    SendMessageW(wnd.m_hWnd, WM_TIMER, 2, 0);
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_EQ(g_reported[0].first, L"A required resource was unavailable.");
    // The mask drops the button flags and leaves the icon part alone to compare.
    EXPECT_EQ(g_reported[0].second & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(g_reported[1].first, L"Server - the call failed");
    EXPECT_EQ(g_reported[1].second & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
}

// A nested loop that met WM_QUIT and kept it would leave the outer loop running. DoModal must
// return -1 and put the message back with its exit code, here 3.
TEST_F(FrameworkTest, ModalLoopEndsOnQuitAndPostsItAgain) {
    CFormDialog dialog;
    dialog.script = [] { PostQuitMessage(3); };
    EXPECT_EQ(dialog.DoModal(), -1);
    MSG msg{};
    // Taking the message out also keeps it from ending the modal loops of later tests.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// ---- Property sheets ----

std::vector<std::uint8_t> PageTemplate(const wchar_t* caption) {
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | WS_CAPTION;
    // The title becomes the page's caption, which labels its tab.
    t.title = caption;
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.cx = 120;
    t.cy = 60;
    t.items.push_back(Control(200, zk3x::shell::kAtomEdit, L"", WS_TABSTOP, 7, 7, 80, 14));
    return zk3x::shell::EncodeDialogTemplate(t);
}

class CTestPage : public CPropertyPage {
public:
    explicit CTestPage(const wchar_t* caption) : binary_(PageTemplate(caption)) {
        m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary_.data());
    }
    // Counts windows made, not page objects, so it shows whether a page is created once or again
    // on each visit.
    BOOL OnInitDialog() override {
        ++created;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        ++activated;
        return CPropertyPage::OnSetActive();
    }
    // FALSE keeps the sheet on this page.
    BOOL OnKillActive() override { return keep ? FALSE : CPropertyPage::OnKillActive(); }
    // As the kit's page does: a kill-active notification that reaches the
    // default handling is refused.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE)
            return 1;
        return CPropertyPage::DefWindowProc(message, wParam, lParam);
    }
    int created = 0;
    int activated = 0;
    bool keep = false;

private:
    std::vector<std::uint8_t> binary_;
};

TEST_F(FrameworkTest, SheetMakesEachPageAtItsFirstActivation) {
    // The pages are declared before the sheet, so they are destroyed after it and its pointers to
    // them stay valid.
    CTestPage mixer(L"Digital Mixer"), output(L"Output && Settings"), about(L"About");
    CPropertySheet sheet(L"ZK32 CONTROL PANEL");
    sheet.AddPage(&mixer);
    sheet.AddPage(&output);
    sheet.AddPage(&about);
    ASSERT_TRUE(sheet.Create());
    CWnd* tab = sheet.GetTabControl();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetDlgCtrlID(), AFX_IDC_TAB_CONTROL);
    // Each page has its tab from the start, although only the active one has a window.
    EXPECT_EQ(zk3x::dialogs::test::TabItemCount(tab->m_hWnd), 3);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
        EXPECT_NE(GetDlgItem(sheet.m_hWnd, id), nullptr) << id;
    EXPECT_EQ(GetDlgItem(sheet.m_hWnd, IDHELP), nullptr);

    EXPECT_EQ(mixer.created, 1);
    EXPECT_EQ(output.m_hWnd, nullptr);
    EXPECT_EQ(about.m_hWnd, nullptr);
    EXPECT_EQ(mixer.m_strCaption, L"Digital Mixer");

    // The sheet's kill-active notification is answered by OnKillActive,
    // not by the page's DefWindowProc, so the change goes ahead.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_TRUE(sheet.SetActivePage(1));
    // The visits were 1, 0, 1: the second page is activated twice but created once, and the first
    // is not created again.
    EXPECT_EQ(output.created, 1);
    EXPECT_EQ(mixer.created, 1);
    EXPECT_EQ(output.activated, 2);
    EXPECT_EQ(about.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(IsWindowVisible(output.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(mixer.m_hWnd));
    // The page is a child of the sheet, not of the tab control.
    EXPECT_EQ(GetParent(output.m_hWnd), sheet.m_hWnd);

    // A click on a tab goes the same way.
    SendMessageW(tab->m_hWnd, zk3x::dialogs::test::kClickTab, 2, 0);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(about.created, 1);
    sheet.DestroyWindow();
}

// A refusal must hold for both ways in, the call and the click on a tab, and must leave the tab's
// selection, the active index and the unvisited page as they were.
TEST_F(FrameworkTest, SheetKeepsAPageThatRefusesToBeLeft) {
    CTestPage first(L"First"), second(L"Second");
    CPropertySheet sheet(L"Sheet");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create());
    first.keep = true;
    EXPECT_FALSE(sheet.SetActivePage(1));
    CWnd* tab = sheet.GetTabControl();
    EXPECT_FALSE(SendMessageW(tab->m_hWnd, zk3x::dialogs::test::kClickTab, 1, 0));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(zk3x::dialogs::test::TabSelection(tab->m_hWnd), 0);
    EXPECT_EQ(second.m_hWnd, nullptr);
    // A kill-active from elsewhere reaches the page's default handling.
    NMHDR other{tab->m_hWnd, 0, PSN_KILLACTIVE};
    // With keep off, OnKillActive would agree to leave, so an answer of 1 can only come from the
    // page's DefWindowProc.
    first.keep = false;
    EXPECT_EQ(SendMessageW(first.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 1);
    first.keep = false;
    EXPECT_TRUE(sheet.SetActivePage(1));
    sheet.DestroyWindow();
}

void PressEscape() {
    Press(VK_ESCAPE);
}

TEST_F(FrameworkTest, ModalSheetEndsWithCancel) {
    CTestPage page(L"Only");
    CPropertySheet sheet(L"Modal");
    sheet.AddPage(&page);
    // Queued before DoModal, which does not return until the sheet has ended.
    AtNextIdle(PressEscape);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(page.m_hWnd, nullptr);
}

// ---- Application ----

class CNoWindowApp : public CWinApp {
public:
    // Reports success or failure without making a main window, so AfxWinMain has to return by
    // itself in both cases.
    BOOL InitInstance() override { return result; }
    int ExitInstance() override { return 5; }
    BOOL result = TRUE;
};

// The result is that of ExitInstance even when InitInstance fails. The application object
// registers itself on construction and is withdrawn on destruction, so AfxGetApp is null after the
// loop.
TEST_F(FrameworkTest, ApplicationWithoutAMainWindowEnds) {
    for (BOOL init : {TRUE, FALSE}) {
        CNoWindowApp app;
        app.result = init;
        // A writable array, because argv takes non-const pointers. Only the last part of the path
        // is expected as the program name.
        char name[] = "/opt/zk3x/bin/ZK32CP";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(AfxWinMain(1, argv), 5);
        EXPECT_EQ(app.m_pszExeName, L"ZK32CP");
        EXPECT_EQ(AfxGetApp(), &app);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

// ---- Values ----

TEST_F(FrameworkTest, RunTimeClassTests) {
    CTestPage page(L"p");
    // Asking through the base pointer makes the answer depend on the object's run-time class and
    // not on the variable's type.
    CObject* object = &page;
    EXPECT_TRUE(object->IsKindOf(RuntimeClassOf<CDialog>()));
    EXPECT_TRUE(object->IsKindOf<CPropertyPage>());
    EXPECT_FALSE(object->IsKindOf(RuntimeClassOf<CPropertySheet>()));
    EXPECT_EQ(std::string(RuntimeClassOf<CDialog>()->m_lpszClassName), "CDialog");
    EXPECT_NE(RuntimeClassOf<CDialog>()->CreateObject(), nullptr);
}

TEST_F(FrameworkTest, StringFormattingAndCommandLine) {
    EXPECT_EQ(FormatString(L"Buffer: %d Samples", 6912), L"Buffer: 6912 Samples");
    EXPECT_EQ(FormatString(L"The color set name '%s' is already used!", L"Green"),
              L"The color set name 'Green' is already used!");
    // In these wide formats %S takes a narrow string and %I64d a 64-bit integer: 1 shifted left by
    // 40 is 1099511627776.
    EXPECT_EQ(FormatString(L"%S|%c|%I64d|%04X|%%", "narrow", L'w', 1LL << 40, 0xBEEFu),
              L"narrow|w|1099511627776|BEEF|%");
    // A result of 1000 characters must come back whole, not cut to a fixed buffer.
    EXPECT_EQ(FormatString(L"%s", std::wstring(1000, L'z').c_str()).size(), 1000u);

    CCommandLineInfo info;
    // The first element is the program name and is not parsed. Switches may start with a dash or a
    // slash.
    ParseCommandLine({L"prog", L"-Embedding", L"/unregserver"}, info);
    EXPECT_TRUE(info.m_bRunEmbedded);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::AppUnregister);
    CCommandLineInfo open;
    // An argument without a switch mark becomes the file name and turns the command into FileOpen.
    ParseCommandLine({L"prog", L"scene.sce"}, open);
    EXPECT_EQ(open.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(open.m_strFileName, L"scene.sce");
}

} // namespace
} // namespace zk3x::framework::test
