// The kit's edit and list in a kit dialog on the headless display: standard
// contents drawn over the skin's gradient through the colour key, focus
// rings, the edit's colours and border, its hover help, and a list whose
// deleted items leave no rows behind.
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/system_colors.h"
#include "skin-kit/CoolEdit.h"
#include "skin-kit/CoolListCtrl.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

namespace {

using namespace zk3x::skin::testing;

// Each id ties a template item to the member bound to it. The read-only edit's id also comes back
// in the message-bar record that the hover test checks.
constexpr WORD kEditId = 600;
constexpr WORD kReadOnlyId = 601;
constexpr WORD kListId = 602;

// Every test gets a fresh dialog holding an empty edit, a read-only edit with text and a report
// list. The base fixture is set up before the dialog is made and torn down after it is gone.
class CoolEditListTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        auto t = BasicTemplate(WS_POPUP | WS_VISIBLE, L"Colour set");
        t.cx = 200;
        t.cy = 140;
        t.items.push_back(Item(kEditId, zk3x::shell::kAtomEdit, L"",
                               WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 120, 14));
        t.items.push_back(Item(kReadOnlyId, zk3x::shell::kAtomEdit, L"Midnight Blue",
                               WS_TABSTOP | ES_READONLY, 10, 30, 120, 14));
        t.items.push_back(ClassItem(kListId, WC_LISTVIEW,
                                    WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
                                    10, 50, 120, 70));
        dialog = std::make_unique<TemplateDialog>(t);
        // The members are bound by id before the dialog is created, because the code right after
        // creation already uses the list's window.
        dialog->Bind(kEditId, edit);
        dialog->Bind(kReadOnlyId, readOnly);
        dialog->Bind(kListId, list);
        ASSERT_TRUE(dialog->CreateModeless());
        // A report list shows no rows until it has a column, so this must come before a test
        // inserts items. The title stays hidden because of LVS_NOCOLUMNHEADER.
        list.InsertColumn(0, L"Colour sets", LVCFMT_LEFT, 110);
        PumpMessages();
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, so the dialog may be null or may
        // never have got a window.
        if (dialog && dialog->m_hWnd)
            dialog->DestroyWindow();
        KitTest::TearDown();
    }
    // Sends a key down with its character and a key up for each letter, to whichever window has
    // the focus. The key code is the upper-case character, so 'g' and 'G' both press 0x47. That
    // match holds for letters, digits and the space, not for punctuation.
    void Type(const wchar_t* text) {
        for (const wchar_t* c = text; *c != 0; ++c) {
            zk3x::ui::testing::Key(static_cast<UINT>(::towupper(*c)), true, *c);
            zk3x::ui::testing::Key(static_cast<UINT>(::towupper(*c)), false);
        }
        PumpMessages();
    }
    std::unique_ptr<TemplateDialog> dialog;
    // Declared after the dialog, the control objects are destroyed before it. Their windows are
    // gone by then, since TearDown destroys the dialog window first.
    CCoolEdit edit;
    CCoolEdit readOnly;
    CCoolListCtrl list;
};

