/*
 * Turns a logical font into measurements and glyph pictures, using fontconfig to choose font files
 * and FreeType to read them. FontFace::For looks in a cache of weak references first. On a miss it
 * maps the face name to a family, asks fontconfig for the best match and builds a FreeTypeFace,
 * which works out its pixel size and metrics at once. Glyphs are drawn on first request and kept,
 * and a character the chosen face lacks is looked for in fontconfig's sorted list of other fonts.
 * The lock, the FreeType library and the cache are shared by the whole process, and For and Glyph
 * hold the lock while they touch them.
 */
#include "platform/ui/gdi/font_face.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace zk3x::gdi {

namespace {

// One lock for all font work: FreeType faces and fontconfig are not shared
// between threads safely on their own.
std::recursive_mutex& FontLock() {
    // Recursive because For holds it while it calls InstalledFamilyFor and builds a face whose
    // constructor may call Glyph, and both lock again. It is allocated and never freed, so it
    // still works while static objects are being destroyed.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

FT_Library Library() {
    // Initialised once. A failure is remembered as null for the rest of the process, and OpenFace
    // then returns null for every file.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            return static_cast<FT_Library>(nullptr);
        return lib;
    }();
    return library;
}

std::string Lower(const std::wstring& s) {
    std::string out;
    // Any character outside ASCII becomes '?', so such a name can't equal an entry in the ASCII
    // tables of InstalledFamilyFor. The result is for comparison only; the name passed on to
    // fontconfig comes from Utf8.
    for (wchar_t c : s)
        out.push_back(static_cast<char>(c < 0x80 ? std::towlower(static_cast<wint_t>(c)) : '?'));
    return out;
}

std::string Utf8(const std::wstring& s) {
    std::string out;
    for (wchar_t wc : s) {
        // Each wide character is taken as a whole code point, not as half of a surrogate pair.
        // U+00E9 gives the two bytes C3 A9: 0xC0 | 3, then 0x80 | 0x29. Values from 0x110000 up
        // are dropped.
        const auto c = static_cast<char32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A font file may hold several faces, so a face is named by its path and its index in that file.
// The ordering lets it serve as a map key.
struct FaceFile {
    std::string path;
    int index = 0;
    bool operator<(const FaceFile& o) const {
        return std::tie(path, index) < std::tie(o.path, o.index);
    }
};

// A font file mapped into memory once for all the faces opened from it: a
// face per size and weight, each mapping the file on its own, would keep the
// same pages resident several times over.
class MappedFile {
public:
    // Returns the live mapping of the path or makes a new one, and null when the file can't be
    // opened, is empty or can't be mapped. The table has no lock of its own: callers hold
    // FontLock.
    static std::shared_ptr<const MappedFile> Of(const std::string& path) {
        // Weak references, so a file is unmapped when the last face opened from it goes, and
        // mapped afresh if it is needed again.
        static auto* mapped = new std::map<std::string, std::weak_ptr<const MappedFile>>;
        if (auto existing = (*mapped)[path].lock())
            return existing;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat info {};
        void* data = MAP_FAILED;
        // Mapping a length of zero fails, so an empty file is left at MAP_FAILED. The descriptor
        // can be closed straight after, because a mapping doesn't depend on it.
        if (::fstat(fd, &info) == 0 && info.st_size > 0)
            data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE,
                          fd, 0);
        ::close(fd);
        if (data == MAP_FAILED)
            return nullptr;
        // The constructor is private, which std::make_shared couldn't reach, hence the plain new.
        std::shared_ptr<const MappedFile> made(
            new MappedFile(data, static_cast<std::size_t>(info.st_size)));
        (*mapped)[path] = made;
        return made;
    }

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { ::munmap(data_, size_); }

    const FT_Byte* Bytes() const { return static_cast<const FT_Byte*>(data_); }
    FT_Long Size() const { return static_cast<FT_Long>(size_); }

private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_;
    std::size_t size_;
};

// An opened face at one size.
struct SizedFace {
    std::shared_ptr<const MappedFile> file; // outlives the face, which reads from it
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    // The body of a destructor runs before the members are destroyed, so the face is closed while
    // its file is still mapped.
    ~SizedFace() {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

// Opens a face scaled to em pixels, or returns null when the library, the file or the face can't
// be had. Bold and italic are wishes: they only decide whether Render has to imitate a style.
std::unique_ptr<SizedFace> OpenFace(const FaceFile& file, double em, bool bold, bool italic) {
    FT_Library lib = Library();
    if (lib == nullptr)
        return nullptr;
    auto sized = std::make_unique<SizedFace>();
    sized->file = MappedFile::Of(file.path);
    if (!sized->file)
        return nullptr;
    // FreeType doesn't copy the bytes given to it, so the mapping has to stay for as long as the
    // face does.
    if (FT_New_Memory_Face(lib, sized->file->Bytes(), sized->file->Size(), file.index,
                           &sized->face) != 0) {
        sized->face = nullptr;
        return nullptr;
    }
    // The size is in 64ths of a point, and at 72 dots per inch a point is one pixel: an em of 13.5
    // becomes 864. The zero width means the same as the height.
    FT_Set_Char_Size(sized->face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
    // A style is imitated only when the file doesn't already have it; otherwise a true bold would
    // be thickened twice.
    sized->synthBold = bold && (sized->face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    sized->synthItalic = italic && (sized->face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    return sized;
}

class FreeTypeFace final : public FontFace {
public:
    // Takes ownership of the pattern, which must already have gone through fontconfig's
    // substitutions, since FaceWith sorts by it later. If the primary face can't be opened, the
    // metrics come from the default proportions below.
    FreeTypeFace(const LOGFONTW& lf, FcPattern* pattern, const FaceFile& primary)
        : pattern_(pattern), bold_(lf.lfWeight >= FW_SEMIBOLD), italic_(lf.lfItalic != 0) {
        monochrome_ = lf.lfQuality == NONANTIALIASED_QUALITY;
        // A positive height can be turned into an em only once the face's proportions are known,
        // so the face is opened first at an arbitrary size just to read them. The values read are
        // in font units and don't depend on that size.
        auto probe = OpenFace(primary, 16, false, false);
        double ascentUnits = 0.8, descentUnits = 0.2, gapUnits = 0;
        double avgUnits = 0, upem = 1;
        if (probe) {
            FT_Face f = probe->face;
            // A double, so that the divisions below keep their fractions.
            upem = f->units_per_EM > 0 ? f->units_per_EM : 1000;
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
            if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
                ascentUnits = os2->usWinAscent / upem;
                descentUnits = os2->usWinDescent / upem;
                avgUnits = os2->xAvgCharWidth / upem;
            } else {
                ascentUnits = f->ascender / upem;
                // FreeType gives the descender as a negative number below the baseline; the
                // metrics want it positive.
                descentUnits = -f->descender / upem;
            }
            // What the line spacing has beyond ascent and descent, never less than zero.
            gapUnits = std::max(0.0, (f->height - (f->ascender - f->descender)) / upem);
            family_ = f->family_name != nullptr ? f->family_name : "";
        }
        // Windows reads a positive height as the cell height (ascent and
        // descent) and a negative one as the character height (the em).
        double em = 12;
        // With an ascent of 0.9 and a descent of 0.3 the cell is 1.2 ems. A height of 16 then
        // gives an em of 13.33, an ascent of 12 and a descent of 4. A height of -16 gives an em of
        // 16, an ascent of 14, a descent of 5 and so a cell of 19. A height of 0 keeps the em of
        // 12.
        const double cell = ascentUnits + descentUnits;
        if (lf.lfHeight < 0)
            em = -static_cast<double>(lf.lfHeight);
        else if (lf.lfHeight > 0)
            em = lf.lfHeight / (cell > 0 ? cell : 1.0);
        em = std::clamp(em, 1.0, 1000.0);
        em_ = em;
        FontMetrics& m = metrics_;
        if (lf.lfHeight > 0) {
            m.ascent = static_cast<int>(std::lround(lf.lfHeight * ascentUnits / cell));
            // Taken as the remainder rather than rounded on its own, so that ascent and descent
            // add up to exactly the height asked for.
            m.descent = lf.lfHeight - m.ascent;
        } else {
            m.ascent = static_cast<int>(std::lround(ascentUnits * em));
            m.descent = static_cast<int>(std::lround(descentUnits * em));
        }
        m.height = m.ascent + m.descent;
        m.internalLeading = std::max(0, m.height - static_cast<int>(std::lround(em)));
        m.externalLeading = static_cast<int>(std::lround(gapUnits * em));
        // Must come before the widths below: they read its design values, and Glyph draws with it.
        primary_ = OpenFace(primary, em, bold_, italic_);
        if (primary_) {
            FT_Face f = primary_->face;
            m.maxCharWidth = static_cast<int>(std::lround(f->max_advance_width * em / upem));
            m.underlineOffset =
                std::max(1, static_cast<int>(std::lround(-f->underline_position * em / upem)));
            m.lineThickness =
                std::max(1, static_cast<int>(std::lround(f->underline_thickness * em / upem)));
        }
        // Without an average from the font's table the width of a drawn x stands in. That call to
        // Glyph needs em_, pattern_ and primary_ to be set by now.
        m.aveCharWidth = avgUnits > 0 ? static_cast<int>(std::lround(avgUnits * em))
                                      : std::max(1, Glyph(U'x').advance);
        if (bold_ && primary_ && primary_->synthBold)
            m.aveCharWidth += 1;
        if (m.maxCharWidth <= 0)
            m.maxCharWidth = m.aveCharWidth * 2;
    }

    ~FreeTypeFace() override {
        // The fallback faces and the primary one are closed first, then the fontconfig objects
        // this class owns are released.
        fallbacks_.clear();
        primary_.reset();
        if (fallbackSet_ != nullptr)
            FcFontSetDestroy(fallbackSet_);
        if (pattern_ != nullptr)
            FcPatternDestroy(pattern_);
    }

    const FontMetrics& Metrics() const override { return metrics_; }
    std::wstring FamilyName() const override {
        return std::wstring(family_.begin(), family_.end());
    }

    // The reference stays good for the life of the face: no entry is ever erased, and an
    // unordered_map doesn't move its elements when it grows.
    const GlyphImage& Glyph(char32_t ch) override {
        std::lock_guard<std::recursive_mutex> guard(FontLock());
        auto it = glyphs_.find(ch);
        if (it != glyphs_.end())
            return it->second;
        // The entry is made before drawing, so a character that can't be drawn is remembered as an
        // empty picture with no advance and isn't tried again.
        GlyphImage& g = glyphs_[ch];
        if (ch < 0x20 || ch == 0x7F)
            return g; // control characters take no room
        SizedFace* face = FaceWith(ch);
        if (face != nullptr)
            Render(*face, FT_Get_Char_Index(face->face, ch), g);
        return g;
    }

private:
    // Picks the face to draw a character with: the primary one if it has the character, else the
    // first in fontconfig's order that does, else the primary again. Null only when the primary
    // couldn't be opened and no other face has the character.
    SizedFace* FaceWith(char32_t ch) {
        if (primary_ && FT_Get_Char_Index(primary_->face, ch) != 0)
            return primary_.get();
        // Sorting all the installed fonts is costly, so it waits for the first character the
        // primary face lacks, and the list is kept. FcTrue leaves out fonts that add no characters
        // to those before them.
        if (fallbackSet_ == nullptr && pattern_ != nullptr) {
            FcResult result;
            fallbackSet_ = FcFontSort(nullptr, pattern_, FcTrue, nullptr, &result);
        }
        for (int i = 0; fallbackSet_ != nullptr && i < fallbackSet_->nfont; ++i) {
            FcPattern* font = fallbackSet_->fonts[i];
            FcCharSet* chars = nullptr;
            // The character set comes from fontconfig's own data, so fonts without the character
            // are passed over before their files are opened.
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, ch))
                continue;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            const FaceFile key{reinterpret_cast<const char*>(file), index};
            // Each fallback face is opened once, at the same em and with the same styles as the
            // primary. One that failed to open leaves a null slot and is tried again for the next
            // character that reaches it.
            auto& slot = fallbacks_[key];
            if (!slot)
                slot = OpenFace(key, em_, bold_, italic_);
            // The opened face has the last word: if its own character map lacks the character, the
            // search goes on.
            if (slot && FT_Get_Char_Index(slot->face, ch) != 0)
                return slot.get();
        }
        return primary_.get(); // its missing-glyph box
    }

    // Fills in the picture of one glyph. When loading or rendering fails, g keeps its defaults.
    // The face's single glyph slot is overwritten by the next load, so the pixels are copied out
    // here.
    void Render(SizedFace& sized, FT_UInt index, GlyphImage& g) {
        FT_Face f = sized.face;
        // A face's own bitmaps for small sizes (the dialog face has them at
        // 8 points) are used, as Windows uses them: crisp text at the size
        // the face was drawn for.
        const FT_Int32 target = monochrome_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
        if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | target) != 0)
            return;
        // Slant and weight change the loaded glyph, so they come after loading and before
        // rendering, and the advance is read only after both.
        if (sized.synthItalic)
            FT_GlyphSlot_Oblique(f->glyph);
        if (sized.synthBold)
            FT_GlyphSlot_Embolden(f->glyph);
        if (FT_Render_Glyph(f->glyph, monochrome_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) !=
            0)
            return;
        const FT_GlyphSlot slot = f->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // The advance is in 64ths of a pixel; adding 32 before the shift rounds to the nearest:
        // 480, or 7.5 pixels, becomes 8.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height),
                          0);
        for (int y = 0; y < g.height; ++y) {
            // Rows are pitch bytes apart, which may be more than the width needs, so each row is
            // found by its pitch. The coverage has no such padding.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                std::uint8_t v = 0;
                // Monochrome rows hold eight pixels to a byte, the leftmost in the highest bit: x
                // = 10 is bit 0x20 of byte 1. Set bits become 255, so both modes give the same
                // kind of coverage. Other pixel modes stay 0.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = row[x];
                g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + x] = v;
            }
        }
    }

    // Owned; kept after the first match because FaceWith sorts the fallback fonts by it.
    FcPattern* pattern_;
    FcFontSet* fallbackSet_ = nullptr;
    bool bold_;
    bool italic_;
    // The clamped em in pixels, which fallback faces are opened at too.
    double em_ = 12;
    std::string family_;
    FontMetrics metrics_;
    std::unique_ptr<SizedFace> primary_;
    std::map<FaceFile, std::unique_ptr<SizedFace>> fallbacks_;
    // Every character asked for so far, including those with an empty picture.
    std::unordered_map<char32_t, GlyphImage> glyphs_;
};

