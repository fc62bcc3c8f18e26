/*
 * Finds a member in an interface's table and brings a call's arguments to the types that member
 * declares. Both lookups scan from the front and return a pointer into the caller's table, so the
 * result lasts only as long as the table does. Such an entry then goes to CoerceArguments, which
 * rewrites the arguments in place.
 */
#include "platform/automation/member_signature.h"

namespace zk3x::automation {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const MemberSignature* FindMember(std::span<const MemberSignature> table, DISPID dispid,
                                  InvokeKind kind) {
    for (const auto& m : table)
        if (m.dispid == dispid && m.kind == kind)
            return &m;
    return nullptr;
}

const MemberSignature* FindMember(std::span<const MemberSignature> table, std::string_view name,
                                  InvokeKind kind) {
    for (const auto& m : table)
        if (m.kind == kind && SameName(m.name, name))
            return &m;
    return nullptr;
}

std::uint32_t CoerceArguments(const MemberSignature& member, std::span<Variant> args) {
    if (args.size() != member.argumentCount)
        return status::kBadParamCount;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const VarType want = member.argumentTypes[i];
        // True when exactly one side is an output pointer; this is decided before ChangeType,
        // whose failures are all reported as overflow.
        if ((want == VarType::ByRefUI4) != (args[i].Type() == VarType::ByRefUI4))
            return status::kTypeMismatch;
        auto converted = ChangeType(args[i], want);
        if (!converted)
            return status::kOverflow;
        // Arguments ahead of a failing one have already been replaced by then, so an error leaves
        // the span partly converted.
        args[i] = *converted;
    }
    return status::kOk;
}

} // namespace zk3x::automation
