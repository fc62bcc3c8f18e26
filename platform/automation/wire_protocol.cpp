#include "platform/automation/wire_protocol.h"

#include <algorithm>
#include <type_traits>

namespace zk3x::automation::wire {
namespace {

// Writes into a frame buffer behind the room for the length prefix. Every
// message is cut to the limits, so it never runs out of room.
class Writer {
public:
    explicit Writer(FrameBuffer& out) : out_(out) {}

    void U8(std::uint8_t v) { out_[pos_++] = v; }
    void U16(std::uint16_t v) {
        out_[pos_] = static_cast<std::uint8_t>(v);
        out_[pos_ + 1] = static_cast<std::uint8_t>(v >> 8);
        pos_ += 2;
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[pos_ + i] = static_cast<std::uint8_t>(v >> (8 * i));
        pos_ += 4;
    }
    void Guid(const GUID& g) {
        U32(g.Data1);
        U16(g.Data2);
        U16(g.Data3);
        for (auto b : g.Data4)
            U8(b);
    }
    void Value(const Variant& v) {
        U16(static_cast<std::uint16_t>(v.Type()));
        U32(v.Bits());
    }
    void Text(const std::string& s) {
        const auto n = std::min(s.size(), kMaxErrorText);
        U16(static_cast<std::uint16_t>(n));
        std::copy_n(s.data(), n, out_.data() + pos_);
        pos_ += n;
    }
    // Fills in the length prefix; the frame's size.
    std::size_t Finish() {
        const auto n = static_cast<std::uint32_t>(pos_ - 4);
        for (int i = 0; i < 4; ++i)
            out_[i] = static_cast<std::uint8_t>(n >> (8 * i));
        return pos_;
    }

private:
    FrameBuffer& out_;
    std::size_t pos_ = 4;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    bool U8(std::uint8_t& v) {
        if (pos_ >= in_.size())
            return false;
        v = in_[pos_++];
        return true;
    }
    // One bounds check a field: the compiler makes one load of the bytes.
    bool U16(std::uint16_t& v) {
        if (in_.size() - pos_ < 2)
            return false;
        const std::uint8_t* p = in_.data() + pos_;
        v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        pos_ += 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (in_.size() - pos_ < 4)
            return false;
        const std::uint8_t* p = in_.data() + pos_;
        v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        pos_ += 4;
        return true;
    }
    bool Guid(GUID& g) {
        if (!U32(g.Data1) || !U16(g.Data2) || !U16(g.Data3))
            return false;
        for (auto& b : g.Data4)
            if (!U8(b))
                return false;
        return true;
    }
    bool Value(Variant& v) {
        std::uint16_t type;
        std::uint32_t bits;
        if (!U16(type) || !U32(bits) || !IsKnownVarType(type))
            return false;
        v = Variant::FromBits(static_cast<VarType>(type), bits);
        // One encoding per value: an I1 is sign-extended, an Empty is 0.
        return v.Bits() == bits;
    }
    bool Values(ValueList& values) {
        std::uint8_t count;
        if (!U8(count) || count > kMaxArguments)
            return false;
        values.resize(count);
        for (auto& v : values)
            if (!Value(v))
                return false;
        return true;
    }
    bool Text(std::string& s) {
        std::uint16_t n;
        if (!U16(n) || n > kMaxErrorText || in_.size() - pos_ < n)
            return false;
        s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == in_.size(); }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

void WriteValues(Writer& w, const ValueList& values) {
    const auto n = std::min(values.size(), kMaxArguments);
    w.U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        w.Value(values[i]);
}

} // namespace

std::size_t EncodeTo(const Create& m, FrameBuffer& out) {
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(MessageType::Create));
    w.U32(m.magic);
    w.U16(m.version);
    w.Guid(m.clsid);
    return w.Finish();
}

std::size_t EncodeTo(const Created& m, FrameBuffer& out) {
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(MessageType::Created));
    w.U16(m.version);
    w.U32(m.status);
    return w.Finish();
}

std::size_t EncodeTo(const Invoke& m, FrameBuffer& out) {
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(MessageType::Invoke));
    w.U32(m.callId);
    w.U32(static_cast<std::uint32_t>(m.dispid));
    w.U8(static_cast<std::uint8_t>(m.kind));
    WriteValues(w, m.args);
    return w.Finish();
}

