// Clients that come and go while the unit keeps changing: each client
// connects, registers its window, calls, stays a random while and leaves
// (unregistering first or just dropping its connection), over and over. A
// notification is lost when a client that was registered over its whole
// delivery did not get it. The server's memory is read at the start and end.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/devices/sim/simulator.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zk3x::bench {
namespace {

namespace sfw = SornaFWServiceInterface;

// The simulated ZK32 unit's one stream.
constexpr std::uint8_t kStreamSelector = 1;
// Slow enough for one notification to reach every client before the next
// change: a change while the unit's NOTIFY is not armed again is not reported
// by the unit at all.
constexpr std::uint64_t kFireIntervalNs = 20'000'000;
// A change fired this close to a client's leaving may still be on its way.
constexpr std::uint64_t kDeliveryMarginNs = 200'000'000;

struct Received {
    std::uint64_t ns;
    std::uint32_t value;
};
std::vector<Received>* received = nullptr;

void OnNotification(DWORD kind, DWORD, DWORD value) {
    if (kind == sfw::Notify::STREAM_STATUS && received != nullptr)
        received->push_back({NowNs(), value});
}

void Pump() {
    window::ServePendingSends();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

} // namespace

int ChurnClient(int seconds, unsigned seed) {
    std::mt19937 random(seed);
    HWND window = MakeNotificationWindow(OnNotification);
    const auto windowId = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(window));
    const auto end = NowNs() + static_cast<std::uint64_t>(seconds) * 1'000'000'000ull;
    std::ostringstream report;
    std::vector<Received> got;
    received = &got;
    while (NowNs() < end) {
        automation::DispatchDriver driver;
        if (!driver.CreateDispatch(sfw::kClsid))
            return 1;
        const bool registers = random() % 4 != 0;
        std::uint64_t registered = 0;
        if (registers) {
            driver.Call<std::uint32_t>(sfw::Dispid::SetNotificationHandle, windowId);
            registered = NowNs();
        }
        const auto stay = NowNs() + (100 + random() % 400) * 1'000'000ull;
        while (NowNs() < stay) {
            switch (random() % 4) {
            case 0:
                driver.Call<std::uint32_t>(sfw::Dispid::GetNumDevices);
                break;
            case 1:
                driver.GetProperty<std::int32_t>(sfw::Dispid::Level, 1u,
                                                 static_cast<std::uint32_t>(random() % 17));
                break;
            case 2:
                driver.SetProperty(sfw::Dispid::Level, 1u, 2u,
                                   -static_cast<std::int32_t>(random() % 60));
                break;
            default:
                break;
            }
            // Idle as a panel idles: waiting in its message loop.
            const auto idleUntil = NowNs() + (500 + random() % 2000) * 1000ull;
            for (auto now = NowNs(); now < idleUntil; now = NowNs()) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                          static_cast<DWORD>((idleUntil - now) / 1000000 + 1),
                                          QS_ALLINPUT);
                Pump();
            }
        }
        Pump();
        const auto leaving = NowNs();
        if (registers) {
            report << "I " << registered << " " << leaving << "\n";
            if (random() % 2 == 0)
                driver.Call<std::uint32_t>(sfw::Dispid::SetNotificationHandle, 0u);
        }
        // Leaving: release, or just drop the connection with the object.
    }
    for (const auto& r : got)
        report << "N " << r.ns << " " << r.value << "\n";
    std::fputs(report.str().c_str(), stdout);
    return 0;
}

