#include "platform/ui/controls/commctrl.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/dialogs/tests/stand_in_controls.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/bell.h"
#include "platform/ui/wm/ui_testing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::dialogs::test {
namespace {

using zk3x::shell::DialogItemTemplate;
using zk3x::shell::DialogTemplate;
using zk3x::shell::NameOrOrdinal;

// Position and size are in dialog units, not pixels. Each control is made a visible child, so
// callers pass only the styles that differ.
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

// An edit, a check box and OK / Cancel, in tab order.
DialogTemplate FormTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.title = L"Form";
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.cx = 160;
    t.cy = 80;
    t.items.push_back(Control(100, kEditClassAtom, L"", WS_TABSTOP | WS_BORDER, 7, 7, 100, 14));
    t.items.push_back(
        Control(101, kButtonClassAtom, L"&Loud", WS_TABSTOP | BS_AUTOCHECKBOX, 7, 25, 60, 10));
    t.items.push_back(
        Control(IDOK, kButtonClassAtom, L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 59, 50, 14));
    t.items.push_back(Control(IDCANCEL, kButtonClassAtom, L"Cancel", WS_TABSTOP, 61, 59, 50, 14));
    return t;
}

// A key is a virtual key with the character it types, 0 for none. For VK_SHIFT the second value is
// instead the state: nonzero presses it, 0 releases it.
struct Script {
    std::vector<std::pair<UINT, wchar_t>> keys;
    std::vector<int> commands;
    bool quit = false;
};
// Points at a Script local to the running test. It must be set before a dialog with FormProc is
// created, since FormProc and TypeKeys use it unchecked.
Script* g_run = nullptr;
HWND g_dialog = nullptr;

void TypeKeys() {
    for (auto [vk, ch] : g_run->keys) {
        if (vk == VK_SHIFT) {
            zk3x::ui::testing::Key(VK_SHIFT, ch != 0);
            continue;
        }
        Press(vk, ch);
    }
    // The exit code 7 only has to be recognisable when the test reads the WM_QUIT that was posted
    // again.
    if (g_run->quit)
        PostQuitMessage(7);
}

INT_PTR FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        g_dialog = dialog;
        // The keys wait until the dialog is set up; TRUE below then lets the manager put the focus
        // on the first tab stop, the edit, from where the test cases count their Tabs.
        AtNextIdle(TypeKeys);
        return TRUE;
    case WM_COMMAND:
        // Every command is recorded, but only OK and Cancel end the dialog, so one from the check
        // box leaves it open.
        g_run->commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

class DialogManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareUiTests();
        // The log is shared by all tests; without this, counts such as the four WM_SETFONT
        // messages would include earlier dialogs.
        ControlLog().clear();
    }
    // Returns only when the dialog has ended, so the script and the encoded template can live on
    // the stack. The result is the identifier given to EndDialog, or 0 after a quit.
    INT_PTR RunForm(Script& run) {
        g_run = &run;
        const auto binary = zk3x::shell::EncodeDialogTemplate(FormTemplate());
        return DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(binary.data()),
                                       nullptr, FormProc, 0);
    }
};

