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

TopicLogSink& Sink() {
    static TopicLogSink sink;
    return sink;
}

} // namespace

void SetLogSink(TopicLogSink sink) {
    std::lock_guard guard(SinkLock());
    Sink() = std::move(sink);
}

void SetLogSink(std::nullptr_t) {
    SetLogSink(TopicLogSink());
}

void SetLogSink(LogSink sink) {
    if (!sink) {
        SetLogSink(TopicLogSink());
        return;
    }
    SetLogSink(
        TopicLogSink([sink = std::move(sink)](LogTopic, std::string_view line) { sink(line); }));
}

void Log(std::string_view line) {
    Log(LogTopic::Connections, line);
}

void Log(LogTopic topic, std::string_view line) {
    std::lock_guard guard(SinkLock());
    if (Sink()) {
        Sink()(topic, line);
        return;
    }
    std::string text = "zk3x automation: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace zk3x::automation
