// Command lines as the registry keeps them ("path" /Automation) and the
// argument vectors the activation runs them with. A command line is never
// handed to a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zk3x::automation {

// Splits at blanks; double quotes group (a path with blanks) and \" is a
// literal quote inside them.
std::vector<std::string> SplitCommandLine(std::string_view line);
// The argument in the form SplitCommandLine gives back unchanged.
std::string QuoteArgument(std::string_view argument);

} // namespace zk3x::automation
