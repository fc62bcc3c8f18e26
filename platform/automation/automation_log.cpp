/*
 * Passes a report line to the installed sink, or writes it with a prefix to standard error when
 * there is none.
 */
#include "platform/automation/automation_log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace zk3x::automation {
namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

LogSink& Sink() {
    static LogSink sink;
    return sink;
}

} // namespace

void SetLogSink(LogSink sink) {
    std::lock_guard guard(SinkLock());
    Sink() = std::move(sink);
}

void Log(std::string_view line) {
    std::lock_guard guard(SinkLock());
    if (Sink()) {
        // The sink runs under the lock, which is not recursive, so it must not call Log or
        // SetLogSink.
        Sink()(line);
        return;
    }
    std::string text = "zk3x automation: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace zk3x::automation
