/*
 * Tests the settings store under conditions one process can't create alone: concurrent writers,
 * writers killed midway, a write lock held elsewhere, and database files that are damaged, foreign
 * or of the wrong kind. StartWriter spawns a helper program that inherits this process's
 * environment, XDG_CONFIG_HOME included, and can pipe back its output; ExitStatus waits for its
 * end. What the pipe delivers tells a test how far the helper got, and the test then compares that
 * with what it reads from the store. Tests that need another store change XDG_CONFIG_HOME, which
 * takes effect at the next registry call.
 */
#include "platform/settings/profile.h"
#include "platform/settings/reg_key.h"
#include "platform/settings/registry.h"
#include "platform/settings/tests/scratch_config.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so a helper sees the variables as they stand at that moment, after a test
// has changed them.
extern char** environ;

namespace {

using zk3x::settings::RegKey;

constexpr LONG kOk = ERROR_SUCCESS;

// The link resolves to the running test binary, so the helper is found whatever the current folder
// is. Both programs must be built into the same folder.
std::string WriterPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "registry_writer")
        .string();
}

// Starts the writer with the given arguments; with `out`, its stdout comes
// through a pipe.
pid_t StartWriter(std::vector<std::string> args, int* out = nullptr) {
    // Must come before the pointers are gathered below, because inserting moves the strings.
    args.insert(args.begin(), WriterPath());
    std::vector<char*> argv;
    // These pointers reach into the strings of `args`, which must stay unchanged until posix_spawn
    // has returned.
    for (auto& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the argument list by this null.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (out != nullptr) {
        if (::pipe(pipeFds) != 0)
            return -1;
        // The actions run in the child in the order added: the pipe becomes its stdout first, and
        // then both original descriptors can go.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    // posix_spawn returns an error number and may leave the pid unspecified on failure, so it is
    // set back to -1. Callers test for a pid above 0.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end. Otherwise a reader would never see end of
    // file after the helper's death and the draining loops below would hang. The caller takes over
    // the read end and closes it.
    if (out != nullptr) {
        ::close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return pid;
}

// Waits for the child and reports its end the way a shell does: the exit code, or 128 plus the
// signal, so SIGKILL (9) gives 137. It also reaps the child, so a second call for the same pid
// gives -1.
int ExitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads the file as raw bytes. A file that can't be opened gives an empty string, the same as an
// empty file.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistryStoreTest : public zk3x::settings::testing::ScratchConfig {};

// The writers are started before the first is waited for, so that their transactions overlap. Each
// has its own name prefix, P0 to P3, so a missing value can only be a lost write and not one
// writer replacing another's.
TEST_F(RegistryStoreTest, SeveralProcessesWritingAtOnceLoseNothing) {
    constexpr int kWriters = 4, kValues = 150;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(StartWriter({"values", "Software\\Concurrent\\Shared",
                                       "P" + std::to_string(w), std::to_string(kValues)}));
        ASSERT_GT(writers.back(), 0);
    }
    for (pid_t pid : writers)
        EXPECT_EQ(ExitStatus(pid), 0);

    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Concurrent\\Shared", KEY_READ), kOk);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              kOk);
    // 4 writers with 150 values each make 600.
    EXPECT_EQ(values, static_cast<DWORD>(kWriters * kValues));
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i) {
            // The count alone wouldn't show mixed-up data, so each value must also hold its own
            // index: "P2.17" holds 17.
            const std::string name = "P" + std::to_string(w) + "." + std::to_string(i);
            DWORD value = 0, size = sizeof(value);
            ASSERT_EQ(RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size),
                      kOk)
                << name;
            EXPECT_EQ(value, static_cast<DWORD>(i));
        }
}

// Each number the writer prints stands for a value it has committed, so values V0 up to the last
// number read must survive the kill.
TEST_F(RegistryStoreTest, WriterKilledMidWriteLeavesEveryCommittedValue) {
    int out = -1;
    const pid_t writer = StartWriter({"forever", "Software\\Killed"}, &out);
    ASSERT_GT(writer, 0);
    FILE* lines = ::fdopen(out, "r");
    ASSERT_NE(lines, nullptr);
    long last = -1, index = 0;
    // Waits for index 40, so that there is a fair amount to lose. If the writer ends early the
    // loop ends too, and the check of `last` below fails the test.
    while (last < 40 && std::fscanf(lines, "%ld", &index) == 1)
        last = index;
    ::kill(writer, SIGKILL);
    while (std::fscanf(lines, "%ld", &index) == 1) // committed before the kill landed
        last = index;
    std::fclose(lines);
    // 137 shows that the kill ended the writer and that it hadn't stopped by itself before.
    EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);
    ASSERT_GE(last, 40);

    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\Killed", KEY_ALL_ACCESS), kOk);
    std::string data(16 * 1024, '\0');
    for (long i = 0; i <= last; ++i) {
        // The size is capacity on the way in and length on the way out, so it is set again for
        // each value.
        DWORD size = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueExA(key.Get(), ("V" + std::to_string(i)).c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(data.data()), &size),
                  kOk)
            << i;
        ASSERT_EQ(size, data.size());
        // Value i is 16 KiB of the byte i % 256, so V300 is filled with 44. A value cut short or
        // mixed with another would differ.
        EXPECT_EQ(data, std::string(data.size(), static_cast<char>(i % 256))) << i;
    }
    // And the store takes new writes.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueExA(key.Get(), "After", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                             sizeof(one)),
              kOk);
}

