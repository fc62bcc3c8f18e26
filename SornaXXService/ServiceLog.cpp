/*
 * Turns a label, a message and an optional system error code into one stamped line, hands it to
 * the observer if one is set, and appends it to a file when logging is on. Log formats without a
 * lock, calls the observer under observerLock_, writes under lock_, and reports a failed open with
 * no lock held. The switch, the file name and the error handler are guarded by lock_, so they
 * can't change in the middle of a write.
 */
#include "SornaXXService/ServiceLog.h"

#include "platform/base/local_time.h"
#include "platform/base/system_message.h"
#include "platform/settings/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMaxErrorText = 255;

// The system's text for an error code, as FormatMessageA gives it (with its
// line end), at most 255 characters.
std::string SystemErrorText(DWORD code) {
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
    // argument, hence the cast of &buffer; LocalFree must release it. IGNORE_INSERTS leaves
    // placeholders such as %1 in the text, as no arguments are passed for them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&buffer),
        0, nullptr);
    if (length == 0 || buffer == nullptr) {
        // A code without a text still says which code it was.
        return FormatString("Unknown error %lu (0x%08lX)\r\n", static_cast<unsigned long>(code),
                            static_cast<unsigned long>(code));
    }
    std::string text(buffer, std::min<std::size_t>(length, kMaxErrorText));
    LocalFree(buffer);
    return text;
}

void ReportToStderr(const std::string& fileName, int error) {
    std::fprintf(stderr, "%s\n", DescribeLogFileError(fileName, error).c_str());
}

} // namespace

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A negative length is a formatting error and gives an empty string, as zero does. The buffer
    // has one char more for the terminator: "abc" has length 3 and needs 4.
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string DescribeLogFileError(const std::string& fileName, int error) {
    return "zk3x: the log file " + fileName + " can't be opened (" + std::strerror(error) + ")";
}

ServiceLog::ServiceLog() : fileError_(ReportToStderr) {}

std::string ServiceLog::TimeStamp() {
    _tzset();
    char date[16] = {};
    char time[16] = {};
    _strdate(date);
    _strtime(time);
    return std::string(date) + " " + time;
}

std::string ServiceLog::FormatLine(std::string_view label, std::string_view message,
                                   DWORD systemError) {
    const std::string stamp = TimeStamp();
    // A string_view need not end in a null character, which %s relies on, so both are copied.
    const std::string labelText(label), messageText(message);
    if (systemError == 0)
        return FormatString("%s [%s], %s\n", stamp.c_str(), labelText.c_str(), messageText.c_str());
    const std::string errorText = SystemErrorText(systemError);
    return FormatString("%s [%s], %s -> Last Error: %s\n", stamp.c_str(), labelText.c_str(),
                        messageText.c_str(), errorText.c_str());
}

void ServiceLog::Log(std::string_view label, std::string_view message, DWORD systemError) {
    const std::string line = FormatLine(label, message, systemError);
    {
        std::lock_guard guard(observerLock_);
        if (observer_)
            observer_(line);
    }
    // Stays empty unless the open fails, which is what the test at the end relies on.
    FileErrorHandler report;
    std::string failedName;
    int failure = 0;
    {
        std::lock_guard guard(lock_);
        if (!enabled_ || fileName_.empty())
            return;
        // Append mode: created when missing (readable by the user only: the
        // log names the user's units), content kept, every write at the end.
        const int fd = ::open(fileName_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Taken first, since the string copy that follows may allocate and change errno.
            failure = errno;
            failedName = fileName_;
            report = fileError_;
        } else {
            // One write of the whole line, so lines of several processes don't
            // interleave; a failed write is not reported.
            [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    // Reported outside the lock: a message box may take its time, and the
    // handler may log.
    if (report)
        report(failedName, failure);
}

void ServiceLog::SetEnabled(bool enabled) {
    std::lock_guard guard(lock_);
    enabled_ = enabled;
}

bool ServiceLog::IsEnabled() const {
    std::lock_guard guard(lock_);
    return enabled_;
}

void ServiceLog::SetFileName(std::string fileName) {
    std::lock_guard guard(lock_);
    fileName_ = std::move(fileName);
}

std::string ServiceLog::FileName() const {
    std::lock_guard guard(lock_);
    return fileName_;
}

void ServiceLog::ConfigureFromSettings() {
    zk3x::settings::Profile profile("SornaFWService");
    profile.SetRegistryKey("KORVEL Corporation");
    ConfigureFromSettings(profile);
}

void ServiceLog::ConfigureFromSettings(const zk3x::settings::Profile& serverProfile) {
    std::string fileName;
    // A variable that is set but empty still gives a non-null pointer, so it overrides the profile
    // and leaves fileName empty, which switches the log off below.
    if (const char* override = std::getenv("ZK3X_LOG_FILE"))
        fileName = override;
    else
        fileName = serverProfile.GetProfileString("Settings", "LogFile", "");
    // Locked only after the profile is read, so that the read doesn't hold up Log; name and switch
    // then change together.
    std::lock_guard guard(lock_);
    fileName_ = fileName;
    enabled_ = !fileName.empty();
}

void ServiceLog::SetFileErrorHandler(FileErrorHandler handler) {
    std::lock_guard guard(lock_);
    // A null handler brings back the stderr report, so Log never copies an empty one.
    fileError_ = handler ? std::move(handler) : FileErrorHandler(ReportToStderr);
}

void ServiceLog::SetLineObserver(LineObserver observer) {
    std::lock_guard guard(observerLock_);
    observer_ = std::move(observer);
}

ServiceLog& ServerLog() {
    // Never destroyed: the units' workers may still log while the process ends.
    static ServiceLog* log = new ServiceLog();
    return *log;
}
