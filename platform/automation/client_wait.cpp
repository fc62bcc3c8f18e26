#include "platform/automation/client_wait.h"

#include "platform/window/event_loop.h"

#include <cerrno>
#include <poll.h>

namespace zk3x::automation {

bool WaitReadable(int fd, DWORD timeoutMs) {
    for (;;) {
        const int revents = zk3x::window::WaitForFdServingSends(fd, POLLIN, timeoutMs);
        if (revents < 0 && errno == EINTR)
            continue;
        // An error of the wait itself counts as readable: the read that
        // follows finds out what is wrong with the socket.
        return revents != 0;
    }
}

} // namespace zk3x::automation
