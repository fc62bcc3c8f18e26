#include "platform/devices/device_broadcast.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace zk3x::devices {
namespace {

// Listeners are called with `calling` held, so that a subscription destroyed
// on another thread waits for a call in progress to end (its listener may use
// what the subscriber is about to free). The lock is recursive so that a
// listener may unsubscribe itself.
struct Listeners {
    std::mutex lock;
    std::recursive_mutex calling;
    std::map<std::uint64_t, std::shared_ptr<BroadcastListener>> byId;
    std::uint64_t next = 1;
};

Listeners& TheListeners() {
    static Listeners* listeners = new Listeners;
    return *listeners;
}

class Subscription final : public BroadcastSubscription {
public:
    explicit Subscription(std::uint64_t id) : id_(id) {}
    ~Subscription() override {
        auto& listeners = TheListeners();
        std::lock_guard calling(listeners.calling);
        std::lock_guard guard(listeners.lock);
        listeners.byId.erase(id_);
    }

private:
    const std::uint64_t id_;
};

} // namespace

std::unique_ptr<BroadcastSubscription> SubscribeDeviceBroadcasts(BroadcastListener listener) {
    auto& listeners = TheListeners();
    std::lock_guard guard(listeners.lock);
    const auto id = listeners.next++;
    listeners.byId.emplace(id, std::make_shared<BroadcastListener>(std::move(listener)));
    return std::make_unique<Subscription>(id);
}

void PublishDeviceBroadcast(const DeviceBroadcast& broadcast) {
    auto& listeners = TheListeners();
    std::lock_guard calling(listeners.calling);
    std::vector<std::pair<std::uint64_t, std::shared_ptr<BroadcastListener>>> snapshot;
    {
        std::lock_guard guard(listeners.lock);
        snapshot.assign(listeners.byId.begin(), listeners.byId.end());
    }
    for (auto& [id, listener] : snapshot) {
        bool stillThere = false;
        {
            std::lock_guard guard(listeners.lock);
            stillThere = listeners.byId.contains(id);
        }
        if (stillThere)
            (*listener)(broadcast);
    }
}

} // namespace zk3x::devices
