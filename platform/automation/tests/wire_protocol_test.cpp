/*
 * Tests the wire format and the typed values it carries. Messages are encoded, stripped of their
 * length prefix and decoded again, and spoiled copies of good bodies must be refused. The frame
 * reader gets the same frames as a byte stream and has to find the bodies in it. The last two
 * tests leave the wire and check how values convert and how arguments are fitted to a member's
 * signature.
 */
#include "platform/automation/member_signature.h"
#include "platform/automation/wire_protocol.h"

#include <gtest/gtest.h>

namespace zk3x::automation::wire {
namespace {

constexpr CLSID kClsid = {
    0xC573B3CB, 0x731E, 0x49ED, {0x9A, 0x6B, 0xC0, 0xB2, 0x07, 0x46, 0xE0, 0x78}};

// Drops the four-byte length prefix that Encode puts in front, since Decode takes the body alone.
std::vector<std::uint8_t> Body(const Message& m) {
    auto frame = Encode(m);
    return {frame.begin() + 4, frame.end()};
}

TEST(WireProtocol, EveryMessageSurvivesTheRoundTrip) {
    Create create;
    create.clsid = kClsid;
    Invoke invoke;
    invoke.callId = 77;
    invoke.dispid = 6;
    invoke.kind = InvokeKind::PropertyPut;
    // One argument of each VarType, with negative values to show that sign bits survive.
    invoke.args = {Variant::FromUI4(1), Variant::FromUI4(0x10000000), Variant::FromI4(-20),
                   Variant::FromI1(-1), Variant::OutUI4(5),           Variant()};
    Result result;
    result.callId = 77;
    result.status = status::kException;
    result.value = Variant::FromI4(-100);
    result.outputs = {Variant::OutUI4(0xFFFFFFFF)};
    result.source = "CSornaFWServiceDoc::GetLevel";
    result.description = "failed";
    const Message messages[] = {create, Created{kVersion, status::kFail}, invoke, result,
                                Release{}};
    for (const auto& m : messages) {
        auto decoded = Decode(Body(m));
        // Stops the test on failure, because the lines below dereference decoded without a check.
        ASSERT_TRUE(decoded) << m.index();
        ASSERT_EQ(decoded->index(), m.index());
    }
    // The loop compares only the message kind; the fields of three messages are checked from here
    // on.
    auto in = std::get<Invoke>(*Decode(Body(invoke)));
    EXPECT_EQ(in.callId, 77u);
    EXPECT_EQ(in.dispid, 6);
    EXPECT_EQ(in.kind, InvokeKind::PropertyPut);
    EXPECT_EQ(in.args, invoke.args);
    EXPECT_EQ(in.args[2].AsI4(), -20);
    EXPECT_EQ(in.args[3].AsI1(), -1);
    auto out = std::get<Result>(*Decode(Body(result)));
    EXPECT_EQ(out.value.AsI4(), -100);
    EXPECT_EQ(out.outputs, result.outputs);
    EXPECT_EQ(out.source, result.source);
    EXPECT_EQ(out.description, "failed");
    EXPECT_TRUE(std::get<Create>(*Decode(Body(create))).clsid == kClsid);
}

TEST(WireProtocol, DecodingIntoAUsedMessageKeepsNothingOfTheLastOne) {
    Result failed{9,        status::kException, Variant::FromI4(-1), {Variant::OutUI4(4)},
                  "source", "what went wrong"};
    // Its empty outputs and texts matter: anything left from failed would show up in them.
    Result plain{10, 0, Variant::FromUI4(3), {}, "", ""};
    Invoke call{11, 6, InvokeKind::PropertyGet, {Variant::FromUI4(1), Variant::FromUI4(0)}};
    Invoke bare{12, 2, InvokeKind::Method, {}};
    Message slot;
    // Each one after a message of the same kind (the slot is reused) and of
    // another kind (it is replaced), then compared with a fresh decoding.
    const Message sequence[] = {failed, plain, call, bare, failed, call, plain, Release{}, bare};
    for (const auto& m : sequence) {
        ASSERT_TRUE(DecodeInto(Body(m), slot)) << m.index();
        // Comparing whole frames covers every encoded field at once, so a leftover argument or
        // text makes them differ.
        EXPECT_EQ(Encode(slot), Encode(m)) << m.index();
    }
    // The slot still holds the last Invoke here, and a body that stops short must be refused all
    // the same.
    EXPECT_FALSE(DecodeInto(std::vector<std::uint8_t>{0x04, 1, 2}, slot));
}

TEST(WireProtocol, MalformedBodiesAreRejected) {
    // Byte offsets used below: type 0, callId 1 to 4, dispid 5 to 8, kind 9, count 10, value type
    // 11 and 12, value 13 to 16. A change to the layout moves them all.
    const auto invoke = Body(Invoke{1, 2, InvokeKind::Method, {Variant::FromUI4(3)}});
    // In this body the value's type sits at bytes 9 and 10, low byte first, so 0x13 and 0x40 make
    // 0x4013, ByRefUI4. A text length starts at byte 16.
    const auto result = Body(Result{1, 0, Variant::FromUI4(3), {}, "", ""});
    // Works on a copy, so the good body stays intact and calls can be nested to change several
    // bytes. An offset past the end throws instead of writing outside the body.
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
        b.at(at) = v;
        return b;
    };
    // Needs n no larger than the body, as the unsigned subtraction would wrap.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    auto plus = [](std::vector<std::uint8_t> b, std::uint8_t v) {
        b.push_back(v);
        return b;
    };
    // Invoke: type, callId(4), dispid(4), kind, count, {vt(2), value(4)}...
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
    } cases[] = {
        {"empty", {}},
        {"unknown type", {0x09}},
        {"type zero", {0x00}},
        {"create without clsid", cut(Body(Create{}), 16)},
        {"create one byte short", cut(Body(Create{}), 1)},
        {"created short", cut(Body(Created{}), 1)},
        {"invoke truncated in a value", cut(invoke, 2)},
        {"invoke with a trailing byte", plus(invoke, 0)},
        {"invoke of unknown kind", with(invoke, 9, 3)},
        {"invoke of kind 0", with(invoke, 9, 0)},
        {"invoke counting more values than it has", with(invoke, 10, 2)},
        {"invoke with too many values", with(invoke, 10, kMaxArguments + 1)},
        {"invoke of unknown value type", with(invoke, 11, 0x44)},
        {"invoke of byref I4", with(with(invoke, 11, 3), 12, 0x40)},
        {"result text longer than the body", with(result, 16, 9)},
        {"result text over the limit", with(with(result, 16, 0xFF), 17, 0xFF)},
        {"result value an output", with(with(result, 9, 0x13), 10, 0x40)},
        {"I1 not sign-extended", with(with(with(invoke, 11, 16), 13, 0x80), 14, 0)},
        {"Empty with bits", with(with(invoke, 11, 0), 13, 1)},
        {"release with payload", {0x05, 0x00}},
        {"oversized", std::vector<std::uint8_t>(kMaxBody + 1, 0x05)},
    };
    // The I1 row, for example, leaves the value bits at 0x00000080, whereas FromI1(-128) stores
    // 0xFFFFFF80; only the sign-extended form is accepted.
    for (const auto& c : cases)
        EXPECT_FALSE(Decode(c.body)) << c.what;
    // The unspoiled bodies must decode, otherwise the refusals above would prove nothing about the
    // bytes changed.
    EXPECT_TRUE(Decode(invoke));
    EXPECT_TRUE(Decode(result));
}

