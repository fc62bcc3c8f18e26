#include "platform/automation/dispatch_driver.h"

#include "platform/automation/activation.h"
#include "platform/automation/class_registration.h"
#include "platform/automation/client_wait.h"
#include "platform/automation/unix_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace zk3x::automation {
namespace {

using Clock = std::chrono::steady_clock;

// A server that ends just as a client connects closes the connection before
// it answers the creation; the client then tries again, a few times.
constexpr int kCreateAttempts = 3;

Variant Zero(VarType type) {
    return type == VarType::Empty ? Variant() : Variant::FromBits(type, 0);
}

} // namespace

DispatchDriver::~DispatchDriver() {
    ReleaseDispatch();
}

DispatchDriver::DispatchDriver(DispatchDriver&& other) noexcept
    : fd_(std::move(other.fd_)), waitEntry_(std::move(other.waitEntry_)),
      broken_(std::exchange(other.broken_, false)), nextCall_(other.nextCall_),
      createStatus_(other.createStatus_), reader_(std::move(other.reader_)),
      early_(std::move(other.early_)) {}

DispatchDriver& DispatchDriver::operator=(DispatchDriver&& other) noexcept {
    if (this != &other) {
        ReleaseDispatch();
        fd_ = std::move(other.fd_);
        waitEntry_ = std::move(other.waitEntry_);
        broken_ = std::exchange(other.broken_, false);
        nextCall_ = other.nextCall_;
        createStatus_ = other.createStatus_;
        reader_ = std::move(other.reader_);
        early_ = std::move(other.early_);
    }
    return *this;
}

// The old object is let go even if the new ProgID turns out to be unknown.
bool DispatchDriver::CreateDispatch(std::string_view progId) {
    ReleaseDispatch();
    auto resolved = ResolveProgId(progId);
    if (!resolved) {
        createStatus_ = status::kClassNotRegistered;
        return false;
    }
    return CreateDispatch(resolved->clsid);
}

bool DispatchDriver::CreateDispatch(const CLSID& clsid) {
    ReleaseDispatch();
    const ResolvedClass resolved = ResolveClass(clsid);
    const auto deadline = Clock::now() + CurrentActivationLimits().startTimeout;
    for (int attempt = 0; attempt < kCreateAttempts && Clock::now() < deadline; ++attempt) {
        std::uint32_t status = 0;
        UniqueFd fd = ConnectOrStart(clsid, resolved.commands, deadline, status);
        if (!fd.Valid()) {
            createStatus_ = status;
            return false;
        }
        fd_ = std::move(fd);
        waitEntry_ = window::FdWaitEntry(fd_.Get(), POLLIN);
        reader_ = {};
        early_.clear();
        broken_ = false;
        wire::Create create;
        create.clsid = clsid;
        wire::FrameBuffer frame;
        if (!SendAll(fd_.Get(), {frame.data(), wire::EncodeTo(create, frame)})) {
            Disconnect();
            continue;
        }
        // The server answers once it serves, after it has built its state.
        wire::Message reply;
        if (!Receive(&deadline, reply)) {
            Disconnect();
            continue;
        }
        const auto* created = std::get_if<wire::Created>(&reply);
        if (created == nullptr || created->version != wire::kVersion || created->status != 0) {
            createStatus_ = created == nullptr                   ? status::kUnexpected
                            : created->version != wire::kVersion ? status::kVersionMismatch
                                                                 : created->status;
            Disconnect();
            return false;
        }
        createStatus_ = status::kOk;
        return true;
    }
    Disconnect();
    createStatus_ = status::kServerExecFailure;
    return false;
}

void DispatchDriver::Disconnect() {
    waitEntry_ = {};
    fd_.Reset();
}

void DispatchDriver::ReleaseDispatch() {
    if (fd_.Valid()) {
        if (!broken_) {
            wire::FrameBuffer frame;
            const std::size_t n = wire::EncodeTo(wire::Release{}, frame);
            ::send(fd_.Get(), frame.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        Disconnect();
    }
    broken_ = false;
    reader_ = {};
    early_.clear();
    ReapStartedServers();
}

bool DispatchDriver::Receive(const Clock::time_point* deadline, wire::Message& out) {
    for (;;) {
        if (auto body = reader_.Next())
            return wire::DecodeInto(*body, out); // false for garbage: the connection is broken
        if (reader_.Broken())
            return false;
        DWORD timeout = INFINITE;
        if (deadline != nullptr) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<DWORD>(left.count());
        }
        if (!WaitReadable(fd_.Get(), timeout))
            return false;
        const auto room = reader_.Space();
        const ssize_t n = ::recv(fd_.Get(), room.data(), room.size(), MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        reader_.Commit(static_cast<std::size_t>(n));
    }
}

// Leaves the descriptor open on purpose of the check order in InvokeHelper: a broken connection
// throws, while a driver without one returns zero.
void DispatchDriver::Broken() {
    broken_ = true;
    throw DispatchError(status::kDisconnected, "", StatusText(status::kDisconnected));
}

Variant DispatchDriver::InvokeHelper(DISPID dispid, InvokeKind kind, VarType resultType,
                                     std::span<Variant> args) {
    if (!fd_.Valid())
        return Zero(resultType);
    if (broken_)
        Broken();
    wire::Invoke call;
    call.callId = nextCall_++;
    call.dispid = dispid;
    call.kind = kind;
    if (args.size() > wire::kMaxArguments)
        throw DispatchError(status::kBadParamCount, "", StatusText(status::kBadParamCount));
    call.args.assign(args.begin(), args.end());
    wire::FrameBuffer frame;
    if (!SendAll(fd_.Get(), {frame.data(), wire::EncodeTo(call, frame)}))
        Broken();
    // The answer is read where it was decoded; only one that came early (to
    // a nested call's wait) is moved out of its map first.
    wire::Message message;
    std::optional<wire::Result> early;
    const wire::Result* answer = nullptr;
    for (;;) {
        if (auto it = early_.find(call.callId); it != early_.end()) {
            early = std::move(it->second);
            early_.erase(it);
            answer = &*early;
            break;
        }
        if (!Receive(nullptr, message))
            Broken();
        auto* r = std::get_if<wire::Result>(&message);
        if (r == nullptr)
            Broken();
        if (r->callId == call.callId) {
            answer = r;
            break;
        }
        early_.emplace(r->callId, std::move(*r));
    }
    const wire::Result& result = *answer;
    if (result.status != 0)
        throw DispatchError(result.status, result.source,
                            result.description.empty() ? StatusText(result.status)
                                                       : result.description);
    std::size_t out = 0;
    for (auto& arg : args)
        if (arg.Type() == VarType::ByRefUI4 && out < result.outputs.size())
            arg.SetOut(result.outputs[out++].Bits());
    if (resultType == VarType::Empty)
        return Variant();
    if (auto converted = ChangeType(result.value, resultType))
        return *converted;
    // Out of the asked type's range: the bits as that type reads them.
    return Variant::FromBits(resultType, result.value.Bits());
}

} // namespace zk3x::automation
