// What a type library says about one member of a dispatch interface: its
// identifier, how it is invoked, the types of its arguments (in declaration
// order, a property put's value last) and of its result. A table of these is
// the one description of an interface that both the server's object and its
// clients use.
#pragma once

#include "platform/automation/dispatch_types.h"
#include "platform/automation/variant.h"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace zk3x::automation {

inline constexpr std::size_t kMaxMemberArguments = 4;

struct MemberSignature {
    DISPID dispid = 0;
    InvokeKind kind = InvokeKind::Method;
    std::string_view name;
    VarType result = VarType::Empty;
    std::size_t argumentCount = 0;
    std::array<VarType, kMaxMemberArguments> argumentTypes{};
    std::array<std::string_view, kMaxMemberArguments> argumentNames{};

    std::span<const VarType> Arguments() const { return {argumentTypes.data(), argumentCount}; }
};

// The member with this identifier and kind, or null.
const MemberSignature* FindMember(std::span<const MemberSignature> table, DISPID dispid,
                                  InvokeKind kind);
// The member with this name (ASCII, case-insensitive) and kind, or null.
const MemberSignature* FindMember(std::span<const MemberSignature> table, std::string_view name,
                                  InvokeKind kind);

// Brings the arguments of a call to the member's declared types in place.
// Returns status::kOk, kBadParamCount, kTypeMismatch (an output where a value
// belongs or the other way round) or kOverflow (a value out of range).
std::uint32_t CoerceArguments(const MemberSignature& member, std::span<Variant> args);

} // namespace zk3x::automation
