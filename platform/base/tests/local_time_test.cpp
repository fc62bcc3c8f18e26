/*
 * Tests the date and time stamps and the system-time calls under several time zones, which are
 * chosen through the TZ variable. A change of TZ is followed by _tzset before the functions under
 * test run, and the fixture puts the process's own zone back after each test.
 */
#include "platform/base/local_time.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>

namespace {

class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
    }
    void TearDown() override {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        _tzset();
    }
    static void Use(const char* zone) {
        ::setenv("TZ", zone, 1);
        _tzset();
    }
    // Empty when TZ was not set at all, so that TearDown unsets it and does not leave an empty
    // value.
    std::optional<std::string> saved_;
};

std::string Stamp() {
    // Eight characters, such as 12/31/99, and the terminator.
    char date[9];
    char time[9];
    return std::string(_strdate(date)) + " " + _strtime(time);
}

std::string Expected(const char* zone, std::time_t when) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    std::tm parts{};
    ::localtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &parts);
    return text;
}

TEST_F(TimeZone, StampIsMonthDayYearAndTwentyFourHourTimeInTheRefreshedZone) {
    for (const char* zone : {"UTC0", "EST5EDT", "JST-9"}) {
        Use(zone);
        // The second may turn while the stamp is made, so the stamp may match the time just before
        // or just after it.
        const std::time_t before = std::time(nullptr);
        const std::string stamp = Stamp();
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)")))
            << stamp;
        EXPECT_TRUE(stamp == Expected(zone, before) || stamp == Expected(zone, after))
            << zone << ": " << stamp;
    }
}

TEST_F(TimeZone, LocalTimeFollowsTheZone) {
    Use("UTC0");
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    SYSTEMTIME local{};
    Use("JST-9");
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2024);
    EXPECT_GE(local.wMonth, 1);
    EXPECT_LE(local.wMonth, 12);
    EXPECT_LT(local.wMilliseconds, 1000);
    // Nine hours ahead, unless the minute turned between the two readings.
    if (local.wMinute == utc.wMinute) {
        // The remainder handles midnight: 20 h UTC gives 29 % 24 = 5 h.
        EXPECT_EQ(local.wHour, (utc.wHour + 9) % 24);
    }
}

} // namespace
