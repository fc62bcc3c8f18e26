/*
 * Turns the compiler's type names into readable ones, so an object can report its most derived
 * class; a name that can't be demangled is returned as is.
 */
#include "platform/ui/framework/object.h"

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace zk3x::framework::detail {

std::string Demangle(const char* name) {
    int status = 0;
    // The demangler allocates with malloc, so the buffer goes back through free.
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

} // namespace zk3x::framework::detail

std::string CObject::GetRuntimeClassName() const {
    return zk3x::framework::detail::Demangle(typeid(*this).name());
}
