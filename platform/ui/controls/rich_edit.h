// The rich edit ("RichEdit20W", and "RichEdit20A" for templates that name
// it so): multi-line text with character formats (bold, italic, underline,
// size in twips, colour, face), paragraph formats (alignment, indents, tab
// stops in twips, spacing), a background colour, word-wrapped lines with
// line indices, a selection, and scrolling. Paragraph breaks count as one
// character each, whichever line ends the text was set with. Both class
// names are wide windows: 8-bit text reaches them converted, as the
// programs send wide text.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/gdi/gdi_types.h"
#include "platform/window/window.h"

// Messages of the rich edit (the plain edit messages are in commctrl.h).
inline constexpr UINT EM_CANPASTE = WM_USER + 50;
inline constexpr UINT EM_DISPLAYBAND = WM_USER + 51;
inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
inline constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_FINDTEXT = WM_USER + 56;
inline constexpr UINT EM_FORMATRANGE = WM_USER + 57;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_GETOLEINTERFACE = WM_USER + 60;
inline constexpr UINT EM_GETPARAFORMAT = WM_USER + 61;
inline constexpr UINT EM_GETSELTEXT = WM_USER + 62;
inline constexpr UINT EM_HIDESELECTION = WM_USER + 63;
inline constexpr UINT EM_PASTESPECIAL = WM_USER + 64;
inline constexpr UINT EM_REQUESTRESIZE = WM_USER + 65;
inline constexpr UINT EM_SELECTIONTYPE = WM_USER + 66;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_SETOLECALLBACK = WM_USER + 70;
inline constexpr UINT EM_SETPARAFORMAT = WM_USER + 71;
inline constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_STREAMOUT = WM_USER + 74;
inline constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
inline constexpr UINT EM_FINDWORDBREAK = WM_USER + 76;
inline constexpr UINT EM_SETOPTIONS = WM_USER + 77;
inline constexpr UINT EM_GETOPTIONS = WM_USER + 78;
// The values are the message numbers that callers send, so the gaps stay as they are: closing the
// one after WM_USER + 78 would give this message a number no caller uses.
inline constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;
inline constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;

// EM_SETCHARFORMAT targets.
inline constexpr WPARAM SCF_DEFAULT = 0x0000;
// These are bits and can be joined: SCF_WORD goes together with SCF_SELECTION, which makes 3.
inline constexpr WPARAM SCF_SELECTION = 0x0001;
inline constexpr WPARAM SCF_WORD = 0x0002;
inline constexpr WPARAM SCF_ALL = 0x0004;

// A CFM bit in dwMask says that the matching member or effect counts; whatever is not named there
// is to be left as it is.
inline constexpr DWORD CFM_BOLD = 0x00000001;
inline constexpr DWORD CFM_ITALIC = 0x00000002;
inline constexpr DWORD CFM_UNDERLINE = 0x00000004;
inline constexpr DWORD CFM_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFM_PROTECTED = 0x00000010;
inline constexpr DWORD CFM_LINK = 0x00000020;
inline constexpr DWORD CFM_WEIGHT = 0x00400000;
inline constexpr DWORD CFM_BACKCOLOR = 0x04000000;
inline constexpr DWORD CFM_CHARSET = 0x08000000;
inline constexpr DWORD CFM_OFFSET = 0x10000000;
inline constexpr DWORD CFM_FACE = 0x20000000;
inline constexpr DWORD CFM_COLOR = 0x40000000;
inline constexpr DWORD CFM_SIZE = 0x80000000;
// Each effect has the same bit as its mask, so new effects merge as (old & ~mask) | (new & mask).
// Bold is turned off with CFM_BOLD in dwMask and CFE_BOLD absent from dwEffects.
inline constexpr DWORD CFE_BOLD = 0x00000001;
inline constexpr DWORD CFE_ITALIC = 0x00000002;
inline constexpr DWORD CFE_UNDERLINE = 0x00000004;
inline constexpr DWORD CFE_STRIKEOUT = 0x00000008;
inline constexpr DWORD CFE_PROTECTED = 0x00000010;
inline constexpr DWORD CFE_LINK = 0x00000020;
// The automatic colours reuse the mask bits of the colours: in dwMask the bit says the colour
// counts, in dwEffects it says to take the system colour instead of the one given.
inline constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
inline constexpr DWORD CFE_AUTOCOLOR = CFM_COLOR;

