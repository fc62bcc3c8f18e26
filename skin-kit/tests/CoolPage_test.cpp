// The kit's property page in a kit sheet on the headless display: it paints
// nothing of its own, its children show the sheet's picture, it takes the
// sheet's skin and light point and passes skin changes on with the kit's
// font, and it answers the sheet's and others' notifications as it should.
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/tests/CoolDialogTestSupport.h"

namespace {

using namespace zk3x::skin::testing;

constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 240;

// A colour for every point of the sheet, so that a pixel tells where it
// was taken from.
COLORREF SheetColorAt(int x, int y) {
    return RGB(x % 256, y % 256, 120);
}

// A sheet with a skin, as the panel's own sheet is: it paints its picture
// and hands it out with its origin.
class KitSheet : public SkinnedWindow<CPropertySheet> {
public:
    KitSheet() : SkinnedWindow(L"ZK32 CONTROL PANEL") {}
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override {
        if (bitmap != nullptr)
            *bitmap = picture.get();
        return TRUE;
    }
    BOOL GetBackgroundOrigin(RECT* origin) override {
        if (origin != nullptr) {
            ::GetClientRect(m_hWnd, origin);
            ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
        }
        return TRUE;
    }
    BOOL OnInitDialog() override {
        MakePicture();
        ::SetWindowPos(m_hWnd, nullptr, 40, 30, kSheetWidth, kSheetHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return CPropertySheet::OnInitDialog();
    }

    void MakePicture() {
        picture = ScreenPicture(kSheetWidth, kSheetHeight);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(kSheetWidth) * kSheetHeight * 4);
        for (int y = 0; y < kSheetHeight; ++y) {
            for (int x = 0; x < kSheetWidth; ++x) {
                const COLORREF c = SheetColorAt(x, y);
                std::uint8_t* at = &bits[(static_cast<std::size_t>(y) * kSheetWidth + x) * 4];
                at[0] = GetBValue(c);
                at[1] = GetGValue(c);
                at[2] = GetRValue(c);
                at[3] = 0;
            }
        }
        picture->SetBitmapBits(static_cast<DWORD>(bits.size()), bits.data());
    }
};

DialogTemplate PageTemplate(const wchar_t* caption) {
    DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION;
    t.title = caption;
    t.cx = 150;
    t.cy = 100;
    // A flat kit button without caption shows only what lies behind it.
    t.items.push_back(Item(400, zk3x::shell::kAtomButton, L"", 0x8000, 10, 10, 40, 20));
    t.items.push_back(Item(401, zk3x::shell::kAtomStatic, L"plain", 0, 60, 10, 40, 10));
    return t;
}

class TestPage : public CCoolPropertyPage {
public:
    explicit TestPage(const wchar_t* caption)
        : binary_(zk3x::shell::EncodeDialogTemplate(PageTemplate(caption))) {
        m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary_.data());
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 400, flat); }
    BOOL OnInitDialog() override {
        placeAtInit = POINT{0, 0};
        ::MapWindowPoints(m_hWnd, ::GetParent(m_hWnd), &placeAtInit, 1);
        return CCoolPropertyPage::OnInitDialog();
    }
    // Where the page was while it took the sheet's light point.
    POINT placeAtInit{};
    BOOL CreateInside(CWnd* parent) { return CreateIndirect(m_lpDialogTemplate, parent); }
    CCoolButton flat;

private:
    std::vector<std::uint8_t> binary_;
};

class CoolPageTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        sheet.SetColor(COOL_BACK, RGB(65, 57, 56));
        sheet.SetColor(COOL_TEXT, RGB(255, 255, 255));
        sheet.SetColor(COOL_LUM, RGB(51, 111, 142));
        sheet.SetRenderMode(RM_GRADIENT | RM_EMBOSSED | RM_AUTOSHADES);
        sheet.SetLightPoint(POINT{200, 90});
        sheet.AddPage(&mixer);
        sheet.AddPage(&output);
        ASSERT_TRUE(sheet.Create());
        sheet.ShowWindow(SW_SHOW);
        PumpMessages();
    }
    void TearDown() override {
        sheet.DestroyWindow();
        KitTest::TearDown();
    }
    KitSheet sheet;
    TestPage mixer{L"Digital Mixer"};
    TestPage output{L"Output && Settings"};
};