TEST_F(CoolEditListTest, TypedTextShowsOverTheGradientAndTheKeyNeverShows) {
    // The edit is the first tab stop in the template, so the dialog gives it the focus on
    // creation. Type depends on that.
    ASSERT_EQ(::GetFocus(), edit.m_hWnd);
    Type(L"Green");
    KeepPicture(dialog->m_hWnd, "edit-and-list");
    EXPECT_EQ(edit.GetWindowText(), L"Green");
    const RECT client = ClientOf(edit.m_hWnd);
    // The key is only a marker for where the gradient belongs. One pixel of it left over would
    // mean that a part of the background was not replaced.
    EXPECT_EQ(CountPixels(edit.m_hWnd, client, COOL_COLOR_KEY), 0);
    EXPECT_GT(CountPixels(edit.m_hWnd, client, edit.Color(COOL_LUM_LIGHTER)), 10);
    // Where there is no text: the gradient, COOL_LUM at the centre and
    // darker towards the ends.
    const POINT centre{client.right / 2, client.bottom / 2};
    EXPECT_LE(ChannelDistance(ClientPixel(edit.m_hWnd, centre.x, centre.y), edit.Color(COOL_LUM)),
              10);
    // The same pixel, just inside the focus ring, is measured against two colours. Being nearer to
    // the dark one proves the falloff without fixing an exact shade.
    EXPECT_LT(
        ChannelDistance(ClientPixel(edit.m_hWnd, client.right - 2, 2), edit.Color(COOL_LUM_DARK)),
        ChannelDistance(ClientPixel(edit.m_hWnd, client.right - 2, 2), edit.Color(COOL_LUM)));
    // Focus: a ring in COOL_LUM.
    EXPECT_EQ(ClientPixel(edit.m_hWnd, 0, 0), edit.Color(COOL_LUM));
    EXPECT_EQ(ClientPixel(edit.m_hWnd, client.right - 1, client.bottom - 1), edit.Color(COOL_LUM));
    EXPECT_TRUE(edit.HasFocus());

    // The border outside the client area: a sunken ring of the skin.
    POINT corner{0, 0};
    RECT window{};
    ::GetWindowRect(edit.m_hWnd, &window);
    // The border lies outside the edit's client area, so its corners are read through the dialog,
    // in the dialog's client coordinates. The right and bottom edges of a window rectangle are
    // exclusive, hence the - 1 below.
    corner = POINT{window.left, window.top};
    ::ScreenToClient(dialog->m_hWnd, &corner);
    EXPECT_EQ(ClientPixel(dialog->m_hWnd, corner.x, corner.y), edit.Color(COOL_BACK_DARK));
    EXPECT_EQ(ClientPixel(dialog->m_hWnd, corner.x + (window.right - window.left) - 1,
                          corner.y + (window.bottom - window.top) - 1),
              edit.Color(COOL_BACK_LIGHT));
}

TEST_F(CoolEditListTest, AnEditsColoursAreTheKitsOnTheKey) {
    struct Case {
        UINT message;
        int role;
    };
    // The same read-only edit is sent under all three messages, so the text colour is shown to
    // follow the message and not the style of the control.
    for (const Case& c :
         {Case{WM_CTLCOLOREDIT, COOL_LUM_LIGHTER}, Case{WM_CTLCOLORSTATIC, COOL_LUM},
          Case{WM_CTLCOLORMSGBOX, COOL_LUM_LIGHTER}}) {
        // The device context is fetched anew for each case, so that a text colour or background
        // mode left by the last case cannot pass for an answer to this one.
        HDC dc = ::GetDC(readOnly.m_hWnd);
        const LRESULT brush =
            ::SendMessageW(dialog->m_hWnd, c.message, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(readOnly.m_hWnd));
        ASSERT_NE(brush, 0) << c.message;
        LOGBRUSH described{};
        ::GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof described, &described);
        EXPECT_EQ(described.lbColor, COOL_COLOR_KEY) << c.message;
        EXPECT_EQ(::GetTextColor(dc), readOnly.Color(c.role)) << c.message;
        EXPECT_EQ(::GetBkMode(dc), TRANSPARENT) << c.message;
        ::ReleaseDC(readOnly.m_hWnd, dc);
    }
    // The read-only edit draws its text in COOL_LUM.
    EXPECT_GT(CountPixels(readOnly.m_hWnd, ClientOf(readOnly.m_hWnd), readOnly.Color(COOL_LUM)),
              10);
    EXPECT_TRUE(edit.SetLook(0));
    EXPECT_FALSE(edit.SetLook(2));
}

