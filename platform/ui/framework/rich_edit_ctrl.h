// The framework's rich edit control: a CWnd on the "RichEdit20W" class with
// the members that wrap its messages. Formats go in and out in the control's
// own records (sizes and indents in twips); the wrappers fill in the record
// sizes.
#pragma once

#include "platform/ui/controls/rich_edit.h"
#include "platform/ui/framework/wnd.h"

#include <string>

// Makes the rich edit classes available (they are registered with the other
// standard controls; the call is kept for programs that make the control by
// name). Always TRUE.
BOOL AfxInitRichEdit2();
BOOL AfxInitRichEdit();

class CRichEditCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Selections run from `start` up to `end`; (0, -1) is the whole text and
    // a negative start removes the selection.
    void SetSel(LONG start, LONG end);
    void SetSel(CHARRANGE& range);
    void GetSel(LONG& start, LONG& end) const;
    void GetSel(CHARRANGE& range) const;
    void ReplaceSel(const wchar_t* text, BOOL canUndo = FALSE);
    std::wstring GetSelText() const;
    void HideSelection(BOOL hide, BOOL permanent);

    BOOL SetReadOnly(BOOL readOnly = TRUE);
    // TRUE: the system's window colour. Returns the colour before.
    COLORREF SetBackgroundColor(BOOL useSystemColor, COLORREF color);

    // The character format of the selection, of every later insertion
    // (default) or of the whole text. The record's mask says what to set.
    BOOL SetSelectionCharFormat(CHARFORMATW& format);
    BOOL SetSelectionCharFormat(CHARFORMAT2W& format);
    BOOL SetDefaultCharFormat(CHARFORMATW& format);
    BOOL SetDefaultCharFormat(CHARFORMAT2W& format);
    BOOL SetWordCharFormat(CHARFORMAT2W& format);
    // Returns the mask of what is the same over the whole selection.
    DWORD GetSelectionCharFormat(CHARFORMATW& format) const;
    DWORD GetSelectionCharFormat(CHARFORMAT2W& format) const;
    DWORD GetDefaultCharFormat(CHARFORMAT2W& format) const;
    // The paragraph format of the paragraphs the selection touches.
    BOOL SetParaFormat(PARAFORMAT& format);
    BOOL SetParaFormat(PARAFORMAT2& format);
    DWORD GetParaFormat(PARAFORMAT& format) const;
    DWORD GetParaFormat(PARAFORMAT2& format) const;

    // The first character of `line` (-1: the caret's line), or -1 past the
    // last line.
    int LineIndex(int line = -1) const;
    LONG LineFromChar(LONG index) const;
    int GetLineCount() const;
    int LineLength(int index = -1) const;
    int GetFirstVisibleLine() const;
    void LineScroll(int lines, int characters = 0);
    LONG GetTextLength() const;
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD mask);
    void LimitText(LONG characters = 0);
};
