/*
 * Looks up symbolic names in two constant tables and returns their numbers, one table for style
 * expressions and version blocks, the other for system cursors. Both lookups walk their table from
 * the top and stop at the first match. Style names must match exactly, while cursor names match in
 * either case. An unknown name comes back as an empty optional, so it is the caller that turns it
 * into an error message. The tables are constexpr and nothing is modified, so the calls can come
 * in any order.
 */
#include "tools/zk3xrc/style_names.h"

#include <cctype>

namespace zk3x::rc {

namespace {

// One row, shared by both tables. The value is 32 bits wide because styles such as WS_POPUP
// (0x80000000) use the top bit; cursor values need only 16.
struct Named {
    const char* name;
    std::uint32_t value;
};

// One flat list for all families, searched by name, so equal values are fine: WS_GROUP and
// WS_MINIMIZEBOX are both 0x00020000. Names must stay unique, since a second row with the same
// name would not be reached. Some rows are sums of others: DS_SHELLFONT 0x48 is DS_SETFONT 0x40
// plus DS_FIXEDSYS 0x08, and LBS_STANDARD includes WS_BORDER and WS_VSCROLL. The low button and
// static values are kinds, not flags: BS_DEFPUSHBUTTON | BS_CHECKBOX gives 3, which is
// BS_AUTOCHECKBOX.
constexpr Named kStyles[] = {
    // Windows
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", 0x80000000},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"WS_POPUPWINDOW", 0x80880000},
    // Extended
    {"WS_EX_DLGMODALFRAME", 0x00000001},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004},
    {"WS_EX_TOPMOST", 0x00000008},
    {"WS_EX_ACCEPTFILES", 0x00000010},
    {"WS_EX_TRANSPARENT", 0x00000020},
    {"WS_EX_TOOLWINDOW", 0x00000080},
    {"WS_EX_WINDOWEDGE", 0x00000100},
    {"WS_EX_CLIENTEDGE", 0x00000200},
    {"WS_EX_CONTEXTHELP", 0x00000400},
    {"WS_EX_RIGHT", 0x00001000},
    {"WS_EX_CONTROLPARENT", 0x00010000},
    {"WS_EX_STATICEDGE", 0x00020000},
    {"WS_EX_APPWINDOW", 0x00040000},
    {"WS_EX_LAYERED", 0x00080000},
    // Dialogs
    {"DS_ABSALIGN", 0x0001},
    {"DS_SYSMODAL", 0x0002},
    {"DS_3DLOOK", 0x0004},
    {"DS_FIXEDSYS", 0x0008},
    {"DS_NOFAILCREATE", 0x0010},
    {"DS_LOCALEDIT", 0x0020},
    {"DS_SETFONT", 0x0040},
    {"DS_MODALFRAME", 0x0080},
    {"DS_NOIDLEMSG", 0x0100},
    {"DS_SETFOREGROUND", 0x0200},
    {"DS_CONTROL", 0x0400},
    {"DS_CENTER", 0x0800},
    {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000},
    {"DS_SHELLFONT", 0x0048},
    // Buttons
    {"BS_PUSHBUTTON", 0x0000},
    {"BS_DEFPUSHBUTTON", 0x0001},
    {"BS_CHECKBOX", 0x0002},
    {"BS_AUTOCHECKBOX", 0x0003},
    {"BS_RADIOBUTTON", 0x0004},
    {"BS_3STATE", 0x0005},
    {"BS_AUTO3STATE", 0x0006},
    {"BS_GROUPBOX", 0x0007},
    {"BS_USERBUTTON", 0x0008},
    {"BS_AUTORADIOBUTTON", 0x0009},
    {"BS_OWNERDRAW", 0x000B},
    {"BS_LEFTTEXT", 0x0020},
    {"BS_TEXT", 0x0000},
    {"BS_ICON", 0x0040},
    {"BS_BITMAP", 0x0080},
    {"BS_LEFT", 0x0100},
    {"BS_RIGHT", 0x0200},
    {"BS_CENTER", 0x0300},
    {"BS_TOP", 0x0400},
    {"BS_BOTTOM", 0x0800},
    {"BS_VCENTER", 0x0C00},
    {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000},
    {"BS_NOTIFY", 0x4000},
    {"BS_FLAT", 0x8000},
    // Edits
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_UPPERCASE", 0x0008},
    {"ES_LOWERCASE", 0x0010},
    {"ES_PASSWORD", 0x0020},
    {"ES_AUTOVSCROLL", 0x0040},
    {"ES_AUTOHSCROLL", 0x0080},
    {"ES_NOHIDESEL", 0x0100},
    {"ES_OEMCONVERT", 0x0400},
    {"ES_READONLY", 0x0800},
    {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // Statics
    {"SS_LEFT", 0x0000},
    {"SS_CENTER", 0x0001},
    {"SS_RIGHT", 0x0002},
    {"SS_ICON", 0x0003},
    {"SS_BLACKRECT", 0x0004},
    {"SS_GRAYRECT", 0x0005},
    {"SS_WHITERECT", 0x0006},
    {"SS_BLACKFRAME", 0x0007},
    {"SS_GRAYFRAME", 0x0008},
    {"SS_WHITEFRAME", 0x0009},
    {"SS_SIMPLE", 0x000B},
    {"SS_LEFTNOWORDWRAP", 0x000C},
    {"SS_OWNERDRAW", 0x000D},
    {"SS_BITMAP", 0x000E},
    {"SS_ETCHEDHORZ", 0x0010},
    {"SS_ETCHEDVERT", 0x0011},
    {"SS_ETCHEDFRAME", 0x0012},
    {"SS_NOPREFIX", 0x0080},
    {"SS_NOTIFY", 0x0100},
    {"SS_CENTERIMAGE", 0x0200},
    {"SS_RIGHTJUST", 0x0400},
    {"SS_REALSIZEIMAGE", 0x0800},
    {"SS_SUNKEN", 0x1000},
    {"SS_ENDELLIPSIS", 0x4000},
    // List boxes
    {"LBS_NOTIFY", 0x0001},
    {"LBS_SORT", 0x0002},
    {"LBS_NOREDRAW", 0x0004},
    {"LBS_MULTIPLESEL", 0x0008},
    {"LBS_OWNERDRAWFIXED", 0x0010},
    {"LBS_OWNERDRAWVARIABLE", 0x0020},
    {"LBS_HASSTRINGS", 0x0040},
    {"LBS_USETABSTOPS", 0x0080},
    {"LBS_NOINTEGRALHEIGHT", 0x0100},
    {"LBS_MULTICOLUMN", 0x0200},
    {"LBS_WANTKEYBOARDINPUT", 0x0400},
    {"LBS_EXTENDEDSEL", 0x0800},
    {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NOSEL", 0x4000},
    {"LBS_STANDARD", 0x00A00003},
    // Combo boxes
    {"CBS_SIMPLE", 0x0001},
    {"CBS_DROPDOWN", 0x0002},
    {"CBS_DROPDOWNLIST", 0x0003},
    {"CBS_OWNERDRAWFIXED", 0x0010},
    {"CBS_OWNERDRAWVARIABLE", 0x0020},
    {"CBS_AUTOHSCROLL", 0x0040},
    {"CBS_OEMCONVERT", 0x0080},
    {"CBS_SORT", 0x0100},
    {"CBS_HASSTRINGS", 0x0200},
    {"CBS_NOINTEGRALHEIGHT", 0x0400},
    {"CBS_DISABLENOSCROLL", 0x0800},
    {"CBS_UPPERCASE", 0x2000},
    {"CBS_LOWERCASE", 0x4000},
    // Scroll bars
    {"SBS_HORZ", 0x0000},
    {"SBS_VERT", 0x0001},
    {"SBS_SIZEBOX", 0x0008},
    // Trackbars ("msctls_trackbar32")
    {"TBS_AUTOTICKS", 0x0001},
    {"TBS_VERT", 0x0002},
    {"TBS_HORZ", 0x0000},
    {"TBS_TOP", 0x0004},
    {"TBS_BOTTOM", 0x0000},
    {"TBS_LEFT", 0x0004},
    {"TBS_RIGHT", 0x0000},
    {"TBS_BOTH", 0x0008},
    {"TBS_NOTICKS", 0x0010},
    {"TBS_ENABLESELRANGE", 0x0020},
    {"TBS_FIXEDLENGTH", 0x0040},
    {"TBS_NOTHUMB", 0x0080},
    {"TBS_TOOLTIPS", 0x0100},
    // Version blocks
    {"VS_FF_DEBUG", 0x01},
    {"VS_FF_PRERELEASE", 0x02},
    {"VS_FF_PATCHED", 0x04},
    {"VS_FF_PRIVATEBUILD", 0x08},
    {"VS_FF_SPECIALBUILD", 0x20},
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VOS_UNKNOWN", 0x0},
    {"VOS__WINDOWS32", 0x4},
    {"VOS_NT", 0x40000},
    {"VOS_NT_WINDOWS32", 0x40004},
    {"VFT_UNKNOWN", 0x0},
    {"VFT_APP", 0x1},
    {"VFT_DLL", 0x2},
    {"VFT_DRV", 0x3},
    {"VFT_STATIC_LIB", 0x7},
    {"VFT2_DRV_SOUND", 0x9},
    // List views ("SysListView32")
    {"LVS_ICON", 0x0000},
    {"LVS_REPORT", 0x0001},
    {"LVS_SMALLICON", 0x0002},
    {"LVS_LIST", 0x0003},
    {"LVS_SINGLESEL", 0x0004},
    {"LVS_SHOWSELALWAYS", 0x0008},
    {"LVS_SORTASCENDING", 0x0010},
    {"LVS_SORTDESCENDING", 0x0020},
    {"LVS_NOCOLUMNHEADER", 0x4000},
};

// Windows' numbers for its predefined cursors. They are not consecutive (32516 is followed by
// 32642), so a value can't be worked out from a row's position. Each must fit in 16 bits, because
// SystemCursorValue narrows it.
constexpr Named kCursors[] = {
    {"arrow", 32512},       {"ibeam", 32513},    {"wait", 32514},     {"cross", 32515},
    {"uparrow", 32516},     {"sizenwse", 32642}, {"sizenesw", 32643}, {"sizewe", 32644},
    {"sizens", 32645},      {"sizeall", 32646},  {"no", 32648},       {"hand", 32649},
    {"appstarting", 32650},
};

// Compares byte by byte after lowering both sides, so "Hand" equals "hand".
bool SameNoCase(std::string_view a, std::string_view b) {
    // Must come before the loop, which indexes b with a's length. It also keeps a prefix such as
    // "size" from matching "sizeall".
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values other than EOF, and a plain
    // char above 0x7F may be negative.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

// The comparison is on the text, not on pointers, and is case-sensitive: "WS_CHILD" gives
// 0x40000000, "ws_child" gives nothing.
std::optional<std::uint32_t> StyleValue(std::string_view name) {
    for (const auto& s : kStyles)
        if (name == s.name)
            return s.value;
    // Empty rather than 0, because 0 is a real value here: WS_OVERLAPPED, ES_LEFT and VFT_UNKNOWN
    // all have it.
    return std::nullopt;
}

// Takes the name in upper or lower case, so "Hand" and "hand" both give 32649. The narrowing cast
// loses nothing, as the largest value in the table is 32650.
std::optional<std::uint16_t> SystemCursorValue(std::string_view name) {
    for (const auto& c : kCursors)
        if (SameNoCase(name, c.name))
            return static_cast<std::uint16_t>(c.value);
    return std::nullopt;
}

} // namespace zk3x::rc
