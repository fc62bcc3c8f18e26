/*
 * Keeps the process's notification icons in one mutex-guarded table and passes changes on to the
 * window system. Shell_NotifyIconW checks the record's size and calls Apply, which updates the
 * table under the lock and then shows or removes the icon with the lock released. The testing
 * functions read, click and clear the same table. Records of destroyed windows are dropped
 * whenever the table is read, clicked or changed.
 */
#include "platform/ui/shell/notify_icon.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/wm/notification_area.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>

namespace zk3x::ui::shell {
namespace {

using testing::NotifyIconRecord;

// An icon is identified by its window and id together, so two windows may use the same id. The
// mutex isn't recursive: the private helpers Find and DropIconsOfDestroyedWindows expect it to be
// held, while Record takes it itself.
class NotifyIconTable {
public:
    static NotifyIconTable& Instance() {
        static NotifyIconTable table;
        return table;
    }

    // Records the change, then hands it to the window system (outside the
    // lock: the display may run window code).
    BOOL Apply(DWORD message, const NOTIFYICONDATAW& data) {
        // Record fills this with a copy for an add or a change and leaves it empty for a delete,
        // which is how the branch below chooses between showing and removing. A copy is needed
        // because the table may change once the lock is gone.
        std::optional<NotifyIconRecord> shown;
        const BOOL applied = Record(message, data, &shown);
        if (!applied)
            return FALSE;
        if (shown)
            ShowNotifyIcon(TrayIconInfo{shown->hwnd, shown->id, shown->icon, shown->tip,
                                        shown->callbackMessage});
        else
            RemoveNotifyIcon(data.hWnd, data.uID);
        return TRUE;
    }

    std::vector<NotifyIconRecord> Icons() {
        std::lock_guard lock(mutex_);
        DropIconsOfDestroyedWindows();
        return icons_;
    }

    // Only the callback number is copied out under the lock. The result is false also when the
    // message can't be posted.
    bool Click(HWND hwnd, UINT id, UINT mouseMessage) {
        UINT callback = 0;
        {
            std::lock_guard lock(mutex_);
            DropIconsOfDestroyedWindows();
            auto it = Find(hwnd, id);
            if (it == icons_.end() || it->callbackMessage == 0)
                return false;
            callback = it->callbackMessage;
        }
        // Posted outside the lock: the window may answer by changing its icon.
        return PostMessageW(hwnd, callback, static_cast<WPARAM>(id),
                            static_cast<LPARAM>(mouseMessage)) != FALSE;
    }

    // Clears the table only; RemoveNotifyIcon is not called for the icons.
    void Reset() {
        std::lock_guard lock(mutex_);
        icons_.clear();
    }

private:
    BOOL Record(DWORD message, const NOTIFYICONDATAW& data,
                std::optional<NotifyIconRecord>* shown) {
        std::lock_guard lock(mutex_);
        // This has to come before Find: erasing elements would invalidate the iterator, and a dead
        // window's record could still be matched.
        DropIconsOfDestroyedWindows();
        auto it = Find(data.hWnd, data.uID);
        switch (message) {
        case NIM_ADD: {
            // Refuses a second icon with the same window and id, and a window that doesn't exist.
            if (it != icons_.end() || !IsWindow(data.hWnd))
                return FALSE;
            NotifyIconRecord record;
            record.hwnd = data.hWnd;
            record.id = data.uID;
            Update(record, data);
            icons_.push_back(std::move(record));
            *shown = icons_.back();
            return TRUE;
        }
        case NIM_MODIFY:
            if (it == icons_.end())
                return FALSE;
            // Changes only the flagged fields, but the whole record is handed on, so the display
            // gets the unchanged fields too.
            Update(*it, data);
            *shown = *it;
            return TRUE;
        case NIM_DELETE:
            if (it == icons_.end())
                return FALSE;
            icons_.erase(it);
            return TRUE;
        default:
            return FALSE;
        }
    }

    std::vector<NotifyIconRecord>::iterator Find(HWND hwnd, UINT id) {
        return std::find_if(icons_.begin(), icons_.end(), [&](const NotifyIconRecord& r) {
            return r.hwnd == hwnd && r.id == id;
        });
    }

    // Windows do not tell the shell when they go; like the shell, it notices on its next look.
    void DropIconsOfDestroyedWindows() {
        std::erase_if(icons_, [](const NotifyIconRecord& r) { return !IsWindow(r.hwnd); });
    }

    // Fields without their flag keep their value. For a new icon that is the record's default, so
    // an add without NIF_ICON has a null icon.
    static void Update(NotifyIconRecord& record, const NOTIFYICONDATAW& data) {
        if (data.uFlags & NIF_MESSAGE)
            record.callbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON)
            record.icon = data.hIcon;
        if (data.uFlags & NIF_TIP) {
            const WCHAR* tip = data.szTip;
            // The search stops at the end of the array, so a tip that fills all 128 characters
            // without a NUL is still read within bounds.
            const WCHAR* end = std::find(tip, tip + std::size(data.szTip), L'\0');
            record.tip.assign(tip, end);
        }
    }

    std::mutex mutex_;
    std::vector<NotifyIconRecord> icons_;
};

} // namespace
} // namespace zk3x::ui::shell

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    // Callers fill the record of their own shell version; everything up to the tip is required,
    // the balloon fields after it are not read.
    constexpr std::size_t kRequired = offsetof(NOTIFYICONDATAW, szTip) + sizeof(data->szTip);
    // cbSize is checked before other fields are read, because a caller's shorter record might end
    // before the tip. Only this check sets the last error here; a refused add, change or delete
    // just returns FALSE.
    if (data == nullptr || data->cbSize < kRequired) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return zk3x::ui::shell::NotifyIconTable::Instance().Apply(message, *data);
}

namespace zk3x::ui::testing {

std::vector<NotifyIconRecord> NotifyIcons() {
    return shell::NotifyIconTable::Instance().Icons();
}

bool ClickNotifyIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    return shell::NotifyIconTable::Instance().Click(hwnd, id, mouseMessage);
}

void ResetNotifyIcons() {
    shell::NotifyIconTable::Instance().Reset();
}

} // namespace zk3x::ui::testing
