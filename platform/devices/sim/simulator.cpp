#include "platform/devices/sim/simulator.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/user_dirs.h"
#include "platform/base/win_errors.h"
#include "platform/devices/fwa_driver.h"
#include "platform/settings/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk3x::devices::sim {
namespace {

enum FaultKind { kFail, kHold, kWrongCode, kVanish };

// What one entry takes: the entry and its texts' own storage, as the heap
// hands it out (a header and 16-byte steps), so the log's bound is its
// memory's.
std::size_t LoggedBytes(const LogEntry& entry) {
    auto text = [](const std::string& t) -> std::size_t {
        if (t.capacity() <= 15)
            return 0;
        return std::max<std::size_t>(32, (t.capacity() + 1 + 8 + 15) & ~std::size_t{15});
    };
    return ((sizeof(LogEntry) + 15) & ~std::size_t{15}) + text(entry.target) + text(entry.text);
}
constexpr std::uint32_t kStepSize = 32;
constexpr std::uint32_t kSupportedRates[] = {32000, 44100, 48000, 88200, 96000, 192000};

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// Unique ids become part of device paths and file lines: letters, digits and
// underscores only.
bool IsValidUniqueId(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

DWORD Word(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return bytes.size() >= 4 * (index + 1) ? fwa::ReadWord(bytes.data() + 4 * index) : 0;
}

std::uint32_t SamplesFor(std::uint32_t microseconds, std::uint32_t rate) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(microseconds) * rate + 500000u) /
                                      1000000u);
}

std::string RequestText(const IoRequest& request) {
    const char* name = fwa::CodeName(request.Code());
    std::string text = name != nullptr ? name : Hex(request.Code());
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kSetSampleRate:
        text += " " + std::to_string(Word(in, 1));
        break;
    case fwa::kSetReserve:
        text += " " + std::to_string(Word(in, 3));
        break;
    case fwa::kSetBuffer:
        text += " " + std::to_string(Word(in, 0));
        break;
    case fwa::kGetDeviceEntry:
        text += " " + Hex(Word(in, 0));
        break;
    case fwa::kSetDeviceEntry:
        if (in.size() >= fwa::kDeviceEntrySize) {
            const char* name8 =
                reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
            text += " " + Hex(Word(in, 0)) + " \"" + std::string(name8, strnlen(name8, 256)) + "\"";
        }
        break;
    case fwa::kReadBlock:
        text += " " + Hex((static_cast<std::uint64_t>(Word(in, 1) & 0xFFFF) << 32) | Word(in, 0)) +
                " " + std::to_string(Word(in, 2));
        break;
    default:
        break;
    }
    return text;
}

std::mutex& ReaderLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::function<std::optional<std::string>()>& UnitsReader() {
    static auto* reader = new std::function<std::optional<std::string>()>;
    return *reader;
}

} // namespace
} // namespace zk3x::devices::sim

namespace zk3x::devices {
const char* fwa::CodeName(DWORD code) {
    switch (code) {
    case kFcpRequest:
        return "FCP_REQUEST";
    case kGetFcpNotification:
        return "GET_FCP_NOTIFICATION";
    case kSetNotifyEvent:
        return "SET_NOTIFY_EVENT";
    case kClearNotifyEvent:
        return "CLEAR_NOTIFY_EVENT";
    case kReadBlock:
        return "READ_BLOCK";
    case kGetDeviceList:
        return "GET_DEVICE_LIST";
    case kGetDeviceEntry:
        return "GET_DEVICE_ENTRY";
    case kSetDeviceEntry:
        return "SET_DEVICE_ENTRY";
    case kHaltStreaming:
        return "HALT_STREAMING";
    case kResumeStreaming:
        return "RESUME_STREAMING";
    case kGetSampleRate:
        return "GET_SAMPLE_RATE";
    case kSetSampleRate:
        return "SET_SAMPLE_RATE";
    case kGetReserve:
        return "GET_RESERVE";
    case kSetReserve:
        return "SET_RESERVE";
    case kGetBuffer:
        return "GET_BUFFER";
    case kSetBuffer:
        return "SET_BUFFER";
    default:
        return nullptr;
    }
}
} // namespace zk3x::devices

