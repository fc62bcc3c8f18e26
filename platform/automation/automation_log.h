// Where the automation layer reports what it refuses or drops (a peer of
// another user, a malformed message, a client that does not answer). The
// default writes to standard error; a server sends the lines to its own log,
// under a label of its own for each topic.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace zk3x::automation {

enum class LogTopic {
    Connections,   // clients, their connections and messages, activation
    Notifications, // the notifications sent to the clients' windows
};

using LogSink = std::function<void(std::string_view line)>;
using TopicLogSink = std::function<void(LogTopic topic, std::string_view line)>;

// Replaces the sink (an empty function restores the default). Thread-safe.
void SetLogSink(LogSink sink);
void SetLogSink(TopicLogSink sink);
void SetLogSink(std::nullptr_t);
void Log(std::string_view line);
void Log(LogTopic topic, std::string_view line);

} // namespace zk3x::automation
