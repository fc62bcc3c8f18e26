// The driver's request handling: opening the control device and units, their
// requests and FCP transactions, and the faults set on requests.
#include "platform/devices/sim/simulator_internal.h"

namespace zk3x::devices::sim {
namespace {

// Carries requests from submission to completion, with faults applied on the way. Submit takes the
// lock and calls Carry, which logs the request, applies faults, and either parks it in held_ or
// passes it to StaticRequest for the control device or UnitRequest for a unit. Parked requests
// leave through ReleaseHeld, Cancel or Closed. Results are computed under lock_, but Complete is
// called after it is released. Carry, the request handlers and TakeFault rely on their caller to
// hold the lock.
std::string RequestText(const IoRequest& request) {
    const char* name = fwa::CodeName(request.Code());
    std::string text = name != nullptr ? name : Hex(request.Code());
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kSetSampleRate:
        text += " " + std::to_string(WordAt(in, 1));
        break;
    case fwa::kSetReserve:
        text += " " + std::to_string(WordAt(in, 3));
        break;
    case fwa::kSetBuffer:
        text += " " + std::to_string(WordAt(in, 0));
        break;
    case fwa::kGetDeviceEntry:
        text += " " + Hex(WordAt(in, 0));
        break;
    case fwa::kSetDeviceEntry:
        // The size is tested before the name is read, so a short request is logged without its
        // arguments. strnlen stops at 256 because the name field need not contain a terminator.
        if (in.size() >= fwa::kDeviceEntrySize) {
            const char* name8 =
                reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
            text +=
                " " + Hex(WordAt(in, 0)) + " \"" + std::string(name8, strnlen(name8, 256)) + "\"";
        }
        break;
    case fwa::kReadBlock:
        // The address has 48 bits: the low half of word 1 lies above word 0. Word 1 of 0x0001FFFF
        // and word 0 of 0xF0000400 give 0xFFFFF0000400.
        text += " " +
                Hex((static_cast<std::uint64_t>(WordAt(in, 1) & 0xFFFF) << 32) | WordAt(in, 0)) +
                " " + std::to_string(WordAt(in, 2));
        break;
    default:
        break;
    }
    return text;
}

} // namespace

// ---- the backend ----

std::shared_ptr<DriverFile> Simulator::Open(std::string_view path, DWORD& error) {
    std::lock_guard guard(lock_);
    // Set in advance so that each return of a null file below reports "not found"; only the two
    // successful paths replace it.
    error = ERROR_FILE_NOT_FOUND;
    if (shutDown_)
        return nullptr;
    if (SameText(path, kFwaStaticDevicePath)) {
        if (!staticPresent_)
            return nullptr;
        error = ERROR_SUCCESS;
        // A file without a presence stands for the control device. Carry uses that to choose the
        // handler, and no open count is kept for it.
        return std::make_shared<File>(shared_from_this(), nullptr, nextFileId_++);
    }
    for (auto& presence : present_) {
        const auto& unit = units_.at(presence->uniqueId);
        if (SameText(path, unit.DevicePath())) {
            // Counted under the lock and balanced by Closed, which the file's destructor calls.
            // Every presence in present_ needs an entry in units_, or the at() above throws.
            ++presence->openCount;
            error = ERROR_SUCCESS;
            return std::make_shared<File>(shared_from_this(), presence, nextFileId_++);
        }
    }
    return nullptr;
}

std::vector<std::string> Simulator::InterfacePaths(const GUID& interfaceClass) {
    std::lock_guard guard(lock_);
    std::vector<std::string> paths;
    if (interfaceClass == kFwaInterfaceClass) {
        for (auto& presence : present_)
            paths.push_back(units_.at(presence->uniqueId).DevicePath());
    } else if (interfaceClass == kAudioCategory) {
        paths = foreignAudio_;
    }
    // A class that is neither of the two gives an empty list, not an error.
    return paths;
}

void Simulator::Submit(File& file, const std::shared_ptr<IoRequest>& request) {
    // Stays empty when Carry has parked the request; its completion then comes later from another
    // method. Otherwise the request is completed below, outside the lock, so that whatever the
    // completion sets off does not run with lock_ held.
    std::optional<Completion> done;
    {
        std::lock_guard guard(lock_);
        if (shutDown_)
            done = Completion{request, ERROR_DEVICE_NOT_CONNECTED, {}};
        else
            done = Carry(file, request, false);
    }
    if (done)
        done->request->Complete(done->status, done->data);
}

