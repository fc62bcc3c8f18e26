// The switches a local server's command line may carry: the component
// system's start for an object (/Automation, /Embedding) and the
// registration requests (/Regserver, /Unregserver). Either '/' or '-' starts
// a switch; names compare without regard to case.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zk3x::automation {

inline constexpr std::string_view kAutomationSwitch = "/Automation";

struct ServerSwitches {
    bool automation = false; // started by a client's creation
    bool embedding = false;
    bool registerServer = false;   // /Regserver or /Register
    bool unregisterServer = false; // /Unregserver or /Unregister
    bool help = false;             // /?, -h, --help, /Help
    // The first argument that is none of these, as given; empty when none.
    std::string unknown;

    bool StartedForObject() const { return automation || embedding; }
};

// The arguments after the program name.
ServerSwitches ParseServerSwitches(std::span<const std::string_view> args);
ServerSwitches ParseServerSwitches(int argc, const char* const* argv);

} // namespace zk3x::automation
