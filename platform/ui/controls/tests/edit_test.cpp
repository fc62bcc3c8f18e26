/*
 * Tests the single-line edit control through a fixture that owns a recording parent window. Most
 * tests send character, key and mouse messages straight to the control and then compare its text,
 * selection and notifications; the last one goes through the simulated keyboard and the focus
 * instead. Modifier keys are different from plain ones: they are held through the input queue,
 * because the control looks at the key state and not at a message. Painting is checked by the
 * brush colours that the parent hands out.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/tests/control_test_support.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <cwctype>
#include <gtest/gtest.h>
#include <string>

using namespace zk3x::controls;
using namespace zk3x::controls::testing;
using util::PointParam;

namespace {

class EditTest : public ::testing::Test {
protected:
    // Creates a visible edit and pumps the queue, so that its first paint is over before the test
    // goes on. The width matters to the scrolling tests, which need text that does not fit.
    HWND Make(DWORD style, int width = 120, const wchar_t* text = L"") {
        HWND e = parent_.Create(WC_EDITW, WS_VISIBLE | style, 10, 10, width, 20, 30, text);
        zk3x::ui::testing::PumpMessages();
        return e;
    }
    // Goes directly to the window procedure, so neither the focus nor the keyboard state is
    // involved.
    static void Type(HWND e, const std::wstring& text) {
        for (wchar_t c : text)
            SendMessageW(e, WM_CHAR, c, 0);
    }
    static void Key(HWND e, UINT vk) { SendMessageW(e, WM_KEYDOWN, vk, 0); }
    // Gives the start and end of the selection; equal values mean a bare caret at that position.
    static std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD a = 0, b = 0;
        SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // The key state follows the key messages as they are taken.
    static void Hold(UINT vk, bool down) {
        zk3x::ui::testing::Key(vk, down);
        zk3x::ui::testing::PumpMessages();
    }
    TestParent parent_;
};

TEST_F(EditTest, TypingAndEditingKeys) {
    HWND e = Make(ES_AUTOHSCROLL);
    Type(e, L"hello");
    EXPECT_EQ(util::WindowText(e), L"hello");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{5, 5}));
    struct Step {
        UINT key; // a key, or 0 for the character
        wchar_t ch;
        const wchar_t* text;
        DWORD caret;
    };
    // The steps run on from "hello" with the caret at 5, each depending on the one before. VK_UP
    // and VK_DOWN move by one character like VK_LEFT and VK_RIGHT, as there is one line. Deleting
    // at the end and backspacing at the start must leave both text and caret alone.
    const Step steps[] = {
        {VK_HOME, 0, L"hello", 0}, {0, L'>', L">hello", 1},    {VK_RIGHT, 0, L">hello", 2},
        {0, L'\b', L">ello", 1},   {VK_DELETE, 0, L">llo", 1}, {VK_END, 0, L">llo", 4},
        {0, L'!', L">llo!", 5},    {VK_LEFT, 0, L">llo!", 4},  {VK_UP, 0, L">llo!", 3},
        {VK_DOWN, 0, L">llo!", 4}, {VK_DELETE, 0, L">llo", 4}, {VK_DELETE, 0, L">llo", 4},
        {VK_HOME, 0, L">llo", 0},  {0, L'\b', L">llo", 0},     {VK_LEFT, 0, L">llo", 0},
    };
    for (const auto& step : steps) {
        if (step.key)
            Key(e, step.key);
        else
            SendMessageW(e, WM_CHAR, step.ch, 0);
        EXPECT_EQ(util::WindowText(e), step.text);
        EXPECT_EQ(Sel(e).second, step.caret)
            << static_cast<int>(step.key) << " " << static_cast<int>(step.ch);
    }
    // Each change told the parent, update before change.
    const auto codes = parent_.Codes(WM_COMMAND);
    // Five changes come from typing "hello" and five from the steps: '>', the first backspace, the
    // first VK_DELETE, '!' and the second VK_DELETE. Keys that had nothing to delete must not be
    // counted.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 5 + 5);
    EXPECT_EQ(codes.back(), EN_CHANGE);
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, SelectionReplacesAndDeletes) {
    HWND e = Make(ES_AUTOHSCROLL, 120, L"alpha beta");
    SendMessageW(e, EM_SETSEL, 2, 5);
    // With null pointers the range comes back packed in the result, start in the low word and end
    // in the high word.
    EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELONG(2, 5));
    Type(e, L"X");
    EXPECT_EQ(util::WindowText(e), L"alX beta");
    // Shift extends from the anchor; without it the selection collapses.
    Hold(VK_SHIFT, true);
    Key(e, VK_END);
    Hold(VK_SHIFT, false);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 8}));
    // With a selection present, VK_LEFT goes to its start at 3 instead of moving one character
    // back from 8.
    Key(e, VK_LEFT);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
    // An end of -1 stands for the end of the text, so this selects all 8 characters.
    SendMessageW(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 8}));
    Key(e, VK_DELETE);
    EXPECT_EQ(util::WindowText(e), L"");
    // One step of undo brings it back.
    EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
    SendMessageW(e, EM_UNDO, 0, 0);
    EXPECT_EQ(util::WindowText(e), L"alX beta");

    SendMessageW(e, EM_SETSEL, 4, 4);
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"new "));
    EXPECT_EQ(util::WindowText(e), L"alX new beta");
    SendMessageW(e, WM_CHAR, 0x01, 0); // Ctrl+A
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 12}));
    // A start of -1 removes the selection and leaves the caret where the selection ended, here at
    // 12.
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{12, 12}));

    // Setting the text puts the caret at the start and forgets the changes.
    SetWindowTextW(e, L"fresh");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
    EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
    wchar_t buffer[4];
    // The size passed includes the terminator, so 4 leaves room for three characters, and the
    // result counts those without the terminator.
    EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::wstring(buffer), L"fre");
}

TEST_F(EditTest, MouseAndWords) {
    HWND e = Make(ES_AUTOHSCROLL, 200, L"one two three");
    // EM_POSFROMCHAR packs x and y the way mouse messages do, so its result can be sent on as a
    // click position without knowing the font.
    const LRESULT end = SendMessageW(e, EM_POSFROMCHAR, 7, 0); // after "one two"
    const LRESULT start = SendMessageW(e, EM_POSFROMCHAR, 4, 0);
    SendMessageW(e, WM_LBUTTONDOWN, MK_LBUTTON, start);
    EXPECT_EQ(host::GetFocus(), e);
    EXPECT_EQ(host::GetCapture(), e);
    SendMessageW(e, WM_MOUSEMOVE, MK_LBUTTON, end);
    SendMessageW(e, WM_LBUTTONUP, 0, end);
    EXPECT_EQ(host::GetCapture(), nullptr);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{4, 7}));
    EXPECT_EQ(SendMessageW(e, EM_CHARFROMPOS, 0, start), 4);
    SendMessageW(e, WM_LBUTTONDBLCLK, MK_LBUTTON, SendMessageW(e, EM_POSFROMCHAR, 9, 0));
    // Character 9 lies inside "three", and the double click takes the whole word from 8 to the end
    // at 13.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{8, 13}));
    // With Control held, the arrows jump between the word starts at 0, 4 and 8.
    Hold(VK_CONTROL, true);
    SendMessageW(e, EM_SETSEL, 13, 13);
    Key(e, VK_LEFT);
    EXPECT_EQ(Sel(e).second, 8u);
    Key(e, VK_LEFT);
    EXPECT_EQ(Sel(e).second, 4u);
    Key(e, VK_RIGHT);
    EXPECT_EQ(Sel(e).second, 8u);
    // The simulated key state does not belong to this control, so a key left down would carry over
    // into later tests.
    Hold(VK_CONTROL, false);
}

TEST_F(EditTest, ScrollsToKeepTheCaretInView) {
    HWND e = Make(ES_AUTOHSCROLL, 60);
    const std::wstring text = L"abcdefghijklmnopqrstuvwxyz0123456789";
    Type(e, text);
    EXPECT_EQ(util::WindowText(e), text);
    RECT format{};
    SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // Reads the caret and its position afresh at every call, since both change with each key and
    // each scroll.
    auto caretX = [&] {
        DWORD caret = Sel(e).second;
        return util::XOf(SendMessageW(e, EM_POSFROMCHAR, caret, 0));
    };
    // For a single-line edit this message gives the index of the first visible character, so a
    // value above 0 means the text has scrolled.
    EXPECT_GT(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_GE(caretX(), format.left);
    EXPECT_LE(caretX(), format.right);
    Key(e, VK_HOME);
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(caretX(), format.left);
    for (int i = 0; i < 20; ++i)
        Key(e, VK_RIGHT);
    EXPECT_GE(caretX(), format.left);
    EXPECT_LE(caretX(), format.right);
    // Deleting the tail leaves no empty room while text is hidden.
    Key(e, VK_END);
    for (int i = 0; i < 30; ++i)
        SendMessageW(e, WM_CHAR, L'\b', 0);
    // Of the 36 characters 6 are left, which fit into the control, so the text must have scrolled
    // back to its beginning.
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    // Without ES_AUTOHSCROLL the text stops at the control's width.
    parent_.Clear();
    HWND fixed = Make(0, 60);
    Type(fixed, text);
    const std::wstring kept = util::WindowText(fixed);
    EXPECT_LT(kept.size(), text.size());
    // What was kept is the beginning of the input: characters are refused once the width is full,
    // and earlier ones are not pushed out.
    EXPECT_EQ(kept, text.substr(0, kept.size()));
    EXPECT_EQ(SendMessageW(fixed, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const auto codes = parent_.Codes(WM_COMMAND);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
}

TEST_F(EditTest, StylesAndLimits) {
    HWND readOnly = Make(ES_READONLY | ES_AUTOHSCROLL, 120, L"fixed");
    Type(readOnly, L"x");
    SendMessageW(readOnly, WM_CHAR, L'\b', 0);
    Key(readOnly, VK_DELETE);
    EXPECT_EQ(util::WindowText(readOnly), L"fixed");
    SendMessageW(readOnly, EM_SETREADONLY, FALSE, 0);
    Type(readOnly, L"x");
    // The caret was still at the start, so the character goes in front of the existing text.
    EXPECT_EQ(util::WindowText(readOnly), L"xfixed");

    HWND number = Make(ES_NUMBER | ES_AUTOHSCROLL);
    Type(number, L"1a2-3");
    EXPECT_EQ(util::WindowText(number), L"123");
    HWND upper = Make(ES_UPPERCASE | ES_AUTOHSCROLL);
    Type(upper, L"Mix");
    EXPECT_EQ(util::WindowText(upper), L"MIX");

    HWND limited = Make(ES_AUTOHSCROLL);
    SendMessageW(limited, EM_SETLIMITTEXT, 4, 0);
    Type(limited, L"abcdef");
    EXPECT_EQ(util::WindowText(limited), L"abcd");
    EXPECT_EQ(SendMessageW(limited, EM_GETLIMITTEXT, 0, 0), 4);

    HWND secret = Make(ES_PASSWORD | ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), L'*');
    Type(secret, L"pw");
    // The password style affects what is drawn; the parent program still reads the real text.
    EXPECT_EQ(util::WindowText(secret), L"pw");
    // DLGC_WANTALLKEYS is not among the flags, which leaves Tab and Return to the dialog.
    EXPECT_EQ(SendMessageW(secret, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(EditTest, ColoursFromTheParentAndPaintingIntoAGivenContext) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    int editAsks = 0, staticAsks = 0;
    parent_.colorHandler = [&](UINT message, HDC, HWND) -> LRESULT {
        if (message == WM_CTLCOLOREDIT) {
            ++editAsks;
            return reinterpret_cast<LRESULT>(red);
        }
        ++staticAsks;
        return reinterpret_cast<LRESULT>(blue);
    };
    HWND e = Make(ES_AUTOHSCROLL, 120, L"");
    // The edit is empty, so this pixel shows the background brush and not part of a character.
    EXPECT_EQ(zk3x::ui::testing::ClientPixel(e, 100, 15), RGB(255, 0, 0));
    SendMessageW(e, EM_SETREADONLY, TRUE, 0);
    zk3x::ui::testing::PumpMessages();
    // A read-only edit asks with WM_CTLCOLORSTATIC, so it gets the other brush.
    EXPECT_EQ(zk3x::ui::testing::ClientPixel(e, 100, 15), RGB(0, 0, 255));
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);

    // Into a context of the owner's, nothing on the window.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 120, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, picture);
    // Green is neither of the brushes, so finding red afterwards proves that the control painted
    // here. The bitmap is filled again before the second message for the same reason.
    zk3x::gdi::FillSolidRect(memory, RECT{0, 0, 120, 20}, RGB(0, 255, 0));
    SendMessageW(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    EXPECT_EQ(GetPixel(memory, 100, 15), RGB(255, 0, 0));
    zk3x::gdi::FillSolidRect(memory, RECT{0, 0, 120, 20}, RGB(0, 255, 0));
    // A context passed in wParam makes WM_PAINT draw there, just as WM_PRINTCLIENT does.
    SendMessageW(e, WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    EXPECT_EQ(GetPixel(memory, 100, 15), RGB(255, 0, 0));
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);

    // Typing draws at once only while the edit can be seen.
    zk3x::ui::testing::PumpMessages();
    // Taken after the queue has been emptied, so that a paint still waiting cannot be mistaken for
    // one caused by typing.
    const int before = editAsks;
    SetWindowLongW(e, GWL_STYLE, GetWindowLongW(e, GWL_STYLE) & ~static_cast<LONG>(WS_VISIBLE));
    Type(e, L"ab");
    EXPECT_EQ(editAsks, before);
    SetWindowLongW(e, GWL_STYLE, GetWindowLongW(e, GWL_STYLE) | static_cast<LONG>(WS_VISIBLE));
    Type(e, L"c");
    EXPECT_GT(editAsks, before);
    EXPECT_EQ(util::WindowText(e), L"abc");
    // The edit has to go before the brushes are deleted. The handler also refers to local
    // variables of this test, while parent_ lives on until the fixture is destroyed.
    DestroyWindow(e);
    DeleteObject(red);
    DeleteObject(blue);
    (void)staticAsks;
}

TEST_F(EditTest, TypingThroughTheKeyboard) {
    HWND e = Make(ES_AUTOHSCROLL);
    // Simulated keys go to the window with the focus, so this must come before the first of them.
    SetFocus(e);
    zk3x::ui::testing::PumpMessages();
    for (wchar_t c : std::wstring(L"ok")) {
        // The virtual key code of a letter is its capital, so 'o' is sent as key 'O' together with
        // the character 'o'.
        zk3x::ui::testing::Key(static_cast<UINT>(std::towupper(c)), true, c);
        zk3x::ui::testing::Key(static_cast<UINT>(std::towupper(c)), false, c);
    }
    zk3x::ui::testing::Key(VK_BACK, true, L'\b');
    zk3x::ui::testing::Key(VK_BACK, false, L'\b');
    zk3x::ui::testing::PumpMessages();
    EXPECT_EQ(util::WindowText(e), L"o");
    const auto codes = parent_.Codes(WM_COMMAND);
    // The focus arrived before the first key, so its notification must precede those about the
    // text.
    EXPECT_EQ(codes.front(), EN_SETFOCUS);
}

} // namespace