// The entries S0 to S39 of one set carry the same number, so two different numbers among them
// would mean that half a set became visible.
TEST_F(RegistryStoreTest, ASetWrittenInOneGoIsWholeWhereverTheWriterIsKilled) {
    for (int round = 0; round < 12; ++round) {
        int out = -1;
        const pid_t writer = StartWriter({"sets", "Unit"}, &out);
        ASSERT_GT(writer, 0);
        FILE* lines = ::fdopen(out, "r");
        ASSERT_NE(lines, nullptr);
        // Killed after a different number of sets each round, so the kill
        // lands at another point of a set's writing.
        int index = -1;
        // Round 0 waits for 3 lines and round 11 for 14; the sleep then adds 0 to 1650
        // microseconds. The count is tested before the read, so no line beyond the wanted number
        // is consumed.
        for (int seen = 0; seen < 3 + round && std::fscanf(lines, "%d", &index) == 1; ++seen) {
        }
        ::usleep(static_cast<useconds_t>(round * 150));
        ::kill(writer, SIGKILL);
        // Starts from the last number already read, for the case that the pipe holds nothing more.
        int last = index;
        while (std::fscanf(lines, "%d", &index) == 1)
            last = index;
        std::fclose(lines);
        EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);

        zk3x::settings::Profile profile("Sets");
        profile.SetRegistryKey("Test");
        // The default -1 comes back as a large UINT; the cast below turns it into -1 again, so a
        // missing S0 falls short of `last`.
        const UINT first = profile.GetProfileInt("Unit", "S0", -1);
        // Not an equality, because the writer can be killed after committing a set and before its
        // number gets out.
        EXPECT_GE(static_cast<int>(first), last) << "a committed set is never lost";
        for (int v = 1; v < 40; ++v)
            ASSERT_EQ(profile.GetProfileInt("Unit", "S" + std::to_string(v), -1), first)
                << "round " << round << ": S" << v << " belongs to another set than S0";
    }
}

