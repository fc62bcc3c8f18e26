// The messages of a modal loop that a control runs itself: a menu being
// tracked, a scroll bar held down, the colour dialog. WM_QUIT ends the loop
// and is posted again once the loop is over, so that the program's own
// loop ends too.
#pragma once

#include "platform/ui/wm/winuser.h"

namespace zk3x::controls::detail {

class ModalMessages {
public:
    ModalMessages() = default;
    ~ModalMessages();
    ModalMessages(const ModalMessages&) = delete;
    ModalMessages& operator=(const ModalMessages&) = delete;

    // Waits for the next message of the thread; false when the loop ends
    // (WM_QUIT came, or the queue failed).
    bool Next(MSG& msg);

private:
    bool quit_ = false;
    int quitCode_ = 0;
};

} // namespace zk3x::controls::detail
