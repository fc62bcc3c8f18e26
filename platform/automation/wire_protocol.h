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

#include <cstddef>
#include <cstdint>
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
    std::vector<Variant> args;
};

struct Result {
    std::uint32_t callId = 0;
    std::uint32_t status = 0;
    Variant value;
    std::vector<Variant> outputs; // the output arguments, in argument order
    std::string source;           // for a failed call
    std::string description;
};

struct Release {};

using Message = std::variant<Create, Created, Invoke, Result, Release>;

// The frame for a message (length prefix included). Fields beyond the limits
// (too many arguments, long texts) are cut to them.
std::vector<std::uint8_t> Encode(const Message& message);

// Decodes one body (without the length prefix).
std::optional<Message> Decode(std::span<const std::uint8_t> body);

// Collects bytes from a stream and hands out complete bodies. A length of 0
// or beyond kMaxBody makes the stream broken for good.
class FrameReader {
public:
    void Append(std::span<const std::uint8_t> bytes);
    // The next complete body, if one is there.
    std::optional<std::vector<std::uint8_t>> Next();
    bool Broken() const { return broken_; }
    std::size_t Pending() const { return buffer_.size() - start_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

} // namespace zk3x::automation::wire
