// The bus thread: reads every unit node's events (bus resets, FCP frames
// the unit sends) and hands each to the transaction waiting for it or to
// the unit's queue of unsolicited frames.
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/firewire/firewire_node.h"

#include <cstring>
#include <fcntl.h>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <unistd.h>

namespace zk3x::devices::firewire {

using namespace detail;

// ---- the bus thread ----

void FirewireBackend::Wake() {
    // The bus thread sleeps in Poll without a time limit, so whoever sets stopping_ or changes the
    // set of polled descriptors has to make the pipe readable for it to notice. The byte's value
    // means nothing; the loop throws it away.
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto ignored = ::write(wakePipe_[1], &byte, 1);
    }
}

// Each pass rebuilds the poll list in a fixed order: the wake pipe, the monitor if there is one,
// then the units. The index arithmetic at the end relies on polled[i] and its descriptor keeping
// the same order.
void FirewireBackend::BusLoop() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Node>> polled;
    while (!stopping_) {
        fds.clear();
        polled.clear();
        fds.push_back({wakePipe_[0], POLLIN, 0});
        if (monitor_)
            fds.push_back({monitor_->Fd(), POLLIN, 0});
        {
            // The copied pointers keep each node, and so its descriptor, alive through the poll
            // and the reads, even if the unit leaves units_ meanwhile. The lock isn't held while
            // polling, or callers could not look up a unit until the bus stirred.
            std::lock_guard guard(tableLock_);
            polled = units_;
        }
        for (auto& node : polled)
            fds.push_back({node->fd, POLLIN, 0});
        if (kernel_->Poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents != 0) {
            char drain[64];
            // The loop ends when read finds nothing more, so the read end has to be non-blocking.
            // Several wakes that piled up cost only one pass.
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        if (stopping_)
            break;
        std::size_t next = 1;
        if (monitor_) {
            // Arrived and Removed may change units_ here, but not polled, so the indexes below
            // stay right. A unit that has just arrived is polled from the next pass on.
            if (fds[1].revents & POLLIN)
                while (auto change = monitor_->Receive()) {
                    if (change->action == NodeChange::Action::Added)
                        Arrived(change->devnode);
                    else
                        Removed(change->devnode);
                }
            next = 2;
        }
        // Any event bit counts, not just POLLIN: a hang-up or error must lead to a read too, since
        // it is the failing read that declares the node gone.
        for (std::size_t i = 0; i < polled.size(); ++i)
            if (fds[next + i].revents != 0)
                ReadEvents(polled[i]);
    }
}

void FirewireBackend::ReadEvents(const std::shared_ptr<Node>& node) {
    alignas(8) std::uint8_t buffer[kEventBuffer];
    for (;;) {
        const ssize_t size = kernel_->Read(node->fd, buffer, sizeof buffer);
        // Nothing more to read for now. After an interrupted read, events still pending keep the
        // descriptor readable, and the next poll returns at once.
        if (size == -EAGAIN || size == -EINTR)
            return;
        if (size <= 0) {
            // The node went away under its descriptor (ENODEV): removed.
            Gone(node);
            return;
        }
        HandleEvent(*node, buffer, static_cast<std::size_t>(size));
    }
}

