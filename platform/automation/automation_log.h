// Where the automation layer reports what it refuses or drops (a peer of
// another user, a malformed message, a client that does not answer). The
// default writes to standard error; a server sends the lines to its own log.
#pragma once

#include <functional>
#include <string_view>

namespace zk3x::automation {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink (an empty function restores the default). Thread-safe.
void SetLogSink(LogSink sink);
void Log(std::string_view line);

} // namespace zk3x::automation
