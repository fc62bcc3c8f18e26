#include "platform/window/window.h"

#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/window/handle_allocator.h"
#include "platform/window/ipc_client.h"
#include "platform/window/message_queue.h"
#include "platform/window/thread_queue.h"
#include "platform/window/top_level_registry.h"
#include "platform/window/window_class.h"
#include "platform/window/window_table.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unistd.h>

namespace zk3x::window::detail {

std::wstring ToWide(LPCSTR text) {
    return text == nullptr ? std::wstring() : zk3x::base::FromUtf8(text);
}
std::string ToNarrow(const std::wstring& text) {
    return zk3x::base::ToUtf8(text);
}

namespace {

// Copies into a caller's buffer of `size` characters with a terminating NUL;
// 8-bit text is not cut inside a UTF-8 sequence. Returns the characters copied.
LRESULT CopyOut(const std::string& text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return 0;
    std::size_t count = std::min(text.size(), size - 1);
    // Steps back while the first byte left out is a UTF-8 continuation byte. "aé" is 3 bytes; with
    // size 3, count starts at 2, text[2] is the second byte of "é", and count drops to 1, giving
    // "a". Text that fits whole never enters the loop.
    while (count > 0 && count < text.size() &&
           (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
        --count;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<LRESULT>(count);
}
LRESULT CopyOut(const std::wstring& text, wchar_t* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0)
        return 0;
    const std::size_t count = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), count);
    buffer[count] = L'\0';
    return static_cast<LRESULT>(count);
}

// A creation record in the other character width, for a procedure of the
// other kind. The converted names live in `name` and `className`, which
// must outlive the copy; atoms and resource numbers pass unchanged.
template <class To, class From, class Text>
To ConvertCreateStruct(const From& from, Text& name, Text& className) {
    using Chars = decltype(To{}.lpszName);
    // The type of the storage picks the direction: std::string means wide to narrow, std::wstring
    // means narrow to wide. The returned pointer points into `out`, so it dies when that string is
    // changed or destroyed.
    auto convert = [](auto text, Text& out) {
        if (text == nullptr || IS_INTRESOURCE(text))
            return reinterpret_cast<Chars>(text);
        if constexpr (std::is_same_v<Text, std::string>)
            out = ToNarrow(text);
        else
            out = ToWide(text);
        return static_cast<Chars>(out.c_str());
    };
    To to{};
    to.lpCreateParams = from.lpCreateParams;
    to.hInstance = from.hInstance;
    to.hMenu = from.hMenu;
    to.hwndParent = from.hwndParent;
    to.cy = from.cy;
    to.cx = from.cx;
    to.y = from.y;
    to.x = from.x;
    to.style = from.style;
    to.dwExStyle = from.dwExStyle;
    to.lpszName = convert(from.lpszName, name);
    to.lpszClass = convert(from.lpszClass, className);
    return to;
}

} // namespace

