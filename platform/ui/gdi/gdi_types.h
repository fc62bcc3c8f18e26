// The types and constants of the graphics interface: colours, object handles,
// bitmap, font and blending records, as the programs use them. Pixels are
// 32 bits; colours at the interface are COLORREF 0x00BBGGRR.
#pragma once

#include "platform/base/win_types.h"

using COLORREF = DWORD;
using LPCOLORREF = DWORD*;
using COLOR16 = USHORT;

// Red lands in the low byte: RGB(0x12, 0x34, 0x56) gives 0x00563412. The top byte stays zero, so
// no result can equal CLR_INVALID.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
inline constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
// The mask drops the top byte, so the three getters accept any value: CLR_INVALID splits into 255,
// 255, 255 and looks like white. Compare with CLR_INVALID before splitting.
inline constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Graphics objects live in their own table, apart from kernel objects, as on
// Windows. Each kind has its own pointer type so that they don't mix by
// accident; all of them convert to HGDIOBJ.
using HGDIOBJ = void*;
// The handle structs are only declared here, to give each kind its own pointer type.
// InsertGdiObject makes handle values from a counter, not from addresses, so such a pointer must
// never be dereferenced.
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
struct HICON__;
using HICON = HICON__*;
// A cursor is an icon with a hot spot, and the two handle types are one.
using HCURSOR = HICON;

// Object types (GetObjectType, GetCurrentObject).
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
// A memory context reports a type of its own, so a test for "is this a context" has to accept both
// OBJ_DC and OBJ_MEMDC.
inline constexpr DWORD OBJ_MEMDC = 10;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
// The same number as NULL_BRUSH, so a switch can't have a case for both.
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Bitmaps.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Step through rows by this and not by the
    // pixel width: a 24-bit DIB 5 pixels wide has 15 bytes of pixels in a row of 16.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
using LPBITMAP = BITMAP*;

// Blue comes first, the reverse of COLORREF. Pure red is 0x000000FF as a COLORREF but the bytes 00
// 00 FF 00 here, so red and blue must be swapped when converting and the two can't be copied over
// each other.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive for rows stored bottom up, negative for top down. Take the absolute value before
    // computing sizes from it.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be zero for BI_RGB; the size then follows from rows padded to 4 bytes. For 5 by 3 pixels
    // at 24 bits: (120 + 31) / 32 = 4 DWORDs, 16 bytes a row, 48 in all.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero means the full table for bit depths up to 8, such as 256 entries at 8 bits, and not an
    // empty one.
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length, so sizeof(BITMAPINFO) covers one entry only; allocate
    // the header plus the entries needed. With BI_BITFIELDS the space holds three DWORD colour
    // masks instead.
    RGBQUAD bmiColors[1];
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    // The red, green and blue masks, in that order, for pixels described by BI_BITFIELDS.
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
// The colour table then holds 16-bit palette indices rather than RGBQUADs, which halves the size
// of an entry.
inline constexpr UINT DIB_PAL_COLORS = 1;

// Raster operations (BitBlt, StretchBlt, PatBlt).
inline constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 of each code are a truth table, found by applying the operation to pattern 0xF0,
// source 0xCC and destination 0xAA. Source OR destination gives 0xCC | 0xAA = 0xEE, as here;
// SRCAND gives 0x88 and SRCINVERT 0x66.
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD SRCERASE = 0x00440328;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD NOTSRCERASE = 0x001100A6;
inline constexpr DWORD MERGECOPY = 0x00C000CA;
inline constexpr DWORD MERGEPAINT = 0x00BB0226;
// The table byte 0xF0 is the pattern alone, so no source is needed. The same holds for PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS, which makes these five usable with PatBlt.
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATPAINT = 0x00FB0A09;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Stretch modes.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
// Averages source pixels when shrinking, where COLORONCOLOR simply drops rows and columns.
inline constexpr int HALFTONE = 4;

