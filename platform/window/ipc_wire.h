// The frames that carry window messages between processes of the user over
// a stream socket. Every frame is a fixed header followed by a payload:
//
//   u32 magic "ZKWM"   u16 version   u16 kind   u32 payload length   u32 id
//
// all little-endian; the reply to a request carries the request's id. A
// connection stays open for the requests that follow, several may be under
// way on it at once, and their replies may come in any order. A frame
// that is too long, of an unknown version or kind, or whose payload does not
// have the size its kind requires is malformed: the receiver closes the
// connection and goes on serving the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk3x::window::wire {

inline constexpr std::uint32_t kMagic = 0x4D574B5Au; // "ZKWM"
// 2: connections are kept, and a sender that stops waiting cancels.
inline constexpr std::uint16_t kVersion = 2;
inline constexpr std::size_t kHeaderSize = 16;
// WM_COPYDATA blocks above this are refused by the sender and the receiver
// (the notifications carry 8 bytes). Each kind has its one payload size, or
// for a Send a bounded one, checked from the header before the payload is
// taken in, so a connection never holds more than one bounded frame unfinished.
inline constexpr std::uint32_t kMaxData = 64u << 10;
inline constexpr std::uint32_t kMaxPayload = kMaxData + 64;
// A frame begun but not finished within this long closes its connection.
inline constexpr int kUnfinishedFrameTimeoutMs = 5000;

enum class Kind : std::uint16_t {
    Send = 1,       // Message, wait for the procedure's result
    Post = 2,       // Message to a window's queue
    PostThread = 3, // Message to a thread's queue (hwnd is the thread id)
    Probe = 4,      // does the window exist?
    Reply = 5,
    // The sender stopped waiting for request `id` (no payload, no reply):
    // a send not yet begun is dropped.
    Cancel = 6,
};

// Flags of a Message.
inline constexpr std::uint32_t kHasCopyData = 0x1;
inline constexpr std::uint32_t kUnicode = 0x2;
inline constexpr std::uint32_t kAbortIfHung = 0x4;

struct Message {
    std::uint32_t hwnd = 0; // or the thread id of PostThread
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint32_t flags = 0;
    std::uint64_t copyDataKind = 0; // COPYDATASTRUCT::dwData
    std::vector<std::byte> data;    // COPYDATASTRUCT::lpData[0 .. cbData)
};

struct Reply {
    std::uint32_t error = 0; // 0, or the receiver's ERROR_* code
    std::int64_t result = 0;
};

struct Frame {
    Kind kind = Kind::Reply;
    std::uint32_t id = 0;
    Message message; // Send, Post, PostThread, Probe (Cancel has none)
    Reply reply;     // Reply
};

std::vector<std::byte> Encode(const Frame& frame);

// Splits frames off the front of a byte stream.
class FrameReader {
public:
    enum class Status { NeedMore, Ready, Malformed };

    void Append(std::span<const std::byte> bytes);
    // Ready moves the first complete frame into *frame and drops its bytes.
    Status Next(Frame* frame);
    bool Empty() const { return buffer_.empty(); }

private:
    std::vector<std::byte> buffer_;
};

} // namespace zk3x::window::wire