// Calls a procedure whose character width may differ from the caller's. When they differ, only the
// messages listed in the switch have their text converted; the others go through with wParam and
// lParam untouched, so a new text-carrying message needs a case of its own. A null procedure
// answers 0.
LRESULT CallProcedure(WNDPROC proc, bool procUnicode, HWND hwnd, UINT message, WPARAM wParam,
                      LPARAM lParam, bool callerUnicode) {
    if (proc == nullptr)
        return 0;
    if (procUnicode == callerUnicode)
        return proc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        // Without text there is nothing to convert: the break leads to the plain call at the end,
        // so the procedure still gets the message.
        if (lParam == 0)
            break;
        if (callerUnicode) {
            const std::string text = ToNarrow(reinterpret_cast<LPCWSTR>(lParam));
            return proc(hwnd, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        } else {
            const std::wstring text = ToWide(reinterpret_cast<LPCSTR>(lParam));
            return proc(hwnd, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
        }
    case WM_GETTEXT: {
        if (lParam == 0 || wParam == 0)
            break;
        if (callerUnicode) {
            // A character takes at most four bytes in UTF-8, so a caller's buffer of 10 characters
            // asks for 41 bytes here. The procedure's own count is dropped because it is in bytes;
            // CopyOut counts again in the caller's characters.
            std::vector<char> buffer(wParam * 4 + 1, '\0');
            proc(hwnd, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
            buffer.back() = '\0';
            return CopyOut(zk3x::base::FromUtf8(buffer.data()), reinterpret_cast<LPWSTR>(lParam),
                           wParam);
        }
        // Each wide character becomes at least one byte, so wParam wide characters are enough to
        // fill a buffer of wParam bytes. The last element is set to NUL afterwards in case the
        // procedure left the text unterminated.
        std::vector<wchar_t> buffer(wParam + 1, L'\0');
        proc(hwnd, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.back() = L'\0';
        return CopyOut(ToNarrow(buffer.data()), reinterpret_cast<LPSTR>(lParam), wParam);
    }
    // Sends the procedure two messages: first for the length in its own characters, which sizes
    // the buffer, then WM_GETTEXT to fetch the text and measure it converted. For "é" an 8-bit
    // procedure reports 2 and a wide caller gets 1.
    case WM_GETTEXTLENGTH: {
        // The length in the other character set is found from the text.
        const LRESULT length = proc(hwnd, message, wParam, lParam);
        if (length <= 0)
            return length;
        if (callerUnicode) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
            proc(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
            buffer.back() = '\0';
            return static_cast<LRESULT>(zk3x::base::FromUtf8(buffer.data()).size());
        }
        std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
        proc(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.back() = L'\0';
        return static_cast<LRESULT>(ToNarrow(buffer.data()).size());
    }
    // The converted record and its strings are locals, valid only until the procedure returns.
    // Changes the procedure makes to the record stay in the copy and do not reach the caller's.
    case WM_NCCREATE:
    case WM_CREATE: {
        if (lParam == 0)
            break;
        if (callerUnicode) {
            std::string name, className;
            auto narrow = ConvertCreateStruct<CREATESTRUCTA>(
                *reinterpret_cast<const CREATESTRUCTW*>(lParam), name, className);
            return proc(hwnd, message, wParam, reinterpret_cast<LPARAM>(&narrow));
        }
        std::wstring name, className;
        auto wide = ConvertCreateStruct<CREATESTRUCTW>(
            *reinterpret_cast<const CREATESTRUCTA*>(lParam), name, className);
        return proc(hwnd, message, wParam, reinterpret_cast<LPARAM>(&wide));
    }
    default:
        break;
    }
    return proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindow(Window& window, UINT message, WPARAM wParam, LPARAM lParam, bool callerUnicode) {
    WNDPROC proc;
    bool unicode;
    {
        std::lock_guard guard(State().lock);
        proc = window.proc;
        unicode = window.unicode;
    }
    // Nothing of the window is touched once its procedure runs: it may be
    // destroyed there.
    return CallProcedure(proc, unicode, ToHwnd(window.handle), message, wParam, lParam,
                         callerUnicode);
}

LRESULT CallWindow(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                   LPARAM lParam, bool callerUnicode) {
    return CallWindow(*window, message, wParam, lParam, callerUnicode);
}

} // namespace zk3x::window::detail

using namespace zk3x::window::detail;
using zk3x::window::CurrentWindowBackend;
using zk3x::window::WindowExtension;

namespace {

HWND Create(DWORD exStyle, const ClassKey& key, const void* name, const void* classArgument,
            DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
            HINSTANCE instance, LPVOID param, bool unicode) {
    auto queue = CurrentQueue();
    const std::uint32_t handle = AllocateWindowHandle();
    auto window = std::make_shared<Window>();
    {
        auto& state = State();
        std::lock_guard guard(state.lock);
        auto c = FindClassLocked(key);
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        const bool messageOnly = parent == HWND_MESSAGE;
        std::shared_ptr<Window> parentWindow;
        if (parent != nullptr && !messageOnly) {
            parentWindow = LocalWindowLocked(HandleValue(parent));
            if (!parentWindow) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        }
        if ((style & WS_CHILD) && !parentWindow && !messageOnly) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        window->handle = handle;
        window->windowClass = c;
        window->queue = queue;
        window->threadId = queue->ThreadId();
        window->proc = c->proc;
        window->unicode = c->unicode;
        window->style = style;
        window->exStyle = exStyle;
        window->messageOnly = messageOnly;
        window->instance = instance;
        window->extra.assign(static_cast<std::size_t>(c->windowExtra), std::byte{0});
        // CW_USEDEFAULT is the most negative int: add without overflow.
        auto plus = [](int a, int b) {
            return static_cast<LONG>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
        };
        window->creationRect = RECT{x, y, plus(x, width), plus(y, height)};
        if (parentWindow && (style & WS_CHILD)) {
            window->parent = parentWindow->handle;
            window->id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));
        } else if (parentWindow) {
            // The owner of a top-level window is the top-level window of the
            // one given.
            auto root = parentWindow;
            while (root->parent != 0) {
                auto up = LocalWindowLocked(root->parent);
                if (!up)
                    break;
                root = up;
            }
            window->owner = root->handle;
        }
        c->windows++;
        state.windows[handle] = window;
        // A new child goes below its siblings, a new top-level window on top.
        LinkZOrderLocked(*window, window->parent == 0);
    }
    const HWND hwnd = ToHwnd(handle);

    LPARAM createStruct;
    CREATESTRUCTA narrow{param,
                         instance,
                         menu,
                         parent,
                         height,
                         width,
                         y,
                         x,
                         static_cast<LONG>(style),
                         static_cast<LPCSTR>(name),
                         static_cast<LPCSTR>(classArgument),
                         exStyle};
    CREATESTRUCTW wide{param,
                       instance,
                       menu,
                       parent,
                       height,
                       width,
                       y,
                       x,
                       static_cast<LONG>(style),
                       static_cast<LPCWSTR>(name),
                       static_cast<LPCWSTR>(classArgument),
                       exStyle};
    createStruct = unicode ? reinterpret_cast<LPARAM>(&wide) : reinterpret_cast<LPARAM>(&narrow);

    auto finish = [&] {
        // Refused during creation: only WM_NCDESTROY, as Windows does.
        CallWindow(window, WM_NCDESTROY, 0, 0, window->unicode);
        auto& state = State();
        std::lock_guard guard(state.lock);
        if (window->state != Window::State::Gone) {
            UnlinkZOrderLocked(*window);
            window->state = Window::State::Gone;
            window->windowClass->windows--;
            state.windows.erase(handle);
            state.generation.fetch_add(1, std::memory_order_release);
        }
    };
    if (!CallWindow(window, WM_NCCREATE, 0, createStruct, unicode)) {
        finish();
        return nullptr;
    }
    if (auto backend = CurrentWindowBackend())
        backend->WindowCreated(hwnd);
    if (CallWindow(window, WM_CREATE, 0, createStruct, unicode) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    bool publish = false;
    {
        std::lock_guard guard(State().lock);
        if (window->state != Window::State::Alive)
            return nullptr; // destroyed by its own WM_CREATE
        publish = window->IsTopLevel();
        window->published = publish;
    }
    if (publish)
        Publish(*window);
    if (auto backend = CurrentWindowBackend())
        backend->WindowCreateDone(hwnd);
    return hwnd;
}

void DestroyTree(const std::shared_ptr<Window>& window) {
    auto& state = State();
    std::vector<std::shared_ptr<Window>> owned;
    {
        std::lock_guard guard(state.lock);
        if (window->state != Window::State::Alive)
            return;
        window->state = Window::State::Destroying;
        for (const auto& [h, other] : state.windows)
            if (other->owner == window->handle && other->state == Window::State::Alive)
                owned.push_back(other);
    }
    for (auto& other : owned)
        DestroyTree(other);
    bool published;
    {
        std::lock_guard guard(state.lock);
        published = window->published;
        window->published = false;
    }
    if (published)
        WithdrawTopLevel(window->handle);

    CallWindow(window, WM_DESTROY, 0, 0, window->unicode);
    std::vector<std::shared_ptr<Window>> children;
    {
        std::lock_guard guard(state.lock);
        for (const auto& [h, other] : state.windows)
            if (other->parent == window->handle && other->state == Window::State::Alive)
                children.push_back(other);
    }
    for (auto& child : children)
        DestroyTree(child);
    CallWindow(window, WM_NCDESTROY, 0, 0, window->unicode);
    if (auto backend = CurrentWindowBackend())
        backend->WindowDestroyed(ToHwnd(window->handle));

    if (window->queue)
        window->queue->KillTimersOf(window->handle);
    ExtensionList extensions;
    {
        std::lock_guard guard(state.lock);
        UnlinkZOrderLocked(*window);
        window->state = Window::State::Gone;
        window->windowClass->windows--;
        window->properties.clear();
        extensions.swap(window->extensions);
        state.windows.erase(window->handle);
        state.generation.fetch_add(1, std::memory_order_release);
    }
}

} // namespace

// Windows of this process only; sets the error otherwise.
std::shared_ptr<Window> zk3x::window::detail::RequireLocal(HWND hwnd) {
    auto window = LocalWindow(hwnd);
    if (!window) {
        auto owner = HandleValue(hwnd) != 0 ? OwnerOfHandle(HandleValue(hwnd)) : std::nullopt;
        if (owner && owner->pid != ::getpid())
            SetLastError(ERROR_ACCESS_DENIED); // another process's window
        else
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return window;
}

namespace {

LRESULT DefaultProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool unicode) {
    if (auto backend = CurrentWindowBackend()) {
        LRESULT result = 0;
        if (backend->DefaultProcedure(hwnd, message, wParam, lParam, unicode, &result))
            return result;
    }
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    auto& state = State();
    switch (message) {
    case WM_NCCREATE: {
        if (lParam == 0)
            return TRUE;
        std::wstring text;
        if (unicode) {
            auto name = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpszName;
            if (name != nullptr && !IS_INTRESOURCE(name))
                text = name;
        } else {
            auto name = reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpszName;
            if (name != nullptr && !IS_INTRESOURCE(name))
                text = ToWide(name);
        }
        std::lock_guard guard(state.lock);
        window->text = std::move(text);
        return TRUE;
    }
    case WM_SETTEXT: {
        std::wstring text;
        if (lParam != 0)
            text = unicode ? std::wstring(reinterpret_cast<LPCWSTR>(lParam))
                           : ToWide(reinterpret_cast<LPCSTR>(lParam));
        {
            std::lock_guard guard(state.lock);
            window->text = std::move(text);
        }
        Publish(*window);
        if (auto backend = CurrentWindowBackend())
            backend->WindowChanged(hwnd, 0);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::wstring text;
        {
            std::lock_guard guard(state.lock);
            text = window->text;
        }
        return unicode ? CopyOut(text, reinterpret_cast<LPWSTR>(lParam), wParam)
                       : CopyOut(ToNarrow(text), reinterpret_cast<LPSTR>(lParam), wParam);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard guard(state.lock);
        return static_cast<LRESULT>(unicode ? window->text.size() : ToNarrow(window->text).size());
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            unicode ? SendMessageW(hwnd, WM_CLOSE, 0, 0) : SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETICON: {
        HICON previous;
        {
            std::lock_guard guard(state.lock);
            HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
            previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
        }
        // The display shows the window's icons too.
        if (previous != reinterpret_cast<HICON>(lParam))
            if (auto backend = CurrentWindowBackend())
                backend->WindowChanged(hwnd, 0);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: {
        std::lock_guard guard(state.lock);
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? window->bigIcon : window->smallIcon);
    }
    default:
        return 0;
    }
}

LONG_PTR GetLong(HWND hwnd, int index) {
    std::shared_ptr<Window> holder;
    Window* window = FindWindowFast(HandleValue(hwnd), holder);
    if (window == nullptr) {
        RequireLocal(hwnd); // says why
        return 0;
    }
    // Every paint asks for styles many times: no lock for them.
    if (index == GWL_STYLE)
        return static_cast<LONG_PTR>(static_cast<DWORD>(window->style));
    if (index == GWL_EXSTYLE)
        return static_cast<LONG_PTR>(static_cast<DWORD>(window->exStyle));
    std::lock_guard guard(State().lock);
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
        return static_cast<LONG_PTR>(window->parent != 0 ? window->parent : window->owner);
    case GWLP_ID:
        return window->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA:
        return window->userData;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value;
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, bool unicode) {
    auto window = RequireLocal(hwnd);
    if (!window)
        return 0;
    auto& state = State();
    SetLastError(0);
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT change{};
        {
            std::lock_guard guard(state.lock);
            change.styleOld = index == GWL_STYLE ? window->style : window->exStyle;
        }
        change.styleNew = static_cast<DWORD>(value);
        const WPARAM which = static_cast<WPARAM>(static_cast<LONG_PTR>(index));
        SendMessageW(hwnd, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&change));
        TopLevelChange topLevel;
        {
            std::lock_guard guard(state.lock);
            (index == GWL_STYLE ? window->style : window->exStyle) = change.styleNew;
            LayoutChanged();
            topLevel = RecheckTopLevelLocked(*window);
        }
        FollowTopLevel(*window, topLevel);
        SendMessageW(hwnd, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&change));
        if (auto backend = CurrentWindowBackend())
            backend->WindowChanged(hwnd, index);
        return static_cast<LONG_PTR>(change.styleOld);
    }
    std::lock_guard guard(state.lock);
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(window->proc);
        window->proc = reinterpret_cast<WNDPROC>(value);
        window->unicode = unicode;
        if (window->proc != nullptr) {
            state.procedureIsUnicode[window->proc] = unicode;
            state.procedures.fetch_add(1, std::memory_order_release);
        }
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(window->instance);
        window->instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_HWNDPARENT:
        // For a top-level window this sets the owner, as on Windows.
        previous = static_cast<LONG_PTR>(window->owner);
        window->owner = HandleValue(reinterpret_cast<HWND>(value));
        return previous;
    case GWLP_ID:
        previous = window->id;
        window->id = value;
        return previous;
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, window->extra.data() + index, sizeof previous);
    std::memcpy(window->extra.data() + index, &value, sizeof value);
    return previous;
}

// Gives the A and W calls one key for the same property: "Foo" in either width becomes "foo", and
// atom 5 becomes "#5", the same key as the string "#5". As with class names, only A to Z are
// folded.
std::wstring PropertyKey(const void* name, bool unicode) {
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    std::wstring key =
        unicode ? std::wstring(static_cast<LPCWSTR>(name)) : ToWide(static_cast<LPCSTR>(name));
    for (auto& c : key)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
    return key;
}

// An existing property of that name is replaced. The handle is only stored: neither replacing it
// nor destroying the window closes it, so it remains the caller's to release.
BOOL SetProperty(HWND hwnd, const void* name, HANDLE data, bool unicode) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto window = RequireLocal(hwnd);
    if (!window)
        return FALSE;
    std::lock_guard guard(State().lock);
    window->properties[PropertyKey(name, unicode)] = data;
    return TRUE;
}

