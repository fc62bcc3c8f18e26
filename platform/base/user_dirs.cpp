#include "platform/base/user_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zk3x::base {
namespace {

std::filesystem::path FromEnv(const char* variable) {
    // An empty value also gives an empty path, as its first character is the terminator and not a
    // slash; callers then use their default.
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') // relative values are ignored, as XDG says
        return {};
    return value;
}

std::filesystem::path Home() {
    if (auto home = FromEnv("HOME"); !home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    throw UnsafeFolderError("zk3x: no home folder (HOME is not set and the password database "
                            "names none); set XDG_CONFIG_HOME and XDG_STATE_HOME");
}

// The folder's status as the opened folder itself reports it, so a link
// swapped in between the check and the use is no way around it.
std::string Inspect(const std::filesystem::path& dir, struct stat& status) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        const bool found = ::lstat(dir.c_str(), &link) == 0;
        if (found && S_ISLNK(link.st_mode))
            return "is a symbolic link";
        // Out of descriptors for the moment: the link-safe lstat decides.
        if (found && (error == EMFILE || error == ENFILE))
            status = link;
        else
            return std::string("can't be opened (") + std::strerror(error) + ")";
    } else {
        const int rc = ::fstat(fd, &status);
        ::close(fd);
        if (rc != 0)
            return "can't be examined";
    }
    if (!S_ISDIR(status.st_mode))
        return "is not a folder";
    if (status.st_uid != ::geteuid())
        return "belongs to uid " + std::to_string(status.st_uid) + ", not to uid " +
               std::to_string(::geteuid());
    return {};
}

[[noreturn]] void Refuse(const std::filesystem::path& dir, const std::string& why) {
    throw UnsafeFolderError("zk3x: the folder " + dir.string() + " " + why +
                            "; it is not used (remove it, or point XDG_RUNTIME_DIR, "
                            "XDG_CONFIG_HOME and XDG_STATE_HOME at folders of your own)");
}

// Makes the folder (0700) when missing. It must then be the user's own; a
// folder of ours with read or search bits for others is made private, one
// that others could write to is refused (they may have planted something).
std::filesystem::path Own(const std::filesystem::path& dir, bool createParents) {
    if (createParents && dir.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(dir.parent_path(), ignored);
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        Refuse(dir, std::string("can't be made (") + std::strerror(errno) + ")");
    struct stat status {};
    if (std::string why = Inspect(dir, status); !why.empty())
        Refuse(dir, why);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        Refuse(dir, "can be written by others (mode " + std::to_string((status.st_mode >> 6) & 7) +
                        std::to_string((status.st_mode >> 3) & 7) +
                        std::to_string(status.st_mode & 7) + ")");
    if ((status.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return dir;
}

// The system's temporary folder, as TMPDIR names it (the user's own
// setting), else /tmp; the folder made in it is checked all the same.
std::filesystem::path TemporaryFolder() {
    if (auto tmp = FromEnv("TMPDIR"); !tmp.empty())
        return tmp;
    return "/tmp";
}

} // namespace

std::string WhyNotPrivate(const std::filesystem::path& dir) {
    struct stat status {};
    if (std::string why = Inspect(dir, status); !why.empty())
        return why;
    if ((status.st_mode & 077) != 0)
        return "is open to others (mode " + std::to_string((status.st_mode >> 6) & 7) +
               std::to_string((status.st_mode >> 3) & 7) + std::to_string(status.st_mode & 7) + ")";
    return {};
}

std::filesystem::path ConfigDir() {
    auto base = FromEnv("XDG_CONFIG_HOME");
    if (base.empty())
        base = Home() / ".config";
    return Own(base / "zk3x", true);
}

namespace {

// A runtime folder named for us is taken when it is ours and nobody else
// can write to it; read or search bits for others are taken away first.
bool Claim(const std::filesystem::path& dir) {
    struct stat status {};
    if (!Inspect(dir, status).empty() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    if ((status.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::filesystem::path RuntimeDir() {
    if (auto base = FromEnv("XDG_RUNTIME_DIR"); !base.empty() && Claim(base))
        return Own(base / "zk3x", false);
    const std::filesystem::path session = "/run/user/" + std::to_string(::geteuid());
    if (Claim(session))
        return Own(session / "zk3x", false);
    // Shared by every user: made here with mkdir, never taken as found
    // unless it is ours and private.
    const std::filesystem::path shared =
        TemporaryFolder() / ("zk3x-" + std::to_string(::geteuid()));
    if (::mkdir(shared.c_str(), 0700) != 0 && errno != EEXIST)
        Refuse(shared, std::string("can't be made (") + std::strerror(errno) + ")");
    if (std::string why = WhyNotPrivate(shared); !why.empty())
        Refuse(shared, why);
    return shared;
}

std::filesystem::path StateDir() {
    auto base = FromEnv("XDG_STATE_HOME");
    if (base.empty())
        base = Home() / ".local" / "state";
    return Own(base / "zk3x", true);
}

} // namespace zk3x::base
