// FCP transactions and the unit files' requests, run on the caller's
// thread: one transaction at a time a node, answered through the bus thread.
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/firewire/firewire_node.h"

#include <cstring>
#include <fcntl.h>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <unistd.h>

namespace zk3x::devices::firewire {

using namespace detail;

// ---- transactions, on the caller's thread ----

DWORD FirewireBackend::Transact(Node& node, const std::vector<std::uint8_t>& command,
                                std::vector<std::uint8_t>& answer) {
    // Held through all retries, because waiting, command and answers describe a single
    // transaction. It is taken before node.lock, which is given up during the send and the waits
    // so that the bus thread can deliver.
    std::lock_guard transaction(node.transactionLock);
    auto& clock = Clock();
    const bool notify = command[0] == avc::kNotify;
    bool resetRetried = false;
    int timeouts = 0;
    std::unique_lock guard(node.lock);
    // Must run with node.lock held. Once waiting is false, Incoming drops late answers instead of
    // leaving them for the next command.
    auto finish = [&](DWORD status) {
        node.waiting = false;
        node.answers.clear();
        return status;
    };
    for (;;) {
        if (!node.present)
            return finish(ERROR_DEVICE_NOT_CONNECTED);
        // The request carries the generation seen here. If the bus resets before it goes out, it
        // is refused with RCODE_GENERATION rather than sent to whichever node now has the old id.
        const std::uint32_t generation = node.generation;
        // A new number for each attempt, so that the late response to an earlier write can't be
        // taken for this one's.
        const std::uint64_t closure = node.nextClosure++;
        // The entry, the waiting flag and the command must be in place before the send: the bus
        // thread may handle the response, and even the unit's answer, before the ioctl returns.
        node.outbound[closure] = Outbound{};
        node.waiting = true;
        node.command = command;
        node.answers.clear();
        fw_cdev_send_request write{};
        write.tcode = TCODE_WRITE_BLOCK_REQUEST;
        write.length = static_cast<std::uint32_t>(command.size());
        write.offset = avc::kFcpCommandAddress;
        write.closure = closure;
        write.data = reinterpret_cast<std::uintptr_t>(command.data());
        write.generation = generation;
        // The unit's time to answer runs from the send.
        auto deadline = clock.Now() + options_.responseTimeout;
        guard.unlock();
        const int sent = kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_REQUEST, &write);
        guard.lock();
        if (sent < 0) {
            node.outbound.erase(closure);
            return finish(FromErrno(-sent));
        }
        bool interim = false;
        bool writeCut = false; // the write itself was refused for its old generation
        // Two things arrive independently: the result of our write and the frame the unit writes
        // back. Each wake-up checks both again, so a wake-up meant for something else does no
        // harm.
        for (;;) {
            if (!node.present) {
                node.outbound.erase(closure);
                return finish(ERROR_DEVICE_NOT_CONNECTED);
            }
            // Looked at before the write's own result, since the unit's answer may be taken in
            // first. An answer proves that the command arrived, so the write's result is no longer
            // needed.
            if (!node.answers.empty()) {
                std::vector<std::uint8_t> frame = std::move(node.answers.front());
                node.answers.erase(node.answers.begin());
                // INTERIM means that the unit has the command and needs longer. The wait goes on
                // with the longer limit, counted from now.
                if (frame[0] == avc::kInterim && !notify) {
                    interim = true;
                    deadline = clock.Now() + options_.interimTimeout;
                    continue;
                }
                // For a NOTIFY the INTERIM response is the answer the caller gets. The command is
                // kept so that Incoming can recognise the later CHANGED frame; an older watch on
                // the same target is replaced, so repeated NOTIFYs don't pile up.
                if (notify && frame[0] == avc::kInterim) {
                    std::erase_if(node.watches,
                                  [&](const auto& kept) { return avc::SameTarget(kept, command); });
                    node.watches.push_back(command);
                }
                node.outbound.erase(closure);
                answer = std::move(frame);
                return finish(ERROR_SUCCESS);
            }
            auto written = node.outbound.find(closure);
            // A write that completed well ends nothing: the loop keeps waiting for the unit's
            // frame. Only a failed write is handled here.
            if (written != node.outbound.end() && written->second.done &&
                written->second.rcode != RCODE_COMPLETE) {
                if (written->second.rcode == RCODE_GENERATION) {
                    writeCut = true;
                    break;
                }
                const std::uint32_t rcode = written->second.rcode;
                node.outbound.erase(closure);
                DriverLog("FireWire: unit " + GuidText(node.rom.guid) +
                          " refused an FCP command (rcode " + std::to_string(rcode) + ")");
                return finish(ERROR_GEN_FAILURE);
            }
            // Tested after the answers, so a frame that came in just at the deadline still counts.
            if (clock.Now() >= deadline)
                break;
            clock.WaitUntil(guard, node.changed, deadline);
        }
        node.outbound.erase(closure);
        // A unit may drop the command it was carrying out when the bus
        // resets: the answer that didn't come is asked for once more on the
        // new generation.
        const bool reset = writeCut || node.generation != generation;
        if (reset && !resetRetried) {
            resetRetried = true;
            const auto until = clock.Now() + options_.responseTimeout;
            // The refusal can get here before the bus reset event does. Sending again with the old
            // generation would only be refused again, so this waits for the event, though not
            // without limit. If the generation has already moved on, there is no wait.
            while (node.present && node.generation == generation && clock.Now() < until)
                clock.WaitUntil(guard, node.changed, until);
            continue;
        }
        if (writeCut)
            return finish(kErrorBusReset);
        // With the default options a silent unit gets 100 ms, one more try and another 100 ms
        // before ERROR_TIMEOUT. After an INTERIM response the command isn't repeated, because the
        // unit has already accepted it. The retry after a reset is not counted here.
        if (!interim && timeouts < options_.timeoutRetries) {
            ++timeouts;
            continue;
        }
        DriverLog("FireWire: unit " + GuidText(node.rom.guid) +
                  (interim ? " sent no final response after its INTERIM one"
                           : " does not answer FCP commands"));
        return finish(ERROR_TIMEOUT);
    }
}

