// The X libraries are opened when the first X11 display is made, not when a
// program starts: a program drawing headless (the tests, snapshots, a panel
// without a display) then never maps libX11, libxcb and their companions.
// Every Xlib and X extension function the backend calls is reached through
// this table, resolved once from libX11.so.6 and libXext.so.6; the handles
// stay open for the life of the process, as Xlib can't be unloaded safely.
#pragma once

#include <string>

// Last among our headers: the X11 headers' macros would break others.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>

namespace zk3x::ui::x11 {

struct Functions {
    // libX11
    decltype(&::XAllocSizeHints) XAllocSizeHints = nullptr;
    decltype(&::XAllocWMHints) XAllocWMHints = nullptr;
    decltype(&::XBell) XBell = nullptr;
    decltype(&::XChangeProperty) XChangeProperty = nullptr;
    decltype(&::XCheckTypedWindowEvent) XCheckTypedWindowEvent = nullptr;
    decltype(&::XClearWindow) XClearWindow = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XCloseIM) XCloseIM = nullptr;
    decltype(&::XCreateColormap) XCreateColormap = nullptr;
    decltype(&::XCreateFontCursor) XCreateFontCursor = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XCreateIC) XCreateIC = nullptr;
    decltype(&::XCreateImage) XCreateImage = nullptr;
    decltype(&::XCreateWindow) XCreateWindow = nullptr;
    decltype(&::XDefineCursor) XDefineCursor = nullptr;
    decltype(&::XDeleteProperty) XDeleteProperty = nullptr;
    decltype(&::XDestroyIC) XDestroyIC = nullptr;
    decltype(&::XDestroyWindow) XDestroyWindow = nullptr;
    decltype(&::XEventsQueued) XEventsQueued = nullptr;
    decltype(&::XFilterEvent) XFilterEvent = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XFree) XFree = nullptr;
    decltype(&::XFreeColormap) XFreeColormap = nullptr;
    decltype(&::XFreeCursor) XFreeCursor = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XGetImage) XGetImage = nullptr;
    decltype(&::XGetInputFocus) XGetInputFocus = nullptr;
    decltype(&::XGetSelectionOwner) XGetSelectionOwner = nullptr;
    decltype(&::XGetVisualInfo) XGetVisualInfo = nullptr;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes = nullptr;
    decltype(&::XGetWindowProperty) XGetWindowProperty = nullptr;
    decltype(&::XGrabPointer) XGrabPointer = nullptr;
    decltype(&::XGrabServer) XGrabServer = nullptr;
    decltype(&::XIconifyWindow) XIconifyWindow = nullptr;
    decltype(&::XInitThreads) XInitThreads = nullptr;
    decltype(&::XInternAtom) XInternAtom = nullptr;
    decltype(&::XLookupKeysym) XLookupKeysym = nullptr;
    decltype(&::XLookupString) XLookupString = nullptr;
    decltype(&::XMapRaised) XMapRaised = nullptr;
    decltype(&::XMapWindow) XMapWindow = nullptr;
    decltype(&::XMoveResizeWindow) XMoveResizeWindow = nullptr;
    decltype(&::XNextEvent) XNextEvent = nullptr;
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XOpenIM) XOpenIM = nullptr;
    decltype(&::XPending) XPending = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XQueryTree) XQueryTree = nullptr;
    decltype(&::XRaiseWindow) XRaiseWindow = nullptr;
    decltype(&::XRefreshKeyboardMapping) XRefreshKeyboardMapping = nullptr;
    decltype(&::XSelectInput) XSelectInput = nullptr;
    decltype(&::XSendEvent) XSendEvent = nullptr;
    decltype(&::XSetClassHint) XSetClassHint = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSetICFocus) XSetICFocus = nullptr;
    decltype(&::XSetLocaleModifiers) XSetLocaleModifiers = nullptr;
    decltype(&::XSetTransientForHint) XSetTransientForHint = nullptr;
    decltype(&::XSetWMClientMachine) XSetWMClientMachine = nullptr;
    decltype(&::XSetWMHints) XSetWMHints = nullptr;
    decltype(&::XSetWMIconName) XSetWMIconName = nullptr;
    decltype(&::XSetWMName) XSetWMName = nullptr;
    decltype(&::XSetWMNormalHints) XSetWMNormalHints = nullptr;
    decltype(&::XSetWMProtocols) XSetWMProtocols = nullptr;
    decltype(&::XStoreName) XStoreName = nullptr;
    decltype(&::XStringListToTextProperty) XStringListToTextProperty = nullptr;
    decltype(&::XSupportsLocale) XSupportsLocale = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XTranslateCoordinates) XTranslateCoordinates = nullptr;
    decltype(&::XUngrabPointer) XUngrabPointer = nullptr;
    decltype(&::XUngrabServer) XUngrabServer = nullptr;
    decltype(&::XUnmapWindow) XUnmapWindow = nullptr;
    decltype(&::XUnsetICFocus) XUnsetICFocus = nullptr;
    decltype(&::XWarpPointer) XWarpPointer = nullptr;
    decltype(&::XWithdrawWindow) XWithdrawWindow = nullptr;
    decltype(&::Xutf8LookupString) Xutf8LookupString = nullptr;
    decltype(&::Xutf8TextListToTextProperty) Xutf8TextListToTextProperty = nullptr;
    // libXext: shared-memory images and shapes
    decltype(&::XShapeCombineMask) XShapeCombineMask = nullptr;
    decltype(&::XShapeCombineRectangles) XShapeCombineRectangles = nullptr;
    decltype(&::XShapeQueryExtension) XShapeQueryExtension = nullptr;
    decltype(&::XShmAttach) XShmAttach = nullptr;
    decltype(&::XShmCreateImage) XShmCreateImage = nullptr;
    decltype(&::XShmDetach) XShmDetach = nullptr;
    decltype(&::XShmPutImage) XShmPutImage = nullptr;
    decltype(&::XShmQueryVersion) XShmQueryVersion = nullptr;
};

// The table, loading the libraries on the first call; null when they can't
// be loaded or lack a function, and `why` then says why in a few words.
const Functions* LoadFunctions(std::string* why);

// The loaded table; only for code that runs once a display is open.
const Functions& Lib();

} // namespace zk3x::ui::x11