namespace zk3x::devices::sim {

std::string LogEntry::Line() const {
    switch (kind) {
    case LogKind::Command:
        return target + " > " + text;
    case LogKind::Response:
        return target + " < " + text;
    case LogKind::Unsolicited:
        return target + " ! " + text;
    default:
        return target + " " + text;
    }
}

struct Simulator::Presence {
    std::string uniqueId;
    DWORD entryId = 0;
    bool present = true;
    int openCount = 0;
    std::deque<Frame> queue; // unsolicited frames for GET_FCP_NOTIFICATION
    std::shared_ptr<base::Event> notifyEvent;
    std::uint64_t eventOwner = 0; // the file that set the event
};

struct Simulator::File final : DriverFile {
    File(std::shared_ptr<Simulator> owner, std::shared_ptr<Presence> unit, std::uint64_t number)
        : sim(std::move(owner)), presence(std::move(unit)), id(number) {}
    ~File() override { sim->Closed(*this); }
    void Submit(const std::shared_ptr<IoRequest>& request) override { sim->Submit(*this, request); }
    void Cancel(const std::shared_ptr<IoRequest>& request) override { sim->Cancel(request); }
    std::string Target() const { return presence ? presence->uniqueId : kStaticTarget; }

    const std::shared_ptr<Simulator> sim;
    const std::shared_ptr<Presence> presence; // null for the control device
    const std::uint64_t id;
};

struct Simulator::Held {
    std::shared_ptr<IoRequest> request;
    File* file; // valid while held: a closing file takes its requests back first
    bool commandLogged;
};

struct Simulator::Fault {
    int kind = kFail;
    std::string target;
    DWORD code = 0;
    DWORD error = 0;
    std::uint8_t responseCode = 0;
    int count = 1;
};

struct Simulator::Completion {
    std::shared_ptr<IoRequest> request;
    DWORD status = ERROR_SUCCESS;
    std::vector<std::uint8_t> data;
};

namespace {
void CompleteAll(std::vector<std::shared_ptr<IoRequest>>& requests, DWORD status) {
    for (auto& request : requests)
        request->Complete(status);
}
} // namespace

std::shared_ptr<Simulator> Simulator::Create(Options options) {
    std::shared_ptr<Simulator> sim(new Simulator(std::move(options)));
    sim->StartThreads();
    return sim;
}

Simulator::Simulator(Options options) : options_(std::move(options)) {
    logLimit_ = options_.logBytes != 0 ? options_.logBytes : ConfiguredLogBytes();
    if (options_.followUserDirs) {
        options_.stateFile = base::StateDir() / "simulator.state";
        options_.controlSocket = base::RuntimeDir() / "simulator.sock";
    }
    if (!options_.stateFile.empty())
        if (auto loaded = LoadStateFile(options_.stateFile))
            remembered_ = std::move(*loaded);
    std::vector<DeviceBroadcast> ignored;
    std::lock_guard guard(lock_);
    staticPresent_ = ConfiguredStaticDevicePresent();
    for (auto& part : SplitUnits(options_.units ? *options_.units : ConfiguredUnits())) {
        auto colon = part.find(':');
        const auto* model = ModelByShortName(part.substr(0, colon));
        if (model == nullptr) {
            LogLine(LogKind::Note, kStaticTarget, "unknown model " + part);
            continue;
        }
        PlugLocked(*model, colon == std::string::npos ? std::string() : part.substr(colon + 1),
                   ignored);
    }
    ApplyDriverRate();
    Persist();
}

Simulator::~Simulator() {
    Shutdown();
}

void Simulator::StartThreads() {
    eventThread_ = std::thread([this] { EventLoop(); });
    OpenControlSocket();
}

void Simulator::Shutdown() {
    std::vector<std::shared_ptr<IoRequest>> doomed;
    {
        std::lock_guard guard(lock_);
        if (shutDown_)
            return;
        shutDown_ = true;
        for (auto& held : held_)
            doomed.push_back(held->request);
        held_.clear();
    }
    CompleteAll(doomed, ERROR_DEVICE_NOT_CONNECTED);
    {
        std::lock_guard guard(taskLock_);
        stopTasks_ = true;
    }
    taskCondition_.notify_all();
    if (eventThread_.joinable()) {
        if (eventThread_.get_id() == std::this_thread::get_id())
            eventThread_.detach();
        else
            eventThread_.join();
    }
    CloseControlSocket();
    WriteState();
}

// ---- the backend ----

std::shared_ptr<DriverFile> Simulator::Open(std::string_view path, DWORD& error) {
    std::lock_guard guard(lock_);
    error = ERROR_FILE_NOT_FOUND;
    if (shutDown_)
        return nullptr;
    if (SameText(path, kFwaStaticDevicePath)) {
        if (!staticPresent_)
            return nullptr;
        error = ERROR_SUCCESS;
        return std::make_shared<File>(shared_from_this(), nullptr, nextFileId_++);
    }
    for (auto& presence : present_) {
        const auto& unit = units_.at(presence->uniqueId);
        if (SameText(path, unit.DevicePath())) {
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
    return paths;
}

void Simulator::Submit(File& file, const std::shared_ptr<IoRequest>& request) {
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

std::optional<Simulator::Completion>
Simulator::Carry(File& file, const std::shared_ptr<IoRequest>& request, bool released) {
    const std::string target = file.Target();
    const DWORD code = request->Code();
    if (!released) {
        LogLine(LogKind::Request, target, RequestText(*request));
        if (auto fault = TakeFault(kFail, target, code))
            return Completion{request, fault->error, {}};
        if (file.presence && !file.presence->present)
            return Completion{request, ERROR_DEVICE_NOT_CONNECTED, {}};
        const bool hold = TakeFault(kHold, target, code).has_value();
        const bool vanish =
            file.presence && code == fwa::kFcpRequest && TakeFault(kVanish, target, code);
        if (hold || vanish) {
            bool logged = false;
            const auto& in = request->Input();
            if (code == fwa::kFcpRequest && in.size() >= 8) {
                const DWORD length = Word(in, 1);
                if (length > 0 && length <= fwa::kFrameCapacity && 8 + length <= in.size()) {
                    LogLine(LogKind::Command, target,
                            FormatFrame(std::span(in.data() + 8, length)));
                    logged = true;
                }
            }
            held_.push_back(std::make_unique<Held>(Held{request, &file, logged}));
            if (vanish)
                Post([this, target] { Unplug(target); });
            return std::nullopt;
        }
    }
    if (file.presence && !file.presence->present)
        return Completion{request, ERROR_DEVICE_NOT_CONNECTED, {}};
    Completion done = file.presence ? UnitRequest(file, *request) : StaticRequest(*request);
    done.request = request;
    return done;
}

void Simulator::Cancel(const std::shared_ptr<IoRequest>& request) {
    std::optional<Completion> done;
    {
        std::lock_guard guard(lock_);
        auto it = std::find_if(held_.begin(), held_.end(),
                               [&](const auto& held) { return held->request == request; });
        if (it == held_.end())
            return;
        const char* name = fwa::CodeName(request->Code());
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
        std::erase_if(held_, [&](const auto& held) {
            if (held->file != &file)
                return false;
            doomed.push_back(held->request);
            return true;
        });
        if (file.presence) {
            auto& presence = *file.presence;
            --presence.openCount;
            if (presence.eventOwner == file.id) {
                presence.notifyEvent.reset();
                presence.eventOwner = 0;
            }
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
            const auto count = std::min<std::size_t>(present_.size(), fwa::kMaxDevices);
            fwa::WriteWord(done.data.data(), static_cast<DWORD>(count));
            for (std::size_t i = 0; i < count; ++i)
                fwa::WriteWord(done.data.data() + 4 + 4 * i, present_[i]->entryId);
        }
        break;
    case fwa::kGetDeviceEntry:
        if (needIn(4) && needOut(fwa::kDeviceEntrySize)) {
            if (auto* presence = findEntry(Word(in, 0)))
                done.data = EntryBytes(*presence);
            else
                done = Completion{nullptr, ERROR_INVALID_PARAMETER, {}};
        }
        break;
    case fwa::kSetDeviceEntry:
        if (needIn(fwa::kDeviceEntrySize)) {
            auto* presence = findEntry(Word(in, 0));
            const char* name =
                reinterpret_cast<const char*>(in.data() + fwa::kDeviceEntryNameOffset);
            const std::size_t length = strnlen(name, 256);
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
            fwa::WriteWord(done.data.data() + 4, driver.sampleRate);
            fwa::WriteWord(done.data.data() + 8, std::size(kSupportedRates));
            for (std::size_t i = 0; i < std::size(kSupportedRates); ++i)
                fwa::WriteWord(done.data.data() + 12 + 4 * i, kSupportedRates[i]);
        }
        break;
    case fwa::kSetSampleRate:
        if (needIn(fwa::kSampleRateRequestSize)) {
            const DWORD rate = Word(in, 1);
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
            driver.reserve = Word(in, 3);
            Persist();
        }
        break;
    case fwa::kGetBuffer:
        if (needOut(fwa::kBufferRecordSize)) {
            fwa::WriteWord(done.data.data(), driver.bufferMicroseconds);
            fwa::WriteWord(done.data.data() + 4, driver.sampleRate);
            fwa::WriteWord(done.data.data() + 8, kStepSize);
            fwa::WriteWord(done.data.data() + 12,
                           SamplesFor(driver.bufferMicroseconds, driver.sampleRate));
        }
        break;
    case fwa::kSetBuffer:
        if (needIn(fwa::kBufferRecordSize)) {
            if (Word(in, 0) == 0) {
                done.status = ERROR_INVALID_PARAMETER;
            } else {
                driver.bufferMicroseconds = Word(in, 0);
                Persist();
            }
        }
        break;
    default:
        done.status = ERROR_INVALID_FUNCTION;
        break;
    }
    if (done.status != ERROR_SUCCESS)
        done.data.clear();
    return done;
}

Simulator::Completion Simulator::UnitRequest(File& file, const IoRequest& request) {
    auto& presence = *file.presence;
    Completion done;
    const auto& in = request.Input();
    switch (request.Code()) {
    case fwa::kFcpRequest:
        return FcpTransaction(presence, request);
    case fwa::kGetFcpNotification:
        if (request.OutputSize() < fwa::kFcpResponseSize) {
            done.status = ERROR_INSUFFICIENT_BUFFER;
        } else if (presence.queue.empty()) {
            done.status = ERROR_NO_MORE_ITEMS;
        } else {
            const Frame frame = std::move(presence.queue.front());
            presence.queue.pop_front();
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
        const std::uint64_t value = static_cast<std::uint64_t>(Word(in, 0)) |
                                    (static_cast<std::uint64_t>(Word(in, 1)) << 32);
        auto event = base::ReferenceAs<base::Event>(reinterpret_cast<HANDLE>(value));
        if (!event) {
            done.status = ERROR_INVALID_HANDLE;
            return done;
        }
        presence.notifyEvent = std::move(event);
        presence.eventOwner = file.id;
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
            (static_cast<std::uint64_t>(Word(in, 1) & 0xFFFF) << 32) | Word(in, 0);
        const DWORD length = Word(in, 2);
        if (length > request.OutputSize()) {
            done.status = ERROR_INSUFFICIENT_BUFFER;
        } else if (length == 0 || address < fwa::kFirmwareAddress ||
                   address + length > fwa::kFirmwareAddress + fwa::kFirmwareAreaSize) {
            done.status = ERROR_GEN_FAILURE; // no such memory on the unit
        } else {
            const auto area = units_.at(presence.uniqueId).FirmwareArea();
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
    const DWORD length = Word(in, 1);
    if (in.size() < 8 || length == 0 || length > fwa::kFrameCapacity || 8 + length > in.size()) {
        done.status = ERROR_INVALID_PARAMETER;
        return done;
    }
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
    if (auto fault = TakeFault(kWrongCode, presence.uniqueId, fwa::kFcpRequest))
        answer[0] = fault->responseCode;
    LogLine(LogKind::Response, presence.uniqueId, FormatFrame(answer));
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

void Simulator::Propagate(SimulatedUnit& unit) {
    auto presence = PresenceOf(unit.UniqueId());
    for (auto& frame : unit.TakeChanges()) {
        LogLine(LogKind::Unsolicited, unit.UniqueId(), FormatFrame(frame));
        if (presence && presence->openCount > 0) {
            presence->queue.push_back(std::move(frame));
            if (presence->notifyEvent)
                presence->notifyEvent->Set();
        }
    }
}

void Simulator::ApplyDriverRate() {
    for (auto& [id, unit] : units_) {
        unit.SetDriverRate(remembered_.driver.sampleRate);
        Propagate(unit);
    }
}

void Simulator::Remember(const SimulatedUnit& unit) {
    auto& entry = remembered_.units[unit.UniqueId()];
    entry.model = unit.Model().shortName;
    entry.state = unit.State();
}

// A burst of changes (a fader moved, a unit's settings restored) becomes one
// write on the event thread; Shutdown writes what is still pending.
void Simulator::Persist() {
    if (options_.stateFile.empty() || persistPending_)
        return;
    persistPending_ = true;
    Post([this] { WriteState(); });
}

void Simulator::WriteState() {
    std::lock_guard writing(writeLock_);
    PersistentState snapshot;
    std::filesystem::path path;
    {
        std::lock_guard guard(lock_);
        if (!persistPending_)
            return;
        persistPending_ = false;
        snapshot = remembered_;
        path = options_.stateFile;
    }
    if (!path.empty())
        SaveStateFile(path, snapshot);
}

void Simulator::LogLine(LogKind kind, const std::string& target, std::string text) {
    log_.push_back({kind, target, std::move(text)});
    logBytes_ += LoggedBytes(log_.back());
    // Each entry goes once, so trimming costs O(1) per entry logged.
    while (logBytes_ > logLimit_ && log_.size() > 1) {
        logBytes_ -= LoggedBytes(log_.front());
        log_.pop_front();
    }
}

std::shared_ptr<Simulator::Presence> Simulator::PresenceOf(std::string_view uniqueId) const {
    for (auto& presence : present_)
        if (SameText(presence->uniqueId, uniqueId))
            return presence;
    return nullptr;
}

SimulatedUnit* Simulator::PresentUnit(std::string_view uniqueId) {
    auto presence = PresenceOf(uniqueId);
    return presence ? &units_.at(presence->uniqueId) : nullptr;
}

const SimulatedUnit* Simulator::PresentUnit(std::string_view uniqueId) const {
    auto presence = PresenceOf(uniqueId);
    return presence ? &units_.at(presence->uniqueId) : nullptr;
}

std::vector<std::uint8_t> Simulator::EntryBytes(const Presence& presence) const {
    // The driver's own record of the unit around the name it was given.
    std::vector<std::uint8_t> entry(fwa::kDeviceEntrySize, 0);
    const auto& unit = units_.at(presence.uniqueId);
    fwa::WriteWord(entry.data(), presence.entryId);
    fwa::WriteWord(entry.data() + 4, 0x00010000u | static_cast<DWORD>(unit.Model().family));
    auto it = remembered_.units.find(presence.uniqueId);
    const std::string name = it != remembered_.units.end() ? it->second.name : std::string();
    std::memcpy(entry.data() + fwa::kDeviceEntryNameOffset, name.data(),
                std::min<std::size_t>(name.size(), 255));
    const auto area = unit.FirmwareArea();
    std::copy(area.begin() + 8, area.begin() + 16, entry.begin() + 264); // EUI-64
    const std::string path = unit.DevicePath();
    std::memcpy(entry.data() + 272, path.data(), std::min<std::size_t>(path.size(), 127));
    fwa::WriteWord(entry.data() + 400, unit.State().firmwareVersion);
    fwa::WriteWord(entry.data() + 404, 0x0000A0DEu);
    fwa::WriteWord(entry.data() + 428, 0x5A4B3332u);
    return entry;
}

// ---- the units' life ----

std::string Simulator::PlugLocked(const UnitModel& model, std::string uniqueId,
                                  std::vector<DeviceBroadcast>& broadcasts) {
    if (uniqueId.empty()) {
        do {
            char generated[24];
            std::snprintf(generated, sizeof generated, "00A0DE%010llX",
                          static_cast<unsigned long long>(++generatedIds_));
            uniqueId = generated;
        } while (units_.contains(uniqueId));
    }
    uniqueId = Upper(std::move(uniqueId));
    if (!IsValidUniqueId(uniqueId) || PresenceOf(uniqueId))
        return {};
    auto existing = units_.find(uniqueId);
    if (existing == units_.end() || &existing->second.Model() != &model) {
        auto memory = remembered_.units.find(uniqueId);
        UnitState state =
            memory != remembered_.units.end() && memory->second.model == model.shortName
                ? memory->second.state
                : UnitState::Initial(model);
        units_.insert_or_assign(uniqueId, SimulatedUnit(model, uniqueId, std::move(state)));
    }
    auto& unit = units_.at(uniqueId);
    unit.SetDriverRate(remembered_.driver.sampleRate);
    auto& memory = remembered_.units[uniqueId];
    if (memory.model != model.shortName)
        memory.name.clear();
    if (memory.name.empty())
        memory.name = model.productName;
    Remember(unit);

    auto presence = std::make_shared<Presence>();
    presence->uniqueId = uniqueId;
    presence->entryId = nextEntryId_++;
    present_.push_back(presence);
    broadcasts.push_back({DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass,
                          Upper(unit.DevicePath())});
    return uniqueId;
}

bool Simulator::UnplugLocked(std::string_view uniqueId, std::vector<DeviceBroadcast>& broadcasts,
                             std::vector<Completion>& completions) {
    auto presence = PresenceOf(uniqueId);
    if (!presence)
        return false;
    presence->present = false;
    std::erase(present_, presence);
    auto& unit = units_.at(presence->uniqueId);
    unit.DropWatches();
    std::erase_if(held_, [&](const auto& held) {
        if (held->file->presence != presence)
            return false;
        completions.push_back({held->request, ERROR_DEVICE_NOT_CONNECTED, {}});
        return true;
    });
    presence->queue.clear();
    presence->notifyEvent.reset();
    const std::string name = Upper(unit.DevicePath());
    broadcasts.push_back(
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    broadcasts.push_back(
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    return true;
}

std::vector<UnitInfo> Simulator::Units() const {
    std::lock_guard guard(lock_);
    std::vector<UnitInfo> units;
    for (auto& presence : present_) {
        const auto& unit = units_.at(presence->uniqueId);
        auto it = remembered_.units.find(presence->uniqueId);
        units.push_back({presence->uniqueId, unit.Model().shortName, unit.Model().family,
                         unit.DevicePath(), presence->entryId,
                         it != remembered_.units.end() ? it->second.name : std::string()});
    }
    return units;
}

std::string Simulator::Plug(std::string_view modelName, std::string uniqueId) {
    const auto* model = ModelByShortName(modelName);
    if (model == nullptr)
        return {};
    std::vector<DeviceBroadcast> broadcasts;
    std::string id;
    {
        std::lock_guard guard(lock_);
        if (shutDown_)
            return {};
        id = PlugLocked(*model, std::move(uniqueId), broadcasts);
        if (!id.empty())
            Persist();
    }
    PostBroadcasts(std::move(broadcasts));
    return id;
}

bool Simulator::Unplug(std::string_view uniqueId) {
    std::vector<DeviceBroadcast> broadcasts;
    std::vector<Completion> completions;
    bool done = false;
    {
        std::lock_guard guard(lock_);
        done = UnplugLocked(uniqueId, broadcasts, completions);
        if (done)
            LogLine(LogKind::Note, Upper(std::string(uniqueId)), "unplugged");
    }
    for (auto& completion : completions)
        completion.request->Complete(completion.status);
    PostBroadcasts(std::move(broadcasts));
    return done;
}

template <class Change> bool Simulator::ChangeUnit(std::string_view uniqueId, Change change) {
    std::lock_guard guard(lock_);
    auto* unit = PresentUnit(uniqueId);
    if (unit == nullptr || !change(*unit))
        return false;
    Remember(*unit);
    Persist();
    Propagate(*unit);
    return true;
}

bool Simulator::PanelVolume(std::string_view uniqueId, std::uint8_t block, std::uint8_t channel,
                            std::int16_t volume) {
    return ChangeUnit(uniqueId,
                      [&](SimulatedUnit& u) { return u.SetVolume(block, channel, volume); });
}

bool Simulator::PanelLevel(std::string_view uniqueId, int line, int decibels) {
    if (decibels < -128 || decibels > 127)
        return false;
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        const auto& lines = u.Model().lines;
        if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
            return false;
        const auto [block, channel] = lines[static_cast<std::size_t>(line)];
        return u.SetVolume(block, channel, static_cast<std::int16_t>(decibels * 256));
    });
}

bool Simulator::PanelMute(std::string_view uniqueId, int line, bool muted) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        const auto& lines = u.Model().lines;
        if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
            return false;
        const auto [block, channel] = lines[static_cast<std::size_t>(line)];
        return u.SetMute(block, channel, muted);
    });
}

bool Simulator::PanelSelector(std::string_view uniqueId, std::uint8_t block, std::uint8_t value) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) { return u.SetSelector(block, value); });
}

bool Simulator::SetSync(std::string_view uniqueId, std::uint8_t state) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        if (!u.Model().syncState)
            return false;
        u.SetSync(state);
        return true;
    });
}

