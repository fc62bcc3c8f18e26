// A client's call while another process of the user floods the server with
// thousands of silent connections, more than the server may hold
// descriptors: the call's latency beside its idle figure, and the server's
// CPU while it is flooded.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;

double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

std::vector<double> CallLatencies(automation::DispatchDriver& d, int calls) {
    std::vector<double> us;
    for (int i = 0; i < calls; ++i) {
        const auto start = NowNs();
        d.Call<std::uint32_t>(sfw::Dispid::GetNumDevices);
        us.push_back(static_cast<double>(NowNs() - start) / 1000.0);
    }
    return us;
}

} // namespace

int FloodClient(int connections) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const auto path = automation::ServerSocketPath(sfw::kClsid);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    int made = 0;
    for (int i = 0; i < connections; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            ++made;
    }
    std::printf("%d\n", made);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

int RunFlood(int connections, int calls) {
    // The server's process gets the descriptors a desktop session gives.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ServerHost host;
    automation::DispatchDriver client;
    if (!client.CreateDispatch(sfw::kClsid)) {
        std::printf("no server\n");
        return 1;
    }
    const auto idle = CallLatencies(client, calls);
    int fd = -1;
    const int flood = SpawnSelf({"flood-client", std::to_string(connections)}, &fd);
    char line[32] = {};
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    const double cpuBefore = ProcessCpuMs();
    const auto wallBefore = NowNs();
    const auto flooded = CallLatencies(client, calls);
    // The server's CPU over a quiet second of the flood.
    ::usleep(1000000);
    const double cpuMs = ProcessCpuMs() - cpuBefore;
    const double wallMs = static_cast<double>(NowNs() - wallBefore) / 1e6;
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    std::printf("a call (GetNumDevices) idle and while another process holds %s silent "
                "connections against a limit of 1024 descriptors, %d calls each\n",
                n > 0 ? std::string(line, static_cast<std::size_t>(n) - 1).c_str() : "?", calls);
    std::printf("  idle median %.1f us p99 %.1f us; flooded median %.1f us p99 %.1f us; "
                "server CPU while flooded %.0f%%\n",
                Percentile(idle, 50), Percentile(idle, 99), Percentile(flooded, 50),
                Percentile(flooded, 99), 100.0 * cpuMs / wallMs);
    std::printf("flood_call_ratio=%.2f flood_server_cpu_pct=%.0f\n",
                Percentile(flooded, 50) / Percentile(idle, 50), 100.0 * cpuMs / wallMs);
    return 0;
}

} // namespace zk3x::bench