using CacheKey = std::tuple<std::wstring, LONG, LONG, bool, bool, BYTE>;

// Faces metric-compatible with the Windows dialog faces, in the order they
// are preferred, and the files that bring one where fontconfig doesn't
// already know it (Debian's fonts-wine installs outside fontconfig's folders).
constexpr const char* kDialogFaceFamily = "Tahoma";
constexpr const char* kDialogFaceFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                            "/usr/share/wine/fonts/tahomabd.ttf"};

// fontconfig answers every request with some face; this asks whether a face
// of exactly that family is installed.
bool FamilyInstalled(const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Only the family is asked for in the listing, as nothing but the number of matches is used.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set != nullptr && set->nfont > 0;
    if (set != nullptr)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

bool DialogFaceInstalled() {
    // Found out once per process, so a face installed later isn't noticed until the next start.
    static const bool installed = [] {
        FcInit();
        if (FamilyInstalled(kDialogFaceFamily))
            return true;
        bool added = false;
        // The call stands to the left of the ||, so the second file is added even when the first
        // one was. Files that can't be read are skipped.
        for (const char* file : kDialogFaceFiles)
            if (::access(file, R_OK) == 0)
                added = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file)) ||
                        added;
        // Adding a file doesn't prove that it holds the family, so fontconfig is asked again.
        return added && FamilyInstalled(kDialogFaceFamily);
    }();
    return installed;
}

} // namespace

