// The edit class ("Edit"), single line: a caret and a selection, typing,
// Backspace, Delete, Home, End and the arrows (with Shift to select, with
// Control by words), the mouse, horizontal scrolling that keeps the caret in
// view (ES_AUTOHSCROLL; without it the text is kept to the control's width),
// read-only, password, number-only and case-folding styles, a limit, one
// step of undo, and EN_UPDATE / EN_CHANGE / EN_SETFOCUS / EN_KILLFOCUS /
// EN_MAXTEXT to the parent.
//
// The parent chooses colours and the background brush with WM_CTLCOLOREDIT,
// or WM_CTLCOLORSTATIC for a read-only or disabled edit. The edit paints
// into the context WM_PAINT brings in wParam or WM_PRINTCLIENT gives, so an
// owner can compose it over a background of its own; what it draws at once
// after typing, selecting or a focus change it draws only while visible.
// The caret is drawn with the text, one pixel wide, while the edit has the
// focus.
#pragma once

namespace zk3x::controls::edit {

// Pixels between the client edge and the text, on each side, until
// EM_SETMARGINS says otherwise.
inline constexpr int kDefaultMargin = 2;
// The limit of a new edit, in characters.
inline constexpr unsigned kDefaultLimit = 32767;

} // namespace zk3x::controls::edit
