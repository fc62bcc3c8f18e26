/*
 * Writes, removes and reads the files through which processes show each other their top-level
 * windows. Serialise and Parse are the two halves of one format and must change together; so must
 * FileName and the name test in OtherTopLevels. Without a meeting folder, publishing and
 * withdrawing do nothing and the lookups find nothing.
 */
#include "platform/window/top_level_registry.h"

#include "platform/base/wide_string.h"

#include <cstdio>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zk3x::window::detail {
namespace {

std::filesystem::path Folder() {
    auto folder = MeetingFolder();
    if (folder.empty())
        return {};
    folder /= "top";
    ::mkdir(folder.c_str(), 0700);
    return folder;
}

std::string FileName(std::uint32_t hwnd) {
    // Eight lower-case hex digits and the NUL take 9 of the 16 bytes: handle 0x1A2B gives
    // "00001a2b".
    char name[16];
    std::snprintf(name, sizeof name, "%08x", hwnd);
    return name;
}

// Line 1: "pid startTime threadId", line 2: the byte length of the class
// name, then the class name and the title, both UTF-8, the title to the end.
std::string Serialise(const TopLevelRecord& record) {
    const std::string className = zk3x::base::ToUtf8(record.className);
    return Format(record.process) + " " + std::to_string(record.threadId) + "\n" +
           std::to_string(className.size()) + "\n" + className + zk3x::base::ToUtf8(record.title);
}

std::optional<TopLevelRecord> Parse(std::uint32_t hwnd, const std::string& text) {
    const auto first = text.find('\n');
    if (first == std::string::npos)
        return std::nullopt;
    const auto second = text.find('\n', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    TopLevelRecord record;
    record.hwnd = hwnd;
    unsigned long long pid = 0, start = 0, thread = 0;
    // The numbers are read wide so that their ranges can be tested before narrowing; a pid above
    // 0x7FFFFFFF would not fit a positive pid_t.
    if (std::sscanf(text.substr(0, first).c_str(), "%llu %llu %llu", &pid, &start, &thread) != 3 ||
        pid == 0 || pid > 0x7FFFFFFF || thread > 0xFFFFFFFF)
        return std::nullopt;
    record.process = {static_cast<pid_t>(pid), start};
    record.threadId = static_cast<std::uint32_t>(thread);
    std::size_t classLength = 0;
    try {
        classLength = std::stoul(text.substr(first + 1, second - first - 1));
    } catch (...) {
        return std::nullopt;
    }
    const std::size_t rest = second + 1;
    // `rest` is at most text.size(), so the subtraction cannot wrap, while adding classLength to
    // `rest` could. With 30 bytes of text and `rest` 20, a length of 10 passes with an empty title
    // and 11 is refused.
    if (classLength > text.size() - rest)
        return std::nullopt;
    record.className = zk3x::base::FromUtf8(std::string_view(text).substr(rest, classLength));
    record.title = zk3x::base::FromUtf8(std::string_view(text).substr(rest + classLength));
    return record;
}

} // namespace

void PublishTopLevel(const TopLevelRecord& record) {
    const auto folder = Folder();
    if (!folder.empty())
        WriteFileAtomically(folder / FileName(record.hwnd), Serialise(record));
}

void WithdrawTopLevel(std::uint32_t hwnd) {
    const auto folder = Folder();
    if (!folder.empty())
        ::unlink((folder / FileName(hwnd)).c_str());
}

std::vector<TopLevelRecord> OtherTopLevels() {
    std::vector<TopLevelRecord> records;
    const auto folder = Folder();
    if (folder.empty())
        return records;
    const pid_t self = ::getpid();
    std::error_code error;
    // Given an error code, a folder that cannot be opened yields an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 8 || name.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue; // temporary files and strangers
        const auto hwnd = static_cast<std::uint32_t>(std::stoul(name, nullptr, 16));
        auto text = ReadSmallFile(entry.path());
        if (!text)
            continue;
        auto record = Parse(hwnd, *text);
        if (!record) {
            continue;
        }
        // Callers search this process's own windows in memory, so its records would only repeat
        // them.
        if (record->process.pid == self)
            continue;
        if (!IsRunning(record->process)) {
            ::unlink(entry.path().c_str());
            continue;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

std::optional<TopLevelRecord> FindTopLevel(std::uint32_t hwnd) {
    const auto folder = Folder();
    if (folder.empty())
        return std::nullopt;
    auto text = ReadSmallFile(folder / FileName(hwnd));
    if (!text)
        return std::nullopt;
    auto record = Parse(hwnd, *text);
    // A record left by an ended process counts as missing; its file stays until OtherTopLevels
    // meets it.
    if (!record || !IsRunning(record->process))
        return std::nullopt;
    return record;
}

} // namespace zk3x::window::detail
