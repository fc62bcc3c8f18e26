#include "platform/window/ipc_server.h"

#include "platform/base/clock.h"
#include "platform/base/win_errors.h"
#include "platform/window/ipc_client.h"
#include "platform/window/ipc_wire.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace zk3x::window::detail {
namespace {

class Connection;
void Serve(const std::shared_ptr<Connection>& connection, wire::Frame frame);

// One peer thread's connection, kept open for all its requests. The server
// thread reads it, and so does, while it waits, a thread whose windows it
// has sent to (whoever takes the read lock first hands the frames on, in
// order). Replies are written by whichever thread completes a send, so
// writes and the close are serialised. The descriptor stays open until the
// last holder lets go, so that no poll ever looks at a reused number.
class Connection final : public PeerStream, public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() override {
        Close();
        ::close(fd_);
    }

    int Fd() const override { return fd_; }
    bool Ended() const override { return ended_; }
    bool Busy() const override { return busy_; }

    void TryRead() override {
        std::unique_lock guard(readLock_, std::try_to_lock);
        if (guard.owns_lock() && !ended_ && !ReadLocked())
            Close();
    }

    // The socket server thread's read. False when the connection is to be
    // closed.
    bool Read() {
        busy_ = true; // before the lock: a sharing thread that holds it need not wake again
        bool ok = false;
        {
            std::lock_guard guard(readLock_);
            ok = !ended_ && ReadLocked();
            // A frame begun and not finished is timed from its first bytes.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            if (reader_.Empty())
                unfinishedSince_ = 0;
            else if (unfinishedSince_ == 0)
                unfinishedSince_ = now;
        }
        busy_ = false;
        return ok;
    }

    // A peer that began a frame and stopped sending holds memory and a
    // connection: it is closed after the frame's time-out.
    bool UnfinishedTooLong() const {
        const auto since = unfinishedSince_.load();
        if (since == 0)
            return false;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::chrono::steady_clock::duration(now - since) >
               std::chrono::milliseconds(wire::kUnfinishedFrameTimeoutMs);
    }
    bool Unfinished() const { return unfinishedSince_.load() != 0; }

    // Lets the queue of a thread whose windows this connection sends to
    // read it too.
    void ShareWith(const std::shared_ptr<ThreadQueue>& queue) {
        {
            std::lock_guard guard(lock_);
            for (const auto& weak : sharedWith_)
                if (weak.lock() == queue)
                    return;
            if (sharedWith_.size() >= 4)
                return; // a connection sends to a few threads at most
            sharedWith_.push_back(queue);
        }
        queue->AddPeerStream(shared_from_this());
    }

    void Write(const std::vector<std::byte>& bytes) {
        std::lock_guard guard(lock_);
        std::size_t written = 0;
        while (!closed_ && written < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + written, bytes.size() - written,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 1000) <= 0)
                    break; // a peer that doesn't read loses its reply
            } else {
                break;
            }
        }
        // A reply cut short would garble every frame after it: end the
        // connection instead (the server thread sees it and closes it).
        if (!closed_ && written < bytes.size())
            ::shutdown(fd_, SHUT_RDWR);
    }

    void Close() {
        std::unordered_map<std::uint32_t, std::weak_ptr<SentMessage>> pending;
        {
            std::lock_guard guard(lock_);
            if (closed_)
                return;
            closed_ = true;
            ended_ = true;
            // Every poll on it wakes and lets go; the descriptor is closed
            // with the last holder.
            ::shutdown(fd_, SHUT_RDWR);
            pending.swap(pending_);
        }
        // Nobody waits for these any more.
        for (auto& [id, weak] : pending)
            if (auto message = weak.lock())
                message->abandoned = true;
    }

    void Track(std::uint32_t id, const std::shared_ptr<SentMessage>& message) {
        std::lock_guard guard(lock_);
        // Sends skipped as abandoned never report back: sweep them out here.
        std::erase_if(pending_, [](const auto& entry) { return entry.second.expired(); });
        pending_[id] = message;
    }

    void Forget(std::uint32_t id) {
        std::lock_guard guard(lock_);
        pending_.erase(id);
    }

    // The sender stopped waiting: a send its receiver has not begun is dropped.
    void Cancel(std::uint32_t id) {
        std::shared_ptr<SentMessage> message;
        {
            std::lock_guard guard(lock_);
            auto it = pending_.find(id);
            if (it == pending_.end())
                return;
            message = it->second.lock();
            pending_.erase(it);
        }
        if (message)
            message->abandoned = true;
    }

