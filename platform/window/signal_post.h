// Turning process signals into messages. The handler only writes the signal
// number into a pipe (async-signal-safe); the target thread's event loop
// watches the pipe's read end and posts the message on that thread. A second
// call for a signal replaces the earlier target.
#pragma once

#include "platform/base/win_types.h"

#include <csignal>
#include <initializer_list>

namespace zk3x::window {

// Every one of `signals` makes `threadId`'s loop call PostQuitMessage(0)
// (the thread must have a queue: call it from that thread or after it used
// a message function). Returns false when the pipe, the thread or a handler
// could not be set up.
bool PostQuitOnSignals(std::initializer_list<int> signals, DWORD threadId);

// Every one of `signals` posts `message` (wParam the signal number, lParam 0)
// to `threadId`'s queue as a thread message.
bool PostMessageOnSignals(std::initializer_list<int> signals, DWORD threadId, UINT message);

// Restores the default action of the signals and forgets their targets.
void ResetSignalPosts(std::initializer_list<int> signals);

} // namespace zk3x::window
