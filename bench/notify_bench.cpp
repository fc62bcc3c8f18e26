// From a front-panel change in the simulator to the WM_COPYDATA handled in
// each client: the unit's answer to its NOTIFY, the worker, and one send per
// client window, one after the other.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/devices/sim/simulator.h"
#include "platform/window/message_queue.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;

// What a client reports for each notification, on its standard output.
struct Record {
    // Taken in the client as the handler starts, before the record is written, so the pipe's delay
    // is not part of the figure.
    std::uint64_t ns;
    std::uint32_t kind;
    std::uint32_t value;
};
// Stands in the kind field of a client's first record, written once its window is registered, to
// tell the parent that it can start timing.
constexpr std::uint32_t kReady = 0xFFFF;

// Sends the record as raw bytes, which works because both ends are the same program and share its
// layout. The loop carries on after a short write; an error drops the rest of the record.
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

void OnNotification(DWORD kind, DWORD, DWORD value) {
    Write({NowNs(), kind, value});
    // A sent message is handled inside GetMessage, which returns only for a
    // posted one.
    if (kind == sfw::Notify::DeviceList && value == sfw::Notify::kServerTerminating)
        PostQuitMessage(0);
}

// Collects one whole record, even if it arrives in pieces. The timeout applies to each wait for
// more bytes, not to the record as a whole. Returns false on a timeout, an error or end of file,
// as when the client has exited; r may then be partly filled.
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

// A client that stops in its first notification and never returns.
void OnNotificationAndHang(DWORD, DWORD, DWORD) {
    // pause returns after a handled signal, so the loop is what keeps the handler from ever
    // finishing.
    for (;;)
        ::pause();
}

// Runs in a child process started by RunNotify or HungRound, with standard output as its pipe to
// the parent. It registers its window, reports ready and then pumps messages until the terminating
// notification posts a quit.
int NotifyClient(bool hang) {
    HWND window = MakeNotificationWindow(hang ? OnNotificationAndHang : OnNotification);
    automation::DispatchDriver driver;
    if (window == nullptr || !driver.CreateDispatch(sfw::kClsid))
        return 1;
    // The window handle travels to the server as a 32-bit number.
    driver.Call<std::uint32_t>(sfw::Dispid::SetNotificationHandle,
                               static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(window)));
    Write({NowNs(), kReady, 0});
    MSG msg;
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
    // All clients are spawned before the first wait, so their start-ups overlap. No change is made
    // until each has reported ready.
    for (int fd : fds) {
        Record r{};
        if (!ReadRecord(fd, r, 10000) || r.kind != kReady) {
            std::printf("a client did not come up\n");
            return 1;
        }
    }
    std::vector<double> us;
    int missing = 0;
    // Negative steps are a warm-up of a tenth of the run and are not recorded: 1000 events start
    // at e = -100.
    for (int e = -events / 10; e < events; ++e) {
        // Adding events keeps the remainder from going negative. With 1000 events, e = -100 gives
        // 900 % 60 = 0 and level -1; the next step gives -2, down to -60 and round again, so
        // successive levels differ.
        const int level = -1 - ((e + events) % 60);
        const auto start = NowNs();
        sim.PanelLevel(kUnitId, 12, level);
        for (int fd : fds) {
            Record r{};
            if (!ReadRecord(fd, r, 2000)) {
                ++missing;
                continue;
            }
            // Each record carries its own time, so reading the pipes one after the other does not
            // add to the later clients' figures. A start of 1000000 ns and a record of 1250000 ns
            // give 250.0 us.
            if (e >= 0)
                us.push_back(static_cast<double>(r.ns - start) / 1000.0);
        }
    }
    // This notification makes the clients' message loops end; without it the waits below would
    // block.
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
    // Any lost notification makes the run fail through its exit status, even when the percentiles
    // look good.
    return missing == 0 ? 0 : 1;
}

