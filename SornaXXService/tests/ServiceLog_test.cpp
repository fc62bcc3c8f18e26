/*
 * Exercises ServiceLog through its two outputs: the line handed to an observer and the bytes
 * appended to a file. Each test gets its own log object and a temporary folder, and the two
 * environment variables that steer the log are saved before the test and put back after it. The
 * observer collects lines in a vector, so a test can compare what was logged with what the file
 * holds. The file is touched only when the log is both enabled and named, which the tests bring
 * about directly or through ConfigureFromSettings.
 */
#include "SornaXXService/ServiceLog.h"
#include "platform/base/win_errors.h"
#include "platform/settings/profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR and LF as they are, so the result compares byte for byte with observed
// lines. A file that can't be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServiceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/zk3x-log-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Both must be remembered before the calls below change them, or TearDown would put back
        // the test's own values.
        Remember("XDG_CONFIG_HOME");
        Remember("ZK3X_LOG_FILE");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::unsetenv("ZK3X_LOG_FILE");
        // The vector has no lock, so the test with several threads removes this observer before
        // starting them.
        log_.SetLineObserver([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // A variable that was missing is removed again, not set to an empty text: for the log
        // file's name, being empty has a meaning of its own.
        for (const auto& [name, value] : saved_)
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        fs::remove_all(dir_);
    }
    void Remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // The text is copied at once, since a later setenv may invalidate the pointer from getenv.
        // The flag tells a missing variable from an empty one, and a null pointer never reaches
        // std::string.
        saved_.emplace_back(name, std::make_pair(value != nullptr, value ? value : ""));
    }

    fs::path dir_;
    ServiceLog log_;
    std::vector<std::string> lines_;

private:
    // Name, then whether it was set, then its old value.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// The stamp is 18 characters, nine for the date with its blank and nine for the time with its
// blank; the substr(18) calls rely on that.
const std::regex kStamp(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d )");

TEST_F(ServiceLogTest, BothLineForms) {
    log_.Log("CSornaFWServiceApp::OpenDriver", "No devices available", 0);
    log_.Log("CDeviceManager::Init", "Creating Events failed", ERROR_NOT_ENOUGH_MEMORY);
    // Without the third argument the line must come out as with error 0, with no "Last Error"
    // part.
    log_.Log("CDeviceManager::SetMute", FormatString("SendFcpRequest failed(%x)", 0xE0000010u));
    ASSERT_EQ(lines_.size(), 3u);
    for (const std::string& line : lines_)
        EXPECT_TRUE(std::regex_search(line, kStamp)) << line;
    EXPECT_EQ(lines_[0].substr(18), "[CSornaFWServiceApp::OpenDriver], No devices available\n");
    // The system's text keeps its CR LF, and the line adds its own LF.
    EXPECT_EQ(lines_[1].substr(18),
              "[CDeviceManager::Init], Creating Events failed -> Last Error: Not enough memory "
              "resources are available to process this command.\r\n\n");
    EXPECT_EQ(lines_[2].substr(18), "[CDeviceManager::SetMute], SendFcpRequest failed(e0000010)\n");
    // A code the system has no text for still names itself.
    log_.Log("Label", "Message", 0x2A2A2A);
    EXPECT_NE(lines_.back().find("-> Last Error: Unknown error 2763306 (0x002A2A2A)\r\n\n"),
              std::string::npos)
        << lines_.back();
    // Percent signs in messages are text, not formats.
    log_.Log("L", "100% %s %n", 0);
    EXPECT_EQ(lines_.back().substr(18), "[L], 100% %s %n\n");
}

