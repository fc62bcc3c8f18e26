/*
 * Creates the font a dialog template asks for and measures a font to get the pixel size of the
 * base units that scale its layout. When no device context or font can be had, or measuring fails,
 * the fixed shell dialog units stand in, so callers get units in every case.
 */
#include "platform/ui/dialogs/dialog_font.h"

#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"

namespace zk3x::dialogs {

namespace {

HFONT ShellDlgFont() {
    return CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
}

} // namespace

HFONT CreateTemplateFont(const zk3x::shell::DialogTemplate& t) {
    if (!t.HasFont())
        return nullptr;
    // A negative height asks for the character height instead of the cell height: 8 points give 8
    // × 96 / 72 = 10.67, the 11 that ShellDlgFont uses.
    const int height = -zk3x::shell::MulDivRounded(t.pointSize, 96, 72);
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, t.typeface.c_str());
}

zk3x::shell::DialogBaseUnits BaseUnitsOf(HFONT font) {
    zk3x::gdi::Owned<HFONT> fallback;
    if (font == nullptr) {
        fallback.Reset(ShellDlgFont());
        font = fallback.Get();
    }
    zk3x::gdi::Owned<HDC> dc(CreateCompatibleDC(nullptr));
    if (!dc || font == nullptr)
        return zk3x::shell::kShellDlgBaseUnits;
    HGDIOBJ previous = SelectObject(dc.Get(), font);
    // Dividing the width of 52 letters by 26 gives twice the average, so the last halving can
    // round: 338 / 26 = 13, (13 + 1) / 2 = 7.
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    TEXTMETRICW metrics{};
    const bool measured = GetTextExtentPoint32W(dc.Get(), kLetters, 52, &extent) &&
                          GetTextMetricsW(dc.Get(), &metrics);
    SelectObject(dc.Get(), previous);
    if (!measured || extent.cx <= 0 || metrics.tmHeight <= 0)
        return zk3x::shell::kShellDlgBaseUnits;
    // The average letter width rounded to the nearest pixel.
    return zk3x::shell::DialogBaseUnits{static_cast<int>((extent.cx / 26 + 1) / 2),
                                        static_cast<int>(metrics.tmHeight)};
}

zk3x::shell::DialogBaseUnits ShellDlgBaseUnits() {
    static const zk3x::shell::DialogBaseUnits units = BaseUnitsOf(nullptr);
    return units;
}

} // namespace zk3x::dialogs
