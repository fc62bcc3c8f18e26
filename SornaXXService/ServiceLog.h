// The server's log of failures: one line per call, appended to a text file
// when the log is switched on. Every call formats its line (and shows it to
// the line observer, which tests use) whether or not the log is on.
//
// Lines: "<MM/DD/YY HH:MM:SS> [<label>], <message>\n", or with a system error
// "<stamp> [<label>], <message> -> Last Error: <system text>\n", where the
// system text keeps its own "\r\n". The file is opened, appended to and
// closed for each line, under a lock, so lines of the main thread and of the
// units' workers never interleave and the file can be moved away at any time.
#pragma once

#include "platform/base/win_types.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace zk3x::settings {
class Profile;
}

class ServiceLog {
public:
    // Told about a log file that can't be opened, with the errno value. The
    // default writes one line to stderr; the UI platform may show a box.
    using FileErrorHandler = std::function<void(const std::string& fileName, int error)>;
    using LineObserver = std::function<void(const std::string& line)>;

    ServiceLog();

    // Formats the line and, when the log is on and has a file name, appends
    // it. `systemError` 0 means none. Never fails towards the caller.
    void Log(std::string_view label, std::string_view message, DWORD systemError = 0);

    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    void SetFileName(std::string fileName);
    std::string FileName() const;

    // Switches the log on when the server's setting "LogFile" (a string in
    // HKEY_CURRENT_USER\Software\KORVEL Corporation\SornaFWService\Settings)
    // names a file, and off when it doesn't. The environment variable
    // ZK3X_LOG_FILE, when set, overrides the setting: a path switches the log
    // on with that file, an empty value switches it off.
    void ConfigureFromSettings();
    void ConfigureFromSettings(const zk3x::settings::Profile& serverProfile);

    void SetFileErrorHandler(FileErrorHandler handler);
    // Sees every formatted line, the log on or off; null removes it. It is
    // called under a lock of its own and must not log; once
    // SetLineObserver returns, the previous observer is no longer called.
    void SetLineObserver(LineObserver observer);

    // The time stamp as it starts each line.
    static std::string TimeStamp();
    // The text of a line, without writing it.
    static std::string FormatLine(std::string_view label, std::string_view message,
                                  DWORD systemError);

private:
    mutable std::mutex lock_; // settings and the file
    bool enabled_ = false;
    std::string fileName_;
    FileErrorHandler fileError_;

    std::mutex observerLock_;
    LineObserver observer_;
};

// The server's one log, which the application object refers to.
ServiceLog& ServerLog();

// The framework's printf-style string formatting, for log messages:
// ServerLog().Log(label, FormatString("SendFcpRequest failed(%x)", result)).
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "The log file <name> can't be opened (<reason>)", the default report.
std::string DescribeLogFileError(const std::string& fileName, int error);