std::string InstalledFamilyFor(const std::wstring& face, BYTE pitchAndFamily) {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    const std::string name = Lower(face);
    // The faces dialog templates are laid out for: drawn with a face of the
    // same widths when there is one, so their texts fit as designed.
    static const char* const kDialog[] = {"ms shell dlg", "ms shell dlg 2", "ms sans serif",
                                          "tahoma"};
    static const char* const kSans[] = {
        "", "arial unicode ms", "arial", "microsoft sans serif", "segoe ui", "system", "verdana"};
    static const char* const kMono[] = {"courier",  "courier new",    "terminal",
                                        "fixedsys", "lucida console", "system fixed"};
    // Names are compared whole and in lower case, and the first table that matches decides. A name
    // in no table goes to fontconfig as it was written.
    for (const char* m : kMono)
        if (name == m)
            return "DejaVu Sans Mono";
    // The low two bits of the value hold the pitch; the family bits above them are masked off.
    if (name.empty() && (pitchAndFamily & 0x03) == FIXED_PITCH)
        return "DejaVu Sans Mono";
    for (const char* d : kDialog)
        if (name == d)
            return DialogFaceInstalled() ? kDialogFaceFamily : "DejaVu Sans";
    for (const char* s : kSans)
        if (name == s)
            return "DejaVu Sans";
    return Utf8(face);
}