// Doesn't take transactionLock: a read is matched by its closure alone, so it can run beside an
// FCP transaction or other reads on the same node.
DWORD FirewireBackend::ReadBlock(Node& node, std::uint64_t address, std::uint32_t length,
                                 std::vector<std::uint8_t>& data) {
    auto& clock = Clock();
    std::unique_lock guard(node.lock);
    for (bool retried = false;; retried = true) {
        if (!node.present)
            return ERROR_DEVICE_NOT_CONNECTED;
        const std::uint32_t generation = node.generation;
        const std::uint64_t closure = node.nextClosure++;
        node.outbound[closure] = Outbound{};
        fw_cdev_send_request read{};
        read.tcode = TCODE_READ_BLOCK_REQUEST;
        read.length = length;
        read.offset = address;
        read.closure = closure;
        read.generation = generation;
        const auto deadline = clock.Now() + options_.readTimeout;
        guard.unlock();
        const int sent = kernel_->Ioctl(node.fd, FW_CDEV_IOC_SEND_REQUEST, &read);
        guard.lock();
        if (sent < 0) {
            node.outbound.erase(closure);
            return FromErrno(-sent);
        }
        // The iterator stays valid while the wait gives up the lock: other calls add and erase
        // only their own entries, which leaves a map's other iterators alone, and the bus thread
        // only fills entries in.
        auto it = node.outbound.find(closure);
        while (node.present && !it->second.done && clock.Now() < deadline)
            clock.WaitUntil(guard, node.changed, deadline);
        // Taken out before the checks below, so that no way out leaves the entry behind.
        const Outbound result = std::move(it->second);
        node.outbound.erase(it);
        if (!node.present)
            return ERROR_DEVICE_NOT_CONNECTED;
        if (!result.done)
            return ERROR_TIMEOUT;
        // One retry, after waiting for the new generation as Transact does. A second refusal is
        // reported as kErrorBusReset.
        if (result.rcode == RCODE_GENERATION && !retried) {
            const auto until = clock.Now() + options_.responseTimeout;
            while (node.present && node.generation == generation && clock.Now() < until)
                clock.WaitUntil(guard, node.changed, until);
            continue;
        }
        if (result.rcode != RCODE_COMPLETE)
            return result.rcode == RCODE_GENERATION ? kErrorBusReset : ERROR_GEN_FAILURE;
        data = result.data;
        return ERROR_SUCCESS;
    }
}