// Runs one request, or returns nothing if it was parked. With released set, the logging and the
// fault checks are skipped, because they were done when the request first arrived; such a call
// always returns a completion, and ReleaseHeld depends on that.
std::optional<Simulator::Completion>
Simulator::Carry(File& file, const std::shared_ptr<IoRequest>& request, bool released) {
    const std::string target = file.Target();
    const DWORD code = request->Code();
    if (!released) {
        LogLine(LogKind::Request, target, RequestText(*request));
        // A failure is taken before the other faults, so a request that fails does not use up a
        // hold or a vanish. The request line is already in the log by then.
        if (auto fault = TakeFault(kFail, target, code))
            return Completion{request, fault->error, {}};
        if (file.presence && !file.presence->present)
            return Completion{request, ERROR_DEVICE_NOT_CONNECTED, {}};
        // Both faults are looked up, so one FCP request can use up a hold and a vanish together.
        // The tests before the vanish lookup keep other requests from spending it.
        const bool hold = TakeFault(kHold, target, code).has_value();
        const bool vanish =
            file.presence && code == fwa::kFcpRequest && TakeFault(kVanish, target, code);
        if (hold || vanish) {
            bool logged = false;
            const auto& in = request->Input();
            // The command is logged as the transaction starts, but only if it passes the same
            // length checks as in FcpTransaction. A malformed one is parked unlogged and gets its
            // error when it is released.
            if (code == fwa::kFcpRequest && in.size() >= 8) {
                const DWORD length = WordAt(in, 1);
                if (length > 0 && length <= fwa::kFrameCapacity && 8 + length <= in.size()) {
                    LogLine(LogKind::Command, target,
                            FormatFrame(std::span(in.data() + 8, length)));
                    logged = true;
                }
            }
            held_.push_back(std::make_unique<Held>(Held{request, &file, logged}));
            // Posted instead of called, because the lock is held here while Execute calls Unplug
            // without it. The request stays parked in the meantime, and the target is captured by
            // copy because it is a local.
            if (vanish)
                Post([this, target] { Unplug(target); });
            return std::nullopt;
        }
    }
    // Needed for released requests: the unit may have gone while they were parked.
    if (file.presence && !file.presence->present)
        return Completion{request, ERROR_DEVICE_NOT_CONNECTED, {}};
    Completion done = file.presence ? UnitRequest(file, *request) : StaticRequest(*request);
    // The handlers leave the request pointer empty, so it is filled in here for whoever completes
    // it.
    done.request = request;
    return done;
}

void Simulator::Cancel(const std::shared_ptr<IoRequest>& request) {
    std::optional<Completion> done;
    {
        std::lock_guard guard(lock_);
        // Only parked requests can be cancelled. If it is not found, the request was completed or
        // is about to be, and completing it here would do so a second time.
        auto it = std::find_if(held_.begin(), held_.end(),
                               [&](const auto& held) { return held->request == request; });
        if (it == held_.end())
            return;
        const char* name = fwa::CodeName(request->Code());
        // Logged before the erase, since the target is read through the held entry.
        LogLine(LogKind::Note, (*it)->file->Target(),
                std::string("cancelled ") + (name != nullptr ? name : Hex(request->Code())));
        held_.erase(it);
        done = Completion{request, ERROR_OPERATION_ABORTED, {}};
    }
    done->request->Complete(done->status);
}

void Simulator::Closed(File& file) {
    std::vector<std::shared_ptr<IoRequest>> doomed;
    {
        std::lock_guard guard(lock_);
        // Held entries point at the file without owning it, so they must all be gone before the
        // destructor that called this finishes. Their requests are kept in doomed and aborted once
        // the lock is released.
        std::erase_if(held_, [&](const auto& held) {
            if (held->file != &file)
                return false;
            doomed.push_back(held->request);
            return true;
        });
        if (file.presence) {
            auto& presence = *file.presence;
            --presence.openCount;
            // Only the file that set the event takes it away; closing another file of the same
            // unit leaves it in place.
            if (presence.eventOwner == file.id) {
                presence.notifyEvent.reset();
                presence.eventOwner = 0;
            }
            // Frames nobody fetched are dropped with the last file, so the next one to open the
            // unit does not receive old notifications.
            if (presence.openCount <= 0)
                presence.queue.clear();
        }
    }
    CompleteAll(doomed, ERROR_OPERATION_ABORTED);
}

