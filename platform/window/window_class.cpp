// Registering window classes and reading them back.
#include "platform/window/window_class.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <algorithm>

namespace zk3x::window::detail {

// Folds only A to Z, by adding 32 ('B' is 66, 'b' is 98), so "Button" equals "BUTTON" while
// accented letters must match exactly. The size check also keeps b[i] in range.
bool SameText(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x + 32);
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// A class can be named by string or by an atom packed into the pointer's low 16 bits. A nonzero
// atom in the key means the name is unused. Null also counts as an integer resource and gives atom
// 0 with an empty name, which matches nothing Register adds, since it refuses empty names.
ClassKey KeyOf(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return {static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return {0, ToWide(name)};
}
ClassKey KeyOf(LPCWSTR name) {
    if (IS_INTRESOURCE(name))
        return {static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)), {}};
    return {0, name};
}

// The caller holds State().lock. A key with an atom is matched by atom alone, otherwise by name
// without regard to ASCII case.
std::shared_ptr<WindowClass> FindClassLocked(const ClassKey& key) {
    for (const auto& c : State().classes) {
        if (key.atom != 0 ? c->atom == key.atom : SameText(c->name, key.name))
            return c;
    }
    return nullptr;
}

// For callers not holding the lock. The returned reference keeps the class object alive even if it
// is unregistered right afterwards.
std::shared_ptr<WindowClass> ClassOf(const ClassKey& key) {
    std::lock_guard guard(State().lock);
    return FindClassLocked(key);
}

} // namespace zk3x::window::detail

using namespace zk3x::window::detail;

namespace {

// Common form of the four WNDCLASS structures, so that one Register serves them all. The small
// icon stays null unless an Ex variant fills it in.
struct ClassSpec {
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ClassKey menu;
    ClassKey name;
};

ATOM Register(const ClassSpec& spec, bool unicode) {
    // A new class needs a real string name; an atom can only refer to a class that already exists.
    if (spec.name.atom != 0 || spec.name.name.empty() || spec.windowExtra < 0 ||
        spec.classExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& state = State();
    std::lock_guard guard(state.lock);
    // The lookup and the push_back below share one lock, so two threads can't both register the
    // same name.
    if (FindClassLocked(spec.name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The last atom handed out is 0xFFFE. Unregister doesn't give atoms back, so once the counter
    // gets here further registrations fail.
    if (state.nextAtom == 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = spec.name.name;
    c->atom = state.nextAtom++;
    c->style = spec.style;
    c->proc = spec.proc;
    c->unicode = unicode;
    c->classExtra = spec.classExtra;
    c->windowExtra = spec.windowExtra;
    c->instance = spec.instance;
    c->icon = spec.icon;
    c->smallIcon = spec.smallIcon;
    c->cursor = spec.cursor;
    c->background = spec.background;
    c->menuName = spec.menu.name;
    c->menuId = spec.menu.atom;
    state.classes.push_back(c);
    if (spec.proc != nullptr) {
        // Recorded per procedure, not per class: registering the same procedure again through the
        // other character set replaces the entry. The counter is raised after the map is updated.
        state.procedureIsUnicode[spec.proc] = unicode;
        state.procedures.fetch_add(1, std::memory_order_release);
    }
    return c->atom;
}

// The character type of the structure selects the KeyOf overload. A null menu name just means no
// menu, whereas a null class name leaves an empty key that Register refuses.
template <class WC> ClassSpec SpecOf(const WC& wc) {
    ClassSpec spec;
    spec.style = wc.style;
    spec.proc = wc.lpfnWndProc;
    spec.classExtra = wc.cbClsExtra;
    spec.windowExtra = wc.cbWndExtra;
    spec.instance = wc.hInstance;
    spec.icon = wc.hIcon;
    spec.cursor = wc.hCursor;
    spec.background = wc.hbrBackground;
    if (wc.lpszMenuName != nullptr)
        spec.menu = KeyOf(wc.lpszMenuName);
    if (wc.lpszClassName != nullptr)
        spec.name = KeyOf(wc.lpszClassName);
    return spec;
}

BOOL Unregister(const ClassKey& key) {
    auto& state = State();
    std::lock_guard guard(state.lock);
    auto c = FindClassLocked(key);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class in use must stay in the list; the count and the removal are handled under the same
    // lock.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Drops only the list's reference; anyone still holding the class from ClassOf keeps a valid
    // object.
    std::erase(state.classes, c);
    return TRUE;
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr)
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
    return Register(SpecOf(*wc), false);
}
ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (wc == nullptr)
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
    return Register(SpecOf(*wc), true);
}
ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // cbSize must match exactly, since it is the caller's statement of which structure layout it
    // passed.
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA))
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
    auto spec = SpecOf(*wc);
    spec.smallIcon = wc->hIconSm;
    return Register(spec, false);
}
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW))
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM{0};
    auto spec = SpecOf(*wc);
    spec.smallIcon = wc->hIconSm;
    return Register(spec, true);
}
// The instance is ignored because classes are shared by the whole process.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    return Unregister(KeyOf(className));
}
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    return Unregister(KeyOf(className));
}

// The class name handed back is the caller's own pointer, string or atom, so it is valid only as
// long as the caller's string. Success is reported as the class atom, which is nonzero but not
// necessarily TRUE.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR className, WNDCLASSEXA* wc) {
    auto c = className && wc ? ClassOf(KeyOf(className)) : nullptr;
    if (!c)
        return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
    *wc = WNDCLASSEXA{sizeof(WNDCLASSEXA), c->style,    c->proc,   c->classExtra,
                      c->windowExtra,      c->instance, c->icon,   c->cursor,
                      c->background,       nullptr,     className, c->smallIcon};
    return c->atom;
}
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    auto c = className && wc ? ClassOf(KeyOf(className)) : nullptr;
    if (!c)
        return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
    *wc = WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,    c->proc,   c->classExtra,
                      c->windowExtra,      c->instance, c->icon,   c->cursor,
                      c->background,       nullptr,     className, c->smallIcon};
    return c->atom;
}
