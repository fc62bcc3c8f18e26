// The localiser as the panel holds it: part of a global application object,
// built before main() and destroyed after it. The program runs as a program
// (under the address sanitizer in a sanitizer build) and must look its text
// up and end cleanly.
#include "platform/base/environment.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

TEST(LocalizeProgram, AGlobalApplicationObjectStartsLooksUpAndEndsCleanly) {
    char pattern[] = "/tmp/zk3x-lngprog-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path share = root / "share" / "zk3x";
    fs::create_directories(share);
    for (const char* sub : {"config", "runtime", "state"})
        fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    fs::copy_file(fs::path(ZK3X_LANGUAGE_SOURCES) / "German.lng", share / "German.lng");

    const fs::path program = zk3x::base::ProgramPath().parent_path() / "localize_static_check";
    const std::string command =
        "env -u LC_ALL -u LC_MESSAGES LANG=de_AT.UTF-8 ZK3X_PREFIX='" + root.string() +
        "' XDG_CONFIG_HOME='" + (root / "config").string() + "' XDG_RUNTIME_DIR='" +
        (root / "runtime").string() + "' XDG_STATE_HOME='" + (root / "state").string() +
        "' ZK3X_UI=headless '" + program.string() + "' 2>'" + (root / "stderr").string() + "'";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), run) != nullptr)
        out += chunk.data();
    const int status = ::pclose(run);
    std::ifstream errors(root / "stderr");
    const std::string stderrText{std::istreambuf_iterator<char>(errors), {}};

    EXPECT_TRUE(WIFEXITED(status)) << stderrText;
    EXPECT_EQ(out, "SZENEN\nSZENEN\n1\n0407\n") << stderrText;
    EXPECT_EQ(stderrText.find("Sanitizer"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("runtime error"), std::string::npos) << stderrText;
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
