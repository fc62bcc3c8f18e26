// Dialog templates in their binary in-memory form (what the resource
// compiler stores and what a program may build by hand), and the structured
// form the dialog manager creates a dialog from.
//
// Binary form, every WORD little-endian and 2-byte aligned: a DLGTEMPLATE;
// then the menu, the window class and the title, each either 0x0000 (none),
// 0xFFFF and an ordinal, or a NUL-terminated UTF-16 string; with DS_SETFONT
// the point size (WORD) and the typeface (string). Then `cdit` items, each
// starting on a 4-byte boundary: a DLGITEMTEMPLATE, the class (0xFFFF and an
// atom 0x0080 button, 0x0081 edit, 0x0082 static, 0x0083 list box, 0x0084
// scroll bar, 0x0085 combo box, or a class name), the text (string, or 0xFFFF
// and a resource ordinal such as a static's bitmap), a WORD byte count of
// creation data (counting the word itself when not 0) and the data.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
using LPDLGTEMPLATEW = DLGTEMPLATE*;
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;
using LPDLGITEMTEMPLATEW = DLGITEMTEMPLATE*;
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_LOCALEDIT = 0x0020;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_NOFAILCREATE = 0x0010;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

namespace zk3x::shell {

// The predefined control classes by atom.
inline constexpr WORD kAtomButton = 0x0080;
inline constexpr WORD kAtomEdit = 0x0081;
inline constexpr WORD kAtomStatic = 0x0082;
inline constexpr WORD kAtomListBox = 0x0083;
inline constexpr WORD kAtomScrollBar = 0x0084;
inline constexpr WORD kAtomComboBox = 0x0085;

// "Button" for 0x0080 and so on; empty for other atoms.
std::wstring ClassNameOfAtom(WORD atom);
// The atom of a predefined class name (without regard to case), or 0.
WORD AtomOfClassName(std::wstring_view name);

// A template field that is either a number or a string; neither when empty.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring name;

    static NameOrOrdinal Ordinal(WORD n) { return {true, n, {}}; }
    static NameOrOrdinal Text(std::wstring s) { return {false, 0, std::move(s)}; }
    bool Empty() const { return !isOrdinal && name.empty(); }
    bool operator==(const NameOrOrdinal&) const = default;
};

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    WORD id = 0;
    NameOrOrdinal windowClass; // an atom or a class name
    NameOrOrdinal text;        // a string or a resource ordinal
    std::vector<std::uint8_t> creationData;

    // The class to create: the predefined name for an atom.
    std::wstring ClassName() const;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::wstring title;
    // With DS_SETFONT: the font every control receives with WM_SETFONT.
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<DialogItemTemplate> items;

    bool HasFont() const { return (style & DS_SETFONT) != 0; }
    // DS_MODALFRAME gives the dialog window WS_EX_DLGMODALFRAME.
    DWORD WindowExStyle() const;
};

// nullopt for a template that is cut short or malformed. The first form is
// bounded by `size`; the second trusts the pointer, as CreateDialogIndirect
// does with a template built in memory.
std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data);
std::optional<DialogTemplate> ParseDialogTemplate(const DLGTEMPLATE* data);

// The binary form; DS_SETFONT is set when a typeface is given.
std::vector<std::uint8_t> EncodeDialogTemplate(const DialogTemplate& dialog);

} // namespace zk3x::shell
