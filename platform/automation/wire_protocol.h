// The messages between a dispatch client and the local server, and their
// binary form. Every message travels as a frame: a 32-bit little-endian
// length, then that many bytes of body; the body starts with the message
// type. A connection carries one automation object: it opens with a Create
// for a class, then any number of Invoke calls, each answered by a Result in
// order, and ends with Release or with the connection.
//
// The decoder trusts nothing: a body that is short, long, of an unknown type
// or with out-of-range fields decodes to nullopt, and the server then drops
// that one connection.
#pragma once

#include "platform/automation/dispatch_types.h"
#include "platform/automation/variant.h"
#include "platform/base/win_types.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zk3x::automation::wire {

inline constexpr std::uint32_t kMagic = 0x41334B5A; // "ZK3A" in the frame's byte order
inline constexpr std::uint16_t kVersion = 1;
// Largest body either side accepts; a call with its arguments and a reply
// with an error text fit many times over.
inline constexpr std::size_t kMaxBody = 4096;
inline constexpr std::size_t kMaxArguments = 16;
inline constexpr std::size_t kMaxErrorText = 1024;

enum class MessageType : std::uint8_t {
    Create = 1,
    Created = 2,
    Invoke = 3,
    Result = 4,
    Release = 5,
};

// Up to kMaxArguments values held in place, so that a call and its answer
// are built and read without the heap. Adding beyond the capacity is ignored
// (the decoder refuses such counts before it gets here).
class ValueList {
public:
    ValueList() = default;
    ValueList(std::initializer_list<Variant> values) { assign(values.begin(), values.end()); }
    template <class It> void assign(It first, It last) {
        size_ = 0;
        for (; first != last && size_ < kMaxArguments; ++first)
            values_[size_++] = *first;
    }
    void push_back(const Variant& v) {
        if (size_ < kMaxArguments)
            values_[size_++] = v;
    }
    void resize(std::size_t n) {
        n = std::min(n, kMaxArguments);
        for (std::size_t i = size_; i < n; ++i)
            values_[i] = Variant();
        size_ = n;
    }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Variant* data() { return values_.data(); }
    const Variant* data() const { return values_.data(); }
    Variant* begin() { return values_.data(); }
    Variant* end() { return values_.data() + size_; }
    const Variant* begin() const { return values_.data(); }
    const Variant* end() const { return values_.data() + size_; }
    Variant& operator[](std::size_t i) { return values_[i]; }
    const Variant& operator[](std::size_t i) const { return values_[i]; }
    friend bool operator==(const ValueList& a, const ValueList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<Variant, kMaxArguments> values_{};
    std::size_t size_ = 0;
};

struct Create {
    std::uint32_t magic = kMagic;
    std::uint16_t version = kVersion;
    CLSID clsid{};
};

struct Created {
    std::uint16_t version = kVersion;
    std::uint32_t status = 0;
};

struct Invoke {
    std::uint32_t callId = 0;
    DISPID dispid = 0;
    InvokeKind kind = InvokeKind::Method;
    ValueList args;
};

struct Result {
    std::uint32_t callId = 0;
    std::uint32_t status = 0;
    Variant value;
    ValueList outputs;  // the output arguments, in argument order
    std::string source; // for a failed call
    std::string description;
};

struct Release {};

using Message = std::variant<Create, Created, Invoke, Result, Release>;

// The largest frame, length prefix included.
inline constexpr std::size_t kMaxFrame = 4 + kMaxBody;
using FrameBuffer = std::array<std::uint8_t, kMaxFrame>;

// Writes the frame for a message (length prefix included) into `out` and
// returns its size. Fields beyond the limits (too many arguments, long
// texts) are cut to them, so every message fits.
std::size_t EncodeTo(const Message& message, FrameBuffer& out);
// The same for a message of a known kind, which is then not first copied
// into a Message (a call or a reply on every round trip).
std::size_t EncodeTo(const Create& message, FrameBuffer& out);
std::size_t EncodeTo(const Created& message, FrameBuffer& out);
std::size_t EncodeTo(const Invoke& message, FrameBuffer& out);
std::size_t EncodeTo(const Result& message, FrameBuffer& out);
std::size_t EncodeTo(const Release& message, FrameBuffer& out);
// The same frame as a vector of its own.
std::vector<std::uint8_t> Encode(const Message& message);

// Decodes one body (without the length prefix).
std::optional<Message> Decode(std::span<const std::uint8_t> body);
// The same into `out`, whose alternative is reused when the body is of the
// same kind, so that the message is neither built twice nor moved; false
// (and `out` of no use) when the body is not a message.
bool DecodeInto(std::span<const std::uint8_t> body, Message& out);

// Collects bytes from a stream and hands out complete bodies. A length of 0
// or beyond kMaxBody makes the stream broken for good. A reader reads the
// socket straight into Space() and Commit()s what arrived; a body handed out
// by Next() points into the reader and stays valid until the next Space()
// or Append().
class FrameReader {
public:
    FrameReader() = default;
    FrameReader(FrameReader&&) noexcept = default;
    FrameReader& operator=(FrameReader&&) noexcept = default;

    // Free room after the bytes held (never empty: a whole frame always fits).
    std::span<std::uint8_t> Space();
    void Commit(std::size_t n);
    void Append(std::span<const std::uint8_t> bytes);
    // The next complete body, if one is there.
    std::optional<std::span<const std::uint8_t>> Next();
    bool Broken() const { return broken_; }
    std::size_t Pending() const { return end_ - start_; }

private:
    static constexpr std::size_t kCapacity = 2 * kMaxFrame;
    std::unique_ptr<std::uint8_t[]> buffer_; // made on first use
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool broken_ = false;
};

} // namespace zk3x::automation::wire
