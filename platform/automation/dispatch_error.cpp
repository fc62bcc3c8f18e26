/*
 * Turns automation status codes and server error details into text, and builds the exception that
 * carries them to callers.
 */
#include "platform/automation/dispatch_error.h"

#include "platform/automation/dispatch_types.h"

#include <utility>

namespace zk3x::automation {

// Codes without a case, kOk among them, give an empty string. Some of the texts end in a full stop
// and some do not, so a caller that adds punctuation can't treat them alike.
std::string StatusText(std::uint32_t code) {
    switch (code) {
    case status::kFail:
        return "Unspecified error";
    case status::kUnexpected:
        return "Catastrophic failure";
    case status::kMemberNotFound:
        return "Member not found.";
    case status::kTypeMismatch:
        return "Type mismatch.";
    case status::kException:
        return "Exception occurred.";
    case status::kOverflow:
        return "Out of present range.";
    case status::kBadParamCount:
        return "Invalid number of parameters.";
    case status::kDisconnected:
        return "The object invoked has disconnected from its clients.";
    case status::kClassNotRegistered:
        return "Class not registered";
    case status::kServerExecFailure:
        return "Server execution failed";
    case status::kVersionMismatch:
        return "The version of the protocol is not supported.";
    }
    return {};
}

// The separator depends on the source alone: source "A" with no description gives "A - unknown
// error", and no source with description "B" gives "B".
std::string ErrorText(const std::string& source, const std::string& description) {
    std::string text;
    if (!source.empty())
        text = source + " - ";
    text += description.empty() ? std::string("unknown error") : description;
    return text;
}

// The base class is initialised before the members, so ErrorText reads both strings before they
// are moved from.
DispatchError::DispatchError(std::uint32_t code, std::string source, std::string description)
    : std::runtime_error(ErrorText(source, description)), code_(code), source_(std::move(source)),
      description_(std::move(description)) {}

} // namespace zk3x::automation