// Gradients, alpha blending.
struct TRIVERTEX {
    LONG x;
    LONG y;
    // Channels have 16 bits, with the usual 8-bit value in the high byte: 0xFF is passed as
    // 0xFF00. An unshifted 0xFF would be nearly black.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
using PTRIVERTEX = TRIVERTEX*;
struct GRADIENT_RECT {
    // Both members are indices into the TRIVERTEX array passed along, not coordinates.
    ULONG UpperLeft;
    ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1;
    ULONG Vertex2;
    ULONG Vertex3;
};
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 1;
// The mode also decides how the mesh array is read: as GRADIENT_TRIANGLE here, as GRADIENT_RECT
// for the other two.
inline constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source; 255 leaves it unchanged, so that per-pixel alpha alone decides.
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
inline constexpr BYTE AC_SRC_OVER = 0;
// Expects colour channels already multiplied by alpha: pure red at alpha 128 is stored with red
// 128, not 255. Unmultiplied pixels come out too bright.
inline constexpr BYTE AC_SRC_ALPHA = 1;

// Pens and brushes.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

struct LOGPEN {
    UINT lopnStyle;
    // A POINT, of which only x counts as the pen's width.
    POINT lopnWidth;
    COLORREF lopnColor;
};
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Has no meaning for solid and null brushes, the two styles defined here.
    ULONG_PTR lbHatch;
};

// Device context attributes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int R2_BLACK = 1;
// A code less one is a truth table over pen 1100 and destination 1010. R2_XORPEN is 7 - 1 = 0110,
// the exclusive or, so drawing the same line twice restores the picture.
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
// Contains the bit of TA_RIGHT, so testing with TA_RIGHT alone takes centred text for
// right-aligned. Mask with TA_CENTER and compare the result. TA_BASELINE contains TA_BOTTOM in the
// same way.
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// GetDeviceCaps indices.
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
// In pixels, while HORZSIZE and VERTSIZE are in millimetres.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
// Pixels per logical inch, used to turn point sizes into font heights: 9 points at 96 is 9 * 96 /
// 72 = 12 pixels.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int SHADEBLENDCAPS = 120;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int RC_BITBLT = 1;
inline constexpr int RC_STRETCHBLT = 0x800;
inline constexpr int RC_DI_BITMAP = 0x80;
inline constexpr int SB_CONST_ALPHA = 1;
inline constexpr int SB_PIXEL_ALPHA = 2;
inline constexpr int SB_GRAD_RECT = 0x10;
inline constexpr int SB_GRAD_TRI = 0x20;

// Regions.
inline constexpr int ERROR = 0;
// A success code for an empty result; only ERROR, which is zero, reports failure.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
// The first region less the second, so the order of the operands matters, unlike for RGN_AND,
// RGN_OR and RGN_XOR.
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Fonts.
inline constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    // The sign chooses the measure: negative asks for the character height without internal
    // leading, positive for the full cell height, zero for a default size. So -12 and 12 generally
    // give different sizes.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, counterclockwise: 900 is text running upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminating null is included, which leaves 31 characters for the name.
    WCHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTW = LOGFONTW*;
// Matches LOGFONTW field for field except for the type of the face name, so only the name needs
// converting between the two.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Lies inside tmHeight, while tmExternalLeading comes on top of it: line spacing is tmHeight +
    // tmExternalLeading.
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using LPTEXTMETRICW = TEXTMETRICW*;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DRAFT_QUALITY = 1;
inline constexpr BYTE PROOF_QUALITY = 2;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE CLEARTYPE_QUALITY = 5;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
// Set in tmPitchAndFamily when the pitch is variable, the opposite of its name. The same bit in
// lfPitchAndFamily is FIXED_PITCH and does mean fixed, so the two fields can't be copied across.
inline constexpr BYTE TMPF_FIXED_PITCH = 1;
inline constexpr BYTE TMPF_VECTOR = 2;
inline constexpr BYTE TMPF_TRUETYPE = 4;
inline constexpr BYTE FF_DONTCARE = 0;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
// Families are numbers in the high four bits, not flags: 0x30 is also FF_ROMAN | FF_SWISS. Mask
// with 0xF0 and compare.
inline constexpr BYTE FF_MODERN = 0x30;

// Text output.
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;