TEST_F(DialogManagerTest, TemplateLaidOutInShellDialogUnitsWithFontAndModalFrame) {
    const auto binary = zk3x::shell::EncodeDialogTemplate(FormTemplate());
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<const DLGTEMPLATE*>(binary.data()), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 240);  // 160 * 6 / 4
    EXPECT_EQ(client.bottom, 130); // 80 * 13 / 8
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    struct Expected {
        int id;
        RECT pixels;
    };
    // Units become pixels by 6 / 4 across and 13 / 8 down, rounded to nearest. The edit at (7, 7)
    // sized 100 x 14 gives x = 10.5, so 11, y = 11.375, so 11, and a size of 150 x 23: right 161,
    // bottom 34.
    for (const Expected& e : {Expected{100, {11, 11, 161, 34}}, Expected{IDOK, {11, 96, 86, 119}},
                              Expected{IDCANCEL, {92, 96, 167, 119}}}) {
        HWND control = GetDlgItem(dialog, e.id);
        ASSERT_NE(control, nullptr) << e.id;
        RECT r{};
        GetWindowRect(control, &r);
        // GetWindowRect answers in screen coordinates; the rectangle is mapped as two points into
        // the dialog's client area.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
        EXPECT_EQ(r.left, e.pixels.left) << e.id;
        EXPECT_EQ(r.top, e.pixels.top) << e.id;
        EXPECT_EQ(r.right, e.pixels.right) << e.id;
        EXPECT_EQ(r.bottom, e.pixels.bottom) << e.id;
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    int fonts = 0;
    for (const auto& m : ControlLog())
        if (m.message == WM_SETFONT) {
            EXPECT_EQ(m.wParam, reinterpret_cast<WPARAM>(font));
            ++fonts;
        }
    // One WM_SETFONT for each of the four template items, all with the dialog's own font handle.
    EXPECT_EQ(fonts, 4);
    EXPECT_EQ(GetDialogBaseUnits(), static_cast<LONG>(MAKELONG(6, 13)));
    DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, KeyboardOfAModalDialog) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, wchar_t>> keys;
        INT_PTR result;
    };
    // The tab order is edit, check box, OK, Cancel. Three Tabs reach Cancel and a fourth wraps to
    // the edit, where Enter falls to the default button, OK. Shift is released before Enter so
    // that it changes only the direction of the Tab.
    const std::vector<Case> cases = {
        {"Enter presses the default button", {{VK_RETURN, 0}}, IDOK},
        {"Escape presses Cancel", {{VK_ESCAPE, 0}}, IDCANCEL},
        {"Tab to the check box, then Enter", {{VK_TAB, 0}, {VK_RETURN, 0}}, IDOK},
        {"Tab to Cancel, Enter presses it",
         {{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}},
         IDCANCEL},
        {"Tab wraps to the edit",
         {{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}},
         IDOK},
        {"Shift+Tab goes back to Cancel",
         {{VK_SHIFT, 1}, {VK_TAB, 0}, {VK_SHIFT, 0}, {VK_RETURN, 0}},
         IDCANCEL},
    };
    for (const Case& c : cases) {
        Script run;
        run.keys = c.keys;
        EXPECT_EQ(RunForm(run), c.result) << c.name;
    }
}

TEST_F(DialogManagerTest, TypingReachesTheEditAndMnemonicsPressButtons) {
    Script run;
    // The Tab before L matters: in the edit the letter would be typed as text, while on the check
    // box it serves as a mnemonic.
    run.keys = {{'A', L'a'}, {'B', L'b'}, {VK_TAB, 0}, {'L', L'l'}, {VK_ESCAPE, 0}};
    EXPECT_EQ(RunForm(run), IDCANCEL);
    std::wstring typed;
    bool clicked = false;
    for (const auto& m : ControlLog()) {
        if (m.id == 100 && m.message == WM_CHAR)
            typed += static_cast<wchar_t>(m.wParam);
        if (m.id == 101 && m.message == BM_CLICK)
            clicked = true;
    }
    EXPECT_EQ(typed, L"ab"); // Tab and Escape are not typed
    EXPECT_TRUE(clicked);    // "&Loud" answers L
}

TEST_F(DialogManagerTest, FocusOnAPushButtonMakesItTheDefaultLook) {
    Script run;
    // The three Tabs pass the check box and OK and stop on Cancel, so OK has to lose the default
    // look and Cancel to gain it. Escape only closes the form.
    run.keys = {{VK_TAB, 0}, {VK_TAB, 0}, {VK_TAB, 0}, {VK_ESCAPE, 0}};
    RunForm(run);
    bool cancelDefault = false, okPlain = false;
    for (const auto& m : ControlLog()) {
        if (m.id == IDCANCEL && m.message == BM_SETSTYLE && m.wParam == BS_DEFPUSHBUTTON)
            cancelDefault = true;
        if (m.id == IDOK && m.message == BM_SETSTYLE && m.wParam == BS_PUSHBUTTON)
            okPlain = true;
    }
    EXPECT_TRUE(cancelDefault);
    EXPECT_TRUE(okPlain);
}