namespace {

struct Round {
    // Times are in microseconds; the call figures are for GetNumDevices made by this process.
    double notifyP50 = 0, notifyP99 = 0, callP50 = 0, callP99 = 0;
    int missing = 0;
};

// One round: `clients` live clients and `hung` that hang in their first
// notification, all registered; each change is timed to every live client,
// and a call of this process is timed after it.
Round HungRound(ServerHost& host, int events, int clients, int hung) {
    auto& sim = devices::sim::TheSimulator();
    std::vector<int> pids, fds, hungPids;
    for (int i = 0; i < hung; ++i) {
        int fd = -1;
        hungPids.push_back(SpawnSelf({"notify-client", "--hang"}, &fd));
        // Waits for the client's ready record, or ten seconds at most, before its pipe is closed.
        // The hanging handler writes no records, so nothing needs the pipe afterwards.
        Record r{};
        ReadRecord(fd, r, 10000);
        ::close(fd);
    }
    for (int i = 0; i < clients; ++i) {
        int fd = -1;
        pids.push_back(SpawnSelf({"notify-client"}, &fd));
        fds.push_back(fd);
    }
    Round round;
    for (int fd : fds) {
        Record r{};
        // A client that does not come up counts as missing here and the round goes on, whereas
        // RunNotify gives up.
        if (!ReadRecord(fd, r, 10000) || r.kind != kReady)
            ++round.missing;
    }
    automation::DispatchDriver caller;
    caller.CreateDispatch(sfw::kClsid);
    std::vector<double> notifyUs, callUs;
    for (int e = -events / 10; e < events; ++e) {
        const int level = -1 - ((e + events) % 60);
        const auto start = NowNs();
        sim.PanelLevel(kUnitId, 12, level);
        for (int fd : fds) {
            Record r{};
            if (!ReadRecord(fd, r, 2000)) {
                ++round.missing;
                continue;
            }
            if (e >= 0)
                notifyUs.push_back(static_cast<double>(r.ns - start) / 1000.0);
        }
        // Timed only after every live client has answered or timed out, so the call follows the
        // deliveries instead of competing with them.
        const auto called = NowNs();
        caller.Call<std::uint32_t>(sfw::Dispid::GetNumDevices);
        if (e >= 0)
            callUs.push_back(static_cast<double>(NowNs() - called) / 1000.0);
    }
    caller.ReleaseDispatch();
    // Ends the live clients only. The hung ones never get back to their message loop, so they are
    // killed below instead, and waited for so that none stays behind for the next round.
    host.Server().NotifyAll(sfw::Notify::DeviceList, 0, sfw::Notify::kServerTerminating);
    for (int pid : pids)
        ::waitpid(pid, nullptr, 0);
    for (int fd : fds)
        ::close(fd);
    for (int pid : hungPids) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    round.notifyP50 = Percentile(notifyUs, 50);
    round.notifyP99 = Percentile(notifyUs, 99);
    round.callP50 = Percentile(callUs, 50);
    round.callP99 = Percentile(callUs, 99);
    return round;
}

} // namespace

// Runs three rounds on one server host, with fresh clients in each. The round without hung clients
// is the baseline for the ratios, so it has to come first.
int RunNotifyHung(int events, int clients) {
    ServerHost host;
    int missing = 0;
    std::printf("front-panel change to %d live clients, and a call after it, while 0, 1 and 2 "
                "other clients hang in their handler; %d changes each\n",
                clients, events);
    Round idle;
    for (int hung = 0; hung <= 2; ++hung) {
        const Round r = HungRound(host, events, clients, hung);
        if (hung == 0)
            idle = r;
        missing += r.missing;
        std::printf(
            "  %d hung: notify median %.1f us p99 %.1f us, call median %.1f us p99 %.1f us, "
            "missing %d\n",
            hung, r.notifyP50, r.notifyP99, r.callP50, r.callP99, r.missing);
        std::printf("notify_p50_us_hung%d=%.1f call_p50_us_hung%d=%.1f\n", hung, r.notifyP50, hung,
                    r.callP50);
        // Ratios compare medians with the baseline: 300 us against 200 us prints 1.50, and a value
        // near 1 means the hung clients cost the others little.
        if (hung > 0)
            std::printf("notify_ratio_hung%d=%.2f call_ratio_hung%d=%.2f\n", hung,
                        r.notifyP50 / idle.notifyP50, hung, r.callP50 / idle.callP50);
    }
    return missing == 0 ? 0 : 1;
}

} // namespace zk3x::bench