// The refused write is tried again once the holder is gone, which shows that the lock alone was
// the reason for the refusal.
TEST_F(RegistryStoreTest, AWriteThatMustNotWaitGivesBusyAtOnceWhileAnotherProcessHoldsTheLock) {
    int out = -1;
    const pid_t holder = StartWriter({"hold", "3000"}, &out);
    ASSERT_GT(holder, 0);
    FILE* lines = ::fdopen(out, "r");
    ASSERT_NE(lines, nullptr);
    char word[32] = {};
    // Blocks until the holder has reported, so the write below can't run ahead of the lock.
    ASSERT_EQ(std::fscanf(lines, "%31s", word), 1);
    ASSERT_STREQ(word, "locked");
    zk3x::settings::Profile profile("Sets");
    profile.SetRegistryKey("Test");
    const std::pair<std::string, int> one[] = {{"A", 1}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(profile.WriteProfileInts("Unit", one, zk3x::settings::Profile::StoreWait::No),
              static_cast<LONG>(ERROR_BUSY));
    // The bound separates a refusal at once from one that came after waiting for the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // Reads are not held up by the lock either.
    EXPECT_EQ(profile.GetProfileInt("Unit", "A", 7), 7u);
    ::kill(holder, SIGKILL);
    std::fclose(lines);
    // kill only sends the signal. The lock is certain to be free once the holder is gone, so its
    // end is awaited before writing again.
    ExitStatus(holder);
    EXPECT_EQ(profile.WriteProfileInts("Unit", one, zk3x::settings::Profile::StoreWait::No), kOk);
    EXPECT_EQ(profile.GetProfileInt("Unit", "A", 7), 1u);
}

TEST_F(RegistryStoreTest, AStoreThatIsNotOursAndPrivateIsNeverUsed) {
    struct Case {
        const char* what;
        bool needsRoot;
        // A plain function pointer is enough, since these lambdas capture nothing.
        void (*plant)(const std::filesystem::path& store);
    };
    const Case cases[] = {
        {"readable by others", false,
         [](const std::filesystem::path& p) {
             // SQLite takes an empty file for a new database, so the content gives no reason to
             // refuse this one.
             std::ofstream(p, std::ios::binary) << "";
             ::chmod(p.c_str(), 0644);
         }},
        {"a link", false,
         [](const std::filesystem::path& p) {
             std::ofstream(p.string() + ".real", std::ios::binary) << "";
             std::filesystem::create_symlink(p.string() + ".real", p);
         }},
        {"another user's", true,
         [](const std::filesystem::path& p) {
             // The mode is made right, which leaves the owner as the thing that is wrong.
             std::ofstream(p, std::ios::binary) << "";
             ::chmod(p.c_str(), 0600);
             (void)!::chown(p.c_str(), 65534, 65534);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Giving a file to another user takes root's rights, so this case is skipped for ordinary
        // users.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        const std::filesystem::path config = dir_ / ("planted" + std::to_string(n++));
        std::filesystem::create_directories(config / "zk3x");
        const std::filesystem::path store = config / "zk3x" / "registry.db";
        // Planted before the variable points here, because the next registry call opens whatever
        // it finds.
        c.plant(store);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::testing::internal::CaptureStderr();
        RegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Classes\\Planted", KEY_ALL_ACCESS),
                  static_cast<LONG>(ERROR_ACCESS_DENIED))
            << c.what;
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(store.string()), std::string::npos) << c.what << ": " << report;
        // For the link this reads through to its target, which must have stayed empty as well.
        EXPECT_EQ(ReadFile(store), "") << c.what << ": left as it was";
    }
}

TEST_F(RegistryStoreTest, AnEmptySetWritesNothing) {
    zk3x::settings::Profile profile("Sets");
    profile.SetRegistryKey("Test");
    // Succeeds without even creating the section's key, as the failing Open below shows.
    EXPECT_EQ(profile.WriteProfileInts("Empty", {}), kOk);
    RegKey key;
    EXPECT_NE(key.Open(HKEY_CURRENT_USER, "Software\\Test\\Sets\\Empty", KEY_READ), kOk);
}

TEST_F(RegistryStoreTest, UnusableStoreIsReportedOnceAndLeftUntouched) {
    // A store with real content whose pages are then damaged.
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\Damaged", KEY_ALL_ACCESS), kOk);
        // Large enough that the file reaches well past the stretch overwritten below, bytes 4096
        // to 12287.
        const std::string blob(20000, 'x');
        ASSERT_EQ(RegSetValueExA(key.Get(), "Blob", 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(blob.data()),
                                 static_cast<DWORD>(blob.size())),
                  kOk);
    }
    const std::filesystem::path good = StorePath();
    // Pointing the environment elsewhere closes the store (and folds its
    // journal back into the file).
    ::setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
    // This call is what makes the store switch folders. The handle belongs to the store in "other"
    // and is used again at the end.
    HKEY probe = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &probe), kOk);
    {
        // Opening for both reading and writing keeps the existing content; output alone would
        // empty the file.
        std::fstream file(good, std::ios::in | std::ios::out | std::ios::binary);
        // The SQLite header at the start of the file stays intact, so the file still looks like a
        // database.
        file.seekp(4096);
        const std::string junk(8192, '\xA5');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }

    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    };
    const std::vector<Case> cases = {
        {"garbage",
         [](const std::filesystem::path& p) {
             std::ofstream(p, std::ios::binary) << "these are the user's settings, not SQLite";
         }},
        {"damaged pages",
         [&](const std::filesystem::path& p) { std::filesystem::copy_file(good, p); }},
        {"a folder",
         [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "inside"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path config = dir_ / ("case" + std::to_string(n++));
        std::filesystem::create_directories(config / "zk3x");
        const std::filesystem::path store = config / "zk3x" / "registry.db";
        c.make(store);
        const bool isFile = std::filesystem::is_regular_file(store);
        // Taken before the first registry call on this store, to compare with the bytes
        // afterwards.
        const std::string before = isFile ? ReadFile(store) : "";
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        const LONG first = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
        const DWORD value = 1;
        // Uses a predefined root, so it doesn't depend on the handle the first call failed to
        // give.
        const LONG second = RegSetValueExA(HKEY_CURRENT_USER, "X", 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&value), sizeof(value));
        const std::string report = ::testing::internal::GetCapturedStderr();

        EXPECT_NE(first, kOk);
        EXPECT_NE(second, kOk);
        EXPECT_EQ(key, nullptr);
        EXPECT_NE(report.find(store.string()), std::string::npos) << report;
        // Two failed calls, yet one line: the second failure must stay silent on stderr.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
        if (isFile) {
            EXPECT_EQ(ReadFile(store), before);
        }
    }
    // The broken stores cost nothing else: a sound one works as before.
    ::setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
    // The folder is the same as when `probe` was opened, but the store has been closed and
    // reopened since, and a handle is tied to one opening.
    EXPECT_EQ(RegQueryValueExA(probe, "Missing", nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_INVALID_HANDLE)); // the old handle died with its store
    RegKey fresh;
    EXPECT_EQ(fresh.Create(HKEY_CURRENT_USER, "Software\\Fine", KEY_ALL_ACCESS), kOk);
}

} // namespace
