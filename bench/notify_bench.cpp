// From a front-panel change in the simulator to the WM_COPYDATA handled in
// each client: the unit's answer to its NOTIFY, the worker, and one send per
// client window, one after the other.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/devices/sim/simulator.h"
#include "platform/window/message_queue.h"

#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;

// What a client reports for each notification, on its standard output.
struct Record {
    // Taken with NowNs in the client and subtracted from in the parent, so that clock must read
    // the same in both processes.
    std::uint64_t ns;
    // A notification kind, or kReady for the client's first record.
    std::uint32_t kind;
    std::uint32_t value;
};
// Travels in the same field as the notification kinds, so it must differ from all of them.
constexpr std::uint32_t kReady = 0xFFFF;

// Sends the raw bytes of the struct, which works because parent and child run the same program. It
// writes to the descriptor directly, so no record waits in a stdio buffer while the parent is
// timing.
void Write(const Record& r) {
    const auto* p = reinterpret_cast<const char*>(&r);
    std::size_t left = sizeof r;
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The time is taken before the write, so the pipe's cost is not in the figure. Notifications of
// every kind are reported, including the terminating one that ends the client.
void OnNotification(DWORD kind, DWORD, DWORD value) {
    Write({NowNs(), kind, value});
    // A sent message is handled inside GetMessage, which returns only for a
    // posted one.
    if (kind == sfw::Notify::DeviceList && value == sfw::Notify::kServerTerminating)
        PostQuitMessage(0);
}

// The timeout applies to each wait, so it starts again after a partial read. False means a
// timeout, an error or a client that closed its output.
bool ReadRecord(int fd, Record& r, int timeoutMs) {
    auto* p = reinterpret_cast<char*>(&r);
    std::size_t left = sizeof r;
    while (left > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, p, left);
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int NotifyClient() {
    HWND window = MakeNotificationWindow(OnNotification);
    automation::DispatchDriver driver;
    if (window == nullptr || !driver.CreateDispatch(sfw::kClsid))
        return 1;
    // Registers before reporting ready: RunNotify fires its first change only after it has every
    // client's ready record, so no client can miss one by registering late.
    driver.Call<std::uint32_t>(sfw::Dispid::SetNotificationHandle,
                               static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(window)));
    Write({NowNs(), kReady, 0});
    MSG msg;
    // GetMessage gives 0 for the quit message posted by OnNotification and -1 for an error; both
    // end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

int RunNotify(int events, int clients) {
    ServerHost host;
    auto& sim = devices::sim::TheSimulator();
    std::vector<int> pids, fds;
    for (int i = 0; i < clients; ++i) {
        int fd = -1;
        pids.push_back(SpawnSelf({"notify-client"}, &fd));
        fds.push_back(fd);
    }
    for (int fd : fds) {
        Record r{};
        if (!ReadRecord(fd, r, 10000) || r.kind != kReady) {
            std::printf("a client did not come up\n");
            return 1;
        }
    }
    std::vector<double> us;
    int missing = 0;
    // A tenth of the changes run first as a warm-up: 1000 events start at -100. Their times are
    // dropped, but a notification missing there still counts as missing.
    for (int e = -events / 10; e < events; ++e) {
        // Runs from -1 down to -60 and starts over, so neighbouring rounds differ and each is a
        // real change. With 1000 events, e = -100 gives 900 % 60 = 0 and so -1, and the next round
        // gives -2.
        const int level = -1 - ((e + events) % 60);
        const auto start = NowNs();
        sim.PanelLevel(kUnitId, 12, level);
        // Each client is heard or timed out before the next change is fired. Reading them in turn
        // does not distort the times, because each record carries the client's own.
        for (int fd : fds) {
            Record r{};
            if (!ReadRecord(fd, r, 2000)) {
                ++missing;
                continue;
            }
            if (e >= 0)
                us.push_back(static_cast<double>(r.ns - start) / 1000.0);
        }
    }
    // Makes each client's OnNotification post its quit message; without it the waits below would
    // not end. The pipes are closed only after that, as the clients still write a record for this
    // notification.
    host.Server().NotifyAll(sfw::Notify::DeviceList, 0, sfw::Notify::kServerTerminating);
    for (int pid : pids)
        ::waitpid(pid, nullptr, 0);
    for (int fd : fds)
        ::close(fd);
    std::printf("front-panel change to WM_COPYDATA handled, %d clients, %d changes\n", clients,
                events);
    std::printf("  median %.1f us   p99 %.1f us   max %.1f us   missing %d\n", Percentile(us, 50),
                Percentile(us, 99), Percentile(us, 100), missing);
    std::printf("notify_p50_us=%.1f notify_p99_us=%.1f\n", Percentile(us, 50), Percentile(us, 99));
    return missing == 0 ? 0 : 1;
}

} // namespace zk3x::bench
