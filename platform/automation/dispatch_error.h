// The error a dispatch call raises: the server failed the call, or the
// connection to it broke. It carries what an automation exception carries (a
// status code, a source and a description), so that callers can build the
// message box text "source - description".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zk3x::automation {

class DispatchError : public std::runtime_error {
public:
    DispatchError(std::uint32_t code, std::string source, std::string description);

    std::uint32_t Code() const { return code_; }
    const std::string& Source() const { return source_; }
    const std::string& Description() const { return description_; }

private:
    std::uint32_t code_;
    std::string source_;
    std::string description_;
};

// The system's text for a status code ("" for an unknown one).
std::string StatusText(std::uint32_t code);

// "source - description", or just the description when there is no source;
// "unknown error" when there is neither.
std::string ErrorText(const std::string& source, const std::string& description);

} // namespace zk3x::automation
