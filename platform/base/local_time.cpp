/*
 * Formats the current wall-clock time as short strings or as a SYSTEMTIME. The string functions
 * read whole seconds through LocalNow, while the SYSTEMTIME functions take one gettimeofday
 * reading and share Fill.
 */
#include "platform/base/local_time.h"

#include <ctime>
#include <sys/time.h>

namespace {

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    return parts;
}

// The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
// Microseconds are cut, not rounded: 999999 gives 999, never 1000.
void Fill(const std::tm& parts, long microseconds, LPSYSTEMTIME time) {
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    time->wSecond = static_cast<WORD>(parts.tm_sec);
    time->wMilliseconds = static_cast<WORD>(microseconds / 1000);
}

} // namespace

void _tzset() {
    ::tzset();
}

char* _strdate(char* buffer) {
    const std::tm parts = LocalNow();
    // Eight characters and the NUL fill the 9 exactly.
    std::strftime(buffer, 9, "%m/%d/%y", &parts);
    return buffer;
}

char* _strtime(char* buffer) {
    const std::tm parts = LocalNow();
    std::strftime(buffer, 9, "%H:%M:%S", &parts);
    return buffer;
}

void GetLocalTime(LPSYSTEMTIME time) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm parts{};
    ::localtime_r(&now.tv_sec, &parts);
    Fill(parts, now.tv_usec, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm parts{};
    ::gmtime_r(&now.tv_sec, &parts);
    Fill(parts, now.tv_usec, time);
}
