#include "platform/ui/controls/control_font.h"

namespace zk3x::controls::detail {

HFONT FontOr(HFONT font) {
    return font != nullptr ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

MeasureDC::MeasureDC(HFONT font) : hdc_(::CreateCompatibleDC(nullptr)) {
    if (hdc_)
        previous_ = ::SelectObject(hdc_, FontOr(font));
}

// The earlier font goes back in before DeleteDC, so the context no longer holds the caller's font,
// which is not deleted here.
MeasureDC::~MeasureDC() {
    if (hdc_) {
        ::SelectObject(hdc_, previous_);
        ::DeleteDC(hdc_);
    }
}

TEXTMETRICW Metrics(HFONT font) {
    TEXTMETRICW tm{};
    const MeasureDC dc(font);
    ::GetTextMetricsW(dc.get(), &tm);
    return tm;
}

SIZE Extent(HFONT font, std::wstring_view text) {
    SIZE size{0, 0};
    const MeasureDC dc(font);
    ::GetTextExtentPoint32W(dc.get(), text.data(), static_cast<int>(text.size()), &size);
    return size;
}

SIZE LabelExtent(HFONT font, std::wstring_view text) {
    RECT rect{0, 0, 0, 0};
    const MeasureDC dc(font);
    ::DrawTextW(dc.get(), text.data(), static_cast<int>(text.size()), &rect,
                DT_CALCRECT | DT_SINGLELINE);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace zk3x::controls::detail