Simulator::Completion Simulator::StaticRequest(const IoRequest& request) {
    Completion done;
    const auto& in = request.Input();
    const DWORD outSize = request.OutputSize();
    auto& driver = remembered_.driver;
    // Besides checking the size, this makes the reply exactly that long and fills it with zeros.
    // It must therefore come before any WriteWord, and fields that are not written read as zero.
    auto needOut = [&](DWORD size) {
        if (outSize < size)
            done.status = ERROR_INSUFFICIENT_BUFFER;
        else
            done.data.assign(size, 0);
        return outSize >= size;
    };
    auto needIn = [&](DWORD size) {
        if (in.size() < size)
            done.status = ERROR_INVALID_PARAMETER;
        return in.size() >= size;
    };
    auto findEntry = [&](DWORD id) -> Presence* {
        for (auto& presence : present_)
            if (presence->entryId == id)
                return presence.get();
        return nullptr;
    };
    switch (request.Code()) {
    case fwa::kGetDeviceList:
        if (needOut(fwa::kDeviceListSize)) {
            // The reply has a fixed number of slots, so units beyond kMaxDevices are not listed.
            // The count is at byte 0 and the ids follow from byte 4, so the third id is at byte
            // 12.
            const auto count = std::min<std::size_t>(present_.size(), fwa::kMaxDevices);
            fwa::WriteWord(done.data.data(), static_cast<DWORD>(count));
            for (std::size_t i = 0; i < count; ++i)
                fwa::WriteWord(done.data.data() + 4 + 4 * i, present_[i]->entryId);
        }
        break;
    case fwa::kGetDeviceEntry:
        // Input is checked first, so a request wrong in both sizes reports an invalid parameter.
        if (needIn(4) && needOut(fwa::kDeviceEntrySize)) {
            if (auto* presence = findEntry(WordAt(in, 0)))
                done.data = EntryBytes(*presence);
            else
                done = Completion{nullptr, ERROR_INVALID_PARAMETER, {}};
        }
        break;
    case fwa::kSetDeviceEntry:
        if (needIn(fwa::kDeviceEntrySize)) {
            auto* presence = findEntry(WordAt(in, 0));
            const char* name =
                reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
            const std::size_t length = strnlen(name, 256);
            // A length of 256 means no terminator was found, so the longest name accepted has 255
            // bytes. The name goes into the remembered state, which Persist is then called to
            // save.
            if (presence == nullptr || length == 256) {
                done.status = ERROR_INVALID_PARAMETER;
            } else {
                remembered_.units[presence->uniqueId].name.assign(name, length);
                Persist();
            }
        }
        break;
    case fwa::kHaltStreaming:
        driver.streaming = false;
        Persist();
        break;
    case fwa::kResumeStreaming:
        driver.streaming = true;
        Persist();
        break;
    case fwa::kGetSampleRate:
        if (needOut(fwa::kSampleRateReplySize)) {
            // The current rate is at byte 4, the number of rates at byte 8 and the list from byte
            // 12; the first word stays zero.
            fwa::WriteWord(done.data.data() + 4, driver.sampleRate);
            fwa::WriteWord(done.data.data() + 8, std::size(kSupportedRates));
            for (std::size_t i = 0; i < std::size(kSupportedRates); ++i)
                fwa::WriteWord(done.data.data() + 12 + 4 * i, kSupportedRates[i]);
        }
        break;
    case fwa::kSetSampleRate:
        if (needIn(fwa::kSampleRateRequestSize)) {
            const DWORD rate = WordAt(in, 1);
            // An unsupported rate is refused before anything changes. An accepted one is stored
            // first, then applied, then saved.
            if (!IsSupportedRate(rate)) {
                done.status = ERROR_INVALID_PARAMETER;
            } else {
                driver.sampleRate = rate;
                ApplyDriverRate();
                Persist();
            }
        }
        break;
    case fwa::kGetReserve:
        if (needOut(fwa::kBufferRecordSize))
            fwa::WriteWord(done.data.data() + 12, driver.reserve);
        break;
    case fwa::kSetReserve:
        if (needIn(fwa::kBufferRecordSize)) {
            // The reserve is word 3 here and byte 12 in the reply to kGetReserve, which is the
            // same place in the record.
            driver.reserve = WordAt(in, 3);
            Persist();
        }
        break;
    case fwa::kGetBuffer:
        if (needOut(fwa::kBufferRecordSize)) {
            // Only the duration is stored; the sample count is worked out on each read. 10000
            // microseconds give 480 samples at 48000 Hz and 960 at 96000, so a new rate changes
            // the count without a new buffer request.
            fwa::WriteWord(done.data.data(), driver.bufferMicroseconds);
            fwa::WriteWord(done.data.data() + 4, driver.sampleRate);
            fwa::WriteWord(done.data.data() + 8, kStepSize);
            fwa::WriteWord(done.data.data() + 12,
                           SamplesFor(driver.bufferMicroseconds, driver.sampleRate));
        }
        break;
    case fwa::kSetBuffer:
        if (needIn(fwa::kBufferRecordSize)) {
            if (WordAt(in, 0) == 0) {
                done.status = ERROR_INVALID_PARAMETER;
            } else {
                driver.bufferMicroseconds = WordAt(in, 0);
                Persist();
            }
        }
        break;
    default:
        done.status = ERROR_INVALID_FUNCTION;
        break;
    }
    // A failed request carries no data, even if needOut had already sized the reply.
    if (done.status != ERROR_SUCCESS)
        done.data.clear();
    return done;
}

