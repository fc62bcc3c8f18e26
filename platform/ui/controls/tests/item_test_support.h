// The parent window of the item-control tests: it records the commands and
// notifications its children send and answers notifications as a test asks.
#pragma once

#include "platform/ui/wm/winuser.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <functional>
#include <optional>
#include <vector>

namespace zk3x::controls::item_testing {

struct Command {
    int id;
    WORD code;
    HWND from;
};

struct Notification {
    UINT code;
    UINT_PTR id;
    int item = -1; // list views: the item of the record
    int subItem = -1;
    LPARAM itemData = 0;
};

class ItemParent {
public:
    ItemParent();
    ~ItemParent();
    ItemParent(const ItemParent&) = delete;
    ItemParent& operator=(const ItemParent&) = delete;

    HWND hwnd() const { return hwnd_; }
    HWND Child(const wchar_t* className, DWORD style, int id, int x = 10, int y = 10,
               int width = 200, int height = 120, DWORD exStyle = 0);

    std::vector<Command> commands;
    std::vector<Notification> notifications;
    std::vector<UINT> messages; // every message the parent received, in order
    // Answers WM_NOTIFY (null: 0).
    std::function<LRESULT(const NMHDR*)> onNotify;
    // Answers other messages (null or nullopt: the default procedure).
    std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> onMessage;

    std::vector<WORD> CommandCodes(int id) const;
    std::vector<UINT> NotifyCodes() const;
    void Clear();

private:
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
};

// Dispatches what waits in the queue.
void Pump();

} // namespace zk3x::controls::item_testing