void FirewireBackend::UnitRequest(UnitFile& file, IoRequest& request) {
    Node& node = *file.node;
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kFcpRequest: {
        const DWORD length = WordAt(in, 1);
        // The frame starts at byte 8, so a length of 8 needs at least 16 bytes of input. Testing
        // against kFrameCapacity first keeps 8 + length from wrapping around, and the minimum of 3
        // assures Transact of a first byte.
        if (in.size() < 8 || length < 3 || length > fwa::kFrameCapacity || 8 + length > in.size()) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        const std::vector<std::uint8_t> command(in.begin() + 8, in.begin() + 8 + length);
        std::vector<std::uint8_t> answer;
        const DWORD status = Transact(node, command, answer);
        if (status != ERROR_SUCCESS) {
            request.Complete(status);
            return;
        }
        // The reply always has its full fixed size: the frame's length, the frame from byte 4 on,
        // then zeros.
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        const std::size_t size = std::min<std::size_t>(answer.size(), fwa::kFrameCapacity);
        fwa::WriteWord(out.data(), static_cast<DWORD>(size));
        std::copy(answer.begin(), answer.begin() + size, out.begin() + 4);
        request.Complete(ERROR_SUCCESS, out);
        return;
    }
    case fwa::kGetFcpNotification: {
        // Checked before a frame is taken off the queue, so a buffer that is too small loses
        // nothing.
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        std::vector<std::uint8_t> frame;
        {
            std::lock_guard guard(node.lock);
            if (!node.present) {
                request.Complete(ERROR_DEVICE_NOT_CONNECTED);
                return;
            }
            // Setting an event that is already set changes nothing, so one signal can stand for
            // several frames. A client has to keep asking until it gets this error.
            if (node.queue.empty()) {
                request.Complete(ERROR_NO_MORE_ITEMS);
                return;
            }
            frame = std::move(node.queue.front());
            node.queue.pop_front();
        }
        std::vector<std::uint8_t> out(fwa::kFcpResponseSize, 0);
        const std::size_t size = std::min<std::size_t>(frame.size(), fwa::kFrameCapacity);
        fwa::WriteWord(out.data(), static_cast<DWORD>(size));
        std::copy(frame.begin(), frame.begin() + size, out.begin() + 4);
        request.Complete(ERROR_SUCCESS, out);
        return;
    }
    case fwa::kSetNotifyEvent: {
        if (in.size() < 8) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        // The handle comes as two words, the low half first.
        const std::uint64_t value = static_cast<std::uint64_t>(WordAt(in, 0)) |
                                    (static_cast<std::uint64_t>(WordAt(in, 1)) << 32);
        auto event = base::ReferenceAs<base::Event>(reinterpret_cast<HANDLE>(value));
        if (!event) {
            request.Complete(ERROR_INVALID_HANDLE);
            return;
        }
        bool queued;
        {
            std::lock_guard guard(node.lock);
            if (!node.present) {
                request.Complete(ERROR_DEVICE_NOT_CONNECTED);
                return;
            }
            // A unit has one event, and a new one replaces the old. The owner's id lets a closing
            // file drop the event only if it was the one that set it.
            node.notifyEvent = event;
            node.eventOwner = file.id;
            queued = !node.queue.empty();
        }
        // Frames queued before the event was set would otherwise wait unannounced until the next
        // one came.
        if (queued)
            event->Set();
        request.Complete(ERROR_SUCCESS);
        return;
    }
    case fwa::kClearNotifyEvent: {
        std::lock_guard guard(node.lock);
        node.notifyEvent.reset();
        node.eventOwner = 0;
        request.Complete(node.present ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED);
        return;
    }
    case fwa::kReadBlock: {
        if (in.size() < fwa::kReadBlockRequestSize) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        // Word 0 holds the low 32 bits and the lower half of word 1 the upper 16: 0xFFFF and
        // 0xF0000400 give 0xFFFFF0000400. The upper half of word 1 is ignored.
        const std::uint64_t address =
            (static_cast<std::uint64_t>(WordAt(in, 1) & 0xFFFF) << 32) | WordAt(in, 0);
        const DWORD length = WordAt(in, 2);
        if (length > request.OutputSize()) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return;
        }
        if (length == 0 || length > fwa::kFrameCapacity) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::vector<std::uint8_t> data;
        const DWORD status = ReadBlock(node, address, length, data);
        // ReadBlock fills data only on success, so a failed read completes with its status and no
        // bytes.
        request.Complete(status, data);
        return;
    }
    default:
        request.Complete(ERROR_INVALID_FUNCTION);
        return;
    }
}

} // namespace zk3x::devices::firewire