bool Simulator::SetStreamState(std::string_view uniqueId, std::uint8_t selector,
                               std::uint8_t state) {
    return ChangeUnit(uniqueId,
                      [&](SimulatedUnit& u) { return u.SetStreamState(selector, state); });
}

bool Simulator::SetExternalRate(std::string_view uniqueId, std::uint32_t hz) {
    if (!IsSupportedRate(hz))
        return false;
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        u.SetExternalRate(hz);
        return true;
    });
}

bool Simulator::SetFirmwareVersion(std::string_view uniqueId, std::uint32_t version) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        u.SetFirmwareVersion(version);
        return true;
    });
}

std::optional<UnitState> Simulator::StateOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    return unit != nullptr ? std::optional<UnitState>(unit->State()) : std::nullopt;
}

std::uint32_t Simulator::StreamRateOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    return unit != nullptr ? unit->StreamRate() : 0;
}

std::size_t Simulator::WatchCountOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    return unit != nullptr ? unit->WatchCount() : 0;
}

std::size_t Simulator::QueuedNotifications(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    auto presence = PresenceOf(uniqueId);
    return presence ? presence->queue.size() : 0;
}

DriverInfo Simulator::Driver() const {
    std::lock_guard guard(lock_);
    const auto& d = remembered_.driver;
    return {d.sampleRate,
            d.bufferMicroseconds,
            SamplesFor(d.bufferMicroseconds, d.sampleRate),
            kStepSize,
            d.reserve,
            d.streaming,
            staticPresent_};
}

