// The round trip of one cached Level get through the automation interface,
// beside the same call over D-Bus and a bare ping-pong of the same bytes
// between two processes, the floor any local protocol sits on.
//
// On a shared machine the floor alone moves by a third between runs with
// where the scheduler puts the two sides, so the three are measured alike:
// the caller on one CPU and every answering process on another (the two
// least busy, chosen once), in interleaved blocks after a warm-up, so that
// each sees the same machine; the figures are medians over all calls.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/wire_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;
using automation::Variant;

// Short blocks (about 10 ms each by default): the machine's state (where
// the host runs the two CPUs, what else runs there) changes within a run,
// and each measurement must see the same share of every state.
constexpr int kBlocks = 100;

// A stream socket may deliver a message in pieces, so this reads on until `size` bytes are in. End
// of stream and errors both return false, and part of the buffer may then be filled.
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

// The counterpart of ReadFull: a short write is continued from where it stopped.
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

// Flushed at once, so a finished figure shows while the next measurement is still running.
void Report(const char* name, const std::vector<double>& us) {
    std::printf("%-36s median %8.1f us   p99 %8.1f us   (%zu calls)\n", name, Percentile(us, 50),
                Percentile(us, 99), us.size());
    std::fflush(stdout);
}

// Our call against the server, started (from the calling thread) by the
// first creation as a panel starts it.
class OursRoundTrip {
public:
    OursRoundTrip() {
        if (!driver_.CreateDispatch(sfw::kProgId)) {
            why_ = "the server could not be started: " +
                   automation::StatusText(driver_.LastCreateStatus());
            return;
        }
        driver_.SetProperty(sfw::Dispid::Level, 1u, 0u, std::int32_t{-20});
    }
    ~OursRoundTrip() {
        if (driver_.IsDispatched())
            driver_.Call(sfw::Dispid::Terminate);
    }
    const std::string& Why() const { return why_; }

    bool Block(int calls, std::vector<double>& us) {
        for (int i = 0; i < calls; ++i) {
            const auto start = NowNs();
            const auto level = driver_.GetProperty<std::int32_t>(sfw::Dispid::Level, 1u, 0u);
            const auto end = NowNs();
            if (level != -20) {
                why_ = "the level read back wrong";
                return false;
            }
            us.push_back(static_cast<double>(end - start) / 1000.0);
        }
        return true;
    }

private:
    automation::DispatchDriver driver_;
    std::string why_;
};