TEST(WireProtocol, FrameReaderReassemblesAndRefusesBadLengths) {
    auto a = Encode(Invoke{1, 5, InvokeKind::PropertyGet, {}});
    auto b = Encode(Release{});
    // Both frames lie back to back, so the reader has to find the boundary from the length prefix.
    std::vector<std::uint8_t> stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    FrameReader reader;
    // One byte at a time: a body comes out only when it is complete.
    int bodies = 0;
    for (auto byte : stream) {
        reader.Append({&byte, 1});
        while (auto body = reader.Next()) {
            ++bodies;
            EXPECT_TRUE(Decode(*body));
        }
    }
    EXPECT_EQ(bodies, 2);
    // No byte may stay behind once both bodies are out.
    EXPECT_EQ(reader.Pending(), 0u);

    for (std::uint32_t length : {0u, static_cast<std::uint32_t>(kMaxBody + 1), 0xFFFFFFFFu}) {
        FrameReader bad;
        // The prefix goes lowest byte first: a length of 0x1234 would be 34 12 00 00.
        std::uint8_t prefix[4] = {
            static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
        bad.Append(prefix);
        // No body byte was sent, so the length alone must condemn the stream. Next returns nothing
        // for an incomplete frame too; Broken tells the two apart.
        EXPECT_FALSE(bad.Next());
        EXPECT_TRUE(bad.Broken()) << length;
    }
}

TEST(DispatchValues, ConversionKeepsValuesAndRefusesWhatDoesNotFit) {
    struct Case {
        Variant from;
        VarType to;
        // Nullopt means the conversion must be refused. The 64 bits hold both the UI4 and the I4
        // range, so 0xFFFFFFFF and -1 stay different numbers.
        std::optional<std::int64_t> value;
    } cases[] = {
        {Variant::FromI4(-20), VarType::I4, -20},
        {Variant::FromI4(1), VarType::I1, 1},
        {Variant::FromI4(-128), VarType::I1, -128},
        {Variant::FromI4(128), VarType::I1, std::nullopt},
        {Variant::FromI4(-1), VarType::UI4, std::nullopt},
        {Variant::FromUI4(0xFFFFFFFF), VarType::I4, std::nullopt},
        {Variant::FromUI4(0x7FFFFFFF), VarType::I4, 0x7FFFFFFF},
        {Variant::FromI1(-5), VarType::I4, -5},
        {Variant(), VarType::UI4, 0},
        {Variant::OutUI4(3), VarType::UI4, std::nullopt},
        {Variant::FromUI4(3), VarType::ByRefUI4, std::nullopt},
    };
    for (const auto& c : cases) {
        auto v = ChangeType(c.from, c.to);
        // Checks first that both sides agree on whether there is a value, so that c.value can be
        // dereferenced below.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.from.Value();
        if (v) {
            EXPECT_EQ(v->Type(), c.to);
            EXPECT_EQ(v->Value(), *c.value);
        }
    }
    // FromBits widens 0xFF to 0xFFFFFFFF, the bits FromI1(-1) stores; without that the two would
    // compare unequal.
    EXPECT_EQ(Variant::FromBits(VarType::I1, 0xFF), Variant::FromI1(-1));
}

TEST(DispatchValues, ArgumentsAreCoercedToTheMember) {
    const MemberSignature put{6,       InvokeKind::PropertyPut,
                              "Level", VarType::Empty,
                              3,       {VarType::UI4, VarType::UI4, VarType::I4},
                              {}};
    const MemberSignature outs{
        12, InvokeKind::Method, "GetASIOBufferSettings", VarType::UI4, 1, {VarType::ByRefUI4}, {}};
    std::vector<Variant> args = {Variant::FromI4(1), Variant::FromI4(0), Variant::FromI4(-20)};
    EXPECT_EQ(CoerceArguments(put, args), status::kOk);
    // The I4 passed in was replaced in the vector itself by a UI4 of the same value.
    EXPECT_EQ(args[0].Type(), VarType::UI4);
    EXPECT_EQ(args[2].AsI4(), -20);
    std::vector<Variant> two(2, Variant::FromUI4(1));
    EXPECT_EQ(CoerceArguments(put, two), status::kBadParamCount);
    std::vector<Variant> negative = {Variant::FromI4(-1), Variant::FromI4(0), Variant::FromI4(0)};
    // The type could convert but -1 lies outside UI4, hence overflow and not a type mismatch.
    EXPECT_EQ(CoerceArguments(put, negative), status::kOverflow);
    std::vector<Variant> value = {Variant::FromUI4(0)};
    // A plain UI4 cannot stand in for an output argument, even though the number would fit.
    EXPECT_EQ(CoerceArguments(outs, value), status::kTypeMismatch);
    const MemberSignature table[] = {put, outs};
    // Names match whatever their case, but the kind must match too: the same name asked for as a
    // PropertyGet finds nothing. The result points into the table, so it is valid only as long as
    // the table.
    EXPECT_EQ(FindMember(table, "level", InvokeKind::PropertyPut), &table[0]);
    EXPECT_EQ(FindMember(table, "LEVEL", InvokeKind::PropertyGet), nullptr);
    EXPECT_EQ(FindMember(table, 12, InvokeKind::Method), &table[1]);
}

} // namespace
} // namespace zk3x::automation::wire
