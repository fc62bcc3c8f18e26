// A font as drawn: the installed face that a logical font maps to (through
// fontconfig; the Windows dialog faces map to a face of the same widths when
// one is installed, else to the installed sans face), its
// pixel size, its metrics in the manner of TEXTMETRIC, and glyph pictures with
// fallback to other installed faces for characters the face lacks.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk3x::gdi {

struct GlyphImage {
    int advance = 0; // pixels to the next glyph
    int left = 0;    // from the pen position to the picture's left edge
    int top = 0;     // from the baseline up to the picture's top edge
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width × height, 0 to 255
};

struct FontMetrics {
    int height = 0; // ascent + descent: the cell height
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlineOffset = 0; // below the baseline
    int lineThickness = 1;
};

class FontFace {
public:
    // The face for a logical font; faces are shared between fonts that ask
    // for the same thing. Never null: when nothing matches, the first sans
    // face found stands in, and when no font is installed at all the face
    // draws nothing but still measures.
    static std::shared_ptr<FontFace> For(const LOGFONTW& font);

    virtual ~FontFace() = default;
    virtual const FontMetrics& Metrics() const = 0;
    virtual const GlyphImage& Glyph(char32_t ch) = 0;
    // The family of the installed face, for GetTextFace.
    virtual std::wstring FamilyName() const = 0;
    bool Monochrome() const { return monochrome_; }

protected:
    bool monochrome_ = false;
};

// Maps a face name of the Windows world onto what fontconfig is asked for:
// "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif" and "Tahoma" become
// "Tahoma" when a face of that family is installed (or its files lie where
// fonts-wine puts them), else "DejaVu Sans", which is wider.
std::string InstalledFamilyFor(const std::wstring& face, BYTE pitchAndFamily);

} // namespace zk3x::gdi