Simulator::Completion Simulator::UnitRequest(File& file, const IoRequest& request) {
    // Carry calls this only for files that have a presence, so the pointer is not null.
    auto& presence = *file.presence;
    Completion done;
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kFcpRequest:
        return FcpTransaction(presence, request);
    case fwa::kGetFcpNotification:
        // The buffer size is checked before the frame is taken, so a caller with too small a
        // buffer does not lose it.
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            done.status = ERROR_INSUFFICIENT_BUFFER;
        } else if (presence.queue.empty()) {
            done.status = ERROR_NO_MORE_ITEMS;
        } else {
            const Frame frame = std::move(presence.queue.front());
            presence.queue.pop_front();
            // The reply has a fixed size: a length word, the frame from byte 4, then zeros. An
            // 8-byte frame fills bytes 4 to 11.
            done.data.assign(fwa::kFcpResponseSize, 0);
            fwa::WriteWord(done.data.data(), static_cast<DWORD>(frame.size()));
            std::copy(frame.begin(), frame.end(), done.data.begin() + 4);
        }
        return done;
    case fwa::kSetNotifyEvent: {
        if (in.size() < 8) {
            done.status = ERROR_INVALID_PARAMETER;
            return done;
        }
        // The handle travels as two 32-bit words, the low one first.
        const std::uint64_t value = static_cast<std::uint64_t>(WordAt(in, 0)) |
                                    (static_cast<std::uint64_t>(WordAt(in, 1)) << 32);
        auto event = base::ReferenceAs<base::Event>(reinterpret_cast<HANDLE>(value));
        if (!event) {
            done.status = ERROR_INVALID_HANDLE;
            return done;
        }
        // A new event replaces an earlier one, even one set by another file, and ownership moves
        // with it.
        presence.notifyEvent = std::move(event);
        presence.eventOwner = file.id;
        // Frames queued before the event was set would otherwise go unannounced, so it is
        // signalled at once.
        if (!presence.queue.empty())
            presence.notifyEvent->Set();
        return done;
    }
    case fwa::kClearNotifyEvent:
        presence.notifyEvent.reset();
        presence.eventOwner = 0;
        return done;
    case fwa::kReadBlock: {
        if (in.size() < fwa::kReadBlockRequestSize) {
            done.status = ERROR_INVALID_PARAMETER;
            return done;
        }
        const std::uint64_t address =
            (static_cast<std::uint64_t>(WordAt(in, 1) & 0xFFFF) << 32) | WordAt(in, 0);
        const DWORD length = WordAt(in, 2);
        if (length > request.OutputSize()) {
            // The whole range must lie within the firmware area: 16 bytes starting 16 before its
            // end are read, but starting one byte later fails. The sum cannot overflow, as a
            // 48-bit address and a 32-bit length are added in 64 bits.
            done.status = ERROR_INSUFFICIENT_BUFFER;
        } else if (length == 0 || address < fwa::kFirmwareAddress ||
                   address + length > fwa::kFirmwareAddress + fwa::kFirmwareAreaSize) {
            done.status = ERROR_GEN_FAILURE; // no such memory on the unit
        } else {
            const auto area = units_.at(presence.uniqueId).FirmwareArea();
            // Addresses are turned into offsets from the start of the area. The copy relies on
            // FirmwareArea returning the full kFirmwareAreaSize bytes.
            const auto offset = static_cast<std::size_t>(address - fwa::kFirmwareAddress);
            done.data.assign(area.begin() + offset, area.begin() + offset + length);
        }
        return done;
    }
    default:
        done.status = ERROR_INVALID_FUNCTION;
        return done;
    }
}