void FirewireBackend::HandleEvent(Node& node, const std::uint8_t* event, std::size_t size) {
    if (size < sizeof(fw_cdev_event_common))
        return;
    fw_cdev_event_common common;
    std::memcpy(&common, event, sizeof common);
    switch (common.type) {
    case FW_CDEV_EVENT_BUS_RESET: {
        if (size < sizeof(fw_cdev_event_bus_reset))
            return;
        fw_cdev_event_bus_reset reset;
        std::memcpy(&reset, event, sizeof reset);
        {
            // Node id and generation belong together: ids are dealt out anew at a bus reset, so a
            // reader must never see the new one beside the old.
            std::lock_guard guard(node.lock);
            node.nodeId = reset.node_id;
            node.generation = reset.generation;
        }
        // Transact and ReadBlock may be waiting for the new generation before they send again.
        node.changed.notify_all();
        return;
    }
    case FW_CDEV_EVENT_RESPONSE: {
        if (size < sizeof(fw_cdev_event_response))
            return;
        fw_cdev_event_response response;
        std::memcpy(&response, event, sizeof response);
        const std::size_t length = std::min<std::size_t>(response.length, size - sizeof response);
        {
            std::lock_guard guard(node.lock);
            // The closure is the number the sender filed its request under. If the entry is gone,
            // the sender has already finished or given up, and the late response is dropped.
            auto it = node.outbound.find(response.closure);
            if (it == node.outbound.end())
                return;
            it->second.done = true;
            it->second.rcode = response.rcode;
            it->second.data.assign(event + sizeof response, event + sizeof response + length);
        }
        node.changed.notify_all();
        return;
    }
    case FW_CDEV_EVENT_REQUEST2: {
        if (size < sizeof(fw_cdev_event_request2))
            return;
        fw_cdev_event_request2 request;
        std::memcpy(&request, event, sizeof request);
        // The length the event claims is cut to the bytes that were really read, so the frame
        // copied below cannot run past the buffer.
        const std::size_t length = std::min<std::size_t>(request.length, size - sizeof request);
        const bool fcp =
            request.offset >= avc::kFcpResponseAddress &&
            request.offset + length <= avc::kFcpResponseAddress + avc::kFcpRegisterSize &&
            (request.tcode == TCODE_WRITE_BLOCK_REQUEST ||
             request.tcode == TCODE_WRITE_QUADLET_REQUEST);
        if (fcp && length > 0) {
            bool fromUnit;
            {
                std::lock_guard guard(node.lock);
                // Every client of the register sees every unit's frames.
                fromUnit = request.card == node.card && request.source_node_id == node.nodeId &&
                           request.generation == node.generation;
            }
            // Called after the lock is released, because Incoming takes the same non-recursive
            // mutex. The length test above guarantees it a first byte to look at.
            if (fromUnit)
                Incoming(node, std::vector<std::uint8_t>(event + sizeof request,
                                                         event + sizeof request + length));
        }
        // The kernel has answered an FCP write already; the request is
        // released all the same, once it has been taken in.
        fw_cdev_send_response answer{};
        answer.rcode = fcp ? RCODE_COMPLETE : RCODE_ADDRESS_ERROR;
        answer.handle = request.handle;
        kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_RESPONSE, &answer);
        return;
    }
    default:
        return;
    }
}

// A frame the unit wrote to our response register: the answer of the
// transaction in flight, or the final response of a NOTIFY kept earlier.
void FirewireBackend::Incoming(Node& node, std::vector<std::uint8_t> frame) {
    std::shared_ptr<base::Event> notify;
    {
        std::lock_guard guard(node.lock);
        // Anything but a CHANGED response can only answer the command in flight. With no
        // transaction waiting, or one for another command, the frame is dropped, as happens to an
        // answer that comes after the time-out.
        if (frame[0] != avc::kChanged) {
            if (node.waiting && avc::Answers(node.command, frame)) {
                node.answers.push_back(std::move(frame));
                node.changed.notify_all();
            }
            return;
        }
        auto watch =
            std::find_if(node.watches.begin(), node.watches.end(),
                         [&](const auto& command) { return avc::Answers(command, frame); });
        if (watch == node.watches.end() || node.openCount <= 0)
            return;
        // A NOTIFY earns one final response, so its watch is used up; the client must send NOTIFY
        // again to hear of the next change.
        node.watches.erase(watch);
        node.queue.push_back(std::move(frame));
        notify = node.notifyEvent;
    }
    // Set after the lock is released, so that a thread it wakes can fetch the frame without
    // running into this one. The local pointer keeps the event alive if its file closes in
    // between.
    if (notify)
        notify->Set();
}

} // namespace zk3x::devices::firewire