// ---- the rest of the system ----

void Simulator::SetStaticDevicePresent(bool present) {
    std::lock_guard guard(lock_);
    staticPresent_ = present;
}

void Simulator::PlugForeignAudio(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        if (std::find(foreignAudio_.begin(), foreignAudio_.end(), path) != foreignAudio_.end())
            return;
        foreignAudio_.push_back(path);
    }
    PostBroadcasts({{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, Upper(path)}});
}

void Simulator::UnplugForeignAudio(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        auto it = std::find(foreignAudio_.begin(), foreignAudio_.end(), path);
        if (it == foreignAudio_.end())
            return;
        foreignAudio_.erase(it);
    }
    const std::string name = Upper(path);
    PostBroadcasts({{DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, name},
                    {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, name}});
}

void Simulator::BroadcastOther(DWORD deviceType, WPARAM event, std::string name) {
    PostBroadcasts({{event, deviceType, GUID{}, std::move(name)}});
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
    faults_.push_back({kVanish, std::move(uniqueId), fwa::kFcpRequest, 0, 0, 1});
}

void Simulator::ClearFaults() {
    std::lock_guard guard(lock_);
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
            completions.push_back(std::move(*done));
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

// ---- the log ----

std::vector<LogEntry> Simulator::Log() const {
    std::lock_guard guard(lock_);
    return {log_.begin(), log_.end()};
}

std::vector<std::string> Simulator::FrameLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    for (const auto& entry : log_)
        if (entry.kind == LogKind::Command || entry.kind == LogKind::Response ||
            entry.kind == LogKind::Unsolicited)
            lines.push_back(entry.Line());
    return lines;
}

