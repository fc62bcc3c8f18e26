// Dialogs made from templates that a program builds in global memory, and
// the modal state of the windows that own a modal dialog or sheet.
#include "platform/base/global_memory.h"
#include "platform/ui/dialogs/tests/stand_in_controls.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using zk3x::dialogs::test::AtNextIdle;

// Writes a template field by field as a program does into a zeroed block:
// the dialog header, then each item on a 4-byte boundary.
class TemplateWriter {
public:
    // The caller owns the memory and must supply enough of it, already zeroed, since Align steps
    // over bytes without writing them. The start is kept so that alignment and size are measured
    // from the beginning of the template.
    explicit TemplateWriter(std::uint8_t* at) : start_(at), at_(at) {}
    void Word(WORD w) { Put(&w, 2); }
    void Dword(DWORD d) { Put(&d, 4); }
    void Align() {
        while ((at_ - start_) % 4 != 0)
            ++at_;
    }
    // These fields take 24 bytes, so the first item needs no padding. No font fields follow the
    // title; a style with DS_SETFONT would make the reader expect them there.
    void Dialog(DWORD style, WORD items, short cx, short cy) {
        Dword(style);
        Dword(0);
        Word(items);
        Word(0);
        Word(0);
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0); // no menu
        Word(0); // default class
        Word(0); // empty title
    }
    // An item takes 26 bytes. The first runs from 24 to 50, Align moves on to 52, and the second
    // ends at 78. Without that step the dialog manager would read the second item two bytes too
    // early.
    void Button(WORD id, short x, short y) {
        Align();
        Dword(0x50010000); // child, visible, tab stop
        Dword(0);
        for (short v : {x, y, short{80}, short{14}})
            Word(static_cast<WORD>(v));
        Word(id);
        // 0xFFFF says that the next word is a class atom and not the start of a class name.
        Word(0xFFFF);
        Word(0x0080); // the button atom
        Word(0);      // empty text
        Word(0);      // no creation data
    }
    std::size_t Size() const { return static_cast<std::size_t>(at_ - start_); }

private:
    // Copying bytes works at any address, so fields need no alignment of their own.
    void Put(const void* v, std::size_t n) {
        std::memcpy(at_, v, n);
        at_ += n;
    }
    std::uint8_t* start_;
    std::uint8_t* at_;
};

// The two-button template the colour dialogs are made from: popup, caption,
// system menu and modal frame, no font, 175 x 24 units.
HGLOBAL TwoButtonTemplate() {
    // GHND gives a movable, zeroed block. The handle is not an address, so the block must be
    // locked to be written.
    HGLOBAL block = GlobalAlloc(GHND, 256);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    TemplateWriter w(bytes);
    w.Dialog(0x80C80080, 2, 175, 24);
    w.Button(IDOK, 5, 5);
    w.Button(IDCANCEL, 10, 5);
    EXPECT_LE(w.Size(), 256u);
    GlobalUnlock(block);
    return block;
}

class ModalTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        zk3x::dialogs::test::PrepareUiTests();
        block_ = TwoButtonTemplate();
    }
    // GlobalFree returns null on success, so this also checks that the handle is still valid after
    // the test.
    void TearDown() override { EXPECT_EQ(GlobalFree(block_), nullptr); }
    HGLOBAL block_ = nullptr;
};

class CBlockDialog : public CDialog {
public:
    // The measurements are taken here because a modal dialog's window no longer exists once
    // DoModal returns. They are stored in members, which the test reads afterwards.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (int id : {IDOK, IDCANCEL}) {
            RECT r{};
            // A missing button leaves an empty rectangle, which the test recognises by a right
            // edge of 0.
            if (HWND item = ::GetDlgItem(m_hWnd, id)) {
                ::GetWindowRect(item, &r);
                ScreenToClient(&r);
            }
            buttons.push_back(r);
        }
        // Dialog units depend on the font. With base units of 8 by 16, 175 x 24 units become 175 *
        // 8 / 4 = 350 by 24 * 16 / 8 = 48 pixels.
        RECT units{0, 0, 175, 24};
        ::MapDialogRect(m_hWnd, &units);
        GetClientRect(&client);
        expectedClient = units;
        style = GetStyle();
        // Ending during initialisation makes DoModal return without any input. The modeless case
        // switches this off.
        if (endAtOnce)
            EndDialog(IDCANCEL);
        return TRUE;
    }
    std::vector<RECT> buttons;
    RECT client{}, expectedClient{};
    DWORD style = 0;
    bool endAtOnce = true;
};