TEST_F(CoolEditListTest, AnEditsHelpComesWithTheMouseAndGoesWithIt) {
    zk3x::ui::testing::MouseMove(CentreOnScreen(readOnly.m_hWnd));
    PumpMessages();
    EXPECT_TRUE(readOnly.IsHovering());
    ASSERT_EQ(g_bar.size(), 1u);
    EXPECT_EQ(g_bar[0].id, kReadOnlyId);
    // With the capture held, the edit also receives the next mouse move, which falls outside its
    // window. That move ends the hover.
    EXPECT_EQ(::GetCapture(), readOnly.m_hWnd);
    zk3x::ui::testing::MouseMove(POINT{900, 700});
    PumpMessages();
    EXPECT_FALSE(readOnly.IsHovering());
    ASSERT_EQ(g_bar.size(), 2u);
    EXPECT_TRUE(g_bar[1].cleared());
    EXPECT_NE(::GetCapture(), readOnly.m_hWnd);

    // A focus change while the mouse is over the edit ends the hover and
    // gives the mouse back.
    zk3x::ui::testing::MouseMove(CentreOnScreen(edit.m_hWnd));
    PumpMessages();
    ASSERT_EQ(::GetCapture(), edit.m_hWnd);
    // The mouse stays where it is, so only the loss of focus can end this hover. Afterwards no
    // window at all may hold the capture.
    readOnly.SetFocus();
    PumpMessages();
    EXPECT_FALSE(edit.IsHovering());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(CoolEditListTest, DeletingAListsItemsClearsItsPictureBeforeTheNextDrawing) {
    for (const wchar_t* name : {L"Midnight Blue", L"Green", L"Control Panel"})
        list.InsertItem(list.GetItemCount(), name);
    PumpMessages();
    HWND hwnd = list.m_hWnd;
    const RECT client = ClientOf(hwnd);
    const COLORREF text = list.Color(COOL_LUM_LIGHTER);
    EXPECT_GT(CountPixels(hwnd, client, text), 20);
    EXPECT_FALSE(list.ClearsItems());
    // The list's own colours follow the skin.
    EXPECT_EQ(static_cast<COLORREF>(list.SendMessage(LVM_GETBKCOLOR)), list.Color(COOL_LUM));
    EXPECT_EQ(static_cast<COLORREF>(list.SendMessage(LVM_GETTEXTCOLOR)), text);

    list.DeleteAllItems();
    // Deleting only sets the flag. The drawing done in the next pump clears the old rows and
    // resets it, so the flag has to be read before pumping.
    EXPECT_TRUE(list.ClearsItems());
    PumpMessages();
    KeepPicture(dialog->m_hWnd, "list-emptied");
    EXPECT_FALSE(list.ClearsItems());
    EXPECT_EQ(CountPixels(hwnd, client, text), 0);
    // What shows is the gradient: COOL_LUM at the centre, and the ring.
    EXPECT_LE(ChannelDistance(ClientPixel(hwnd, client.right / 2, client.bottom / 2),
                              list.Color(COOL_LUM)),
              10);
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), list.Color(COOL_LUM_DARK));

    list.InsertItem(0, L"Green");
    // Deleting a single item raises the flag as well. Nothing is pumped here, so no drawing can
    // reset it before the check.
    list.DeleteItem(0);
    EXPECT_TRUE(list.ClearsItems());
}

TEST_F(CoolEditListTest, AListFollowsFocusEnablingAndColourChanges) {
    list.InsertItem(0, L"Green");
    list.SetFocus();
    PumpMessages();
    HWND hwnd = list.m_hWnd;
    const RECT client = ClientOf(hwnd);
    EXPECT_TRUE(list.HasFocus());
    EXPECT_EQ(ClientPixel(hwnd, 0, 0), list.Color(COOL_LUM_LIGHT));
    EXPECT_EQ(ClientPixel(hwnd, client.right - 1, client.bottom - 1), list.Color(COOL_LUM_LIGHT));

    list.EnableWindow(FALSE);
    PumpMessages();
    // Once disabled, the colour the list reports is the system's face colour, while the picture
    // below its single row is drawn in the skin's dark shade.
    EXPECT_EQ(static_cast<COLORREF>(list.SendMessage(LVM_GETBKCOLOR)),
              ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ClientPixel(hwnd, client.right / 2, client.bottom - 5), list.Color(COOL_LUM_DARK));
    list.EnableWindow(TRUE);

    EXPECT_EQ(::SendMessageW(hwnd, WM_COOL_SETCOLOR, COOL_LUM, RGB(150, 40, 40)), 1);
    PumpMessages();
    // The point is near the bottom edge, where the gradient is darker than at the centre, hence
    // the wide tolerance of 40. The colour the list reports must match exactly.
    EXPECT_LE(
        ChannelDistance(ClientPixel(hwnd, client.right / 2, client.bottom - 10), RGB(150, 40, 40)),
        40);
    EXPECT_EQ(static_cast<COLORREF>(list.SendMessage(LVM_GETBKCOLOR)), RGB(150, 40, 40));
}

} // namespace