std::vector<std::string> Simulator::RequestLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    for (const auto& entry : log_)
        if (entry.kind == LogKind::Request)
            lines.push_back(entry.Line());
    return lines;
}

void Simulator::ClearLog() {
    std::lock_guard guard(lock_);
    log_.clear();
    logBytes_ = 0;
}

// ---- reset ----

void Simulator::Reset() {
    Reset(ConfiguredUnits());
}

void Simulator::Reset(const std::string& units) {
    std::vector<std::shared_ptr<IoRequest>> doomed;
    bool moveSocket = false;
    {
        std::lock_guard guard(lock_);
        for (auto& held : held_)
            doomed.push_back(held->request);
        held_.clear();
        for (auto& presence : present_) {
            presence->present = false;
            presence->queue.clear();
            presence->notifyEvent.reset();
        }
        present_.clear();
        units_.clear();
        remembered_ = PersistentState{};
        foreignAudio_.clear();
        staticPresent_ = ConfiguredStaticDevicePresent();
        faults_.clear();
        log_.clear();
        logBytes_ = 0;
        nextEntryId_ = 0x1001;
        generatedIds_ = 0;
        if (options_.followUserDirs) {
            options_.stateFile = base::StateDir() / "simulator.state";
            auto socket = base::RuntimeDir() / "simulator.sock";
            moveSocket = socket != options_.controlSocket;
            options_.controlSocket = socket;
        }
        std::vector<DeviceBroadcast> ignored;
        for (auto& part : SplitUnits(units)) {
            auto colon = part.find(':');
            if (const auto* model = ModelByShortName(part.substr(0, colon)))
                PlugLocked(*model,
                           colon == std::string::npos ? std::string() : part.substr(colon + 1),
                           ignored);
            else
                LogLine(LogKind::Note, kStaticTarget, "unknown model " + part);
        }
        ApplyDriverRate();
        Persist();
    }
    CompleteAll(doomed, ERROR_DEVICE_NOT_CONNECTED);
    if (moveSocket) {
        CloseControlSocket();
        OpenControlSocket();
    }
    std::function<void()> observer;
    {
        std::lock_guard guard(hookLock_);
        observer = resetObserver_;
    }
    if (observer)
        observer();
}

