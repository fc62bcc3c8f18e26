// Where this user's files live. Setting XDG_CONFIG_HOME and XDG_RUNTIME_DIR
// (and XDG_STATE_HOME) isolates a run completely: every store, socket and
// named object of the system is below these folders.
//
// Every folder handed out is checked to be the user's own, so that another
// user on the machine can never put a socket, a lock or a store where our
// programs look for theirs. A folder that fails the check is never replaced
// by an unchecked one: the call throws UnsafeFolderError, whose text says
// what is wrong and where.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zk3x::base {

class UnsafeFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// $XDG_CONFIG_HOME/zk3x, else the home folder's .config/zk3x ($HOME, else
// the password database; never the temporary folder). Settings.
std::filesystem::path ConfigDir();
// Sockets and named objects: $XDG_RUNTIME_DIR/zk3x when that folder is the
// user's own and private (0700, not a link); else /run/user/UID/zk3x when
// that is; else zk3x-UID in the system's temporary folder, made 0700 and
// accepted only when it is a folder of the user's, private.
std::filesystem::path RuntimeDir();
// $XDG_STATE_HOME/zk3x, default ~/.local/state/zk3x. State that outlives a
// run but is not a setting (the simulated hardware's memory).
std::filesystem::path StateDir();

// Empty when `dir` is a folder (not a link to one) of this user with no
// access for group or others; else what is wrong with it.
std::string WhyNotPrivate(const std::filesystem::path& dir);

} // namespace zk3x::base