TEST_F(ModalTemplateTest, DialogsComeFromATemplateInAGlobalBlock) {
    // Modal from the handle, modal from the locked address, and modeless.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        CBlockDialog dialog;
        // Locked in all three cases, so the handle forms must also work on a block that already
        // holds a lock.
        const void* locked = GlobalLock(block_);
        if (way == 0) {
            ASSERT_TRUE(dialog.InitModalIndirect(block_));
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        } else if (way == 1) {
            ASSERT_TRUE(dialog.InitModalIndirect(static_cast<const DLGTEMPLATE*>(locked)));
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        } else {
            dialog.endAtOnce = false;
            ASSERT_TRUE(dialog.CreateIndirect(block_));
        }
        // Released only after the dialog has been made, because the second case reads the template
        // through the locked address.
        GlobalUnlock(block_);
        ASSERT_EQ(dialog.buttons.size(), 2u);
        EXPECT_NE(dialog.buttons[0].right, 0) << "button 1 exists";
        EXPECT_NE(dialog.buttons[1].right, 0) << "button 2 exists";
        // The buttons start at 5 and 10 units across and share the same top.
        EXPECT_LT(dialog.buttons[0].left, dialog.buttons[1].left);
        EXPECT_EQ(dialog.buttons[0].top, dialog.buttons[1].top);
        EXPECT_EQ(dialog.client.right, dialog.expectedClient.right);
        EXPECT_EQ(dialog.client.bottom, dialog.expectedClient.bottom);
        EXPECT_EQ(dialog.style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        if (way == 2)
            dialog.DestroyWindow();
    }
    // The lock count sits in the low bits of the flags. Anything above zero would mean that a lock
    // taken by the test or by the framework was not released.
    EXPECT_EQ(GlobalFlags(block_) & GMEM_LOCKCOUNT, 0u) << "every lock was given back";
}

INT_PTR EndAtInit(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Cancel is the second item, so finding it shows that the reader got past the padding
        // between the items. The value 7 cannot be confused with the 0 or -1 of a failed call.
        EndDialog(dialog, GetDlgItem(dialog, IDCANCEL) != nullptr ? 7 : 0);
        return TRUE;
    }
    return FALSE;
}

// Gives the same bytes straight to the dialog manager without CDialog, which checks the template
// layout by itself.
TEST_F(ModalTemplateTest, TheDialogManagerTakesTheLockedBlock) {
    const auto* t = static_cast<const DLGTEMPLATE*>(GlobalLock(block_));
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, t, nullptr, EndAtInit, 0), 7);
    GlobalUnlock(block_);
}

// ---- Modal state of the owner ----

class COwner : public CWnd {
public:
    // Logs before calling the base, so the order of the entries is the order of the calls.
    void BeginModalState() override {
        log.push_back("begin");
        CWnd::BeginModalState();
    }
    void EndModalState() override {
        log.push_back("end");
        CWnd::EndModalState();
    }
    std::vector<std::string> log;
};

COwner* g_owner = nullptr;
HWND g_modal = nullptr;
// True is the failing value: if the idle step never runs, the test fails instead of passing
// unnoticed.
bool g_ownerEnabledInside = true;

class CWatchingDialog : public CDialog {
public:
    // The check waits for idle, when the modal loop is running and the owner should be disabled.
    // The lambda has no captures, so it reaches both windows through globals.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        g_modal = m_hWnd;
        AtNextIdle([] {
            g_ownerEnabledInside = g_owner->IsWindowEnabled();
            // A nested modal state (a message box over the dialog) keeps the
            // owner disabled when it ends.
            g_owner->BeginModalState();
            g_owner->EndModalState();
            // This can only turn the flag to true, so a failure seen by the first check is not
            // erased.
            if (g_owner->IsWindowEnabled())
                g_ownerEnabledInside = true;
            ::PostMessageW(g_modal, WM_COMMAND, IDOK, 0);
        });
        return TRUE;
    }
};

// The outer "begin" and "end" come from DoModal and the inner pair from the nested state. Modal
// states must therefore be counted, and the owner's earlier enabled state restored only when the
// last one ends.
TEST_F(ModalTemplateTest, AModalDialogHoldsItsFrameworkOwnerInModalState) {
    for (bool disabledBefore : {false, true}) {
        SCOPED_TRACE(disabledBefore);
        COwner owner;
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner",
                                   WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                   nullptr));
        if (disabledBefore)
            owner.EnableWindow(FALSE);
        g_owner = &owner;
        g_ownerEnabledInside = true;
        CWatchingDialog dialog;
        // The owner must be set before DoModal, which puts it into modal state.
        dialog.m_pParentWnd = &owner;
        ASSERT_TRUE(dialog.InitModalIndirect(block_));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(g_ownerEnabledInside);
        EXPECT_EQ(owner.log, (std::vector<std::string>{"begin", "begin", "end", "end"}));
        EXPECT_EQ(owner.IsWindowEnabled(), disabledBefore ? FALSE : TRUE)
            << "a window disabled before stays so";
        owner.DestroyWindow();
    }
}

TEST_F(ModalTemplateTest, AModalSheetHoldsItsOwnerToo) {
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP | WS_VISIBLE, 0, 0,
                               200, 100, nullptr, nullptr));
    g_owner = &owner;
    g_ownerEnabledInside = true;
    zk3x::shell::DialogTemplate pageTemplate;
    pageTemplate.style = WS_CHILD | WS_CAPTION;
    pageTemplate.title = L"Page";
    pageTemplate.cx = 100;
    pageTemplate.cy = 50;
    const auto binary = zk3x::shell::EncodeDialogTemplate(pageTemplate);
    CPropertyPage page;
    page.m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary.data());
    CPropertySheet sheet(L"Sheet", &owner);
    sheet.AddPage(&page);
    // Static so that the lambda, which captures nothing, can use it. It is assigned separately
    // because an initialiser would run only once.
    static CPropertySheet* s_sheet;
    s_sheet = &sheet;
    AtNextIdle([] {
        g_ownerEnabledInside = g_owner->IsWindowEnabled();
        // Posted, not sent, so the command is handled by the sheet's own loop after this step has
        // returned.
        s_sheet->PostMessage(WM_COMMAND, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(g_ownerEnabledInside);
    // Nothing is nested here, so a single pair is expected.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

} // namespace
