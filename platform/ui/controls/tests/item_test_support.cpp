/*
 * Gives the item-control tests private folders and a parent window that records what its children
 * send. A static object prepares the folders and a headless user interface at start-up and removes
 * the folders at exit. ItemParent hands its own address to CreateWindowExW; Procedure stores it in
 * the window, then uses it to log messages and offer them to the test's handlers. Tests read the
 * logs, and call Clear between steps to see one step alone.
 */
#include "platform/ui/controls/tests/item_test_support.h"

#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/standard_controls.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace zk3x::controls::item_testing {

namespace {

// Private user folders for the whole test program, made before any window.
struct IsolatedFolders {
    // The process id in the name keeps two test programs that run at once apart. A variable that
    // is already set is left as it is, so a caller can choose its own folders or user interface.
    IsolatedFolders() {
        const auto base =
            std::filesystem::temp_directory_path() / ("zk3x-items-" + std::to_string(::getpid()));
        std::filesystem::create_directories(base);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const auto dir = base / name;
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            if (std::getenv(name) == nullptr)
                ::setenv(name, dir.c_str(), 1);
        }
        if (std::getenv("ZK3X_UI") == nullptr)
            ::setenv("ZK3X_UI", "headless", 1);
        path = base;
    }
    ~IsolatedFolders() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
IsolatedFolders folders;

constexpr const wchar_t* kParentClass = L"ItemControlItemParent";

} // namespace

ItemParent::ItemParent() {
    EnsureStandardControls();
    WNDCLASSEXW existing{};
    // The class stays registered while the process runs, so a second ItemParent finds it and skips
    // the registration.
    if (!::GetClassInfoExW(nullptr, kParentClass, &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.lpszClassName = kParentClass;
        ::RegisterClassExW(&wc);
    }
    hwnd_ = ::CreateWindowExW(0, kParentClass, L"Item test", WS_OVERLAPPED | WS_VISIBLE, 100, 100,
                              400, 300, nullptr, nullptr, nullptr, this);
}

ItemParent::~ItemParent() {
    // Procedure clears hwnd_ when the window goes, so a test may destroy the window itself first.
    // The members outlive this body, so messages sent during destruction still reach the logs and
    // the handlers.
    if (hwnd_ != nullptr && ::IsWindow(hwnd_))
        ::DestroyWindow(hwnd_);
    Pump();
}

HWND ItemParent::Child(const wchar_t* className, DWORD style, int id, int x, int y, int width,
                       int height, DWORD exStyle) {
    // For a child window the menu argument carries its identifier, which comes back in WM_COMMAND
    // and WM_NOTIFY and lets CommandCodes tell the children apart.
    return ::CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, x, y, width,
                             height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             nullptr, nullptr);
}

std::vector<WORD> ItemParent::CommandCodes(int id) const {
    std::vector<WORD> codes;
    for (const auto& c : commands)
        if (c.id == id)
            codes.push_back(c.code);
    return codes;
}

std::vector<UINT> ItemParent::NotifyCodes() const {
    std::vector<UINT> codes;
    for (const auto& n : notifications)
        codes.push_back(n.code);
    return codes;
}

void ItemParent::Clear() {
    commands.clear();
    notifications.clear();
    messages.clear();
}

LRESULT ItemParent::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<ItemParent*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no pointer yet and are not logged.
    if (self == nullptr)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    self->messages.push_back(message);
    if (message == WM_COMMAND && lParam != 0) {
        self->commands.push_back(
            Command{LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Notification n{header->code, header->idFrom};
        const UINT code = header->code;
        // The record is read as an NMLISTVIEW for these codes alone; other senders may pass a
        // different structure after the header, so item keeps its -1.
        if (code == LVN_DELETEITEM || code == LVN_DELETEALLITEMS || code == LVN_INSERTITEM ||
            code == LVN_ITEMCHANGED || code == LVN_ITEMCHANGING || code == LVN_COLUMNCLICK) {
            const auto* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
            n.item = lv->iItem;
            n.subItem = lv->iSubItem;
            n.itemData = lv->lParam;
        }
        self->notifications.push_back(n);
        return self->onNotify ? self->onNotify(header) : 0;
    }
    if (self->onMessage) {
        if (auto result = self->onMessage(message, wParam, lParam))
            return *result;
    }
    // Not reached if onMessage answered the message, so a handler has to return nullopt for
    // WM_NCDESTROY if hwnd_ is to be cleared.
    if (message == WM_NCDESTROY)
        self->hwnd_ = nullptr;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Pump() {
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

} // namespace zk3x::controls::item_testing