TEST_F(CoolPageTest, APagePaintsNothingWhileItsChildrenShowTheSheetsPicture) {
    KeepPicture(sheet.m_hWnd, "page-in-sheet");
    HWND page = mixer.m_hWnd;
    ASSERT_NE(page, nullptr);
    POINT origin{0, 0};
    ::MapWindowPoints(page, sheet.m_hWnd, &origin, 1);
    // The page's own area: the sheet's pixels, untouched.
    const RECT client = ClientOf(page);
    for (POINT p : {POINT{2, 2}, POINT{client.right - 3, client.bottom - 3},
                    POINT{client.right / 2, client.bottom - 10}})
        EXPECT_EQ(ClientPixel(page, p.x, p.y), SheetColorAt(origin.x + p.x, origin.y + p.y))
            << p.x << "," << p.y;
    // The flat button copied the part of the sheet's picture under it.
    POINT button{0, 0};
    ::MapWindowPoints(mixer.flat.m_hWnd, sheet.m_hWnd, &button, 1);
    for (POINT p : {POINT{3, 3}, POINT{20, 10}, POINT{30, 15}})
        EXPECT_EQ(ClientPixel(mixer.flat.m_hWnd, p.x, p.y),
                  SheetColorAt(button.x + p.x, button.y + p.y))
            << p.x << "," << p.y;

    // The page hands on the sheet's picture and origin.
    CCoolBitmap* bitmap = nullptr;
    EXPECT_EQ(::SendMessageW(page, WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(&bitmap)), 1);
    EXPECT_EQ(bitmap, sheet.picture.get());
    RECT pageOrigin{}, sheetOrigin{};
    EXPECT_EQ(::SendMessageW(page, WM_COOL_GETBKORIGIN, 0, reinterpret_cast<LPARAM>(&pageOrigin)),
              1);
    sheet.GetBackgroundOrigin(&sheetOrigin);
    EXPECT_TRUE(::EqualRect(&pageOrigin, &sheetOrigin));
}

TEST_F(CoolPageTest, APageInsideAPageAsksItDirectlyAndAPageWithoutParentHasNoPicture) {
    TestPage inner(L"inner");
    ASSERT_TRUE(inner.CreateInside(&mixer));
    CCoolBitmap* bitmap = nullptr;
    EXPECT_TRUE(inner.GetBackgroundBitmap(&bitmap));
    EXPECT_EQ(bitmap, sheet.picture.get());
    EXPECT_FALSE(inner.GetBackgroundBitmap(nullptr));
    inner.DestroyWindow();

    TestPage alone(L"alone");
    EXPECT_FALSE(alone.GetBackgroundBitmap(&bitmap));
    RECT origin{};
    EXPECT_FALSE(alone.GetBackgroundOrigin(&origin));
}

TEST_F(CoolPageTest, APageTakesTheSheetsSkinAndLightPointAndHandsThemOnWithTheKitFont) {
    for (int role :
         {COOL_BACK, COOL_TEXT, COOL_LUM, COOL_PEAK_LOW, COOL_PEAK_HIGH, COOL_BACK_LIGHT})
        EXPECT_EQ(mixer.Color(role), sheet.Color(role)) << "role " << role;
    EXPECT_EQ(mixer.GetRenderMode(), sheet.GetRenderMode());
    // Seen from where the page was made.
    EXPECT_EQ(mixer.LightPoint().x, 200 - mixer.placeAtInit.x);
    EXPECT_EQ(mixer.LightPoint().y, 90 - mixer.placeAtInit.y);
    // Children: the skin, and the kit's normal font, kit control or not.
    EXPECT_EQ(mixer.flat.Color(COOL_TEXT), RGB(255, 255, 255));
    EXPECT_EQ(mixer.flat.GetRenderMode(), sheet.GetRenderMode());
    ASSERT_NE(CCoolAddOn::NormalFont(), nullptr);
    EXPECT_EQ(mixer.flat.GetFont(), CCoolAddOn::NormalFont());
    EXPECT_EQ(
        reinterpret_cast<HFONT>(::SendMessageW(::GetDlgItem(mixer.m_hWnd, 401), WM_GETFONT, 0, 0)),
        CCoolAddOn::NormalFont());

    // A change sent to the page reaches its children.
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_COOL_SETCOLOR, COOL_TEXT, RGB(1, 2, 3)), 1);
    EXPECT_EQ(mixer.Color(COOL_TEXT), RGB(1, 2, 3));
    EXPECT_EQ(mixer.flat.Color(COOL_TEXT), RGB(1, 2, 3));
    EXPECT_EQ(mixer.flat.Color(COOL_TEXT_DARK), CCoolAddOn::ScaleColor(RGB(1, 2, 3), 0.5f));
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_COOL_SETRENDERMODE, 0, RM_AUTOSHADES), 1);
    EXPECT_EQ(mixer.flat.GetRenderMode(), RM_AUTOSHADES);
    POINT light{5, 6};
    EXPECT_EQ(
        ::SendMessageW(mixer.m_hWnd, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&light)),
        1);
    EXPECT_EQ(mixer.LightPoint().x, 5);
    int mode = 0;
    EXPECT_EQ(
        ::SendMessageW(mixer.m_hWnd, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)), 1);
    EXPECT_EQ(mode, RM_AUTOSHADES);
    // Pages are windows, not controls: no layout record.
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_COOL_GETLAYOUT, 0, 0), 0);
}

TEST_F(CoolPageTest, KillActiveFromTheSheetIsTheSheetsAndFromAnyoneElseIsRefused) {
    // The sheet's own change of pages asks the page's framework handling.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);

    HWND tab = sheet.GetTabControl()->m_hWnd;
    NMHDR other{tab, 0, PSN_KILLACTIVE};
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), 1);
    NMHDR fromSheet{sheet.m_hWnd, 0, PSN_KILLACTIVE};
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&fromSheet)), 0);
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_NCPAINT, 1, 0), 0);
    EXPECT_EQ(::SendMessageW(mixer.m_hWnd, WM_KICKIDLE, 0, 0), 0);
}

} // namespace