TEST_F(DialogManagerTest, CloseIsCancelAndQuitEndsTheLoopAndIsPostedAgain) {
    Script run;
    run.quit = true;
    EXPECT_EQ(RunForm(run), 0);
    MSG msg{};
    // Taking the message out of the queue is part of the check and also keeps it from ending the
    // loop of the next dialog.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);

    const auto binary = zk3x::shell::EncodeDialogTemplate(FormTemplate());
    Script closing;
    g_run = &closing;
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<const DLGTEMPLATE*>(binary.data()), nullptr, FormProc, 0);
    ASSERT_NE(dialog, nullptr);
    // WM_CLOSE has to reach FormProc as an IDCANCEL command. This dialog is modeless, so EndDialog
    // only records the end and the result, and the window remains to be queried and destroyed.
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_EQ(closing.commands.size(), 1u);
    EXPECT_EQ(closing.commands[0], IDCANCEL);
    INT_PTR result = 0;
    EXPECT_TRUE(DialogEnded(dialog, &result));
    EXPECT_EQ(result, IDCANCEL);
    DestroyWindow(dialog);
}

TEST_F(DialogManagerTest, DialogItemHelpers) {
    const auto binary = zk3x::shell::EncodeDialogTemplate(FormTemplate());
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<const DLGTEMPLATE*>(binary.data()), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(SetDlgItemInt(dialog, 100, static_cast<UINT>(-42), TRUE));
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 100, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    // The flag is still TRUE from the call before, so FALSE can only come from this one: trailing
    // characters make the whole conversion fail.
    SetDlgItemTextW(dialog, 100, L"12x");
    GetDlgItemInt(dialog, 100, &ok, TRUE);
    EXPECT_FALSE(ok);
    CheckDlgButton(dialog, 101, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 101), BST_CHECKED);
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    // The high word of the answer says that there is a default button, the low word holds its
    // identifier.
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(SendMessageW(dialog, DM_GETDEFID, 0, 0))), DC_HASDEFID);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(SendMessageW(dialog, DM_GETDEFID, 0, 0))), IDOK);
    DestroyWindow(dialog);
}

// ---- Message boxes ----

std::vector<std::pair<UINT, wchar_t>> g_boxKeys;
void AnswerBox() {
    for (auto [vk, ch] : g_boxKeys)
        Press(vk, ch);
}

TEST_F(DialogManagerTest, MessageBoxAnsweredThroughInjectedInput) {
    struct Case {
        const char* name;
        UINT type;
        std::vector<std::pair<UINT, wchar_t>> keys;
        int result;
    };
    // Escape answers a lone OK, yet on Yes/No it matches no button; the Y that follows proves that
    // the box was still open. MB_TASKMODAL without an owner also takes the path that disables the
    // thread's windows.
    const std::vector<Case> cases = {
        {"OK by Enter", MB_OK | MB_ICONSTOP, {{VK_RETURN, 0}}, IDOK},
        {"OK by Escape", MB_OK | MB_ICONEXCLAMATION, {{VK_ESCAPE, 0}}, IDOK},
        {"Yes by Enter", MB_YESNO, {{VK_RETURN, 0}}, IDYES},
        {"No by its letter", MB_YESNO, {{'N', L'n'}}, IDNO},
        {"Escape does not answer Yes/No",
         MB_YESNO | MB_TOPMOST,
         {{VK_ESCAPE, 0}, {'Y', L'y'}},
         IDYES},
        {"Second button as default", MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN, 0}}, IDNO},
        {"Tab moves to No", MB_YESNO | MB_TASKMODAL, {{VK_TAB, 0}, {VK_RETURN, 0}}, IDNO},
    };
    for (const Case& c : cases) {
        g_boxKeys = c.keys;
        // Has to come before MessageBoxW, which does not return until the box is answered.
        AtNextIdle(AnswerBox);
        EXPECT_EQ(MessageBoxW(nullptr, L"Text of the box", L"Caption", c.type), c.result) << c.name;
    }
}

TEST_F(DialogManagerTest, BeepsAreRecordedAndEveryBoxSoundsItsKind) {
    zk3x::ui::testing::TakeBells();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    for (UINT type : {MB_OK | MB_ICONSTOP, MB_YESNO | MB_ICONQUESTION, MB_OKCANCEL}) {
        g_boxKeys = {{VK_RETURN, 0}};
        AtNextIdle(AnswerBox);
        MessageBoxW(nullptr, L"Text", L"Caption", type);
    }
    EXPECT_EQ(zk3x::ui::testing::TakeBells(),
              (std::vector<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF, MB_ICONSTOP, MB_ICONQUESTION, 0}));
    EXPECT_TRUE(zk3x::ui::testing::TakeBells().empty());
}

} // namespace
} // namespace zk3x::dialogs::test