void Simulator::ResetAndAnnounce(const std::string& units) {
    std::vector<DeviceBroadcast> broadcasts;
    for (const auto& unit : Units())
        for (const DWORD event : {DBT_DEVICEQUERYREMOVE, DBT_DEVICEREMOVECOMPLETE})
            broadcasts.push_back(
                {event, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, Upper(unit.devicePath)});
    Reset(units);
    for (const auto& unit : Units())
        broadcasts.push_back({DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass,
                              Upper(unit.devicePath)});
    PostBroadcasts(std::move(broadcasts));
}

void Simulator::SetBroadcastSink(std::function<void(const DeviceBroadcast&)> sink) {
    std::lock_guard guard(hookLock_);
    broadcastSink_ = std::move(sink);
}

void Simulator::SetResetObserver(std::function<void()> observer) {
    std::lock_guard guard(hookLock_);
    resetObserver_ = std::move(observer);
}

std::vector<std::string> Simulator::SplitUnits(const std::string& spec) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= spec.size()) {
        auto end = spec.find(',', start);
        if (end == std::string::npos)
            end = spec.size();
        if (auto item = Trim(std::string_view(spec).substr(start, end - start)); !item.empty())
            parts.push_back(item);
        start = end + 1;
    }
    return parts;
}

// ---- the event thread ----

