/*
 * Keeps the beeps in a list guarded by g_lock, which TakeBells hands over and leaves empty.
 */
#include "platform/ui/wm/bell.h"

#include "platform/ui/backend/display_backend.h"
#include "platform/ui/wm/wm_state.h"

#include <mutex>
#include <utility>

namespace zk3x::ui {

namespace {

std::mutex g_lock;
std::vector<UINT> g_bells;

} // namespace

void RingBell(UINT type) {
    {
        std::lock_guard guard(g_lock);
        g_bells.push_back(type);
    }
    // g_lock is already released here, so the display is not called while it is held.
    if (detail::OnDisplayThread())
        if (DisplayBackend* display = detail::DisplayIfOpen())
            display->Bell();
}

std::vector<UINT> testing::TakeBells() {
    std::lock_guard guard(g_lock);
    return std::exchange(g_bells, {});
}

} // namespace zk3x::ui
