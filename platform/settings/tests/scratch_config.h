// Gives each test its own settings folder, so that the store it sees is new
// and the user's own settings are never touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace zk3x::settings::testing {

class ScratchConfig : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zk3x-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_)
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path StorePath() const { return dir_ / "zk3x" / "registry.db"; }

    std::filesystem::path dir_;

private:
    bool hadOld_ = false;
    std::string old_;
};

} // namespace zk3x::settings::testing
