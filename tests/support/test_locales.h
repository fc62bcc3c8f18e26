// Locales of other languages for tests on machines that have only C and
// POSIX installed: the locale is compiled from the system's locale sources
// into a private folder that LOCPATH then names for this process.
#pragma once

#include <string>

namespace zk3x::testing {

// Makes `name` (for example "de_DE.UTF-8") available to setlocale; false
// when neither an installed locale nor the locale sources give it.
bool ProvideLocale(const std::string& name);

} // namespace zk3x::testing
