/*
 * Sets the X properties by which window managers and taskbars learn a window's name, process,
 * kind, allowed functions and icons. The constructor interns the atoms once, and they are the
 * state the methods share. Describe writes the whole set for a window, calling SetTitle,
 * SetFunctions and SetIcons for their parts; each of these works from its arguments alone.
 * SetTransientFor stands apart and links a window to its owner.
 */
#include "platform/base/wide_string.h"
#include "platform/ui/gdi/icon.h"

// Last: the X11 headers' macros would break the headers above.
// clang-format off
#include "platform/ui/backend/x11/x11_window_properties.h"
#include "platform/ui/backend/x11/x11_library.h"
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace zk3x::ui::x11 {

namespace {

// Motif's hint words: flags, functions, decorations, input mode, status.
constexpr long kMotifFunctions = 1, kMotifDecorations = 2;
// Motif's lowest bit, 1, means "all" and turns the other bits into exclusions, so it is not among
// these, nor among the decorations.
constexpr long kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
               kFuncClose = 32;
constexpr long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16,
               kDecorMinimize = 32, kDecorMaximize = 64;

// True for an empty text too. The test against 0 matters where wchar_t is signed.
bool Latin1(const std::wstring& text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c <= 0xFF; });
}

} // namespace

WindowProperties::WindowProperties(Display* display) : dpy_(display) {
    netWmName_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_NAME", False);
    netWmIconName_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_ICON_NAME", False);
    utf8_ = x11::Lib().XInternAtom(dpy_, "UTF8_STRING", False);
    netWmPid_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_PID", False);
    netWmIcon_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_ICON", False);
    motifHints_ = x11::Lib().XInternAtom(dpy_, "_MOTIF_WM_HINTS", False);
    windowType_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
    typeNormal_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    typeDialog_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    typeUtility_ = x11::Lib().XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_UTILITY", False);
}

// Prefers the program file's name, then the kernel's short name, then a fixed one, so the result
// is not empty.
std::string WindowProperties::ProgramName() {
    std::string name;
    std::ifstream comm("/proc/self/comm");
    std::getline(comm, name);
    // The kernel keeps 15 bytes of the name; the program file has all of it.
    char path[PATH_MAX] = {};
    // readlink adds no terminator, so the length it returns sets the string's end. On failure it
    // is -1 and the short name stands.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        std::string file(path, static_cast<std::size_t>(length));
        const auto slash = file.find_last_of('/');
        // "/opt/app/tool (deleted)" becomes "tool (deleted)" here and "tool" below.
        file = file.substr(slash == std::string::npos ? 0 : slash + 1);
        // A replaced file reads "name (deleted)".
        if (const auto deleted = file.find(" (deleted)"); deleted != std::string::npos)
            file.erase(deleted);
        if (!file.empty())
            name = file;
    }
    return name.empty() ? "zk3x" : name;
}

void WindowProperties::Describe(::Window window, const NativeWindowInfo& info) {
    // Worked out on the first call and kept, so the class hint is the same for each window.
    static const std::string program = ProgramName();
    XClassHint classHint{const_cast<char*>(program.c_str()), const_cast<char*>(program.c_str())};
    x11::Lib().XSetClassHint(dpy_, window, &classHint);

    unsigned long pid = static_cast<unsigned long>(::getpid());
    x11::Lib().XChangeProperty(dpy_, window, netWmPid_, XA_CARDINAL, 32, PropModeReplace,
                               reinterpret_cast<unsigned char*>(&pid), 1);
    // A process id means something only together with the machine it runs on, so the host name
    // goes with it. The last byte is kept out of the call and stays zero, which ends a name that
    // was cut short.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{};
        char* list[] = {host};
        // Nonzero means success here, unlike many Xlib calls. The text's buffer is then Xlib's and
        // must be freed.
        if (x11::Lib().XStringListToTextProperty(list, 1, &machine) != 0) {
            x11::Lib().XSetWMClientMachine(dpy_, window, &machine);
            x11::Lib().XFree(machine.value);
        }
    }

    XWMHints* hints = x11::Lib().XAllocWMHints();
    if (hints != nullptr) {
        hints->flags = InputHint | StateHint;
        hints->input = info.takesFocus ? True : False;
        hints->initial_state = info.startsIconic ? IconicState : NormalState;
        x11::Lib().XSetWMHints(dpy_, window, hints);
        x11::Lib().XFree(hints);
    }

    // Override-redirect windows aren't managed, so they get no type. For the others, dialog wins
    // over toolWindow when both are set.
    if (!info.overrideRedirect) {
        Atom type = info.dialog ? typeDialog_ : info.toolWindow ? typeUtility_ : typeNormal_;
        x11::Lib().XChangeProperty(dpy_, window, windowType_, XA_ATOM, 32, PropModeReplace,
                                   reinterpret_cast<unsigned char*>(&type), 1);
    }
    SetTitle(window, info.title);
    SetFunctions(window, info);
    SetIcons(window, info);
}

