// The socket through which other processes of the user reach this process's
// windows: one listening Unix socket in the meeting folder, served by one
// thread. A peer of another user is refused; a malformed frame closes its
// connection. Sends are handed to the receiving window's thread, whose
// completion writes the reply, so the server thread never waits for a
// window procedure.
#pragma once

namespace zk3x::window::detail {

// Starts the server once per process (later calls do nothing).
void EnsureSocketServer();

} // namespace zk3x::window::detail
