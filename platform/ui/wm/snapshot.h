// Pictures of windows written as PNG files once the program is idle: when
// the window has painted, nothing waits to be painted and the queue is
// empty. ZK3X_SNAPSHOT=FILE.png asks this for the main window of any
// program, which then ends normally (WM_CLOSE to the window, then WM_QUIT).
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <functional>

namespace zk3x::ui {

// A null window means the main window: the active one, else the top visible
// top-level window of the calling thread. `done` is told whether the file
// was written.
void SnapshotWhenIdle(HWND hwnd, const std::filesystem::path& path, bool thenQuit,
                      std::function<void(bool written)> done = nullptr);

} // namespace zk3x::ui