// Reads a property, and with `remove` also takes it out within the same hold of the lock, so two
// threads removing it cannot both receive the handle. A missing property returns null without
// setting an error.
HANDLE GetProperty(HWND hwnd, const void* name, bool unicode, bool remove) {
    if (name == nullptr)
        return nullptr;
    auto window = RequireLocal(hwnd);
    if (!window)
        return nullptr;
    std::lock_guard guard(State().lock);
    auto it = window->properties.find(PropertyKey(name, unicode));
    if (it == window->properties.end())
        return nullptr;
    HANDLE data = it->second;
    if (remove)
        window->properties.erase(it);
    return data;
}

// Title comparison of FindWindow: exact up to ASCII case.
HWND Find(const std::optional<ClassKey>& classKey, const std::optional<std::wstring>& title) {
    std::optional<std::wstring> className;
    auto& state = State();
    {
        std::lock_guard guard(state.lock);
        if (classKey) {
            if (classKey->atom != 0) {
                // Atoms are numbered separately in each process, so the atom is turned into its
                // name here, and that name is compared with records of other processes. An atom
                // unknown here cannot match anything.
                auto c = FindClassLocked(*classKey);
                if (!c)
                    return nullptr;
                className = c->name;
            } else {
                className = classKey->name;
            }
        }
        for (const auto& [handle, window] : state.windows) {
            // An absent class or title matches all windows. The first match in table order is
            // returned, which need not be the topmost window.
            if (window->state != Window::State::Alive || !window->IsTopLevel())
                continue;
            if (className && !SameText(window->windowClass->name, *className))
                continue;
            if (title && !SameText(window->text, *title))
                continue;
            return ToHwnd(handle);
        }
    }
    // Other processes are searched only when this one has no match, and after the lock is
    // released, since this reads a folder of files.
    for (const auto& record : OtherTopLevels()) {
        if (className && !SameText(record.className, *className))
            continue;
        if (title && !SameText(record.title, *title))
            continue;
        return ToHwnd(record.hwnd);
    }
    return nullptr;
}

