// Shared by the platform base tests: private XDG folders for a test, and a
// helper process to talk to line by line.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zk3x::base::testing {

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME at a new
// temporary folder for its life, and removes the folder afterwards.
class TemporaryUserDirs {
public:
    TemporaryUserDirs();
    ~TemporaryUserDirs();
    TemporaryUserDirs(const TemporaryUserDirs&) = delete;
    TemporaryUserDirs& operator=(const TemporaryUserDirs&) = delete;
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// base_test_helper (beside the test binary) as a child process. The
// destructor kills it if it still runs.
class HelperProcess {
public:
    explicit HelperProcess(const std::vector<std::string>& arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool Send(const std::string& line);
    // The next line of output, or nullopt after `timeout` or at its end.
    std::optional<std::string>
    ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // SIGKILL, and reaps it.
    void Kill();

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
};

} // namespace zk3x::base::testing
