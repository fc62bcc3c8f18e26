// The top-level windows of every process of the user, for FindWindow and for
// reading another process's window title: one small file per window in the
// meeting folder, written when the window is made or retitled and removed
// when it goes. Records of processes that have ended are ignored and removed
// by whoever finds them.
#pragma once

#include "platform/window/process_identity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk3x::window::detail {

struct TopLevelRecord {
    std::uint32_t hwnd = 0;
    ProcessIdentity process;
    std::uint32_t threadId = 0;
    std::wstring className;
    std::wstring title;
};

void PublishTopLevel(const TopLevelRecord& record);
void WithdrawTopLevel(std::uint32_t hwnd);
// The records of running processes other than this one.
std::vector<TopLevelRecord> OtherTopLevels();
std::optional<TopLevelRecord> FindTopLevel(std::uint32_t hwnd);

} // namespace zk3x::window::detail
