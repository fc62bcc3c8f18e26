// The seam between the FireWire backend and the kernel: the few calls it
// makes on the FireWire core's character devices (/dev/fw*), with the real
// structures of linux/firewire-cdev.h, and the udev monitor of the
// "firewire" subsystem for nodes that come and go. The Linux implementation
// passes them straight to the system; tests put a fake kernel behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zk3x::devices::firewire {

struct NodeChange {
    enum class Action { Added, Removed };
    Action action = Action::Added;
    std::string devnode; // "/dev/fw1"
};

// Hot-plug of FireWire nodes; its descriptor becomes readable when a change
// can be received.
class NodeMonitor {
public:
    virtual ~NodeMonitor() = default;
    virtual int Fd() const = 0;
    // The next change, or none when nothing (or nothing of interest) is there.
    virtual std::optional<NodeChange> Receive() = 0;
};

class Kernel {
public:
    virtual ~Kernel() = default;
    // The character devices of the nodes present ("/dev/fw0", "/dev/fw1"),
    // in the order of their numbers.
    virtual std::vector<std::string> NodePaths() = 0;
    // open(2) for reading and writing: a descriptor, or -errno.
    virtual int Open(const std::string& path) = 0;
    virtual void Close(int fd) = 0;
    // ioctl(2) with a firewire-cdev request and its structure: >= 0 or -errno.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
    // poll(2) over descriptors of this kernel and others (a wake-up pipe).
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // read(2) of one event into the buffer: its size, or -errno.
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    // Null when hot-plug can't be watched (no udev).
    virtual std::unique_ptr<NodeMonitor> MonitorNodes() = 0;
};

// The running system's FireWire core and udev.
std::shared_ptr<Kernel> LinuxKernel();

} // namespace zk3x::devices::firewire