private:
    // Read lock held. False when the connection is to be closed.
    bool ReadLocked() {
        std::byte buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0)
                return false;
            reader_.Append(std::span<const std::byte>(buffer, static_cast<std::size_t>(n)));
            for (;;) {
                wire::Frame frame;
                const auto status = reader_.Next(&frame);
                if (status == wire::FrameReader::Status::NeedMore)
                    break;
                if (status == wire::FrameReader::Status::Malformed ||
                    frame.kind == wire::Kind::Reply)
                    return false;
                Serve(shared_from_this(), std::move(frame));
            }
        }
        return true;
    }

    std::mutex lock_;
    const int fd_;
    bool closed_ = false;
    std::atomic<bool> ended_{false};
    std::unordered_map<std::uint32_t, std::weak_ptr<SentMessage>> pending_;
    std::vector<std::weak_ptr<ThreadQueue>> sharedWith_;

    std::mutex readLock_;
    std::atomic<bool> busy_{false}; // the server thread reads
    wire::FrameReader reader_;
    std::atomic<std::int64_t> unfinishedSince_{0}; // steady-clock ticks; 0: none
};

void Reply(const std::shared_ptr<Connection>& connection, std::uint32_t id, DWORD error,
           LRESULT result) {
    wire::Frame frame;
    frame.kind = wire::Kind::Reply;
    frame.id = id;
    frame.reply.error = error;
    frame.reply.result = result;
    connection->Write(wire::Encode(frame));
}

std::shared_ptr<Window> AliveWindow(std::uint32_t handle) {
    auto window = LocalWindow(ToHwnd(handle));
    if (!window || window->state != Window::State::Alive)
        return nullptr;
    return window;
}

