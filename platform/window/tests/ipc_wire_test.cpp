/*
 * Tests the byte format shared by Encode and FrameReader entirely in memory. One sample Send frame
 * serves both directions: it must survive being fed in single bytes, and after one aimed change to
 * its encoded bytes the reader must report Malformed. The offsets used by the cases belong to the
 * format, so a change to the header or the Send layout has to be followed here.
 */
#include "platform/window/ipc_wire.h"

#include <gtest/gtest.h>

namespace wire = zk3x::window::wire;

namespace {

// The flag, the kind and the four data bytes are set together because the malformed cases break
// the agreement between them. The negative lParam makes a lost sign show up.
wire::Frame SampleSend() {
    wire::Frame frame;
    frame.kind = wire::Kind::Send;
    frame.id = 77;
    frame.message.hwnd = 0x12345;
    frame.message.message = 0x4A;
    frame.message.wParam = 3;
    frame.message.lParam = -2;
    frame.message.flags = wire::kHasCopyData;
    frame.message.copyDataKind = 3;
    frame.message.data = {std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    return frame;
}

TEST(IpcWireTest, RoundTripAcrossArbitraryChunks) {
    wire::Frame reply;
    reply.kind = wire::Kind::Reply;
    reply.id = 78;
    reply.reply = {1400, -1};
    auto bytes = wire::Encode(SampleSend());
    const auto second = wire::Encode(reply);
    bytes.insert(bytes.end(), second.begin(), second.end());

    wire::FrameReader reader;
    std::vector<wire::Frame> frames;
    // The two frames lie back to back, so the reader must stop at the end of the first and keep
    // what follows. Draining after every byte takes each frame as soon as its last byte is in.
    for (std::byte b : bytes) { // one byte at a time: the worst split
        reader.Append(std::span<const std::byte>(&b, 1));
        wire::Frame frame;
        while (reader.Next(&frame) == wire::FrameReader::Status::Ready)
            frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 77u);
    EXPECT_EQ(frames[0].message.hwnd, 0x12345u);
    EXPECT_EQ(frames[0].message.lParam, -2);
    EXPECT_EQ(frames[0].message.data, SampleSend().message.data);
    EXPECT_EQ(frames[1].kind, wire::Kind::Reply);
    EXPECT_EQ(frames[1].reply.error, 1400u);
    EXPECT_EQ(frames[1].reply.result, -1);
    EXPECT_TRUE(reader.Empty());
}

// Writes lowest byte first, in place: 5 becomes 05 00 00 00. The vector must already hold at + 4
// bytes.
void Put32(std::vector<std::byte>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

TEST(IpcWireTest, MalformedFramesAreRecognised) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::byte>&)> spoil;
    } cases[] = {
        {"magic", [](auto& b) { b[0] = std::byte{'X'}; }},
        {"version", [](auto& b) { b[4] = std::byte{9}; }},
        {"kind", [](auto& b) { b[6] = std::byte{0x55}; }},
        {"huge length", [](auto& b) { Put32(b, 8, 0xFFFFFFF0u); }},
        {"data length disagrees", [](auto& b) { Put32(b, wire::kHeaderSize + 36, 5); }},
        {"data without the flag", [](auto& b) { Put32(b, wire::kHeaderSize + 24, 0); }},
        {"reply of the wrong size", [](auto& b) { b[6] = std::byte{5}; }},
        {"cancel with a payload", [](auto& b) { b[6] = std::byte{6}; }},
    };
    for (const auto& c : cases) {
        // A fresh encoding for each case keeps the changes apart. The huge length must be refused
        // at once rather than answered with NeedMore, and a data length of 5 contradicts the
        // sample's four bytes.
        auto bytes = wire::Encode(SampleSend());
        c.spoil(bytes);
        wire::FrameReader reader;
        reader.Append(bytes);
        wire::Frame frame;
        EXPECT_EQ(reader.Next(&frame), wire::FrameReader::Status::Malformed) << c.name;
    }
    // The valid counterpart of the last case: a Cancel without payload is a whole frame.
    wire::Frame cancel;
    cancel.kind = wire::Kind::Cancel;
    cancel.id = 9;
    wire::FrameReader reader;
    reader.Append(wire::Encode(cancel));
    wire::Frame read;
    ASSERT_EQ(reader.Next(&read), wire::FrameReader::Status::Ready);
    EXPECT_EQ(read.kind, wire::Kind::Cancel);
    EXPECT_EQ(read.id, 9u);
    EXPECT_TRUE(reader.Empty());

    // One missing byte is not an error, only a reason to wait.
    wire::FrameReader partial;
    auto bytes = wire::Encode(SampleSend());
    partial.Append(std::span<const std::byte>(bytes.data(), bytes.size() - 1));
    wire::Frame frame;
    EXPECT_EQ(partial.Next(&frame), wire::FrameReader::Status::NeedMore);
}

} // namespace