std::shared_ptr<FontFace> FontFace::For(const LOGFONTW& lf) {
    std::lock_guard<std::recursive_mutex> guard(FontLock());
    // The search stops at LF_FACESIZE, so a name that fills the array without a terminator isn't
    // read past its end.
    std::wstring face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, L'\0'));
    const bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    // Weights fall into two classes, as for bold_: 600 and above count as 700, the rest as 400.
    // Requests for 650 and 800 thus share one face.
    const CacheKey key{
        face, lf.lfHeight,        lf.lfWeight >= FW_SEMIBOLD ? 700 : 400, lf.lfItalic != 0,
        mono, lf.lfPitchAndFamily};
    // Weak references: the cache keeps no face alive, and one that all its users have let go of is
    // built anew at the next request.
    static auto* cache = new std::map<CacheKey, std::weak_ptr<FontFace>>;
    if (auto existing = (*cache)[key].lock())
        return existing;

    FcInit();
    FcPattern* pattern = FcPatternCreate();
    const std::string family = InstalledFamilyFor(face, lf.lfPitchAndFamily);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // A weight of 0 means that the caller doesn't care, and is read as normal.
    const int weight = lf.lfWeight == 0 ? FW_NORMAL : static_cast<int>(lf.lfWeight);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to be done before FcFontMatch: the configured rules first, then
    // defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FaceFile primary;
    FcResult result;
    // The strings belong to the match, so the path is copied into primary before the match is
    // destroyed.
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            primary.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &primary.index);
        FcPatternDestroy(match);
    }
    // The pattern passes to the new face here and must not be destroyed in this function.
    auto made = std::make_shared<FreeTypeFace>(lf, pattern, primary);
    (*cache)[key] = made;
    return made;
}

} // namespace zk3x::gdi

#if defined(__SANITIZE_ADDRESS__)
// fontconfig leaks a little while parsing its configuration, once per
// process; that is not ours to fix, and it would fail every sanitizer run of
// a program that draws text. The C library loses the list of folders it
// splits from LOCPATH (which the tests set for the locales they make) in
// setlocale and newlocale.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:__argz_add_sep\n";
}
// The programs' tests read their standard error; the list of suppressions
// used would be its only line.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