// The same request and reply frames bounced through a socket pair by a
// forked echo process: blocking write, blocking read, nothing else.
class FloorRoundTrip {
public:
    FloorRoundTrip() {
        namespace wire = automation::wire;
        wire::Invoke call;
        call.callId = 1;
        call.dispid = sfw::Dispid::Level;
        call.kind = automation::InvokeKind::PropertyGet;
        call.args = {Variant::FromUI4(1), Variant::FromUI4(0)};
        wire::Result answer;
        answer.callId = 1;
        answer.value = Variant::FromI4(-20);
        request_ = wire::Encode(call);
        reply_ = wire::Encode(answer);
        in_.resize(reply_.size());
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(fds[0]);
            std::vector<std::uint8_t> in(request_.size());
            while (ReadFull(fds[1], in.data(), in.size()) &&
                   WriteFull(fds[1], reply_.data(), reply_.size())) {
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        fd_ = child_ > 0 ? fds[0] : -1;
        if (fd_ < 0)
            ::close(fds[0]);
    }
    ~FloorRoundTrip() {
        if (fd_ >= 0)
            ::close(fd_);
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    bool Valid() const { return fd_ >= 0; }

    bool Block(int calls, std::vector<double>& us) {
        for (int i = 0; i < calls; ++i) {
            const auto start = NowNs();
            if (!WriteFull(fd_, request_.data(), request_.size()) ||
                !ReadFull(fd_, in_.data(), in_.size()))
                return false;
            const auto end = NowNs();
            us.push_back(static_cast<double>(end - start) / 1000.0);
        }
        return true;
    }

private:
    std::vector<std::uint8_t> request_, reply_, in_;
    int fd_ = -1;
    pid_t child_ = -1;
};

// Where the two sides run: the answering processes inherit the binding of
// the thread that starts them, the caller binds itself afterwards.
struct Placement {
    int caller = -1;
    int answering = -1;
    bool byHand = false;
    cpu_set_t original;
    bool restore = false;
};

Placement PlaceAnswering() {
    Placement p;
    CPU_ZERO(&p.original);
    p.restore = sched_getaffinity(0, sizeof p.original, &p.original) == 0;
    // ZK3X_BENCH_CPUS=CALLER,ANSWERING chooses them by hand (the same CPU
    // twice measures without cross-CPU wake-ups).
    std::vector<int> cpus;
    const char* chosen = std::getenv("ZK3X_BENCH_CPUS");
    if (chosen != nullptr && *chosen != '\0') {
        int caller = -1, answering = -1;
        if (std::sscanf(chosen, "%d,%d", &caller, &answering) == 2) {
            cpus = {caller, answering};
            p.byHand = true;
        }
    }
    if (cpus.empty())
        cpus = LeastBusyCpus(2);
    if (cpus.size() < 2) {
        std::printf("not pinned: fewer than two CPUs are allowed here\n");
        return p;
    }
    if (!PinCallingThread(cpus[1])) {
        std::printf("not pinned: CPU %d refused (%s)\n", cpus[1], std::strerror(errno));
        return p;
    }
    p.answering = cpus[1];
    p.caller = cpus[0];
    return p;
}

void PlaceCaller(Placement& p) {
    if (p.answering < 0)
        return;
    if (PinCallingThread(p.caller)) {
        std::printf("pinned: the caller on CPU %d; the server, the echo process, dbus-daemon and "
                    "the D-Bus service on CPU %d (%s of %d)\n",
                    p.caller, p.answering,
                    p.byHand ? "chosen by ZK3X_BENCH_CPUS" : "the two least busy",
                    CPU_COUNT(&p.original));
        return;
    }
    std::printf("pinned: the answering processes on CPU %d; the caller not (CPU %d refused: %s)\n",
                p.answering, p.caller, std::strerror(errno));
    if (p.restore)
        sched_setaffinity(0, sizeof p.original, &p.original);
    p.caller = -1;
}

} // namespace

int RunIpc(int iterations) {
    const int perBlock = std::max(1, iterations / kBlocks);
    std::printf("round trips of a cached Level get (%d blocks of %d calls each, interleaved)\n",
                kBlocks, perBlock);
    std::fflush(stdout);
    Placement placement = PlaceAnswering();
    OursRoundTrip ours;
    FloorRoundTrip floor;
    DbusRoundTrip dbus;
    PlaceCaller(placement);
    if (!ours.Why().empty()) {
        std::printf("automation interface: %s\n", ours.Why().c_str());
        return 1;
    }
    if (!floor.Valid()) {
        std::printf("socket pair ping-pong: cannot be set up\n");
        return 1;
    }
    bool withDbus = dbus.Why().empty();

    // Warm-up: caches, page faults, the CPUs' clocks; thrown away.
    const int warmUp = std::max(perBlock, iterations / 10);
    std::vector<double> ignored;
    ours.Block(warmUp, ignored);
    floor.Block(warmUp, ignored);
    if (withDbus)
        withDbus = dbus.Block(warmUp / 4 + 1, ignored);

    std::vector<double> oursUs, floorUs, dbusUs;
    std::vector<double> blockRatios;
    for (int block = 0; block < kBlocks; ++block) {
        const std::size_t oursFrom = oursUs.size(), floorFrom = floorUs.size();
        // Alternating order, so that neither always follows the other.
        const bool forward = block % 2 == 0;
        bool ok = true;
        for (int step = 0; step < 3 && ok; ++step) {
            switch (forward ? step : 2 - step) {
            case 0:
                ok = ours.Block(perBlock, oursUs);
                break;
            case 1:
                ok = floor.Block(perBlock, floorUs);
                break;
            case 2:
                if (withDbus && !dbus.Block(perBlock, dbusUs)) {
                    withDbus = false;
                    dbusUs.clear();
                }
                break;
            }
        }
        if (!ok) {
            std::printf("automation interface: %s\n",
                        ours.Why().empty() ? "the echo process went away" : ours.Why().c_str());
            return 1;
        }
        blockRatios.push_back(
            Percentile({oursUs.begin() + static_cast<std::ptrdiff_t>(oursFrom), oursUs.end()}, 50) /
            Percentile({floorUs.begin() + static_cast<std::ptrdiff_t>(floorFrom), floorUs.end()},
                       50));
    }

    Report("automation interface (ZK3xService)", oursUs);
    Report("socket pair ping-pong (floor)", floorUs);
    if (withDbus)
        Report("D-Bus method call (dbus-daemon)", dbusUs);
    else
        std::printf("D-Bus: skipped: %s\n", dbus.Why().c_str());
    std::printf("ours/floor by block: lowest %.2f, median %.2f, highest %.2f\n",
                Percentile(blockRatios, 0), Percentile(blockRatios, 50),
                Percentile(blockRatios, 100));

    const double oursMedian = Percentile(oursUs, 50), floorMedian = Percentile(floorUs, 50);
    std::printf("ipc_ours_us=%.1f\nipc_floor_us=%.1f\n", oursMedian, floorMedian);
    if (withDbus) {
        const double dbusMedian = Percentile(dbusUs, 50);
        std::printf("ipc_dbus_us=%.1f\nratio_dbus=%.2f\n", dbusMedian, dbusMedian / oursMedian);
    } else {
        std::printf("ipc_dbus_us=skipped\nratio_dbus=skipped\n");
    }
    // The goal: at most 1.25 times the floor measured in the same run.
    std::printf("ratio_floor=%.2f\n", oursMedian / floorMedian);
    std::fflush(stdout);
    return 0;
}

} // namespace zk3x::bench
