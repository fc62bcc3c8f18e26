/*
 * Names, rebuilds and converts the typed values of dispatch calls. ChangeType reads a value
 * through Value as a 64-bit number, wide enough for both signed and unsigned 32-bit ranges, and
 * range-checks it before building the target type.
 */
#include "platform/automation/variant.h"

namespace zk3x::automation {

bool IsKnownVarType(std::uint16_t code) {
    switch (static_cast<VarType>(code)) {
    case VarType::Empty:
    case VarType::I4:
    case VarType::I1:
    case VarType::UI4:
    case VarType::ByRefUI4:
        return true;
    }
    return false;
}

const char* VarTypeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return "EMPTY";
    case VarType::I4:
        return "I4";
    case VarType::I1:
        return "I1";
    case VarType::UI4:
        return "UI4";
    case VarType::ByRefUI4:
        return "PTR(UI4)";
    }
    return "?";
}

Variant Variant::FromBits(VarType type, std::uint32_t bits) {
    switch (type) {
    case VarType::Empty:
        return Variant();
    case VarType::I1:
        // Rebuilt from the low byte, so 0x80 becomes 0xFFFFFF80. The wire reader compares the bits
        // afterwards to notice such a change.
        return FromI1(static_cast<std::int8_t>(bits & 0xFF));
    default:
        return Variant(type, bits);
    }
}

std::int64_t Variant::Value() const {
    switch (type_) {
    case VarType::I4:
    case VarType::I1:
        // I1 is stored sign-extended, so both signed types read alike.
        return AsI4();
    case VarType::Empty:
        return 0;
    default:
        // Stays unsigned: a UI4 of 0xFFFFFFFF gives 4294967295, not -1.
        return bits_;
    }
}

std::optional<Variant> ChangeType(const Variant& v, VarType target) {
    // Must come first: an output argument passes only here, since the next check refuses ByRefUI4
    // on either side.
    if (v.Type() == target)
        return v;
    if (v.Type() == VarType::ByRefUI4 || target == VarType::ByRefUI4)
        return std::nullopt;
    const std::int64_t value = v.Value();
    switch (target) {
    case VarType::Empty:
        return Variant();
    case VarType::UI4:
        if (value < 0 || value > 0xFFFFFFFFll)
            return std::nullopt;
        return Variant::FromUI4(static_cast<std::uint32_t>(value));
    case VarType::I4:
        if (value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return Variant::FromI4(static_cast<std::int32_t>(value));
    case VarType::I1:
        if (value < -128 || value > 127)
            return std::nullopt;
        return Variant::FromI1(static_cast<std::int8_t>(value));
    case VarType::ByRefUI4:
        break;
    }
    return std::nullopt;
}

} // namespace zk3x::automation