void Simulator::Post(std::function<void()> task) {
    {
        std::lock_guard guard(taskLock_);
        if (stopTasks_)
            return;
        tasks_.push_back(std::move(task));
    }
    taskCondition_.notify_all();
}

void Simulator::PostBroadcasts(std::vector<DeviceBroadcast> broadcasts) {
    if (broadcasts.empty())
        return;
    Post([this, list = std::move(broadcasts)] {
        std::function<void(const DeviceBroadcast&)> sink;
        {
            std::lock_guard guard(hookLock_);
            sink = broadcastSink_;
        }
        for (const auto& broadcast : list)
            if (sink)
                sink(broadcast);
            else
                PublishDeviceBroadcast(broadcast);
    });
}

void Simulator::EventLoop() {
    std::unique_lock guard(taskLock_);
    for (;;) {
        taskCondition_.wait(guard, [this] { return stopTasks_ || !tasks_.empty(); });
        if (stopTasks_)
            return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        taskRunning_ = true;
        guard.unlock();
        task();
        guard.lock();
        taskRunning_ = false;
        taskCondition_.notify_all();
    }
}

void Simulator::Flush() {
    if (std::this_thread::get_id() == eventThread_.get_id())
        return;
    std::unique_lock guard(taskLock_);
    taskCondition_.wait(guard, [this] { return stopTasks_ || (tasks_.empty() && !taskRunning_); });
}

