/*
 * Drives one remote object over one socket. Creation connects to the server, starting it if
 * needed, and exchanges Create for Created; after that InvokeHelper sends an Invoke and waits for
 * the Result with the same call id. Received bytes collect in reader_ until they form a message,
 * and results for other calls are parked in early_. Once broken_ is set, calls throw until the
 * object is released or created anew.
 */
#include "platform/automation/dispatch_driver.h"

#include "platform/automation/activation.h"
#include "platform/automation/class_registration.h"
#include "platform/automation/client_wait.h"
#include "platform/automation/unix_socket.h"

#include <cerrno>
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
    : fd_(std::move(other.fd_)), broken_(std::exchange(other.broken_, false)),
      nextCall_(other.nextCall_), createStatus_(other.createStatus_),
      reader_(std::move(other.reader_)), early_(std::move(other.early_)) {}

DispatchDriver& DispatchDriver::operator=(DispatchDriver&& other) noexcept {
    if (this != &other) {
        // The connection held so far is released first, so that its server is told before the
        // descriptor is replaced.
        ReleaseDispatch();
        fd_ = std::move(other.fd_);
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
    // One deadline covers all attempts together, including the server's start and its answer.
    const auto deadline = Clock::now() + CurrentActivationLimits().startTimeout;
    for (int attempt = 0; attempt < kCreateAttempts && Clock::now() < deadline; ++attempt) {
        std::uint32_t status = 0;
        UniqueFd fd = ConnectOrStart(clsid, resolved.commands, deadline, status);
        // A failure to connect or start is final. Only a connection lost before the answer leads
        // to another attempt.
        if (!fd.Valid()) {
            createStatus_ = status;
            return false;
        }
        fd_ = std::move(fd);
        // Bytes left over from an earlier connection must not be read as the start of this one's
        // messages.
        reader_ = {};
        early_.clear();
        broken_ = false;
        wire::Create create;
        create.clsid = clsid;
        if (!SendAll(fd_.Get(), wire::Encode(create))) {
            fd_.Reset();
            continue;
        }
        // The server answers once it serves, after it has built its state.
        auto reply = Receive(&deadline);
        if (!reply) {
            fd_.Reset();
            continue;
        }
        const auto* created = std::get_if<wire::Created>(&*reply);
        // The version is judged before the status, so a server of another version is reported as a
        // mismatch whatever status it sent.
        if (created == nullptr || created->version != wire::kVersion || created->status != 0) {
            createStatus_ = created == nullptr                   ? status::kUnexpected
                            : created->version != wire::kVersion ? status::kVersionMismatch
                                                                 : created->status;
            fd_.Reset();
            return false;
        }
        createStatus_ = status::kOk;
        return true;
    }
    fd_.Reset();
    createStatus_ = status::kServerExecFailure;
    return false;
}

void DispatchDriver::ReleaseDispatch() {
    if (fd_.Valid()) {
        if (!broken_) {
            // The farewell is best effort: MSG_DONTWAIT keeps a full socket from blocking the
            // destructor, and MSG_NOSIGNAL avoids SIGPIPE when the server is gone.
            const auto frame = wire::Encode(wire::Release{});
            ::send(fd_.Get(), frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        fd_.Reset();
    }
    broken_ = false;
    reader_ = {};
    early_.clear();
    ReapStartedServers();
}

// Returns the next message, or nullopt when the connection closed or failed, the data was
// malformed or the deadline passed. A null deadline waits without limit.
std::optional<wire::Message> DispatchDriver::Receive(const Clock::time_point* deadline) {
    for (;;) {
        // Buffered messages come first: one recv can bring several, and the socket need not become
        // readable again for them.
        if (auto body = reader_.Next())
            return wire::Decode(*body); // nullopt for garbage: the connection is broken
        if (reader_.Broken())
            return std::nullopt;
        DWORD timeout = INFINITE;
        if (deadline != nullptr) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            // The cast drops fractions, so less than one millisecond left counts as expired.
            if (left.count() <= 0)
                return std::nullopt;
            timeout = static_cast<DWORD>(left.count());
        }
        if (!WaitReadable(fd_.Get(), timeout))
            return std::nullopt;
        std::uint8_t buffer[4096];
        // If the socket has nothing to read after all, this returns EAGAIN and the loop waits
        // again, instead of blocking where window messages are not served.
        const ssize_t n = ::recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return std::nullopt;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return std::nullopt;
        }
        reader_.Append({buffer, static_cast<std::size_t>(n)});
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
    call.args.assign(args.begin(), args.end());
    // Checked before anything is sent, so the connection stays usable after this error.
    if (call.args.size() > wire::kMaxArguments)
        throw DispatchError(status::kBadParamCount, "", StatusText(status::kBadParamCount));
    if (!SendAll(fd_.Get(), wire::Encode(call)))
        Broken();
    wire::Result result;
    for (;;) {
        if (auto it = early_.find(call.callId); it != early_.end()) {
            result = std::move(it->second);
            early_.erase(it);
            break;
        }
        auto message = Receive(nullptr);
        if (!message)
            Broken();
        auto* r = std::get_if<wire::Result>(&*message);
        if (r == nullptr)
            Broken();
        if (r->callId == call.callId) {
            result = std::move(*r);
            break;
        }
        // The wait handles window messages, and a call made from such a handler can read the
        // result of the call it interrupted.
        early_.emplace(r->callId, std::move(*r));
    }
    // Thrown before any output is written, so a failed call leaves the caller's arguments as they
    // were.
    if (result.status != 0)
        throw DispatchError(result.status, result.source,
                            result.description.empty() ? StatusText(result.status)
                                                       : result.description);
    // Outputs are matched by order among the ByRefUI4 arguments alone: with one plain argument
    // followed by two of these, outputs 5 and 9 go to the second and third. Arguments beyond the
    // outputs received keep their values.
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
