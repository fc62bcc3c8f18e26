#include "platform/ui/controls/standard_controls.h"

#include "platform/ui/controls/commctrl.h"

#include <mutex>

namespace zk3x::controls {

// Controls that are still being written register nothing yet; their own
// source files replace these empty definitions as they join the library.
__attribute__((weak)) void RegisterButtonClass() {}
__attribute__((weak)) void RegisterStaticClass() {}
__attribute__((weak)) void RegisterEditClass() {}
__attribute__((weak)) void RegisterScrollBarClass() {}
__attribute__((weak)) void RegisterTrackbarClass() {}
__attribute__((weak)) void RegisterTooltipClass() {}
__attribute__((weak)) void RegisterComboBoxClass() {}
__attribute__((weak)) void RegisterListBoxClass() {}
__attribute__((weak)) void RegisterListViewClass() {}
__attribute__((weak)) void RegisterTabControlClass() {}
__attribute__((weak)) void RegisterRichEditClass() {}
__attribute__((weak)) void RegisterMenuClasses() {}

void EnsureStandardControls() {
    static std::once_flag once;
    // The flag is shared by all callers, so a thread that arrives during the first registration
    // waits until it has finished and can create controls by class name straight afterwards.
    std::call_once(once, [] {
        RegisterButtonClass();
        RegisterStaticClass();
        RegisterEditClass();
        RegisterScrollBarClass();
        RegisterTrackbarClass();
        RegisterTooltipClass();
        RegisterComboBoxClass();
        RegisterListBoxClass();
        RegisterListViewClass();
        RegisterTabControlClass();
        RegisterRichEditClass();
        RegisterMenuClasses();
    });
}

} // namespace zk3x::controls

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    constexpr DWORD kAvailable =
        ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    zk3x::controls::EnsureStandardControls();
    return (init->dwICC & ~kAvailable) == 0 ? TRUE : FALSE;
}

void InitCommonControls() {
    zk3x::controls::EnsureStandardControls();
}
