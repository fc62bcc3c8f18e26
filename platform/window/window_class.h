// Window classes: how a class is named (by string or by atom) and found.
// Internal to the window core; the class table is ProcessState::classes.
#pragma once

#include "platform/window/window_table.h"

#include <memory>
#include <string>

namespace zk3x::window::detail {

// A class named by string or by atom.
struct ClassKey {
    ATOM atom = 0;
    std::wstring name;
};
ClassKey KeyOf(LPCSTR name);
ClassKey KeyOf(LPCWSTR name);
// Class names and window titles compare without regard to ASCII case.
bool SameText(const std::wstring& a, const std::wstring& b);

// The class of that name or atom (ProcessState::lock held), or null.
std::shared_ptr<WindowClass> FindClassLocked(const ClassKey& key);
// The same, taking the lock.
std::shared_ptr<WindowClass> ClassOf(const ClassKey& key);

} // namespace zk3x::window::detail
