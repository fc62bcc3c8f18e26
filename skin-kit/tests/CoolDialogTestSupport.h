// What the tests of the kit's dialogs, pages, combo boxes, edits and lists
// share beyond the kit's test support: dialogs made from templates in
// memory with kit controls bound by data exchange, and bitmap files to load
// as their backgrounds.
#pragma once

#include "platform/ui/framework/dialog.h"
#include "platform/ui/shell/dialog_template.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/tests/kit_test_support.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace zk3x::skin::testing {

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

} // namespace zk3x::skin::testing