std::size_t EncodeTo(const Result& m, FrameBuffer& out) {
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(MessageType::Result));
    w.U32(m.callId);
    w.U32(m.status);
    w.Value(m.value);
    WriteValues(w, m.outputs);
    w.Text(m.source);
    w.Text(m.description);
    return w.Finish();
}

std::size_t EncodeTo(const Release&, FrameBuffer& out) {
    Writer w(out);
    w.U8(static_cast<std::uint8_t>(MessageType::Release));
    return w.Finish();
}

std::size_t EncodeTo(const Message& message, FrameBuffer& out) {
    return std::visit([&out](const auto& m) { return EncodeTo(m, out); }, message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
    FrameBuffer frame;
    const std::size_t n = EncodeTo(message, frame);
    return std::vector<std::uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {

// The alternative of kind T in `out`: the one there when it is of that kind
// (the decoder then writes every field), else a new one.
template <class T> T& Slot(Message& out) {
    if (auto* existing = std::get_if<T>(&out))
        return *existing;
    return out.emplace<T>();
}

} // namespace

bool DecodeInto(std::span<const std::uint8_t> body, Message& out) {
    if (body.size() > kMaxBody)
        return false;
    Reader r(body);
    std::uint8_t type;
    if (!r.U8(type))
        return false;
    bool ok = false;
    switch (static_cast<MessageType>(type)) {
    case MessageType::Create: {
        auto& m = Slot<Create>(out);
        ok = r.U32(m.magic) && r.U16(m.version) && r.Guid(m.clsid);
        break;
    }
    case MessageType::Created: {
        auto& m = Slot<Created>(out);
        ok = r.U16(m.version) && r.U32(m.status);
        break;
    }
    case MessageType::Invoke: {
        auto& m = Slot<Invoke>(out);
        std::uint32_t dispid;
        std::uint8_t kind;
        ok = r.U32(m.callId) && r.U32(dispid) && r.U8(kind) && IsKnownInvokeKind(kind) &&
             r.Values(m.args);
        if (ok) {
            m.dispid = static_cast<DISPID>(dispid);
            m.kind = static_cast<InvokeKind>(kind);
        }
        break;
    }
    case MessageType::Result: {
        auto& m = Slot<Result>(out);
        ok = r.U32(m.callId) && r.U32(m.status) && r.Value(m.value) &&
             m.value.Type() != VarType::ByRefUI4 && r.Values(m.outputs) && r.Text(m.source) &&
             r.Text(m.description);
        break;
    }
    case MessageType::Release:
        Slot<Release>(out);
        ok = true;
        break;
    }
    return ok && r.AtEnd();
}

std::optional<Message> Decode(std::span<const std::uint8_t> body) {
    std::optional<Message> out(std::in_place);
    if (!DecodeInto(body, *out))
        out.reset();
    return out;
}

std::span<std::uint8_t> FrameReader::Space() {
    if (!buffer_)
        buffer_ = std::make_unique<std::uint8_t[]>(kCapacity);
    // Move what is left of a partial frame to the front, so that a whole
    // frame always fits behind it.
    if (start_ == end_) {
        start_ = end_ = 0;
    } else if (start_ > 0 && kCapacity - end_ < kMaxFrame) {
        std::copy(buffer_.get() + start_, buffer_.get() + end_, buffer_.get());
        end_ -= start_;
        start_ = 0;
    }
    return {buffer_.get() + end_, kCapacity - end_};
}

void FrameReader::Commit(std::size_t n) {
    end_ += std::min(n, kCapacity - end_);
}

void FrameReader::Append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && !broken_) {
        const auto room = Space();
        if (room.empty()) {
            // Complete frames nobody took fill the buffer: a reader takes
            // them before it adds more.
            broken_ = true;
            return;
        }
        const std::size_t n = std::min(room.size(), bytes.size());
        std::copy_n(bytes.data(), n, room.data());
        Commit(n);
        bytes = bytes.subspan(n);
    }
}

std::optional<std::span<const std::uint8_t>> FrameReader::Next() {
    if (broken_ || Pending() < 4)
        return std::nullopt;
    const std::uint8_t* p = buffer_.get() + start_;
    const std::uint32_t n =
        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    if (n == 0 || n > kMaxBody) {
        broken_ = true;
        return std::nullopt;
    }
    if (Pending() - 4 < n)
        return std::nullopt;
    start_ += 4 + n;
    return std::span<const std::uint8_t>(p + 4, n);
}

} // namespace zk3x::automation::wire
