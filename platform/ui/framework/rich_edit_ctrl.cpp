/*
 * Turns typed calls into the messages of a rich edit window: the members pack their arguments,
 * send them to the control and cast the answer back. Text, selection and formatting live in the
 * control, and nothing is cached here, so a getter asks the window anew. Format records pass
 * through one helper that stamps their size before they are sent. The window has to be made first,
 * and Create registers the window class before it does so.
 */
#include "platform/ui/framework/rich_edit_ctrl.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"

#include <vector>

BOOL AfxInitRichEdit2() {
    zk3x::controls::EnsureStandardControls();
    return TRUE;
}

BOOL AfxInitRichEdit() {
    return AfxInitRichEdit2();
}

namespace {

// The size comes from the record's static type, which is how one message serves two layouts: the
// control tells a CHARFORMATW from a CHARFORMAT2W, or a PARAFORMAT from a PARAFORMAT2, by cbSize.
// The result points at the caller's own record, so it may be used only while that record lives;
// SendMessage returns before then.
template <typename Record> LPARAM Sized(Record& record) {
    record.cbSize = sizeof(Record);
    return reinterpret_cast<LPARAM>(&record);
}

} // namespace

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Has to come before CreateEx, which finds the class by name and fails when it is not
    // registered.
    AfxInitRichEdit2();
    return CWnd::CreateEx(0, RICHEDIT_CLASSW, L"", style | WS_CHILD, rect, parent, id);
}

void CRichEditCtrl::SetSel(LONG start, LONG end) {
    CHARRANGE range{start, end};
    // A named local is needed because the overload takes a non-const reference.
    SetSel(range);
}

void CRichEditCtrl::SetSel(CHARRANGE& range) {
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CRichEditCtrl::GetSel(LONG& start, LONG& end) const {
    // Zeroed first, so both ends come out as 0 if the control writes nothing.
    CHARRANGE range{};
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    start = range.cpMin;
    end = range.cpMax;
}

void CRichEditCtrl::GetSel(CHARRANGE& range) const {
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void CRichEditCtrl::ReplaceSel(const wchar_t* text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
}

std::wstring CRichEditCtrl::GetSelText() const {
    CHARRANGE range{};
    GetSel(range);
    // The range counts characters from cpMin up to, not including, cpMax: 1 to 6 gives 5, and the
    // buffer gets 6 with the terminator. An empty selection still leaves one element for the null.
    const LONG length = range.cpMax > range.cpMin ? range.cpMax - range.cpMin : 0;
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()));
    // Built from the pointer, so the string ends at the first null the control wrote and not at
    // the length worked out above.
    return std::wstring(buffer.data());
}

void CRichEditCtrl::HideSelection(BOOL hide, BOOL permanent) {
    SendMessage(EM_HIDESELECTION, static_cast<WPARAM>(hide), static_cast<LPARAM>(permanent));
}

BOOL CRichEditCtrl::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
}

COLORREF CRichEditCtrl::SetBackgroundColor(BOOL useSystemColor, COLORREF color) {
    return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(useSystemColor),
                                             static_cast<LPARAM>(color)));
}

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMATW& format) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, Sized(format)));
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2W& format) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, Sized(format)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMATW& format) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, Sized(format)));
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2W& format) {
    return static_cast<BOOL>(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, Sized(format)));
}
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2W& format) {
    // SCF_WORD has a meaning only together with SCF_SELECTION, so both are sent.
    return static_cast<BOOL>(
        SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, Sized(format)));
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATW& format) const {
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, Sized(format)));
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2W& format) const {
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, Sized(format)));
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2W& format) const {
    return static_cast<DWORD>(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, Sized(format)));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& format) {
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, Sized(format)));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& format) {
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, Sized(format)));
}
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& format) const {
    return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, Sized(format)));
}
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& format) const {
    return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, Sized(format)));
}

int CRichEditCtrl::LineIndex(int line) const {
    // A line of -1 becomes an all-ones WPARAM, the message's way of naming the caret's line.
    return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line)));
}
LONG CRichEditCtrl::LineFromChar(LONG index) const {
    return static_cast<LONG>(SendMessage(EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(index)));
}
int CRichEditCtrl::GetLineCount() const {
    return static_cast<int>(SendMessage(EM_GETLINECOUNT));
}
int CRichEditCtrl::LineLength(int index) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
}
int CRichEditCtrl::GetFirstVisibleLine() const {
    return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
}
void CRichEditCtrl::LineScroll(int lines, int characters) {
    // The message takes its arguments the other way round: characters in wParam, lines in lParam.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(characters), static_cast<LPARAM>(lines));
}
LONG CRichEditCtrl::GetTextLength() const {
    return static_cast<LONG>(SendMessage(WM_GETTEXTLENGTH));
}
DWORD CRichEditCtrl::GetEventMask() const {
    return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK));
}
DWORD CRichEditCtrl::SetEventMask(DWORD mask) {
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask)));
}
void CRichEditCtrl::LimitText(LONG characters) {
    SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(characters));
}
