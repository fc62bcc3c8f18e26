// One FCP transaction, a unit's sync-state read, from the server's channel
// to the unit's answer: through the simulated driver, and through the
// FireWire backend on the simulated bus (write to the command register, the
// write's ack, the unit's write to the response register, both read by the
// backend's bus thread and handed to the waiting caller).
#include "SornaXXService/FwaCtrl.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/devices/driver_backend.h"
#include "platform/devices/firewire/simulated_bus.h"
#include "platform/devices/sim/simulator.h"

#include <cstdio>

namespace zk3x::bench {
namespace {

std::vector<double> Transactions(int count) {
    CFwaCtrl unit;
    DeviceInfoSet set = CreateDeviceInfoSet(&GUID_FWA_DEVICE_INTERFACE);
    if (!set || unit.OpenByIndex(0, set.get(), &GUID_FWA_DEVICE_INTERFACE) != 0)
        throw std::runtime_error("the unit can't be opened");
    FcpRequest request{};
    const BYTE frame[] = {0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF};
    std::copy(std::begin(frame), std::end(frame), request.frame);
    request.timeout = FCP_REQUEST_TIMEOUT;
    request.length = sizeof frame;
    FcpResponse response{};
    std::vector<double> micros;
    for (int i = 0; i < count; ++i) {
        const auto start = NowNs();
        if (unit.SendFcpRequest(request, response) != 0)
            throw std::runtime_error("a transaction failed");
        micros.push_back(static_cast<double>(NowNs() - start) / 1000.0);
    }
    return micros;
}

void Report(const char* name, const std::vector<double>& micros) {
    std::printf("%s: median %.1f us, p99 %.1f us\n", name, Percentile(micros, 50),
                Percentile(micros, 99));
}

} // namespace

int RunFcp(int count) {
    auto& sim = devices::sim::TheSimulator();
    sim.Reset(std::string("zk32:") + kUnitId);
    const auto simulated = Transactions(count);
    Report("simulated driver", simulated);

    auto previous = devices::SetDriverBackend(
        devices::firewire::SimulatedBusBackend(devices::sim::TheSimulatorPointer()));
    const auto bus = Transactions(count);
    Report("FireWire backend, simulated bus", bus);
    devices::SetDriverBackend(previous);
    std::printf("simulated_median_us=%.1f firewire_median_us=%.1f firewire_p99_us=%.1f\n",
                Percentile(simulated, 50), Percentile(bus, 50), Percentile(bus, 99));
    return 0;
}

} // namespace zk3x::bench
