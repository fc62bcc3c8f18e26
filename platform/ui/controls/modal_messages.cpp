/*
 * Fetches a modal loop's messages and remembers the code of WM_QUIT, which the destructor posts
 * again; a failed fetch posts nothing.
 */
#include "platform/ui/controls/modal_messages.h"

namespace zk3x::controls::detail {

ModalMessages::~ModalMessages() {
    if (quit_)
        ::PostQuitMessage(quitCode_);
}

bool ModalMessages::Next(MSG& msg) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
        quit_ = true;
        quitCode_ = static_cast<int>(msg.wParam);
    }
    return got > 0;
}

} // namespace zk3x::controls::detail
