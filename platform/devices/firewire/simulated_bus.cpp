/*
 * Runs the real FireWire backend on a fake kernel fed by the simulator, and replaces both whenever
 * the simulator is reset. Calls fetch the current backend under a lock and then run on it without
 * the lock, so a rebuild can go on beside them.
 */
#include "platform/devices/firewire/simulated_bus.h"

#include "platform/devices/firewire/fake_kernel.h"
#include "platform/devices/firewire/firewire_backend.h"

#include <mutex>

namespace zk3x::devices::firewire {
namespace {

// Simulated units answer at once; this bound only keeps a held request
// from being taken for a lost one on a busy machine.
constexpr std::chrono::milliseconds kSimulatedResponseTimeout{2000};

class SimulatedBus final : public DriverBackend {
public:
    explicit SimulatedBus(std::shared_ptr<sim::Simulator> simulator) : sim_(std::move(simulator)) {
        Rebuild();
    }
    // The observer goes first so that a later reset finds nothing to call; the backend is shut
    // down before the kernel it runs on.
    ~SimulatedBus() override {
        sim_->SetResetObserver(nullptr);
        std::lock_guard guard(lock_);
        backend_->Shutdown();
        kernel_->Shutdown();
    }

    // The lock is held for the whole exchange, so a caller of Current waits and then gets the new
    // backend, not one half replaced.
    void Rebuild() {
        std::lock_guard guard(lock_);
        if (backend_) {
            backend_->Shutdown();
            kernel_->Shutdown();
        }
        kernel_ = std::make_shared<FakeKernel>(sim_);
        Options options;
        options.kernel = kernel_;
        options.responseTimeout = kSimulatedResponseTimeout;
        options.familyTable = [] { return SimulatedFamilyTable(); };
        backend_ = FirewireBackend::Create(std::move(options));
    }

    std::shared_ptr<DriverFile> Open(std::string_view path, DWORD& error) override {
        return Current()->Open(path, error);
    }
    std::vector<std::string> InterfacePaths(const GUID& interfaceClass) override {
        return Current()->InterfacePaths(interfaceClass);
    }

private:
    // Returning a copy of the pointer keeps the old backend in memory for a call still running on
    // it when Rebuild swaps in another.
    std::shared_ptr<FirewireBackend> Current() {
        std::lock_guard guard(lock_);
        return backend_;
    }

    const std::shared_ptr<sim::Simulator> sim_;
    std::mutex lock_;
    std::shared_ptr<FakeKernel> kernel_;
    std::shared_ptr<FirewireBackend> backend_;
};

} // namespace

std::shared_ptr<DriverBackend> SimulatedBusBackend(std::shared_ptr<sim::Simulator> simulator) {
    auto bus = std::make_shared<SimulatedBus>(simulator);
    // The bus owns the simulator, which keeps this observer. A strong pointer here would close a
    // circle and the bus would never be destroyed.
    std::weak_ptr<SimulatedBus> weak = bus;
    simulator->SetResetObserver([weak] {
        if (auto alive = weak.lock())
            alive->Rebuild();
    });
    return bus;
}

} // namespace zk3x::devices::firewire
