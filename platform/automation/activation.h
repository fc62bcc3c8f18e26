// Activation: reaching the running server of a class, or starting it from
// its command line and waiting until it listens.
//
// Two clients may start a server at the same time; the server that loses
// the single-instance check ends, and its client connects to the winner. So
// a started process that ends is not yet a failure: the client keeps trying
// for a short grace period before it gives up.
#pragma once

#include "platform/automation/unique_fd.h"
#include "platform/base/win_types.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk3x::automation {

struct ActivationLimits {
    // Longer than a server's start can take (building its unit list waits
    // on the hardware several times).
    std::chrono::milliseconds startTimeout{30000};
    // How long to keep trying after the started process ended.
    std::chrono::milliseconds graceAfterExit{3000};
};
ActivationLimits CurrentActivationLimits();
void SetActivationLimits(const ActivationLimits& limits);

// Connects to the class's socket; when nobody serves it, starts the first
// command that can be executed (argument vectors, never a shell) and waits
// until the socket accepts, until `deadline`. Invalid on failure, with
// `status` set (kServerExecFailure: nothing could be started or it never
// came up).
UniqueFd ConnectOrStart(const CLSID& clsid, std::span<const std::vector<std::string>> commands,
                        std::chrono::steady_clock::time_point deadline, std::uint32_t& status);

// Starts a detached process (own session, standard streams on /dev/null, no
// inherited descriptors). Returns its pid, or -1 with errno from the exec.
// The process is collected as soon as it ends, by a thread that waits for
// that pid alone.
int SpawnDetached(const std::vector<std::string>& argv);

// Collects started servers that have ended; needed only where no thread
// could be made to wait for them.
void ReapStartedServers();

} // namespace zk3x::automation
