// What a top-level window tells the desktop about itself, as the freedesktop
// and ICCCM conventions ask: the program it belongs to (WM_CLASS named after
// the program, _NET_WM_PID, WM_CLIENT_MACHINE), its title in both encodings,
// its icons at every size the program has them, its kind (a dialog or a
// normal window), the window it belongs to, its input and initial state, and
// the functions its system menu offers (Motif hints).
#pragma once

#include "platform/ui/backend/display_backend.h"

#include <string>

// Last: its macros (None, Bool, Status) would break headers included before.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace zk3x::ui::x11 {

class WindowProperties {
public:
    explicit WindowProperties(Display* display);

    // Everything, once, on a window just made (before it is mapped).
    void Describe(::Window window, const NativeWindowInfo& info);
    // WM_NAME as Latin-1 STRING (COMPOUND_TEXT for what Latin-1 can't
    // say) and _NET_WM_NAME as UTF-8, with the icon names alike.
    void SetTitle(::Window window, const std::wstring& title);
    // _MOTIF_WM_HINTS: the frame when decorated, and the functions the
    // window's system menu offers (no maximise without a maximise box).
    void SetFunctions(::Window window, const NativeWindowInfo& info);
    // _NET_WM_ICON: every size of the small and the big icon.
    void SetIcons(::Window window, const NativeWindowInfo& info);
    void SetTransientFor(::Window window, ::Window owner);

    // The name WM_CLASS gives: the program file's name.
    static std::string ProgramName();

private:
    Display* dpy_;
    Atom netWmName_, netWmIconName_, utf8_, netWmPid_, netWmIcon_, motifHints_, windowType_,
        typeNormal_, typeDialog_, typeUtility_;
};

} // namespace zk3x::ui::x11