// Handles one request. Everything in it comes from another process and is
// checked here again, whatever the sender did.
void Serve(const std::shared_ptr<Connection>& connection, wire::Frame frame) {
    wire::Message& m = frame.message;
    const bool hasCopyData = (m.flags & wire::kHasCopyData) != 0;
    switch (frame.kind) {
    case wire::Kind::Probe:
        Reply(connection, frame.id, AliveWindow(m.hwnd) ? 0 : ERROR_INVALID_WINDOW_HANDLE, 0);
        return;
    case wire::Kind::Post:
    case wire::Kind::PostThread: {
        if (hasCopyData || CarriesPointers(m.message, m.wParam, m.lParam)) {
            Reply(connection, frame.id, ERROR_MESSAGE_SYNC_ONLY, 0);
            return;
        }
        MSG msg{nullptr, m.message, m.wParam, m.lParam, GetTickCount(), {}};
        std::shared_ptr<ThreadQueue> queue;
        DWORD error = ERROR_INVALID_WINDOW_HANDLE;
        if (frame.kind == wire::Kind::Post) {
            if (auto window = AliveWindow(m.hwnd)) {
                queue = window->queue;
                msg.hwnd = ToHwnd(m.hwnd);
            }
        } else {
            queue = QueueOfThread(m.hwnd);
            error = ERROR_INVALID_THREAD_ID;
        }
        if (!queue || !queue->Accepting()) {
            Reply(connection, frame.id, error, 0);
            return;
        }
        // The answer goes first: the message may end this process (SC_CLOSE
        // to the last window) before a reply written afterwards would leave.
        Reply(connection, frame.id, 0, 0);
        queue->PushPosted(msg);
        return;
    }
    case wire::Kind::Send: {
        const bool isCopyData = m.message == WM_COPYDATA;
        if (isCopyData != hasCopyData ||
            (!isCopyData && CarriesPointers(m.message, m.wParam, m.lParam))) {
            Reply(connection, frame.id, ERROR_INVALID_PARAMETER, 0);
            return;
        }
        auto window = AliveWindow(m.hwnd);
        if (!window) {
            Reply(connection, frame.id, ERROR_INVALID_WINDOW_HANDLE, 0);
            return;
        }
        if ((m.flags & wire::kAbortIfHung) && window->queue->IsHung()) {
            Reply(connection, frame.id, ERROR_TIMEOUT, 0);
            return;
        }
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = m.hwnd;
        sent->message = m.message;
        sent->wParam = m.wParam;
        sent->lParam = m.lParam;
        sent->unicode = (m.flags & wire::kUnicode) != 0;
        if (isCopyData) {
            sent->ownsCopyData = true;
            sent->data = std::move(m.data);
            sent->copyData.dwData = m.copyDataKind;
            sent->copyData.cbData = static_cast<DWORD>(sent->data.size());
            sent->copyData.lpData = sent->data.empty() ? nullptr : sent->data.data();
            sent->lParam = reinterpret_cast<LPARAM>(&sent->copyData);
        }
        const std::uint32_t id = frame.id;
        std::weak_ptr<Connection> weak = connection;
        sent->onDone = [weak, id](LRESULT result, DWORD error) {
            if (auto c = weak.lock()) {
                c->Forget(id);
                Reply(c, id, error, result);
            }
        };
        connection->Track(id, sent);
        if (!window->queue->PushSent(sent)) {
            sent->Complete(0, ERROR_INVALID_WINDOW_HANDLE);
            return;
        }
        connection->ShareWith(window->queue);
        return;
    }
    case wire::Kind::Cancel:
        connection->Cancel(frame.id);
        return;
    case wire::Kind::Reply:
        break;
    }
}

class SocketServer {
public:
    bool Start() {
        const auto path = SocketPath(::getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.native().size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (listenFd_ < 0)
            return false;
        ::unlink(path.c_str()); // left by an earlier process with our pid
        if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 64) != 0) {
            ::close(listenFd_);
            listenFd_ = -1;
            return false;
        }
        ::chmod(path.c_str(), 0600);
        path_ = path.native();
        std::thread([this] { Run(); }).detach();
        return true;
    }

    const std::string& Path() const { return path_; }

private:
    void Run() {
        std::vector<std::shared_ptr<Connection>> connections;
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({listenFd_, POLLIN, 0});
            bool unfinished = false;
            for (const auto& c : connections) {
                fds.push_back({c->Fd(), POLLIN, 0});
                unfinished = unfinished || c->Unfinished();
            }
            if (::poll(fds.data(), fds.size(), unfinished ? 1000 : -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            std::vector<std::shared_ptr<Connection>> keep;
            for (std::size_t i = 0; i < connections.size(); ++i) {
                if ((fds[i + 1].revents == 0 || connections[i]->Read()) &&
                    !connections[i]->UnfinishedTooLong())
                    keep.push_back(connections[i]);
                else
                    connections[i]->Close();
            }
            connections.swap(keep);
            if (fds[0].revents & POLLIN)
                Accept(connections);
        }
    }

    void Accept(std::vector<std::shared_ptr<Connection>>& connections) {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            ucred credentials{};
            socklen_t length = sizeof credentials;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
                credentials.uid != ::geteuid()) {
                ::close(fd); // only the user's own processes reach the windows
                continue;
            }
            connections.push_back(std::make_shared<Connection>(fd));
        }
    }

    int listenFd_ = -1;
    std::string path_;
};

SocketServer* server = nullptr;

void RemoveSocket() {
    if (server != nullptr)
        ::unlink(server->Path().c_str());
}

} // namespace

void EnsureSocketServer() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto* candidate = new SocketServer; // lives as long as the process
        if (candidate->Start()) {
            server = candidate;
            std::atexit(RemoveSocket);
        } else {
            delete candidate;
        }
    });
}

} // namespace zk3x::window::detail