// The title of another process's window, from the list of top-level windows.
std::optional<std::wstring> RemoteTitle(HWND hwnd) {
    // Reads the last published record instead of sending a message, so a hung process cannot hold
    // up the caller.
    auto record = FindTopLevel(HandleValue(hwnd));
    if (!record)
        return std::nullopt;
    return record->title;
}

} // namespace

// A window of this process is answered from memory. For others the published record is used, which
// exists for top-level windows, so a child window of another process gives the invalid-handle
// error.
int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    std::wstring name;
    if (auto window = LocalWindow(hwnd)) {
        name = window->windowClass->name;
    } else if (auto record = FindTopLevel(HandleValue(hwnd))) {
        name = record->className;
    } else {
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    }
    // Tested before the call because CopyOut takes an unsigned size, and a negative number would
    // become a very large one.
    return size <= 0 ? 0 : static_cast<int>(CopyOut(ToNarrow(name), buffer, size));
}
int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
    std::wstring name;
    if (auto window = LocalWindow(hwnd)) {
        name = window->windowClass->name;
    } else if (auto record = FindTopLevel(HandleValue(hwnd))) {
        name = record->className;
    } else {
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    }
    return size <= 0 ? 0 : static_cast<int>(CopyOut(name, buffer, size));
}

// A null name is refused before KeyOf, which would read it as a number. The name and class
// pointers also go on unconverted, for the creation record the procedure receives.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    if (className == nullptr)
        return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    return Create(exStyle, KeyOf(className), windowName, className, style, x, y, width, height,
                  parent, menu, instance, param, false);
}
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    if (className == nullptr)
        return SetLastError(ERROR_CANNOT_FIND_WND_CLASS), nullptr;
    return Create(exStyle, KeyOf(className), windowName, className, style, x, y, width, height,
                  parent, menu, instance, param, true);
}

