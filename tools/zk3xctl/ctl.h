// zk3xctl: the server's automation interface from a shell.
//
//   zk3xctl devices                      one line per unit: index, handle, family
//   zk3xctl get MEMBER ARGS...           a property's value
//   zk3xctl put MEMBER ARGS... VALUE     sets a property
//   zk3xctl call MEMBER ARGS...          a method's result (and outputs)
//   zk3xctl watch [--count N] [--timeout SECONDS]
//   zk3xctl terminate
//   zk3xctl sim WORDS...                 a request to the unit simulator
//   zk3xctl bus [assign GUID FAMILY]     the FireWire nodes (bus.h)
//
// Member names are those of ISornaFWService, in any letter case; numbers are
// decimal or 0x hex. Exit status: 0 done, 1 the server or simulator failed
// or could not be reached, 2 a wrong command line.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace zk3x::ctl {

int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

} // namespace zk3x::ctl