// Counts the closing null, so a face name has at most 31 characters.
inline constexpr int LF_FACESIZE_RICHEDIT = 32;

// Passed by pointer in a message, so the order and width of the members are fixed. The sender
// fills cbSize, which tells this form from the longer one.
struct CHARFORMATW {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    // A twip is a twentieth of a point: 10-point text has a height of 200.
    LONG yHeight; // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE_RICHEDIT];
};

// Starts with the same members as CHARFORMATW, so code that knows only the short form can read the
// front of this one. Members after szFaceName may be read only when cbSize covers them.
struct CHARFORMAT2W {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE_RICHEDIT];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    DWORD lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};

inline constexpr DWORD PFM_STARTINDENT = 0x00000001;
inline constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
inline constexpr DWORD PFM_OFFSET = 0x00000004;
inline constexpr DWORD PFM_ALIGNMENT = 0x00000008;
inline constexpr DWORD PFM_TABSTOPS = 0x00000010;
inline constexpr DWORD PFM_NUMBERING = 0x00000020;
inline constexpr DWORD PFM_SPACEBEFORE = 0x00000040;
inline constexpr DWORD PFM_SPACEAFTER = 0x00000080;
inline constexpr DWORD PFM_LINESPACING = 0x00000100;
// Makes dxStartIndent a change to the present indent, where PFM_STARTINDENT makes it an absolute
// value.
inline constexpr DWORD PFM_OFFSETINDENT = 0x80000000;
inline constexpr WORD PFA_LEFT = 1;
inline constexpr WORD PFA_RIGHT = 2;
inline constexpr WORD PFA_CENTER = 3;
inline constexpr WORD PFA_JUSTIFY = 4;
inline constexpr int MAX_TAB_STOPS = 32;

// As with the character formats, dwMask names the members that count and cbSize tells the short
// form from PARAFORMAT2.
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent; // twips
    LONG dxRightIndent;
    // Measured from the first line's indent to that of the following lines: a start of 0 with an
    // offset of 360 gives a quarter-inch hanging indent.
    LONG dxOffset;
    WORD wAlignment;
    // Signed, so a reader has to bound it on both sides, 0 to MAX_TAB_STOPS, before walking
    // rgxTabs.
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
};

// Repeats PARAFORMAT member for member up to rgxTabs; the two must stay in step for one pointer to
// serve both forms.
struct PARAFORMAT2 {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};

// cpMax is one past the last character: 2 to 5 covers three characters, and equal ends are a bare
// caret. The pair 0 and -1 stands for the whole text.
struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};

struct TEXTRANGEW {
    CHARRANGE chrg;
    // The caller's buffer, with room for cpMax - cpMin characters and a closing null.
    LPWSTR lpstrText;
};

inline constexpr DWORD GTL_DEFAULT = 0;
// Counts each paragraph break as two characters, so two one-letter paragraphs with a break between
// them measure 4, not 3.
inline constexpr DWORD GTL_USECRLF = 1;
inline constexpr DWORD GTL_PRECISE = 2;
inline constexpr DWORD GTL_CLOSE = 4;
inline constexpr DWORD GTL_NUMCHARS = 8;
inline constexpr DWORD GTL_NUMBYTES = 16;

struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

// Event mask (EM_SETEVENTMASK).
inline constexpr DWORD ENM_NONE = 0x00000000;
// The bits join into one mask; a notification whose bit is absent is not sent to the parent.
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_UPDATE = 0x00000002;
inline constexpr DWORD ENM_SCROLL = 0x00000004;
inline constexpr DWORD ENM_SELCHANGE = 0x00080000;
