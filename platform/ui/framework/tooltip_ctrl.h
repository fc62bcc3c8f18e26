// The framework's tooltip control: a pop-up of the "tooltips_class32" class
// owned by a window, with tools that are a window (or an area of it) and
// its text. The owner hands its mouse messages on with RelayEvent, usually
// from PreTranslateMessage.
#pragma once

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/wnd.h"

#include <string>

class CToolTipCtrl : public CWnd {
public:
    // The tooltip is owned by `parent`'s window; TTS_ALWAYSTIP shows tips
    // also while the owner is inactive.
    BOOL Create(CWnd* parent, DWORD style = 0);

    // A tool over `rect` of `wnd` (its client area when null), known by the
    // window and `id`.
    BOOL AddTool(CWnd* wnd, const wchar_t* text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(const wchar_t* text, CWnd* wnd, UINT_PTR id = 0);
    std::wstring GetText(CWnd* wnd, UINT_PTR id = 0) const;
    void SetToolRect(CWnd* wnd, UINT_PTR id, const RECT& rect);
    int GetToolCount() const;
    void RelayEvent(MSG* msg);
    void Activate(BOOL activate);
    void Pop();
    // TTDT_INITIAL, TTDT_AUTOPOP or TTDT_RESHOW, in milliseconds.
    void SetDelayTime(DWORD which, int milliseconds);
    int GetDelayTime(DWORD which) const;
    int SetMaxTipWidth(int width);

private:
    TOOLINFOW Tool(CWnd* wnd, UINT_PTR id) const;
};