// Only the thread that made the window may destroy it: DestroyTree calls the procedure directly on
// the calling thread, and a procedure must run on its own window's thread. TRUE is also returned
// when destruction is already under way.
BOOL DestroyWindow(HWND hwnd) {
    auto window = RequireLocal(hwnd);
    if (!window)
        return FALSE;
    if (window->threadId != GetCurrentThreadId())
        return SetLastError(ERROR_ACCESS_DENIED), FALSE;
    DestroyTree(window);
    return TRUE;
}

// Answers from the table for this process. For a handle of another process it sends a probe and
// waits up to five seconds; an error in the outcome counts as no window.
BOOL IsWindow(HWND hwnd) {
    const auto handle = HandleValue(hwnd);
    if (handle == 0)
        return FALSE;
    if (LocalWindow(hwnd))
        return TRUE;
    auto owner = OwnerOfHandle(handle);
    // The table was already searched, so a handle owned by this process but absent from it is
    // gone. Returning here also keeps the process from probing itself.
    if (!owner || owner->pid == ::getpid())
        return FALSE;
    zk3x::window::wire::Message probe;
    probe.hwnd = handle;
    const auto outcome = RemoteRequest(*owner, zk3x::window::wire::Kind::Probe, probe,
                                       Now() + std::chrono::seconds(5));
    return outcome.error == 0 ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure(hwnd, message, wParam, lParam, false);
}
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProcedure(hwnd, message, wParam, lParam, true);
}