// ---- the process's simulator ----

std::shared_ptr<Simulator> TheSimulatorPointer() {
    static auto* sim = new std::shared_ptr<Simulator>(Simulator::Create({{}, {}, {}, true}));
    return *sim;
}

Simulator& TheSimulator() {
    return *TheSimulatorPointer();
}

std::optional<std::string> UnitsFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> units;
    char text[2048];
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    if (RegQueryValueExA(key, kUnitsValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0)
        units = std::string(text, strnlen(text, size));
    RegCloseKey(key);
    return units;
}

std::string ConfiguredUnits() {
    if (const char* value = std::getenv("ZK3X_SIM_UNITS"))
        return value;
    std::function<std::optional<std::string>()> reader;
    {
        std::lock_guard guard(ReaderLock());
        reader = UnitsReader();
    }
    const auto setting = reader ? reader() : UnitsFromRegistry();
    if (setting && !setting->empty())
        return *setting;
    return kDefaultUnits;
}

std::size_t ConfiguredLogBytes() {
    if (const char* value = std::getenv("ZK3X_SIM_LOG_KB")) {
        char* end = nullptr;
        const unsigned long kb = std::strtoul(value, &end, 10);
        if (end != value && *end == '\0' && kb > 0)
            return static_cast<std::size_t>(kb) * 1024;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kDefaultLogBytes;
    DWORD kb = 0;
    DWORD size = sizeof kb;
    DWORD type = REG_NONE;
    const bool found = RegQueryValueExA(key, kLogSizeValue, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&kb), &size) == ERROR_SUCCESS &&
                       type == REG_DWORD && kb > 0;
    RegCloseKey(key);
    return found ? static_cast<std::size_t>(kb) * 1024 : kDefaultLogBytes;
}

bool ConfiguredStaticDevicePresent() {
    const char* value = std::getenv("ZK3X_SIM_STATIC");
    return value == nullptr || std::string_view(value) != "0";
}

void SetUnitsSettingReader(std::function<std::optional<std::string>()> reader) {
    std::lock_guard guard(ReaderLock());
    UnitsReader() = std::move(reader);
}

} // namespace zk3x::devices::sim
