/*
 * Opens libX11 and libXext at run time and fills one process-wide table of function pointers, so
 * the backend calls Xlib through the table instead of linking to it. Load does the opening and the
 * lookups, and Once runs it a single time and keeps the outcome, good or bad. LoadFunctions
 * reports that outcome with a reason, while Lib hands out the table and aborts if it is not
 * complete. Code must therefore see LoadFunctions succeed before it relies on Lib.
 */
#include "platform/ui/backend/x11/x11_library.h"

#include <cstdlib>
#include <dlfcn.h>

namespace zk3x::ui::x11 {

namespace {

// Looks up one symbol and stores it in its slot. Function is deduced from the slot, so the cast
// always matches the type the header took from the real declaration, and no signature is written
// twice.
template <typename Function>
void Resolve(void* library, const char* name, Function& slot, bool& complete) {
    slot = reinterpret_cast<Function>(::dlsym(library, name));
    // A missing symbol clears the flag for good, yet the lookups after it still run. One check at
    // the end of Load is then enough for the whole list.
    complete = complete && slot != nullptr;
}

// Outcome of one load attempt. The functions may be used only when complete is true; otherwise
// some or all of them are null and why holds the reason.
struct Loaded {
    Functions functions;
    bool complete = false;
    std::string why;
};

Loaded Load() {
    Loaded loaded;
    // RTLD_NOW binds every symbol here, so a broken library fails at this point and not in the
    // middle of a later call. RTLD_LOCAL keeps its symbols from resolving references in libraries
    // loaded afterwards.
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    // libXext is tried only once libX11 is open, so a null ext stands for either failure and the
    // single test below covers both.
    void* ext = x11 != nullptr ? ::dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (ext == nullptr) {
        // dlerror describes the latest dl failure and clears it, so it is read once and kept. It
        // may return null, which must not reach the std::string constructor.
        const char* error = ::dlerror();
        loaded.why = std::string("cannot load the X11 libraries (") +
                     (error != nullptr ? error : "unknown error") + ")";
        return loaded;
    }
    // A reference, so the lookups below write straight into the result being returned.
    Functions& f = loaded.functions;
    bool complete = true;
    // Each name must match its field in Functions. A field added to the header without a line here
    // stays null and complete won't notice, so the two lists have to change together.
    Resolve(x11, "XAllocSizeHints", f.XAllocSizeHints, complete);
    Resolve(x11, "XAllocWMHints", f.XAllocWMHints, complete);
    Resolve(x11, "XBell", f.XBell, complete);
    Resolve(x11, "XChangeProperty", f.XChangeProperty, complete);
    Resolve(x11, "XCheckTypedWindowEvent", f.XCheckTypedWindowEvent, complete);
    Resolve(x11, "XClearWindow", f.XClearWindow, complete);
    Resolve(x11, "XCloseDisplay", f.XCloseDisplay, complete);
    Resolve(x11, "XCloseIM", f.XCloseIM, complete);
    Resolve(x11, "XCreateColormap", f.XCreateColormap, complete);
    Resolve(x11, "XCreateFontCursor", f.XCreateFontCursor, complete);
    Resolve(x11, "XCreateGC", f.XCreateGC, complete);
    Resolve(x11, "XCreateIC", f.XCreateIC, complete);
    Resolve(x11, "XCreateImage", f.XCreateImage, complete);
    Resolve(x11, "XCreateWindow", f.XCreateWindow, complete);
    Resolve(x11, "XDefineCursor", f.XDefineCursor, complete);
    Resolve(x11, "XDeleteProperty", f.XDeleteProperty, complete);
    Resolve(x11, "XDestroyIC", f.XDestroyIC, complete);
    Resolve(x11, "XDestroyWindow", f.XDestroyWindow, complete);
    Resolve(x11, "XEventsQueued", f.XEventsQueued, complete);
    Resolve(x11, "XFilterEvent", f.XFilterEvent, complete);
    Resolve(x11, "XFlush", f.XFlush, complete);
    Resolve(x11, "XFree", f.XFree, complete);
    Resolve(x11, "XFreeColormap", f.XFreeColormap, complete);
    Resolve(x11, "XFreeCursor", f.XFreeCursor, complete);
    Resolve(x11, "XFreeGC", f.XFreeGC, complete);
    Resolve(x11, "XGetImage", f.XGetImage, complete);
    Resolve(x11, "XGetInputFocus", f.XGetInputFocus, complete);
    Resolve(x11, "XGetSelectionOwner", f.XGetSelectionOwner, complete);
    Resolve(x11, "XGetVisualInfo", f.XGetVisualInfo, complete);
    Resolve(x11, "XGetWindowAttributes", f.XGetWindowAttributes, complete);
    Resolve(x11, "XGetWindowProperty", f.XGetWindowProperty, complete);
    Resolve(x11, "XGrabPointer", f.XGrabPointer, complete);
    Resolve(x11, "XGrabServer", f.XGrabServer, complete);
    Resolve(x11, "XIconifyWindow", f.XIconifyWindow, complete);
    Resolve(x11, "XInitThreads", f.XInitThreads, complete);
    Resolve(x11, "XInternAtom", f.XInternAtom, complete);
    Resolve(x11, "XLookupKeysym", f.XLookupKeysym, complete);
    Resolve(x11, "XLookupString", f.XLookupString, complete);
    Resolve(x11, "XMapRaised", f.XMapRaised, complete);
    Resolve(x11, "XMapWindow", f.XMapWindow, complete);
    Resolve(x11, "XMoveResizeWindow", f.XMoveResizeWindow, complete);
    Resolve(x11, "XNextEvent", f.XNextEvent, complete);
    Resolve(x11, "XOpenDisplay", f.XOpenDisplay, complete);
    Resolve(x11, "XOpenIM", f.XOpenIM, complete);
    Resolve(x11, "XPending", f.XPending, complete);
    Resolve(x11, "XPutImage", f.XPutImage, complete);
    Resolve(x11, "XQueryTree", f.XQueryTree, complete);
    Resolve(x11, "XRaiseWindow", f.XRaiseWindow, complete);
    Resolve(x11, "XRefreshKeyboardMapping", f.XRefreshKeyboardMapping, complete);
    Resolve(x11, "XSelectInput", f.XSelectInput, complete);
    Resolve(x11, "XSendEvent", f.XSendEvent, complete);
    Resolve(x11, "XSetClassHint", f.XSetClassHint, complete);
    Resolve(x11, "XSetErrorHandler", f.XSetErrorHandler, complete);
    Resolve(x11, "XSetICFocus", f.XSetICFocus, complete);
    Resolve(x11, "XSetLocaleModifiers", f.XSetLocaleModifiers, complete);
    Resolve(x11, "XSetTransientForHint", f.XSetTransientForHint, complete);
    Resolve(x11, "XSetWMClientMachine", f.XSetWMClientMachine, complete);
    Resolve(x11, "XSetWMHints", f.XSetWMHints, complete);
    Resolve(x11, "XSetWMIconName", f.XSetWMIconName, complete);
    Resolve(x11, "XSetWMName", f.XSetWMName, complete);
    Resolve(x11, "XSetWMNormalHints", f.XSetWMNormalHints, complete);
    Resolve(x11, "XSetWMProtocols", f.XSetWMProtocols, complete);
    Resolve(x11, "XStoreName", f.XStoreName, complete);
    Resolve(x11, "XStringListToTextProperty", f.XStringListToTextProperty, complete);
    Resolve(x11, "XSupportsLocale", f.XSupportsLocale, complete);
    Resolve(x11, "XSync", f.XSync, complete);
    Resolve(x11, "XTranslateCoordinates", f.XTranslateCoordinates, complete);
    Resolve(x11, "XUngrabPointer", f.XUngrabPointer, complete);
    Resolve(x11, "XUngrabServer", f.XUngrabServer, complete);
    Resolve(x11, "XUnmapWindow", f.XUnmapWindow, complete);
    Resolve(x11, "XUnsetICFocus", f.XUnsetICFocus, complete);
    Resolve(x11, "XWarpPointer", f.XWarpPointer, complete);
    Resolve(x11, "XWithdrawWindow", f.XWithdrawWindow, complete);
    Resolve(x11, "Xutf8LookupString", f.Xutf8LookupString, complete);
    Resolve(x11, "Xutf8TextListToTextProperty", f.Xutf8TextListToTextProperty, complete);
    // The shape and shared-memory calls are exported by libXext, hence the other handle. They
    // count towards complete like the rest: a libXext without them makes the whole load fail.
    Resolve(ext, "XShapeCombineMask", f.XShapeCombineMask, complete);
    Resolve(ext, "XShapeCombineRectangles", f.XShapeCombineRectangles, complete);
    Resolve(ext, "XShapeQueryExtension", f.XShapeQueryExtension, complete);
    Resolve(ext, "XShmAttach", f.XShmAttach, complete);
    Resolve(ext, "XShmCreateImage", f.XShmCreateImage, complete);
    Resolve(ext, "XShmDetach", f.XShmDetach, complete);
    Resolve(ext, "XShmPutImage", f.XShmPutImage, complete);
    Resolve(ext, "XShmQueryVersion", f.XShmQueryVersion, complete);
    loaded.complete = complete;
    if (!complete)
        loaded.why = "the X11 libraries lack functions this program needs";
    return loaded;
}

// The static is initialised on the first call, and the language makes threads arriving meanwhile
// wait for it. A failed load is kept as well, so later calls give the same answer without trying
// again.
const Loaded& Once() {
    // Never destroyed: windows may still be closed at the end of the process.
    static const Loaded* loaded = new Loaded(Load());
    return *loaded;
}

} // namespace

// Passing null for why is allowed, and on success the string is left untouched. The returned
// pointer stays valid until the process ends, because the table is never destroyed.
const Functions* LoadFunctions(std::string* why) {
    const Loaded& loaded = Once();
    if (!loaded.complete && why != nullptr)
        *why = loaded.why;
    return loaded.complete ? &loaded.functions : nullptr;
}

// Returns a reference, so there is no way to report failure to the caller: an incomplete table
// ends the process here, before a null function pointer can be called.
const Functions& Lib() {
    const Loaded& loaded = Once();
    if (!loaded.complete)
        std::abort(); // a display is open only once the table is complete
    return loaded.functions;
}

} // namespace zk3x::ui::x11
