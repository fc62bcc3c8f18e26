// Where this user's files live. Setting XDG_CONFIG_HOME and XDG_RUNTIME_DIR
// (and XDG_STATE_HOME) isolates a run completely: every store, socket and
// named object of the system is below these folders.
#pragma once

#include <filesystem>

namespace zk3x::base {

// $XDG_CONFIG_HOME/zk3x, default ~/.config/zk3x; created 0700. Settings.
std::filesystem::path ConfigDir();
// $XDG_RUNTIME_DIR/zk3x, fallback /tmp/zk3x-UID; created 0700. Sockets and
// named objects.
std::filesystem::path RuntimeDir();
// $XDG_STATE_HOME/zk3x, default ~/.local/state/zk3x; created 0700. State that
// outlives a run but is not a setting (the simulated hardware's memory).
std::filesystem::path StateDir();

} // namespace zk3x::base
