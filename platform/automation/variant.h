// Typed values of dispatch calls. Only the types the system's interfaces use
// travel: unsigned and signed 32-bit, signed 8-bit, and an unsigned 32-bit
// output argument. The type codes are the ones of OLE automation, so that a
// member table reads as its type library would.
#pragma once

#include <cstdint>
#include <optional>

namespace zk3x::automation {

enum class VarType : std::uint16_t {
    Empty = 0,        // VT_EMPTY: no value (a call without result)
    I4 = 3,           // VT_I4
    I1 = 16,          // VT_I1
    UI4 = 19,         // VT_UI4
    ByRefUI4 = 0x4013 // VT_BYREF | VT_UI4: an output the callee writes
};

bool IsKnownVarType(std::uint16_t code);
const char* VarTypeName(VarType type);

// A value with its type. The 32 bits hold the value as the type stores it:
// I4 and I1 keep their two's complement bits (I1 sign-extended), so that
// equal values compare equal whatever produced them.
class Variant {
public:
    constexpr Variant() = default;

    static constexpr Variant FromUI4(std::uint32_t v) { return Variant(VarType::UI4, v); }
    static constexpr Variant FromI4(std::int32_t v) {
        return Variant(VarType::I4, static_cast<std::uint32_t>(v));
    }
    static constexpr Variant FromI1(std::int8_t v) {
        return Variant(VarType::I1, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
    }
    static constexpr Variant OutUI4(std::uint32_t initial = 0) {
        return Variant(VarType::ByRefUI4, initial);
    }
    // Builds a value from its wire form; I1 is normalised to its sign-extended bits.
    static Variant FromBits(VarType type, std::uint32_t bits);

    constexpr VarType Type() const { return type_; }
    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool IsEmpty() const { return type_ == VarType::Empty; }

    // The value read as the named type, whatever it was stored as (a UI4
    // 0xFFFFFFFF reads as I4 -1). Callers that need range checks use ChangeType.
    constexpr std::uint32_t AsUI4() const { return bits_; }
    constexpr std::int32_t AsI4() const { return static_cast<std::int32_t>(bits_); }
    constexpr std::int8_t AsI1() const { return static_cast<std::int8_t>(bits_ & 0xFF); }
    // The numeric value the variant stands for.
    std::int64_t Value() const;

    // Writes an output argument; the type stays ByRefUI4.
    void SetOut(std::uint32_t v) { bits_ = v; }

    friend constexpr bool operator==(const Variant&, const Variant&) = default;

private:
    constexpr Variant(VarType t, std::uint32_t b) : type_(t), bits_(b) {}

    VarType type_ = VarType::Empty;
    std::uint32_t bits_ = 0;
};

// Converts between the value types by value, as automation coerces arguments:
// a value outside the target's range does not convert (nullopt). Empty
// converts to 0. Output arguments convert only to their own type.
std::optional<Variant> ChangeType(const Variant& v, VarType target);

} // namespace zk3x::automation
