#include "platform/window/ipc_wire.h"

#include <cstring>

namespace zk3x::window::wire {
namespace {

// Fixed part of a Message payload: hwnd, message, wParam, lParam, flags,
// copyDataKind, data length.
constexpr std::size_t kMessageFixed = 4 + 4 + 8 + 8 + 4 + 8 + 4;
constexpr std::size_t kReplySize = 4 + 8;

class Writer {
public:
    explicit Writer(std::vector<std::byte>& out) : out_(out) {}
    void U16(std::uint16_t v) { Bytes(v, 2); }
    void U32(std::uint32_t v) { Bytes(v, 4); }
    void U64(std::uint64_t v) { Bytes(v, 8); }
    void Raw(std::span<const std::byte> bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }

private:
    // Lowest byte first, whatever the machine's own order: U32(0x4D574B5A) appends 5A 4B 57 4D,
    // which is "ZKWM" in ASCII.
    void Bytes(std::uint64_t v, int count) {
        for (int i = 0; i < count; ++i)
            out_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    }
    std::vector<std::byte>& out_;
};

// Does no bounds checks of its own: the caller compares the length with what it is about to read.
// It only views the bytes, so the buffer must not change while a Reader is in use.
class Reader {
public:
    explicit Reader(std::span<const std::byte> in) : in_(in) {}
    std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
    std::uint64_t U64() { return Bytes(8); }
    std::span<const std::byte> Raw(std::size_t count) {
        auto part = in_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

private:
    std::uint64_t Bytes(int count) {
        std::uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift, which goes up to 56 and would overflow
        // an int.
        for (int i = 0; i < count; ++i)
            v |= static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(in_[pos_ + i]))
                 << (8 * i);
        pos_ += count;
        return v;
    }
    std::span<const std::byte> in_;
    std::size_t pos_ = 0;
};

bool IsMessageKind(Kind kind) {
    return kind == Kind::Send || kind == Kind::Post || kind == Kind::PostThread ||
           kind == Kind::Probe;
}

} // namespace

// Checks no limits: the caller keeps data within kMaxData and sets kHasCopyData when there is any,
// or Next at the other end calls the frame malformed. Five data bytes make a payload of 40 + 5 and
// a frame of 61 bytes.
std::vector<std::byte> Encode(const Frame& frame) {
    std::vector<std::byte> payload;
    Writer p(payload);
    if (frame.kind == Kind::Reply) {
        p.U32(frame.reply.error);
        p.U64(static_cast<std::uint64_t>(frame.reply.result));
    } else if (frame.kind != Kind::Cancel) {
        const Message& m = frame.message;
        p.U32(m.hwnd);
        p.U32(m.message);
        p.U64(m.wParam);
        p.U64(static_cast<std::uint64_t>(m.lParam));
        p.U32(m.flags);
        p.U64(m.copyDataKind);
        p.U32(static_cast<std::uint32_t>(m.data.size()));
        p.Raw(m.data);
    }
    std::vector<std::byte> out;
    out.reserve(kHeaderSize + payload.size());
    Writer w(out);
    w.U32(kMagic);
    w.U16(kVersion);
    w.U16(static_cast<std::uint16_t>(frame.kind));
    w.U32(static_cast<std::uint32_t>(payload.size()));
    w.U32(frame.id);
    w.Raw(payload);
    return out;
}

void FrameReader::Append(std::span<const std::byte> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

FrameReader::Status FrameReader::Next(Frame* frame) {
    if (buffer_.size() < kHeaderSize)
        return Status::NeedMore;
    Reader h(buffer_);
    const std::uint32_t magic = h.U32();
    const std::uint16_t version = h.U16();
    const auto kind = static_cast<Kind>(h.U16());
    const std::uint32_t length = h.U32();
    const std::uint32_t id = h.U32();
    if (magic != kMagic || version != kVersion || length > kMaxPayload)
        return Status::Malformed;
    if (kind != Kind::Reply && kind != Kind::Cancel && !IsMessageKind(kind))
        return Status::Malformed;
    // The length each kind may have, known before the payload arrives.
    const bool sized = kind == Kind::Reply    ? length == kReplySize
                       : kind == Kind::Cancel ? length == 0
                       : kind == Kind::Send
                           ? length >= kMessageFixed && length <= kMessageFixed + kMaxData
                           : length == kMessageFixed;
    if (!sized)
        return Status::Malformed;
    if (buffer_.size() < kHeaderSize + length)
        return Status::NeedMore;

    std::span<const std::byte> payload(buffer_.data() + kHeaderSize, length);
    Frame result;
    result.kind = kind;
    result.id = id;
    Reader p(payload);
    if (kind == Kind::Reply) {
        if (length != kReplySize)
            return Status::Malformed;
        result.reply.error = p.U32();
        result.reply.result = static_cast<std::int64_t>(p.U64());
    } else if (kind == Kind::Cancel) {
        if (length != 0)
            return Status::Malformed;
    } else {
        if (length < kMessageFixed)
            return Status::Malformed;
        Message& m = result.message;
        m.hwnd = p.U32();
        m.message = p.U32();
        m.wParam = p.U64();
        m.lParam = static_cast<std::int64_t>(p.U64());
        m.flags = p.U32();
        m.copyDataKind = p.U64();
        const std::uint32_t dataLength = p.U32();
        if (dataLength != length - kMessageFixed || dataLength > kMaxData)
            return Status::Malformed;
        if (dataLength != 0 && !(m.flags & kHasCopyData))
            return Status::Malformed;
        auto data = p.Raw(dataLength);
        m.data.assign(data.begin(), data.end());
    }
    buffer_.erase(buffer_.begin(),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + length));
    *frame = std::move(result);
    return Status::Ready;
}

} // namespace zk3x::window::wire
