// The hyperlink on the headless display: attaching to a static text, its
// styles and colours, hover with capture and the hand cursor, opening on
// release or space with the address as one argument of the opener, the
// ".htm" command fallback and the error texts.
#include "desktop-utilities/QVHyperLink.h"
#include "platform/settings/registry.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/shell/shell_execute.h"
#include "platform/ui/wm/bell.h"
#include "platform/ui/wm/ui_testing.h"
#include "tests/support/private_run.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-hyperlink-test");

namespace ui = zk3x::ui::testing;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr COLORREF kWhite = RGB(255, 255, 255);

POINT Centre(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A program that records its arguments, one file per start, one line each.
fs::path WriteRecorder(const fs::path& folder, const char* name) {
    const fs::path script = folder / name;
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/calls/$$\"\n"
                             "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    ::chmod(script.c_str(), 0755);
    fs::create_directories(folder / "calls");
    return script;
}

class HyperLink : public ::testing::Test {
protected:
    void SetUp() override {
        (void)isolated;
        zk3x::controls::EnsureStandardControls();
        ::setenv("SystemRoot", ZK3X_TEST_WINDOWS_DIR, 1);
        char pattern[] = "/tmp/zk3x-link-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        WriteRecorder(folder_, "xdg-open");
        ::setenv("PATH", (folder_.string() + ":" + savedPath_).c_str(), 1);

        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.lpszClassName = L"QVHyperLinkTestParent";
        wc.hbrBackground = ::CreateSolidBrush(kWhite);
        ::RegisterClassW(&wc);
        ASSERT_TRUE(parent_.CreateEx(0, L"QVHyperLinkTestParent", L"link test",
                                     WS_OVERLAPPED | WS_VISIBLE, 200, 200, 400, 200, nullptr,
                                     nullptr));
        font_ = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"MS Shell Dlg");
        ui::MouseMove(POINT{1200, 1000});
        ui::PumpMessages();
    }
    void TearDown() override {
        link_.reset();
        parent_.DestroyWindow();
        ::DeleteObject(font_);
        ui::PumpMessages();
        ::setenv("PATH", savedPath_.c_str(), 1);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L".htm");
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"zk3xtest.htmlfile");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A static text at (20, 20, 300 x 30) of the parent, made a link.
    CQVHyperLink& Attach(const wchar_t* text, DWORD style = SS_LEFT, bool font = true,
                         const std::wstring& url = {}) {
        HWND hwnd =
            ::CreateWindowExW(0, L"Static", text, WS_CHILD | WS_VISIBLE | style, 20, 20, 300, 30,
                              parent_.m_hWnd, reinterpret_cast<HMENU>(1006), nullptr, nullptr);
        if (font)
            ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        link_ = std::make_unique<CQVHyperLink>();
        if (!url.empty())
            link_->SetURL(url);
        link_->SubclassWindow(hwnd);
        ui::PumpMessages();
        return *link_;
    }
    // The argument lists of the recorder's starts, once `count` have come.
    Lines Calls(std::size_t count) {
        std::vector<fs::path> files;
        for (int i = 0; i < 500; ++i) {
            files.clear();
            for (const auto& entry : fs::directory_iterator(folder_ / "calls"))
                if (entry.path().extension() != ".tmp")
                    files.push_back(entry.path());
            if (files.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Lines calls;
        for (const auto& file : files) {
            std::ifstream in(file);
            std::string all, line;
            while (std::getline(in, line))
                all += (all.empty() ? "" : "|") + line;
            calls.push_back(all);
        }
        return calls;
    }
    SIZE TextSize(const wchar_t* text, HFONT font) {
        HDC dc = ::GetDC(parent_.m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(parent_.m_hWnd, dc);
        return size;
    }
    RECT PlaceInParent(const CQVHyperLink& link) {
        RECT r{};
        link.GetWindowRect(&r);
        parent_.ScreenToClient(&r);
        return r;
    }

    fs::path folder_;
    std::string savedPath_;
    CWnd parent_;
    HFONT font_ = nullptr;
    std::unique_ptr<CQVHyperLink> link_;
};

TEST_F(HyperLink, AttachingTakesTheTextAsAddressUnderlinesFitsAndLoadsTheHand) {
    CQVHyperLink& link = Attach(L"https://example.com/zk32");
    EXPECT_EQ(link.GetLinkStyle(), 21u);
    EXPECT_EQ(link.GetURL(), L"https://example.com/zk32");
    EXPECT_EQ(link.ToolTip().GetText(&link, 1), L"https://example.com/zk32");
    EXPECT_TRUE(link.GetExStyle() & WS_EX_TRANSPARENT);
    LOGFONTW logFont{};
    ::GetObjectW(link.GetFont(), sizeof logFont, &logFont);
    EXPECT_EQ(logFont.lfUnderline, 1);
    const SIZE text = TextSize(L"https://example.com/zk32", link.GetFont());
    const RECT place = PlaceInParent(link);
    EXPECT_EQ(place.left, 20);
    EXPECT_EQ(place.top, 20);
    // Two pixels of room, so the static never breaks the line at a word.
    EXPECT_EQ(place.right - place.left, text.cx + 2);
    EXPECT_EQ(place.bottom - place.top, text.cy);
    {
        // As the static draws it, breaking at words: still one line.
        link.SetLinkText(L"Visit the KORVEL Homepage");
        const RECT fitted = PlaceInParent(link);
        RECT wrapped{0, 0, fitted.right - fitted.left, 0};
        HDC dc = ::GetDC(parent_.m_hWnd);
        HGDIOBJ old = ::SelectObject(dc, link.GetFont());
        ::DrawTextW(dc, L"Visit the KORVEL Homepage", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
        ::SelectObject(dc, old);
        ::ReleaseDC(parent_.m_hWnd, dc);
        EXPECT_EQ(wrapped.bottom - wrapped.top, fitted.bottom - fitted.top)
            << "the fitted text breaks onto a second line the link doesn't show";
        link.SetLinkText(L"https://example.com/zk32");
    }
    ASSERT_NE(CQVHyperLink::SharedCursor(), nullptr);
    EXPECT_EQ(zk3x::gdi::SystemImageId(CQVHyperLink::SharedCursor()), 32649u) << "the hand";

    link.ModifyLinkStyle(CQVHyperLink::LinkUnderline, 0);
    ::GetObjectW(link.GetFont(), sizeof logFont, &logFont);
    EXPECT_EQ(logFont.lfUnderline, 0);
    EXPECT_FALSE(link.ModifyLinkStyle(CQVHyperLink::LinkAutoSize, CQVHyperLink::LinkAutoSize));
    EXPECT_EQ(link.GetLinkStyle(), 20u) << "a bit in both masks changes nothing";
}

TEST_F(HyperLink, FittingFollowsTheAlignmentAndAnEmptyTextTakesTheAddress) {
    struct Case {
        DWORD style;
        int left, top; // where the fitted text lands in the 300 x 30 box at (20, 20)
    };
    SIZE text = TextSize(L"Visit", font_);
    text.cx += 2; // the room the fitting leaves
    const Case cases[] = {
        {SS_LEFT, 20, 20},
        {SS_RIGHT, 320 - text.cx, 20},
        {SS_CENTER | SS_CENTERIMAGE, 20 + (300 - text.cx) / 2, 20 + (30 - text.cy) / 2},
    };
    for (const auto& c : cases) {
        CQVHyperLink& link = Attach(L"Visit", c.style);
        link.ModifyLinkStyle(CQVHyperLink::LinkUnderline, 0);
        const RECT place = PlaceInParent(link);
        EXPECT_EQ(place.left, c.left) << c.style;
        EXPECT_EQ(place.top, c.top) << c.style;
        link.DestroyWindow();
    }
    CQVHyperLink& noFont = Attach(L"", SS_LEFT, false, L"https://example.com/");
    EXPECT_EQ(noFont.GetWindowText(), L"https://example.com/");
    EXPECT_EQ(noFont.GetLinkStyle() & CQVHyperLink::LinkAutoSize, 0u) << "no font, no fitting";
    EXPECT_EQ(PlaceInParent(noFont).right, 320);
}

TEST_F(HyperLink, ColourFollowsTheStateAndTheDefaultNeverUsesHover) {
    CQVHyperLink::SetLinkColours(RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4));
    CQVHyperLink& link = Attach(L"Link");
    EXPECT_EQ(link.CurrentColour(), RGB(1, 1, 1));
    ui::MouseMove(Centre(link.m_hWnd));
    ui::PumpMessages();
    ASSERT_TRUE(link.IsHovering());
    EXPECT_EQ(link.CurrentColour(), RGB(1, 1, 1)) << "no LinkHoverColour";
    link.ModifyLinkStyle(0, CQVHyperLink::LinkHoverColour);
    EXPECT_EQ(link.CurrentColour(), RGB(4, 4, 4));
    link.ModifyLinkStyle(CQVHyperLink::LinkHoverColour, 0);
    link.SetFocus();
    ui::PumpMessages();
    EXPECT_EQ(link.CurrentColour(), RGB(2, 2, 2)) << "active";
    link.ModifyLinkStyle(0, CQVHyperLink::LinkNoActiveColour);
    EXPECT_EQ(link.CurrentColour(), RGB(1, 1, 1));
    parent_.SetFocus();
    ui::PumpMessages();
    EXPECT_FALSE(link.IsActive());
    EXPECT_FALSE(link.IsHovering()) << "losing the focus ends the hover";

    // Painted see-through: the text's colour on the parent's background.
    bool text = false, background = false;
    RECT client{};
    link.GetClientRect(&client);
    for (int x = 0; x < client.right; ++x)
        for (int y = 0; y < client.bottom; ++y) {
            const COLORREF pixel = ui::ClientPixel(link.m_hWnd, x, y);
            text = text || pixel == RGB(1, 1, 1);
            background = background || pixel == kWhite;
        }
    EXPECT_TRUE(text);
    EXPECT_TRUE(background);
    CQVHyperLink::SetLinkColours(RGB(0, 0, 255), RGB(0, 128, 128), RGB(128, 0, 128),
                                 RGB(255, 0, 0));
}

TEST_F(HyperLink, HoverCapturesShowsTheHandAndAClickOpensTheAddressOnce) {
    CQVHyperLink& link = Attach(L"Visit us", SS_LEFT, true, L"https://example.com/a b;c&d");
    const POINT centre = Centre(link.m_hWnd);
    ui::MouseMove(centre);
    ui::PumpMessages();
    EXPECT_TRUE(link.IsHovering());
    EXPECT_EQ(::GetCapture(), link.m_hWnd);
    EXPECT_EQ(::GetCursor(), CQVHyperLink::SharedCursor());

    ui::MouseButton(0, true, centre);
    ui::PumpMessages();
    EXPECT_EQ(CWnd::GetFocus(), &link) << "LinkTakeFocus";
    EXPECT_TRUE(Calls(0).empty()) << "nothing on the press";
    ui::MouseButton(0, false, centre);
    ui::PumpMessages();
    EXPECT_EQ(Calls(1), Lines{"https://example.com/a b;c&d"});
    EXPECT_TRUE(link.IsVisited());

    // Out of the link before the release: the hover ends, nothing opens.
    ui::MouseButton(0, true, centre);
    ui::PumpMessages();
    ui::MouseMove(POINT{centre.x, centre.y + 100});
    ui::PumpMessages();
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(::GetCapture(), nullptr);
    ui::MouseButton(0, false, POINT{centre.x, centre.y + 100});
    ui::PumpMessages();
    // The space key opens; another key doesn't.
    ui::Key('A', true, L'a');
    ui::Key(VK_SPACE, true, L' ');
    ui::PumpMessages();
    EXPECT_EQ(Calls(2), (Lines{"https://example.com/a b;c&d", "https://example.com/a b;c&d"}));
}

TEST_F(HyperLink, TheHtmCommandIsTheFallbackWithTheAddressAsOneArgument) {
    zk3x::shell::testing::SetOpener(folder_ / "no-opener");
    const fs::path browser = WriteRecorder(folder_, "browser");
    auto setDefault = [](const wchar_t* path, const std::wstring& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    };
    const std::wstring address = L"https://example.com/\"x\" $(y) `z`";
    EXPECT_EQ(CQVHyperLink::OpenURL(address.c_str(), SW_SHOW), SE_ERR_NOASSOC) << "no .htm";

    setDefault(L".htm", L"zk3xtest.htmlfile");
    const std::wstring command = L"zk3xtest.htmlfile\\shell\\open\\command";
    struct Case {
        std::wstring command;
        Lines calls;
    };
    const std::string a = "https://example.com/\"x\" $(y) `z`";
    const std::vector<Case> cases = {
        {L"\"" + browser.wstring() + L"\" -nohome \"%1\" -last", {"-nohome|" + a}},
        {browser.wstring() + L" -new %1", {"-new|" + a, "-nohome|" + a}},
        {browser.wstring() + L" --flag", {"--flag|" + a, "-new|" + a, "-nohome|" + a}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        setDefault(command.c_str(), cases[i].command);
        EXPECT_GT(CQVHyperLink::OpenURL(address.c_str(), SW_SHOW), 32);
        auto calls = Calls(i + 1);
        std::sort(calls.begin(), calls.end());
        EXPECT_EQ(calls, cases[i].calls);
    }
    zk3x::shell::testing::SetOpener({});
}

// The box of a failed open, read from a timer of its modal loop.
struct SeenBox {
    static inline std::wstring text;
    static inline bool icon = false;
    static void Look(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = ::GetActiveWindow();
        if (box == nullptr || ::GetDlgItem(box, zk3x::dialogs::kMessageBoxTextId) == nullptr)
            return;
        ::KillTimer(nullptr, id);
        wchar_t buffer[512] = {};
        ::GetDlgItemTextW(box, zk3x::dialogs::kMessageBoxTextId, buffer, 512);
        text = buffer;
        icon = ::GetDlgItem(box, zk3x::dialogs::kMessageBoxIconId) != nullptr;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

TEST_F(HyperLink, AFailedOpenBeepsAndExplainsAnEmptyAddressOpensNothing) {
    EXPECT_EQ(CQVHyperLink::OpenErrorText(2),
              L"Can't open link:\n\nThe specified file was not found.");
    EXPECT_EQ(CQVHyperLink::OpenErrorText(31),
              L"Can't open link:\n\nThere is no application associated\nwith the given filename "
              L"extension.");
    EXPECT_EQ(CQVHyperLink::OpenErrorText(26),
              L"Can't open link:\n\nA sharing violation occurred. ");
    EXPECT_EQ(CQVHyperLink::OpenErrorText(77), L"Can't open link:\n\nUnknown Error (77) occurred.");

    zk3x::shell::testing::SetOpener(folder_ / "no-opener");
    CQVHyperLink& link = Attach(L"Link", SS_LEFT, true, L"https://example.com/");
    zk3x::ui::testing::TakeBells();
    SeenBox::text.clear();
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &SeenBox::Look);
    link.SetFocus();
    ui::Key(VK_SPACE, true, L' ');
    ui::PumpMessages();
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(SeenBox::text, CQVHyperLink::OpenErrorText(SE_ERR_NOASSOC));
    EXPECT_TRUE(SeenBox::icon);
    const auto bells = zk3x::ui::testing::TakeBells();
    ASSERT_FALSE(bells.empty());
    EXPECT_EQ(bells.front(), static_cast<UINT>(MB_ICONEXCLAMATION)) << "before the box";
    EXPECT_FALSE(link.IsVisited());
    zk3x::shell::testing::SetOpener({});

    link.SetURL(L"");
    link.SetFocus();
    ui::Key(VK_SPACE, true, L' ');
    ui::PumpMessages();
    EXPECT_TRUE(zk3x::ui::testing::TakeBells().empty()) << "no box, no beep";
    link.SetURL(L"https://example.com/later");
    link.SetFocus();
    ui::Key(VK_SPACE, true, L' ');
    ui::PumpMessages();
    EXPECT_EQ(Calls(1), Lines{"https://example.com/later"}) << "the empty address started nothing";
}

} // namespace
