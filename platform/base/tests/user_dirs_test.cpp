// The user's folders as another user on the machine would try to subvert
// them: a runtime folder that isn't ours, open to all, a link, one planted in
// the temporary folder before us.
#include "platform/base/user_dirs.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using zk3x::base::RuntimeDir;
using zk3x::base::UnsafeFolderError;

// Giving a folder to this id takes root, so the cases that do so run only as root.
constexpr uid_t kOtherUser = 65534;

// XDG_RUNTIME_DIR and TMPDIR of the test's own, put back afterwards.
class UserDirsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zk3x-dirs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Both variables are saved before the skip below, because TearDown also runs after a
        // skipped SetUp and restores them.
        Save("XDG_RUNTIME_DIR", runtime_);
        Save("TMPDIR", tmp_);
        fs::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        // The session folder of the machine would be taken before ours.
        if (fs::exists("/run/user/" + std::to_string(::geteuid())))
            GTEST_SKIP() << "this machine has a session folder for the user";
    }
    void TearDown() override {
        Restore("XDG_RUNTIME_DIR", runtime_);
        Restore("TMPDIR", tmp_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Where RuntimeDir should end up when XDG_RUNTIME_DIR gives nothing usable. It lies in the
    // redirected TMPDIR: for user 1000 it is tmp/zk3x-1000 under root_.
    fs::path Fallback() const { return root_ / "tmp" / ("zk3x-" + std::to_string(::geteuid())); }
    static bool Root() { return ::geteuid() == 0; }

    fs::path root_;

private:
    // `had` tells an unset variable from one set to empty text, so that Restore can unset the
    // first and set the second.
    struct Saved {
        bool had = false;
        std::string value;
    };
    static void Save(const char* name, Saved& saved) {
        const char* value = std::getenv(name);
        saved.had = value != nullptr;
        // Copied, since the pointer from getenv may not outlive the next setenv.
        saved.value = value != nullptr ? value : "";
    }
    static void Restore(const char* name, const Saved& saved) {
        if (saved.had)
            ::setenv(name, saved.value.c_str(), 1);
        else
            ::unsetenv(name);
    }
    Saved runtime_, tmp_;
};

TEST_F(UserDirsTest, ARuntimeFolderOfOursIsUsedAndMadePrivate) {
    const fs::path mine = root_ / "run";
    fs::create_directories(mine);
    ::chmod(mine.c_str(), 0755);
    ::setenv("XDG_RUNTIME_DIR", mine.c_str(), 1);
    // This call must come before the checks: the folder starts at 0755, and RuntimeDir is what
    // tightens it and makes the subfolder.
    EXPECT_EQ(RuntimeDir(), mine / "zk3x");
    EXPECT_EQ(zk3x::base::WhyNotPrivate(mine), "");
    EXPECT_EQ(zk3x::base::WhyNotPrivate(mine / "zk3x"), "");
}

TEST_F(UserDirsTest, ARuntimeFolderThatIsNotOursIsPassedOverForOneMadeSafely) {
    struct Case {
        const char* what;
        bool needsRoot;
        // The lambdas capture nothing and so convert to plain function pointers; what they need
        // comes in as parameters.
        void (*make)(const fs::path& dir, const fs::path& root);
    };
    const Case cases[] = {
        {"open to everyone", false,
         [](const fs::path& dir, const fs::path&) {
             // The mode is set by chmod afterwards, because the umask would take bits away from a
             // mode given at creation.
             fs::create_directories(dir);
             ::chmod(dir.c_str(), 0777);
         }},
        {"a link to a folder of ours", false,
         [](const fs::path& dir, const fs::path& root) {
             // The target is ours and 0700, so the link itself is the only ground for refusal.
             fs::create_directories(root / "target");
             ::chmod((root / "target").c_str(), 0700);
             fs::create_directory_symlink(root / "target", dir);
         }},
        {"of another user", true,
         [](const fs::path& dir, const fs::path&) {
             // Mode 0700 leaves the owner as the only thing wrong.
             fs::create_directories(dir);
             ::chmod(dir.c_str(), 0700);
             (void)!::chown(dir.c_str(), kOtherUser, kOtherUser);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (c.needsRoot && !Root())
            continue;
        // A new folder for each case that runs (run0, run1, ...), so nothing left by one can
        // affect the next. RuntimeDir has to read the environment again on each call.
        const fs::path dir = root_ / ("run" + std::to_string(n++));
        c.make(dir, root_);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        const fs::path used = RuntimeDir();
        EXPECT_EQ(used, Fallback()) << c.what;
        // exists follows links, so for the link case this looks inside the target.
        EXPECT_FALSE(fs::exists(dir / "zk3x")) << c.what << ": nothing is made in it";
        EXPECT_EQ(zk3x::base::WhyNotPrivate(used), "") << c.what;
    }
}

// With XDG_RUNTIME_DIR unset, the fallback is the last place left. When that one is bad,
// RuntimeDir has to throw rather than pick another.
TEST_F(UserDirsTest, AFolderPlantedInTheTemporaryFolderIsRefusedNeverUsed) {
    ::unsetenv("XDG_RUNTIME_DIR");
    struct Case {
        const char* what;
        bool needsRoot;
        void (*plant)(const fs::path& dir, const fs::path& root);
    };
    const Case cases[] = {
        {"open to everyone", false,
         [](const fs::path& dir, const fs::path&) {
             fs::create_directories(dir);
             ::chmod(dir.c_str(), 0777);
         }},
        {"a link", false,
         [](const fs::path& dir, const fs::path& root) {
             fs::create_directories(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", dir);
         }},
        {"another user's", true,
         [](const fs::path& dir, const fs::path&) {
             fs::create_directories(dir);
             ::chmod(dir.c_str(), 0700);
             (void)!::chown(dir.c_str(), kOtherUser, kOtherUser);
         }},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !Root())
            continue;
        std::error_code ignored;
        // Clears what the previous case planted, or creating the link would fail on an existing
        // name. remove_all deletes a link itself and leaves its target alone.
        fs::remove_all(Fallback(), ignored);
        fs::remove(Fallback(), ignored);
        c.plant(Fallback(), root_);
        try {
            RuntimeDir();
            // Reached only if RuntimeDir returned normally, which is the failure here.
            ADD_FAILURE() << c.what << ": used";
        } catch (const UnsafeFolderError& e) {
            // The message has to name the folder, so that the user can tell which one to deal
            // with.
            EXPECT_NE(std::string(e.what()).find(Fallback().string()), std::string::npos)
                << e.what();
        }
    }
    // Made by us, it is made private.
    std::error_code ignored;
    fs::remove_all(Fallback(), ignored);
    fs::remove(Fallback(), ignored);
    EXPECT_EQ(RuntimeDir(), Fallback());
    struct stat status {};
    // lstat looks at the entry itself, so a link wouldn't pass for the folder it points to.
    ASSERT_EQ(::lstat(Fallback().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(UserDirsTest, ASettingsFolderOfAnotherUserIsRefused) {
    if (!Root())
        GTEST_SKIP() << "needs root to act as another user";
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // The fixture doesn't save this variable, so the test does. The text is copied because setenv
    // may invalidate the pointer, which is later only compared with null.
    const std::string before = previous != nullptr ? previous : "";
    const fs::path config = root_ / "config";
    // Only the zk3x subfolder changes hands; its parent stays ours, so the check has to reach the
    // subfolder.
    fs::create_directories(config / "zk3x");
    (void)!::chown((config / "zk3x").c_str(), kOtherUser, kOtherUser);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // EXPECT rather than ASSERT, so that a failure still reaches the lines that put the variable
    // back.
    EXPECT_THROW(zk3x::base::ConfigDir(), UnsafeFolderError);
    if (previous != nullptr)
        ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
