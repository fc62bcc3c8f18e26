/*
 * Carries the backend's calls to Linux with plain system calls on /dev and a libudev monitor for
 * hot-plug. Failed file calls come back as a negative errno in the return value, so callers don't
 * read errno themselves. LinuxKernel gives out one stateless object; the descriptors it opens
 * belong to the caller until Close. A node monitor stands apart from it and owns its udev context
 * and netlink socket until it is destroyed.
 */
#include "platform/devices/firewire/kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zk3x::devices::firewire {
namespace {

class UdevMonitor final : public NodeMonitor {
public:
    // Takes over both references, which the destructor gives back: first the monitor, then the
    // context it was made from.
    UdevMonitor(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
    ~UdevMonitor() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    int Fd() const override { return udev_monitor_get_fd(monitor_); }

    // Other actions, such as "change", are consumed and reported as none, so an empty result does
    // not prove that the queue is drained.
    std::optional<NodeChange> Receive() override {
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (device == nullptr)
            return std::nullopt;
        std::optional<NodeChange> change;
        const char* action = udev_device_get_action(device);
        const char* devnode = udev_device_get_devnode(device);
        // Units (fw1.0) have no device node; only nodes are opened.
        if (action != nullptr && devnode != nullptr) {
            if (std::strcmp(action, "add") == 0)
                change = NodeChange{NodeChange::Action::Added, devnode};
            else if (std::strcmp(action, "remove") == 0)
                change = NodeChange{NodeChange::Action::Removed, devnode};
        }
        // The action and devnode strings belong to the device, so it is released only after the
        // path has been copied into the change.
        udev_device_unref(device);
        return change;
    }

private:
    udev* udev_;
    udev_monitor* monitor_;
};

class SystemKernel final : public Kernel {
public:
    std::vector<std::string> NodePaths() override {
        std::vector<std::pair<long, std::string>> found;
        if (DIR* dir = ::opendir("/dev")) {
            while (dirent* entry = ::readdir(dir)) {
                const char* name = entry->d_name;
                // A bare "fw" must be skipped here: strtol would stop at its end at once and the
                // check below would take it for number 0.
                if (std::strncmp(name, "fw", 2) != 0 || name[2] == '\0')
                    continue;
                char* end = nullptr;
                const long number = std::strtol(name + 2, &end, 10);
                // The whole rest of the name must be a number: "fw12" gives 12, while "fw1x" stops
                // at the x and is left out.
                if (*end == '\0')
                    found.emplace_back(number, std::string("/dev/") + name);
            }
            ::closedir(dir);
        }
        // Sorting by the number and not by the text puts fw2 before fw10.
        std::sort(found.begin(), found.end());
        std::vector<std::string> paths;
        for (auto& [number, path] : found)
            paths.push_back(std::move(path));
        return paths;
    }

    int Open(const std::string& path) override {
        // With O_NONBLOCK a read with no event waiting returns -EAGAIN instead of blocking the
        // caller, and O_CLOEXEC keeps the descriptor out of programs started later.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        return fd >= 0 ? fd : -errno;
    }
    void Close(int fd) override { ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        const int result = ::ioctl(fd, request, argument);
        return result >= 0 ? result : -errno;
    }
    // A signal can end the wait early, which shows as -EINTR; 0 means that the time ran out.
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        const int result = ::poll(fds, count, timeoutMs);
        return result >= 0 ? result : -errno;
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        const ssize_t result = ::read(fd, buffer, size);
        return result >= 0 ? result : -errno;
    }

    std::unique_ptr<NodeMonitor> MonitorNodes() override {
        udev* context = udev_new();
        if (context == nullptr)
            return nullptr;
        udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
        if (monitor == nullptr) {
            udev_unref(context);
            return nullptr;
        }
        // The filter is set before receiving is enabled, so the socket doesn't start by queueing
        // events of other subsystems. Each failure path releases what was made so far.
        if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "firewire", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0) {
            udev_monitor_unref(monitor);
            udev_unref(context);
            return nullptr;
        }
        return std::make_unique<UdevMonitor>(context, monitor);
    }
};

} // namespace

std::shared_ptr<Kernel> LinuxKernel() {
    return std::make_shared<SystemKernel>();
}

} // namespace zk3x::devices::firewire
