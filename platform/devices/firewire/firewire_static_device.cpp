// The static device: the driver's own requests that are not about one unit
// (version, unit list, sample rate, buffer size) over every present unit.
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/firewire/firewire_node.h"

#include <cstring>
#include <fcntl.h>
#include <linux/firewire-cdev.h>
#include <linux/firewire-constants.h>
#include <unistd.h>

namespace zk3x::devices::firewire {

using namespace detail;

// ---- the static device ----

std::shared_ptr<FirewireBackend::Node> FirewireBackend::UnitByEntry(DWORD entryId) const {
    // The returned pointer keeps the node usable even if the unit is unplugged right afterwards;
    // its requests then fail with ERROR_DEVICE_NOT_CONNECTED. An id no present unit has gives
    // null.
    std::lock_guard guard(tableLock_);
    for (const auto& node : units_)
        if (node->entryId == entryId)
            return node;
    return nullptr;
}

std::vector<std::shared_ptr<FirewireBackend::Node>> FirewireBackend::PresentUnits() const {
    // Returning a copy lets callers talk to the units without holding tableLock_. The bus thread
    // needs that lock on each pass, and it is the thread that delivers the answers: a transaction
    // under the lock could wait for an answer nobody can read.
    std::lock_guard guard(tableLock_);
    return units_;
}

// The rate goes to every unit through its plug signal formats: the stream
// from the computer (input plug) and to it (output plug).
DWORD FirewireBackend::ApplySampleRate(std::uint32_t hz) {
    // Held over the whole round, so that two rate changes can't interleave and leave some units on
    // one rate and some on the other.
    std::lock_guard changing(rateLock_);
    for (const auto& node : PresentUnits())
        for (std::uint8_t opcode : {avc::kInputPlugSignalFormat, avc::kOutputPlugSignalFormat}) {
            std::vector<std::uint8_t> answer;
            const DWORD status = Transact(*node, avc::PlugSignalFormatControl(opcode, hz), answer);
            if (status != ERROR_SUCCESS)
                return status;
            // ERROR_SUCCESS from Transact means only that the unit answered; whether it took the
            // rate stands in the first byte of the answer.
            if (answer[0] != avc::kAccepted) {
                DriverLog("FireWire: unit " + GuidText(node->rom.guid) + " refused the rate " +
                          std::to_string(hz));
                return ERROR_GEN_FAILURE;
            }
        }
    // Reached only when each unit has accepted both formats, so a failed change leaves the
    // reported rate as it was. With no unit present the rate is simply stored.
    std::lock_guard guard(tableLock_);
    sampleRate_ = hz;
    return ERROR_SUCCESS;
}

// Each request is completed exactly once: a failing case completes it and returns, a successful
// one breaks out to the single completion at the end. Locks taken inside a case are released by
// then.
void FirewireBackend::StaticRequest(IoRequest& request) {
    const auto& in = request.Input();
    const DWORD outSize = request.OutputSize();
    std::vector<std::uint8_t> out;
    // On failure the request is already completed and the caller must just return. On success the
    // reply is filled with zeros, so fields a case doesn't write read as zero.
    auto needOut = [&](DWORD size) {
        if (outSize < size) {
            request.Complete(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        out.assign(size, 0);
        return true;
    };
    auto needIn = [&](DWORD size) {
        if (in.size() < size) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    };
    switch (request.Code()) {
    case fwa::kGetDeviceList: {
        if (!needOut(fwa::kDeviceListSize))
            return;
        const auto units = PresentUnits();
        const auto count = std::min<std::size_t>(units.size(), fwa::kMaxDevices);
        // The count comes first, then one word for each id: the third unit's id lands at byte 4 +
        // 4 * 2 = 12. Units beyond kMaxDevices are left out of both.
        fwa::WriteWord(out.data(), static_cast<DWORD>(count));
        for (std::size_t i = 0; i < count; ++i)
            fwa::WriteWord(out.data() + 4 + 4 * i, units[i]->entryId);
        break;
    }
    case fwa::kGetDeviceEntry: {
        // The order matters: the input is checked first, and the short circuit keeps a request
        // that fails both checks from being completed twice.
        if (!needIn(4) || !needOut(fwa::kDeviceEntrySize))
            return;
        auto node = UnitByEntry(WordAt(in, 0));
        if (!node) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        fwa::WriteWord(out.data(), node->entryId);
        fwa::WriteWord(out.data() + 4, 0x00010000u | static_cast<DWORD>(node->family));
        std::string name;
        {
            std::lock_guard guard(tableLock_);
            // A name stored through kSetDeviceEntry wins; without one the unit shows its family's
            // name.
            auto it = names_.find(node->rom.guid);
            name = it != names_.end() ? it->second : FamilyName(node->family);
        }
        // Copying at most 255 bytes leaves a zero from the initial fill as the end of the text.
        // The path below follows the same rule: 127 of the 128 bytes between 272 and 400.
        std::memcpy(out.data() + fwa::kDeviceEntryNameOffset, name.data(),
                    std::min<std::size_t>(name.size(), 255));
        for (int i = 0; i < 8; ++i) // EUI-64, most significant byte first
            out[264 + i] = static_cast<std::uint8_t>(node->rom.guid >> (56 - 8 * i));
        std::memcpy(out.data() + 272, node->path.data(),
                    std::min<std::size_t>(node->path.size(), 127));
        fwa::WriteWord(out.data() + 400, node->rom.vendorId);
        fwa::WriteWord(out.data() + 404, node->rom.modelId);
        break;
    }
    case fwa::kSetDeviceEntry: {
        if (!needIn(fwa::kDeviceEntrySize))
            return;
        auto node = UnitByEntry(WordAt(in, 0));
        const char* name = reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
        // A result of 256 means the field holds no terminator, and the name is refused. Of the
        // whole record only the entry id and the name are used.
        const std::size_t length = strnlen(name, 256);
        if (!node || length == 256) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::lock_guard guard(tableLock_);
        names_[node->rom.guid].assign(name, length);
        break;
    }
    case fwa::kHaltStreaming:
    case fwa::kResumeStreaming:
        // Streaming belongs to the sound system; there is nothing to halt here.
        break;
    case fwa::kGetSampleRate: {
        if (!needOut(fwa::kSampleRateReplySize))
            return;
        std::lock_guard guard(tableLock_);
        // The word at byte 0 stays zero. The six supported rates follow their count from byte 12,
        // the last one at 12 + 4 * 5 = 32.
        fwa::WriteWord(out.data() + 4, sampleRate_);
        fwa::WriteWord(out.data() + 8, std::size(kSupportedRates));
        for (std::size_t i = 0; i < std::size(kSupportedRates); ++i)
            fwa::WriteWord(out.data() + 12 + 4 * i, kSupportedRates[i]);
        break;
    }
    case fwa::kSetSampleRate: {
        if (!needIn(fwa::kSampleRateRequestSize))
            return;
        const DWORD rate = WordAt(in, 1);
        // Checked before anything goes out on the bus, so an unsupported rate reaches no unit.
        if (!IsSupportedRate(rate)) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        if (const DWORD status = ApplySampleRate(rate); status != ERROR_SUCCESS) {
            request.Complete(status);
            return;
        }
        break;
    }
    case fwa::kGetReserve: {
        if (!needOut(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        fwa::WriteWord(out.data() + 12, reserve_);
        break;
    }
    case fwa::kSetReserve: {
        if (!needIn(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        // Word 3 is byte 12, the place where kGetReserve reports the value.
        reserve_ = WordAt(in, 3);
        break;
    }
    case fwa::kGetBuffer: {
        if (!needOut(fwa::kBufferRecordSize))
            return;
        std::lock_guard guard(tableLock_);
        // The buffer is kept as a duration and its sample count worked out on each query, so the
        // count follows a rate change: 5333 microseconds round to 256 samples at 48000 Hz and to
        // 512 at 96000 Hz.
        fwa::WriteWord(out.data(), bufferMicroseconds_);
        fwa::WriteWord(out.data() + 4, sampleRate_);
        fwa::WriteWord(out.data() + 8, kStepSize);
        fwa::WriteWord(out.data() + 12, SamplesFor(bufferMicroseconds_, sampleRate_));
        break;
    }
    case fwa::kSetBuffer: {
        if (!needIn(fwa::kBufferRecordSize))
            return;
        if (WordAt(in, 0) == 0) {
            request.Complete(ERROR_INVALID_PARAMETER);
            return;
        }
        std::lock_guard guard(tableLock_);
        bufferMicroseconds_ = WordAt(in, 0);
        break;
    }
    default:
        request.Complete(ERROR_INVALID_FUNCTION);
        return;
    }
    // For the setting requests out is still empty, and they complete without data.
    request.Complete(ERROR_SUCCESS, out);
}

} // namespace zk3x::devices::firewire
