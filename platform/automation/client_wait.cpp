#include "platform/automation/client_wait.h"

#include <cerrno>
#include <poll.h>

namespace zk3x::automation {

bool WaitReadable(int fd, DWORD timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    const int timeout = timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs);
    for (;;) {
        const int n = ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        return n != 0;
    }
}

} // namespace zk3x::automation