// The zero alignments are defaults and can't be tested with a bitwise and; they hold when the
// other alignment bits are clear.
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
// Bits 8 to 15 of the format then carry the tab width, the same bits as DT_NOCLIP through
// DT_END_ELLIPSIS, so those flags can't be read as usual alongside it.
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
// Measures and adjusts the rectangle without drawing anything.
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_INTERNAL = 0x00001000;
inline constexpr UINT DT_EDITCONTROL = 0x00002000;
inline constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
// Writes the shortened text back, so the caller's buffer must be writable and have room for the
// ellipsis.
inline constexpr UINT DT_MODIFYSTRING = 0x00010000;
inline constexpr UINT DT_RTLREADING = 0x00020000;
inline constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
inline constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
inline constexpr UINT DT_PREFIXONLY = 0x00200000;

// Icons and cursors.
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // Without a colour bitmap this is twice the icon's height, the AND mask above the XOR mask: a
    // 32 by 32 icon has a mask of 32 by 64.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;
inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
// Equals DI_MASK | DI_IMAGE, so testing either bit works for the combined value.
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_COMPAT = 0x0004;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// LoadImage.
inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_MONOCHROME = 0x0001;
inline constexpr UINT LR_LOADFROMFILE = 0x0010;
inline constexpr UINT LR_LOADTRANSPARENT = 0x0020;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_CREATEDIBSECTION = 0x2000;
// Gives every caller the same handle for a resource, so a caller must not destroy it.
inline constexpr UINT LR_SHARED = 0x8000;

namespace zk3x::gdi::detail {
// An integer resource identifier in a name argument, as on Windows.
inline LPCWSTR IntResource(WORD id) {
    // The WORD is widened with zeros, so the pointer's value is below 0x10000. That is how an
    // identifier is told from a real string, and it must be checked before reading any characters.
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
}
} // namespace zk3x::gdi::detail

// The system's own icons and cursors, by their integer identifiers.
inline const LPCWSTR IDI_APPLICATION = zk3x::gdi::detail::IntResource(32512);
inline const LPCWSTR IDI_HAND = zk3x::gdi::detail::IntResource(32513);
inline const LPCWSTR IDI_QUESTION = zk3x::gdi::detail::IntResource(32514);
inline const LPCWSTR IDI_EXCLAMATION = zk3x::gdi::detail::IntResource(32515);
inline const LPCWSTR IDI_ASTERISK = zk3x::gdi::detail::IntResource(32516);
inline const LPCWSTR IDI_WINLOGO = zk3x::gdi::detail::IntResource(32517);
// Copies the pointer's value, so the aliases must stay below the names they copy. A
// reinterpret_cast is no constant expression, which rules out constexpr here.
inline const LPCWSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCWSTR IDI_ERROR = IDI_HAND;
inline const LPCWSTR IDI_INFORMATION = IDI_ASTERISK;
inline const LPCWSTR IDC_ARROW = zk3x::gdi::detail::IntResource(32512);
// Cursor and icon numbers overlap: 32513 is also IDI_HAND. The value alone doesn't tell which kind
// is meant.
inline const LPCWSTR IDC_IBEAM = zk3x::gdi::detail::IntResource(32513);
inline const LPCWSTR IDC_WAIT = zk3x::gdi::detail::IntResource(32514);
inline const LPCWSTR IDC_CROSS = zk3x::gdi::detail::IntResource(32515);
inline const LPCWSTR IDC_UPARROW = zk3x::gdi::detail::IntResource(32516);
inline const LPCWSTR IDC_SIZEALL = zk3x::gdi::detail::IntResource(32646);
inline const LPCWSTR IDC_SIZENWSE = zk3x::gdi::detail::IntResource(32642);
inline const LPCWSTR IDC_SIZENESW = zk3x::gdi::detail::IntResource(32643);
inline const LPCWSTR IDC_SIZEWE = zk3x::gdi::detail::IntResource(32644);
inline const LPCWSTR IDC_SIZENS = zk3x::gdi::detail::IntResource(32645);
inline const LPCWSTR IDC_NO = zk3x::gdi::detail::IntResource(32648);
inline const LPCWSTR IDC_HAND = zk3x::gdi::detail::IntResource(32649);
inline const LPCWSTR IDC_APPSTARTING = zk3x::gdi::detail::IntResource(32650);

// System colours (GetSysColor), the classic indices.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
// Where a window class takes a colour index in place of a brush, one is added, here 5 + 1 = 6, as
// index 0 would otherwise look like a null brush.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
// The 3D names share numbers with the button colours, so changing one changes the other, and a
// switch can list only one of each pair.
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