TEST_F(ServiceLogTest, OffTouchesNoFile) {
    const fs::path file = dir_ / "off.log";
    log_.SetFileName(file.string()); // a name but not on
    log_.Log("CSornaFWServiceApp::GetHandle", "No device with this handle", 0);
    log_.SetFileName("");
    log_.SetEnabled(true); // on but without a name
    log_.Log("CSornaFWServiceApp::GetHandle", "No device with this handle", 0);
    // The observer gets each line even while the file is off.
    EXPECT_EQ(lines_.size(), 2u);
    EXPECT_FALSE(fs::exists(file));
    // Nothing at all may appear in the folder, not even the "config" folder the environment points
    // to.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(ServiceLogTest, AppendsOneLinePerCallAndKeepsTheFile) {
    const fs::path file = dir_ / "service.log";
    // The temporary stream closes at the end of this statement, so its text is on disk before the
    // log appends.
    std::ofstream(file) << "earlier content\n";
    log_.SetFileName(file.string());
    log_.SetEnabled(true);
    log_.Log("A", "first", 0);
    log_.Log("B", "second", ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(ReadFile(file), "earlier content\n" + lines_[0] + lines_[1]);
    // Created when missing, for the user's eyes only.
    fs::remove(file);
    // With the mask cleared, the permissions checked below come from the log alone. A mask of 077
    // would turn 0666 into 0600 and hide a mode that is too wide.
    const mode_t umask = ::umask(0);
    log_.Log("C", "third", 0);
    ::umask(umask);
    EXPECT_EQ(ReadFile(file), lines_[2]);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ServiceLogTest, AFileThatCantBeOpenedIsReportedAndNothingWritten) {
    // The parent folder is missing, so opening fails with ENOENT even though the log creates
    // missing files.
    const std::string missing = (dir_ / "no such folder" / "service.log").string();
    log_.SetFileName(missing);
    log_.SetEnabled(true);
    ::testing::internal::CaptureStderr();
    log_.Log("A", "lost", 0);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // With no handler set, the report goes to stderr as one line.
    EXPECT_EQ(report, DescribeLogFileError(missing, ENOENT) + "\n");
    EXPECT_NE(report.find(missing), std::string::npos);

    std::vector<std::pair<std::string, int>> reported;
    log_.SetFileErrorHandler(
        [&](const std::string& name, int error) { reported.emplace_back(name, error); });
    log_.Log("A", "lost again", 0);
    // One report for the one call made since the handler was set.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], std::make_pair(missing, ENOENT));
    EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
    // A failed file doesn't keep the lines from the observer.
    EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(ServiceLogTest, LinesOfManyThreadsDoNotInterleave) {
    const fs::path file = dir_ / "threads.log";
    log_.SetLineObserver(nullptr);
    log_.SetFileName(file.string());
    log_.SetEnabled(true);
    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            // Each thread writes a run of its own letter, 'a' to 'd', so a mixed line shows which
            // threads met.
            const std::string message(200, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i)
                log_.Log("CDeviceManager::NotifyThread", message, 0);
        });
    for (auto& th : threads)
        th.join();
    std::ifstream in(file);
    // Four separate alternatives, because [a-d]{200} would also accept a line mixed from several
    // threads. More threads need more letters here.
    const std::regex whole(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d \[CDeviceManager::NotifyThread\], )"
                           R"((a{200}|b{200}|c{200}|d{200})$)");
    int count = 0;
    for (std::string line; std::getline(in, line); ++count)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    // 4 threads with 50 lines each make 200; a lost line would pass the pattern check but not this
    // one.
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(ServiceLogTest, SettingAndEnvironmentSwitchItOn) {
    // Neither the setting nor the variable exists yet, so the log stays off.
    log_.ConfigureFromSettings();
    EXPECT_FALSE(log_.IsEnabled());

    zk3x::settings::Profile server("SornaFWService");
    server.SetRegistryKey("KORVEL Corporation");
    const std::string fromSetting = (dir_ / "setting.log").string();
    ASSERT_TRUE(server.WriteProfileString("Settings", "LogFile", fromSetting));
    log_.ConfigureFromSettings();
    EXPECT_TRUE(log_.IsEnabled());
    EXPECT_EQ(log_.FileName(), fromSetting);

    const std::string fromEnvironment = (dir_ / "environment.log").string();
    ::setenv("ZK3X_LOG_FILE", fromEnvironment.c_str(), 1);
    log_.ConfigureFromSettings();
    EXPECT_TRUE(log_.IsEnabled());
    // The variable wins over the setting, which is still stored.
    EXPECT_EQ(log_.FileName(), fromEnvironment);
    log_.Log("A", "where", 0);
    EXPECT_TRUE(fs::exists(fromEnvironment));
    EXPECT_FALSE(fs::exists(fromSetting));

    ::setenv("ZK3X_LOG_FILE", "", 1); // set but empty: off
    // An empty variable doesn't fall back to the stored setting; it switches the log off.
    log_.ConfigureFromSettings();
    EXPECT_FALSE(log_.IsEnabled());
    EXPECT_EQ(&ServerLog(), &ServerLog());
}

} // namespace