namespace {
// What the calling thread found lately, while the map stays the same: every
// message a subclassed control passes on goes through here.
struct ProcedureCache {
    static constexpr std::size_t kSlots = 16;
    struct Slot {
        WNDPROC proc = nullptr;
        bool known = false;
        bool unicode = false;
    };
    std::uint64_t generation = 0;
    Slot slots[kSlots];
};
thread_local ProcedureCache t_procedures;

bool ProcedureIsUnicode(WNDPROC proc, bool fallback) {
    if (proc == DefWindowProcA)
        return false;
    if (proc == DefWindowProcW)
        return true;
    auto& state = State();
    auto& cache = t_procedures;
    const std::uint64_t generation = state.procedures.load(std::memory_order_acquire);
    if (cache.generation != generation) {
        for (auto& slot : cache.slots)
            slot = {};
        cache.generation = generation;
    }
    auto& slot =
        cache.slots[(reinterpret_cast<std::uintptr_t>(proc) >> 4) % ProcedureCache::kSlots];
    if (slot.proc != proc) {
        std::lock_guard guard(state.lock);
        auto it = state.procedureIsUnicode.find(proc);
        const ProcedureCache::Slot found{proc, it != state.procedureIsUnicode.end(),
                                         it != state.procedureIsUnicode.end() && it->second};
        if (state.procedures.load(std::memory_order_relaxed) != generation)
            return found.known ? found.unicode : fallback;
        slot = found;
    }
    return slot.known ? slot.unicode : fallback;
}
} // namespace