void WindowProperties::SetTitle(::Window window, const std::wstring& title) {
    const std::string utf8 = zk3x::base::ToUtf8(title);
    for (Atom atom : {netWmName_, netWmIconName_})
        x11::Lib().XChangeProperty(dpy_, window, atom, utf8_, 8, PropModeReplace,
                                   reinterpret_cast<const unsigned char*>(utf8.data()),
                                   static_cast<int>(utf8.size()));
    // The older WM_NAME properties carry their own encoding. Latin-1 text goes in as plain bytes,
    // so "é" is the single byte 0xE9; other text is converted to compound text.
    XTextProperty text{};
    std::string latin1;
    bool made = false;
    if (Latin1(title)) {
        for (wchar_t c : title)
            latin1.push_back(static_cast<char>(static_cast<unsigned char>(c)));
        // Borrows the string's buffer, so latin1 must live until the names are set, and XFree must
        // not get this pointer; made stays false for that reason.
        text.value = reinterpret_cast<unsigned char*>(latin1.data());
        text.encoding = XA_STRING;
        text.format = 8;
        text.nitems = latin1.size();
    } else {
        char* list[] = {const_cast<char*>(utf8.c_str())};
        // A positive result counts the characters that couldn't be converted, and the text is
        // still usable; only negative values are errors.
        made = x11::Lib().Xutf8TextListToTextProperty(dpy_, list, 1, XCompoundTextStyle, &text) >=
                   Success &&
               text.value != nullptr;
        if (!made)
            return; // _NET_WM_NAME says it all
    }
    x11::Lib().XSetWMName(dpy_, window, &text);
    x11::Lib().XSetWMIconName(dpy_, window, &text);
    if (made)
        x11::Lib().XFree(text.value);
}

// Functions and decorations are built as pairs, so a button is shown only with the function behind
// it. A decorated window with just a system menu and a minimize box gets functions 4 + 32 + 8 = 44
// and decorations 2 + 8 + 16 + 32 = 58.
void WindowProperties::SetFunctions(::Window window, const NativeWindowInfo& info) {
    long functions = 0, decorations = 0;
    if (info.decorated) {
        functions = kFuncMove;
        decorations = kDecorBorder | kDecorTitle;
        if (info.resizable) {
            functions |= kFuncResize;
            decorations |= kDecorResize;
        }
        if (info.systemMenu) {
            functions |= kFuncClose;
            decorations |= kDecorMenu;
        }
        if (info.minimizeBox) {
            functions |= kFuncMinimize;
            decorations |= kDecorMinimize;
        }
        if (info.maximizeBox) {
            functions |= kFuncMaximize;
            decorations |= kDecorMaximize;
        }
    }
    // Both flags are set even when the masks are 0, so an undecorated window asks for none rather
    // than leaving the choice to the window manager.
    long hints[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
    x11::Lib().XChangeProperty(dpy_, window, motifHints_, motifHints_, 32, PropModeReplace,
                               reinterpret_cast<unsigned char*>(hints), 5);
}

void WindowProperties::SetIcons(::Window window, const NativeWindowInfo& info) {
    std::vector<gdi::IconPicture> pictures;
    for (HICON icon : {info.smallIcon, info.bigIcon}) {
        if (icon == nullptr)
            continue;
        for (auto& picture : gdi::IconSizes(icon)) {
            // One picture per size: the first found wins, and the small icon is searched before
            // the big one.
            const bool known = std::any_of(pictures.begin(), pictures.end(), [&](const auto& p) {
                return p.width == picture.width && p.height == picture.height;
            });
            if (!known && picture.width > 0 && picture.height > 0)
                pictures.push_back(std::move(picture));
        }
    }
    if (pictures.empty()) {
        // Removes icons set earlier, which would otherwise remain.
        x11::Lib().XDeleteProperty(dpy_, window, netWmIcon_);
        return;
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const auto& a, const auto& b) { return a.width < b.width; });
    // Format 32 travels as longs in Xlib, whatever their size.
    std::vector<unsigned long> data;
    // The pictures follow one another, each as width, height and then its pixels: 16 × 16 and 32 ×
    // 32 take 258 + 1026 = 1284 items.
    for (const auto& picture : pictures) {
        data.push_back(static_cast<unsigned long>(picture.width));
        data.push_back(static_cast<unsigned long>(picture.height));
        for (auto p : picture.pixels)
            data.push_back(p);
    }
    x11::Lib().XChangeProperty(dpy_, window, netWmIcon_, XA_CARDINAL, 32, PropModeReplace,
                               reinterpret_cast<unsigned char*>(data.data()),
                               static_cast<int>(data.size()));
}

// The hint lets the window manager keep the window above its owner.
void WindowProperties::SetTransientFor(::Window window, ::Window owner) {
    x11::Lib().XSetTransientForHint(dpy_, window, owner);
}

} // namespace zk3x::ui::x11
