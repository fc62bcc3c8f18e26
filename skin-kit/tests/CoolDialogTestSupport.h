// What the tests of the kit's dialogs, pages, combo boxes, edits and lists
// share: private folders and the headless display before any window, dialogs
// made from templates in memory with kit controls bound by data exchange,
// a main window that records its message bar, and pictures of windows for a
// person to look at (written when ZK3X_KIT_PICTURES names a folder).
#pragma once

#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/dialog.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolDC.h"
#include "skin-kit/CoolDialog.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

namespace kit_test {

inline const bool g_isolated = [] {
    char folder[] = "/tmp/zk3x-kit-dialogs-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        std::abort();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
        ::setenv(name, folder, 1);
    ::setenv("ZK3X_UI", "headless", 1);
    ::unsetenv("ZK3X_SNAPSHOT");
    static std::string made = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return true;
}();

inline std::filesystem::path ScratchFolder() {
    return std::filesystem::path(std::getenv("XDG_STATE_HOME"));
}

using zk3x::shell::DialogItemTemplate;
using zk3x::shell::DialogTemplate;
using zk3x::shell::NameOrOrdinal;

inline DialogItemTemplate Item(WORD id, WORD atom, const wchar_t* text, DWORD style, short x,
                               short y, short cx, short cy) {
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

inline DialogItemTemplate ClassItem(WORD id, const wchar_t* className, DWORD style, short x,
                                    short y, short cx, short cy) {
    DialogItemTemplate item = Item(id, 0, L"", style, x, y, cx, cy);
    item.windowClass = NameOrOrdinal::Text(className);
    return item;
}

// A kit dialog from a template in memory; the controls listed in `bound`
// are bound to kit members by data exchange.
class TemplateDialog : public CCoolDialog {
public:
    explicit TemplateDialog(const DialogTemplate& t, CWnd* parent = nullptr)
        : CCoolDialog(parent), binary_(zk3x::shell::EncodeDialogTemplate(t)) {
        InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()), parent);
    }
    BOOL CreateModeless(CWnd* parent = nullptr) {
        return CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(binary_.data()), parent);
    }
    void Bind(int id, CWnd& control) { bound_.emplace_back(id, &control); }
    void DoDataExchange(CDataExchange* dx) override {
        for (auto& [id, control] : bound_)
            DDX_Control(dx, id, *control);
    }

private:
    std::vector<std::uint8_t> binary_;
    std::vector<std::pair<int, CWnd*>> bound_;
};

inline DialogTemplate BasicTemplate(DWORD style, const wchar_t* title = L"Kit") {
    DialogTemplate t;
    t.style = style;
    t.title = title;
    t.cx = 160;
    t.cy = 90;
    return t;
}

// The message bar of a main window: what it was told, in order.
struct BarEntry {
    WPARAM id;
    std::wstring text;
    bool cleared() const { return id == 0 && text.empty(); }
};
inline std::vector<BarEntry> g_bar;

inline LRESULT MainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETMESSAGESTRING) {
        g_bar.push_back({wParam, lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L""});
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A hidden main window for the kit's hover help.
inline HWND MakeMainWindow() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MainProcedure;
        wc.lpszClassName = L"KitDialogTestMain";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return ::CreateWindowExW(0, L"KitDialogTestMain", L"main", WS_POPUP, 600, 600, 20, 20, nullptr,
                             nullptr, nullptr, nullptr);
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)g_isolated;
        zk3x::controls::EnsureStandardControls();
        g_bar.clear();
        main_ = MakeMainWindow();
        zk3x::skin::SetMainWindow(main_);
        zk3x::ui::testing::MouseMove(POINT{900, 700});
    }
    void TearDown() override {
        zk3x::skin::SetMainWindow(nullptr);
        if (::IsWindow(main_))
            ::DestroyWindow(main_);
        zk3x::skin::testing::ClearLayeredWindowEntry();
        zk3x::skin::testing::ClearWindowsVersion();
        zk3x::ui::testing::PumpMessages();
    }
    HWND main_ = nullptr;
};

inline POINT ScreenPointOf(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(hwnd, &point);
    return point;
}

inline POINT CentreOnScreen(HWND hwnd) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// How many pixels of the client rectangle `area` of `hwnd` have `color`.
inline int CountPixels(HWND hwnd, const RECT& area, COLORREF color) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (zk3x::ui::testing::ClientPixel(hwnd, x, y) == color)
                ++count;
    return count;
}

inline RECT ClientOf(HWND hwnd) {
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    return rect;
}

// The picture of a top-level window as a PNG in $ZK3X_KIT_PICTURES, for a
// person to look at; nothing without it.
inline void KeepPicture(HWND topLevel, const std::string& name) {
    const char* folder = std::getenv("ZK3X_KIT_PICTURES");
    if (folder == nullptr || *folder == '\0')
        return;
    if (auto picture = zk3x::ui::testing::WindowPicture(topLevel))
        zk3x::gdi::WritePng(std::filesystem::path(folder) / (name + ".png"), *picture);
}

// A 24-bit bottom-up bitmap file of one colour with a marker square at the
// top left.
inline bool WriteBitmapFile(const std::filesystem::path& path, int width, int height,
                            COLORREF color, COLORREF marker) {
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> file(54 + pixels, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = (x < 4 && y < 4) ? marker : color;
            // Rows are stored bottom-up.
            const std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
            file[at] = GetBValue(c);
            file[at + 1] = GetGValue(c);
            file[at + 2] = GetRValue(c);
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    std::fclose(out);
    return written;
}

} // namespace kit_test