// Used by a subclass to pass messages to the procedure it replaced. If that one was registered as
// wide, CallProcedure converts: an 8-bit WM_SETTEXT given here reaches it as wide text.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProcedure(proc, ProcedureIsUnicode(proc, false), hwnd, message, wParam, lParam,
                         false);
}
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallProcedure(proc, ProcedureIsUnicode(proc, true), hwnd, message, wParam, lParam, true);
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    return GetLong(hwnd, index);
}
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    return GetLong(hwnd, index);
}
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, false);
}
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, true);
}
// The cast keeps only what fits a LONG, so pointers and procedures need the LongPtr form.
LONG GetWindowLongA(HWND hwnd, int index) {
    return static_cast<LONG>(GetLong(hwnd, index));
}
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetLong(hwnd, index));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hwnd, index, value, false));
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hwnd, index, value, true));
}

// The text goes through WM_SETTEXT, so a procedure can see or change it before DefaultProcedure
// stores it. Null text clears the title. Windows of other processes are refused by RequireLocal,
// which has then set the error.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!RequireLocal(hwnd))
        return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!RequireLocal(hwnd))
        return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
// The buffer is emptied first, so the caller finds a valid empty string even if nothing is copied.
// A window of this process is asked by message and may answer with its own text; another process's
// window yields its recorded title.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (LocalWindow(hwnd))
        return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                             reinterpret_cast<LPARAM>(buffer)));
    auto title = RemoteTitle(hwnd);
    if (!title)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    return static_cast<int>(CopyOut(ToNarrow(*title), buffer, static_cast<std::size_t>(size)));
}
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return 0;
    buffer[0] = L'\0';
    if (LocalWindow(hwnd))
        return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                             reinterpret_cast<LPARAM>(buffer)));
    auto title = RemoteTitle(hwnd);
    if (!title)
        return SetLastError(ERROR_INVALID_WINDOW_HANDLE), 0;
    return static_cast<int>(CopyOut(*title, buffer, static_cast<std::size_t>(size)));
}
// Gives the length in UTF-8 bytes, the unit in which GetWindowTextA counts its buffer; the caller
// adds one for the NUL. A window that cannot be found gives 0 without setting an error.
int GetWindowTextLengthA(HWND hwnd) {
    if (LocalWindow(hwnd))
        return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    auto title = RemoteTitle(hwnd);
    return title ? static_cast<int>(ToNarrow(*title).size()) : 0;
}
int GetWindowTextLengthW(HWND hwnd) {
    if (LocalWindow(hwnd))
        return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    auto title = RemoteTitle(hwnd);
    return title ? static_cast<int>(title->size()) : 0;
}

// Null and "" mean different things: a null title accepts any window, while an empty string finds
// only windows whose title is empty.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    std::optional<ClassKey> key;
    if (className != nullptr)
        key = KeyOf(className);
    std::optional<std::wstring> title;
    if (windowName != nullptr)
        title = ToWide(windowName);
    return Find(key, title);
}
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::optional<ClassKey> key;
    if (className != nullptr)
        key = KeyOf(className);
    std::optional<std::wstring> title;
    if (windowName != nullptr)
        title = std::wstring(windowName);
    return Find(key, title);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    std::shared_ptr<Window> holder;
    if (Window* window = FindWindowFast(HandleValue(hwnd), holder)) {
        if (processId != nullptr)
            *processId = static_cast<DWORD>(::getpid());
        return window->threadId;
    }
    if (auto record = FindTopLevel(HandleValue(hwnd))) {
        if (processId != nullptr)
            *processId = static_cast<DWORD>(record->process.pid);
        return record->threadId;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// A property set through this call can be read or removed by the W calls too, as both forms build
// the same key.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    return SetProperty(hwnd, name, data, false);
}
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    return SetProperty(hwnd, name, data, true);
}
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    return GetProperty(hwnd, name, false, false);
}
HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    return GetProperty(hwnd, name, true, false);
}
// Returns the stored handle and forgets it, which is how a caller gets it back to release it
// before the window goes.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    return GetProperty(hwnd, name, false, true);
}
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    return GetProperty(hwnd, name, true, true);
}
