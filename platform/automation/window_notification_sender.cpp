// Notifications go to client windows through the window core's cross-process
// send: WM_COPYDATA with the kind as wParam and as the block's dwData.
#include "platform/automation/local_server.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_messages.h"

namespace zk3x::automation {
NotificationSender WindowNotificationSender(UINT timeoutMs) {
    return [timeoutMs](DWORD window, DWORD kind, std::span<const std::uint8_t, 8> payload) {
        std::uint8_t block[8];
        for (int i = 0; i < 8; ++i)
            block[i] = payload[i];
        COPYDATASTRUCT data{kind, sizeof block, block};
        DWORD_PTR result = 0;
        const HWND hwnd = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(window));
        SetLastError(0);
        if (SendMessageTimeoutA(hwnd, WM_COPYDATA, kind, reinterpret_cast<LPARAM>(&data),
                                SMTO_NORMAL, timeoutMs, &result) != 0)
            return SendOutcome::Delivered;
        return GetLastError() == ERROR_TIMEOUT ? SendOutcome::NoAnswer : SendOutcome::Gone;
    };
}

} // namespace zk3x::automation