Simulator::Completion Simulator::FcpTransaction(Presence& presence, const IoRequest& request) {
    Completion done;
    const auto& in = request.Input();
    const DWORD length = WordAt(in, 1);
    if (in.size() < 8 || length == 0 || length > fwa::kFrameCapacity || 8 + length > in.size()) {
        done.status = ERROR_INVALID_PARAMETER;
        return done;
    }
    // Both checks come before the unit sees the command, so a refused request changes no state,
    // logs no frames and uses up no response fault.
    if (request.OutputSize() < fwa::kFcpResponseSize) {
        done.status = ERROR_INSUFFICIENT_BUFFER;
        return done;
    }
    const std::span<const std::uint8_t> command(in.data() + 8, length);
    // A held transaction logged its command when it started.
    bool logged = false;
    for (auto& held : held_)
        logged = logged || (held->request.get() == &request && held->commandLogged);
    if (!logged)
        LogLine(LogKind::Command, presence.uniqueId, FormatFrame(command));
    auto& unit = units_.at(presence.uniqueId);
    Frame answer = unit.Answer(command);
    // The unit has already carried out the command; only the first byte of its answer is replaced.
    // The changed answer is what gets logged, and a control command still takes effect and is
    // saved.
    if (auto fault = TakeFault(kWrongCode, presence.uniqueId, fwa::kFcpRequest))
        answer[0] = fault->responseCode;
    LogLine(LogKind::Response, presence.uniqueId, FormatFrame(answer));
    // Only control commands are followed by a save. Remember runs first so that Persist has the
    // unit's new state to write.
    if (command[0] == kControl) {
        Remember(unit);
        Persist();
    }
    Propagate(unit);
    done.data.assign(fwa::kFcpResponseSize, 0);
    fwa::WriteWord(done.data.data(), static_cast<DWORD>(answer.size()));
    std::copy(answer.begin(), answer.end(), done.data.begin() + 4);
    return done;
}

// Takes the oldest fault of this kind that matches and uses up one of its hits. Targets are
// compared without regard to case. A count of 2 drops to 1 on the first match and to 0 on the
// second, which removes the fault. The result is a copy because the entry may be erased.
std::optional<Simulator::Fault> Simulator::TakeFault(int kind, const std::string& target,
                                                     DWORD code) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind != kind || (it->target != kAnyTarget && !SameText(it->target, target)) ||
            (it->code != 0 && it->code != code))
            continue;
        Fault hit = *it;
        if (--it->count <= 0)
            faults_.erase(it);
        return hit;
    }
    return std::nullopt;
}

// ---- faults ----

void Simulator::FailRequests(std::string target, DWORD code, DWORD error, int count) {
    std::lock_guard guard(lock_);
    faults_.push_back({kFail, std::move(target), code, error, 0, count});
}

void Simulator::HoldRequests(std::string target, DWORD code, int count) {
    std::lock_guard guard(lock_);
    faults_.push_back({kHold, std::move(target), code, 0, 0, count});
}

void Simulator::WrongResponseCode(std::string target, std::uint8_t responseCode, int count) {
    std::lock_guard guard(lock_);
    faults_.push_back({kWrongCode, std::move(target), fwa::kFcpRequest, 0, responseCode, count});
}

void Simulator::VanishDuringTransaction(std::string uniqueId) {
    std::lock_guard guard(lock_);
    // Strikes one FCP transaction and is then used up; other requests to the unit do not trigger
    // it.
    faults_.push_back({kVanish, std::move(uniqueId), fwa::kFcpRequest, 0, 0, 1});
}

void Simulator::ClearFaults() {
    std::lock_guard guard(lock_);
    // Requests already parked stay parked; they need ReleaseHeld, a cancel or the closing of their
    // file.
    faults_.clear();
}

std::size_t Simulator::ReleaseHeld(std::string_view target) {
    std::vector<Completion> completions;
    {
        std::lock_guard guard(lock_);
        // Carried out in the order they started; each one is taken out of the
        // list only after it ran, so that its logged command is known.
        for (std::size_t i = 0; i < held_.size();) {
            Held& held = *held_[i];
            if (target != kAnyTarget && !SameText(held.file->Target(), target)) {
                ++i;
                continue;
            }
            auto done = Carry(*held.file, held.request, true);
            // Safe to dereference, because Carry parks nothing when it is told the request was
            // released.
            completions.push_back(std::move(*done));
            // The next entry moves into position i, so the index advances only past entries that
            // are skipped.
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (auto& completion : completions)
        completion.request->Complete(completion.status, completion.data);
    return completions.size();
}

std::size_t Simulator::HeldCount() const {
    std::lock_guard guard(lock_);
    return held_.size();
}

} // namespace zk3x::devices::sim
