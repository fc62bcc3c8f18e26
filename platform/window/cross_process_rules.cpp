#include "platform/window/cross_process_rules.h"

#include "platform/window/window_messages.h"

namespace zk3x::window {
namespace {

constexpr UINT kTimer = 0x0113;
constexpr UINT kDeviceChange = 0x0219;
// Button, combo box and list box messages whose parameters are numbers, so
// that a script (or a test) of the user's may press and pick.
constexpr UINT kButtonGetCheck = 0x00F0, kButtonSetCheck = 0x00F1, kButtonClick = 0x00F5;
constexpr UINT kComboGetCount = 0x0146, kComboGetCurSel = 0x0147, kComboSetCurSel = 0x014E;
constexpr UINT kListSetCurSel = 0x0186, kListGetCurSel = 0x0188, kListGetCount = 0x018B;
constexpr UINT kGetTextLength = 0x000E;
constexpr UINT kApp = 0x8000;

} // namespace

CrossProcess CrossProcessRule(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA:
        return CrossProcess::CopyData;
    case WM_NULL:
    case WM_CLOSE:
    case WM_COMMAND: // lParam: a control's handle, a number
    case WM_SYSCOMMAND:
    case kGetTextLength:
    case kButtonGetCheck:
    case kButtonSetCheck:
    case kButtonClick:
    case kComboGetCount:
    case kComboGetCurSel:
    case kComboSetCurSel:
    case kListSetCurSel:
    case kListGetCurSel:
    case kListGetCount:
        return CrossProcess::Numbers;
    case kTimer:        // lParam would be a TIMERPROC address
    case kDeviceChange: // lParam would be the broadcast record
        return lParam == 0 ? CrossProcess::Numbers : CrossProcess::Refused;
    default:
        // WM_APP..0xBFFF and the registered messages 0xC000..0xFFFF.
        return message >= kApp && message <= 0xFFFF ? CrossProcess::Numbers : CrossProcess::Refused;
    }
}

} // namespace zk3x::window
