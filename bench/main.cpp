// zk3x-bench: the system's speed and memory figures, run by hand.
//
//   zk3x-bench ipc [CALLS]               automation round trip, D-Bus, floor
//   zk3x-bench notify [CHANGES] [CLIENTS] front-panel change to 8 clients
//   zk3x-bench notify-hung [CHANGES] [CLIENTS] the same while 0, 1, 2 others hang
//   zk3x-bench flood [CONNECTIONS] [CALLS] a call while another process floods
//   zk3x-bench churn [SECONDS] [CLIENTS]  32 clients coming and going
//   zk3x-bench kit [REPAINTS]             a fader's meter against its full repaint
//   zk3x-bench panel [STEPS]              one drag step of a mixer-page fader
//   zk3x-bench fcp [TRANSACTIONS]         one FCP transaction: simulated driver
//                                         against the FireWire backend
//   zk3x-bench panel-start [RUNS]         ZK32CP's start to its first paint
//   zk3x-bench memory [WRITES]            the server's and the panels' memory
//   zk3x-bench raster [RUNS]              fills, copies and blends beside pixman
//
// Each run uses folders of its own and one simulated ZK32 unit. The last
// line of each is the figure in key=value form.
#include "bench/bench_support.h"
#include "bench/benchmarks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

int Number(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::atoi(argv[index]) : fallback;
}

int Usage() {
    std::fputs("usage: zk3x-bench ipc [CALLS] | notify [CHANGES] [CLIENTS] | notify-hung [CHANGES] "
               "[CLIENTS] | flood [CONNECTIONS] [CALLS] | churn [SECONDS] [CLIENTS] | kit "
               "[REPAINTS] | panel [STEPS] | panel-start [RUNS] | fcp [TRANSACTIONS] | "
               "memory [WRITES] | raster [RUNS]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zk3x::bench;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    try {
        // Child roles: the parent's folders are inherited.
        if (command == "dbus-service" && argc > 2)
            return DbusService(argv[2]);
        if (command == "flood-client" && argc > 2)
            return FloodClient(std::atoi(argv[2]));
        if (command == "notify-client")
            return NotifyClient(argc > 2 && std::string(argv[2]) == "--hang");
        if (command == "churn-client" && argc > 3)
            return ChurnClient(std::atoi(argv[2]), static_cast<unsigned>(std::atoi(argv[3])));

        if (command == "ipc") {
            IsolateUserDirs();
            return RunIpc(Number(argc, argv, 2, 20000));
        }
        if (command == "notify") {
            IsolateUserDirs();
            return RunNotify(Number(argc, argv, 2, 1000), Number(argc, argv, 3, 8));
        }
        if (command == "flood") {
            IsolateUserDirs();
            return RunFlood(Number(argc, argv, 2, 3000), Number(argc, argv, 3, 2000));
        }
        if (command == "notify-hung") {
            IsolateUserDirs();
            return RunNotifyHung(Number(argc, argv, 2, 500), Number(argc, argv, 3, 4));
        }
        if (command == "fcp") {
            IsolateUserDirs();
            return RunFcp(Number(argc, argv, 2, 20000));
        }
        if (command == "churn") {
            IsolateUserDirs();
            return RunChurn(Number(argc, argv, 2, 10), Number(argc, argv, 3, 32));
        }
        if (command == "memory") {
            IsolateUserDirs();
            return RunMemory(Number(argc, argv, 2, 300000));
        }
#ifdef ZK3X_BENCH_PIXMAN
        if (command == "raster")
            return RunRaster(Number(argc, argv, 2, 200));
#endif
#ifdef ZK3X_BENCH_KIT
        if (command == "kit") {
            IsolateUserDirs();
            return RunKit(Number(argc, argv, 2, 2000));
        }
#endif
#ifdef ZK3X_BENCH_PANEL
        if (command == "panel") {
            IsolateUserDirs();
            return RunPanel(Number(argc, argv, 2, 2000));
        }
        if (command == "panel-start") {
            IsolateUserDirs();
            return RunPanelStart(Number(argc, argv, 2, 20));
        }
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zk3x-bench: %s\n", e.what());
        return 1;
    }
    return Usage();
}