int RunChurn(int seconds, int clients) {
    ServerHost host;
    auto& sim = devices::sim::TheSimulator();
    const long rssStart = ResidentKb();
    std::vector<int> pids, fds;
    for (int i = 0; i < clients; ++i) {
        int fd = -1;
        pids.push_back(
            SpawnSelf({"churn-client", std::to_string(seconds), std::to_string(1000 + i)}, &fd));
        fds.push_back(fd);
    }
    // The outputs are read while the clients run, so no pipe fills up.
    std::vector<std::string> outputs(fds.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < fds.size(); ++i)
        readers.emplace_back([&, i] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fds[i], buffer, sizeof buffer)) > 0)
                outputs[i].append(buffer, static_cast<std::size_t>(n));
        });
    struct Fired {
        std::uint64_t ns;
        std::uint32_t value;
    };
    std::vector<Fired> fired;
    const auto end = NowNs() + static_cast<std::uint64_t>(seconds) * 1'000'000'000ull;
    std::uint32_t state = 0;
    std::vector<long> rssBySecond;
    auto nextSample = NowNs();
    while (NowNs() < end) {
        if (NowNs() >= nextSample) {
            rssBySecond.push_back(ResidentKb());
            nextSample += 1'000'000'000ull;
        }
        state = state % 100 + 1;
        fired.push_back({NowNs(), state});
        if (!sim.SetStreamState(kUnitId, kStreamSelector, static_cast<std::uint8_t>(state)))
            break;
        std::this_thread::sleep_for(std::chrono::nanoseconds(kFireIntervalNs));
    }
    int failedClients = 0;
    for (int pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failedClients;
    }
    for (auto& t : readers)
        t.join();
    for (int fd : fds)
        ::close(fd);

    // What every client got, parsed first: a change that no client heard of
    // at all never left the unit (it came while the unit's NOTIFY was not
    // armed again) and is no loss of the server's.
    std::vector<std::vector<Received>> heardBy;
    for (const auto& out : outputs) {
        std::vector<Received> got;
        std::istringstream in(out);
        std::string tag;
        std::uint64_t a = 0, b = 0;
        while (in >> tag >> a >> b)
            if (tag == "N")
                got.push_back({a, static_cast<std::uint32_t>(b)});
        heardBy.push_back(std::move(got));
    }
    auto Heard = [&](std::uint64_t ns, std::uint32_t value) {
        for (const auto& got : heardBy)
            for (const auto& g : got)
                if (g.value == value && g.ns >= ns && g.ns <= ns + kDeliveryMarginNs)
                    return true;
        return false;
    };
    long expected = 0, lost = 0;
    for (const auto& out : outputs) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> intervals;
        std::vector<Received> got;
        std::istringstream in(out);
        std::string tag;
        while (in >> tag) {
            std::uint64_t a = 0, b = 0;
            in >> a >> b;
            if (tag == "I")
                intervals.push_back({a, b});
            else
                got.push_back({a, static_cast<std::uint32_t>(b)});
        }
        for (const auto& [from, to] : intervals)
            for (const auto& f : fired) {
                if (f.ns < from || f.ns + kDeliveryMarginNs > to || !Heard(f.ns, f.value))
                    continue;
                ++expected;
                bool seen = false;
                for (const auto& g : got)
                    if (g.value == f.value && g.ns >= f.ns && g.ns <= f.ns + kDeliveryMarginNs) {
                        seen = true;
                        break;
                    }
                lost += seen ? 0 : 1;
            }
    }
    long unheard = 0;
    for (const auto& f : fired)
        unheard += Heard(f.ns, f.value) ? 0 : 1;
    std::printf("changes the unit never reported (coalesced): %ld\n", unheard);
    // The server still answers.
    automation::DispatchDriver check;
    const bool answers = check.CreateDispatch(sfw::kClsid) &&
                         check.Call<std::uint32_t>(sfw::Dispid::GetNumDevices) == 1;
    check.ReleaseDispatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long rssEnd = ResidentKb();
    std::printf("%d clients for %d s: %zu changes fired, %ld deliveries expected, %d clients "
                "failed, server %s\n",
                clients, seconds, fired.size(), expected, failedClients,
                answers ? "answers" : "does NOT answer");
    // The simulator keeps a bounded log of every frame, which the memory
    // figure includes: it grows until that log is full, then stays.
    std::printf("resident memory by second (KiB):");
    for (long kb : rssBySecond)
        std::printf(" %ld", kb);
    std::printf("\n");
    std::printf("churn_rss_start_kb=%ld churn_rss_end_kb=%ld notifications_lost=%ld\n", rssStart,
                rssEnd, lost);
    return answers && failedClients == 0 && lost == 0 ? 0 : 1;
}

} // namespace zk3x::bench
