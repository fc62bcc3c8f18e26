// The round trip of one cached Level get through the automation interface,
// beside the same call over D-Bus and a bare ping-pong of the same bytes
// between two processes, the floor any local protocol sits on.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/wire_protocol.h"

#include <cstdio>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;
using automation::Variant;

bool ReadFull(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Report(const char* name, const std::vector<double>& us) {
    std::printf("%-36s median %8.1f us   p99 %8.1f us   (%zu calls)\n", name, Percentile(us, 50),
                Percentile(us, 99), us.size());
    std::fflush(stdout);
}

std::vector<double> MeasureOurs(int iterations, std::string& why) {
    automation::DispatchDriver driver;
    if (!driver.CreateDispatch(sfw::kProgId)) {
        why =
            "the server could not be started: " + automation::StatusText(driver.LastCreateStatus());
        return {};
    }
    driver.SetProperty(sfw::Dispid::Level, 1u, 0u, std::int32_t{-20});
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(iterations));
    for (int i = -iterations / 10; i < iterations; ++i) {
        const auto start = NowNs();
        const auto level = driver.GetProperty<std::int32_t>(sfw::Dispid::Level, 1u, 0u);
        const auto end = NowNs();
        if (level != -20) {
            why = "the level read back wrong";
            return {};
        }
        if (i >= 0)
            us.push_back(static_cast<double>(end - start) / 1000.0);
    }
    driver.Call(sfw::Dispid::Terminate);
    return us;
}

std::vector<double> MeasureFloor(int iterations) {
    namespace wire = automation::wire;
    wire::Invoke call;
    call.callId = 1;
    call.dispid = sfw::Dispid::Level;
    call.kind = automation::InvokeKind::PropertyGet;
    call.args = {Variant::FromUI4(1), Variant::FromUI4(0)};
    wire::Result answer;
    answer.callId = 1;
    answer.value = Variant::FromI4(-20);
    const auto request = wire::Encode(call);
    const auto reply = wire::Encode(answer);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::vector<std::uint8_t> in(request.size());
        while (ReadFull(fds[1], in.data(), in.size()) &&
               WriteFull(fds[1], reply.data(), reply.size())) {
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<std::uint8_t> in(reply.size());
    std::vector<double> us;
    for (int i = -iterations / 10; i < iterations; ++i) {
        const auto start = NowNs();
        if (!WriteFull(fds[0], request.data(), request.size()) ||
            !ReadFull(fds[0], in.data(), in.size()))
            break;
        const auto end = NowNs();
        if (i >= 0)
            us.push_back(static_cast<double>(end - start) / 1000.0);
    }
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return us;
}

} // namespace

int RunIpc(int iterations) {
    std::printf("round trips of a cached Level get (%d calls each)\n", iterations);
    std::string why;
    const auto ours = MeasureOurs(iterations, why);
    if (ours.empty()) {
        std::printf("automation interface: %s\n", why.c_str());
        return 1;
    }
    Report("automation interface (ZK3xService)", ours);
    const auto floor = MeasureFloor(iterations);
    Report("socket pair ping-pong (floor)", floor);
    std::string dbusWhy;
    const auto dbus = MeasureDbus(iterations, dbusWhy);
    if (dbus.empty())
        std::printf("D-Bus: skipped: %s\n", dbusWhy.c_str());
    else
        Report("D-Bus method call (dbus-daemon)", dbus);

    const double oursUs = Percentile(ours, 50), floorUs = Percentile(floor, 50);
    std::printf("ipc_ours_us=%.1f\nipc_floor_us=%.1f\n", oursUs, floorUs);
    if (dbus.empty()) {
        std::printf("ipc_dbus_us=skipped\nratio_dbus=skipped\n");
    } else {
        const double dbusUs = Percentile(dbus, 50);
        std::printf("ipc_dbus_us=%.1f\nratio_dbus=%.2f\n", dbusUs, dbusUs / oursUs);
    }
    // The goal: at most 1.25 times the floor measured in the same run.
    std::printf("ratio_floor=%.2f\n", oursUs / floorUs);
    return 0;
}

} // namespace zk3x::bench
