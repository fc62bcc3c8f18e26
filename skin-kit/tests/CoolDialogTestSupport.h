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
#include "tests/support/bitmap_file.h"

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

using zk3x::testing::WriteBitmapFile;

} // namespace zk3x::skin::testing
