/*
 * Keeps the list of units the server works with and carries settings and notifications between
 * them, the driver and the clients. Units join through OpenDriver at start-up or OpenDriverByName
 * later, and leave through RemoveDeviceByName or DeleteAllDevices. A handle is a list position
 * plus one, so FindDevice is a plain index, and whatever changes the list has to keep deviceCount
 * and the handles in step with it. Changed settings are only flagged at first and are written by a
 * later StoreChangedSettings. The notification sink has a lock because workers reach it too; the
 * list has none.
 */
#include "SornaXXService/SornaFWServiceApp.h"

#include "SornaXXService/FwaIoctl.h"
#include "SornaXXService/ServiceLog.h"
#include "platform/base/clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<CSornaFWServiceApp*> currentApp{nullptr};

constexpr DWORD kFollowSettleMs = 1000;
// The driver's rate when the unit's format carries none.
constexpr DWORD kFallbackRate = 44100;

void LogOpenDriver(const char* message) {
    ServerLog().Log("CSornaFWServiceApp::OpenDriver", message);
}

} // namespace

// The registry key has to be set on the profile before it is moved into the writer, hence the
// lambda in the initializer. The exchange keeps the application that was current until now, for
// the destructor to put back.
CSornaFWServiceApp::CSornaFWServiceApp()
    : previous_(currentApp.exchange(this)), settingsWriter_([] {
          zk3x::settings::Profile profile("SornaFWService");
          profile.SetRegistryKey("KORVEL Corporation");
          return std::make_unique<CSettingsWriter>(std::move(profile));
      }()) {}

// The units go while this object is still the current one, because their workers may ask for
// Current until they have stopped. Putting previous_ back means that nested objects must be
// destroyed in the reverse order of their creation.
CSornaFWServiceApp::~CSornaFWServiceApp() {
    DeleteAllDevices();
    currentApp.store(previous_);
}

CSornaFWServiceApp* CSornaFWServiceApp::Current() {
    return currentApp.load();
}

DWORD CSornaFWServiceApp::OpenDriver() {
    if (!staticDevice.Open()) {
        LogOpenDriver("Unable to open static device instance");
        return 0;
    }
    DeviceListReply reply{};
    if (!staticDevice.GetDeviceList(reply)) {
        LogOpenDriver("Unable to get FwaDeviceList");
        return 0;
    }
    DeviceInfoSet set = CreateDeviceInfoSet(&GUID_FWA_DEVICE_INTERFACE);
    if (!set) {
        LogOpenDriver("CreateDeviceList failed");
        return 0;
    }
    // A unit that can't be brought up is left out; the ones behind it move
    // up, so handles stay equal to the position + 1 and deviceCount to the
    // number of units at every return.
    const DWORD count = std::min<DWORD>(reply.count, FWA_MAX_DEVICES);
    // The index i counts interfaces, deviceCount counts units in the list. If the second of three
    // interfaces fails in Init, the third gets handle 2 but is still named with index 2 and entry
    // 2.
    for (DWORD i = 0; i < count; ++i) {
        auto unit = std::make_unique<CDeviceManager>();
        if (unit->OpenByIndex(i, set.get(), &GUID_FWA_DEVICE_INTERFACE) != 0) {
            if (i == 0) {
                LogOpenDriver("No devices available");
                return 0;
            }
            // A later index that doesn't open ends the search, and the units found so far are
            // kept.
            return 1;
        }
        if (unit->Init(deviceCount + 1) == 0) {
            if (i == 0) {
                LogOpenDriver("No devices available");
                return 0;
            }
            continue;
        }
        // Read before the move, which leaves unit null.
        const DWORD familyId = unit->familyId;
        devices.push_back(std::move(unit));
        ++deviceCount;
        // The i-th interface and the i-th entry of the driver's list are the same unit.
        SetDeviceName(familyId, i, reply.entries[i]);
    }
    return 1;
}

DWORD CSornaFWServiceApp::OpenDriverByName(const char* path) {
    auto unit = std::make_unique<CDeviceManager>();
    const DWORD opened = unit->OpenByPath(path);
    // The driver may have come with this unit.
    staticDevice.Open();
    if (opened != 0) {
        ServerLog().Log("CSornaFWServiceApp::OpenDriverByName", "No devices available");
        return 0;
    }
    if (unit->Init(deviceCount + 1) == 0)
        return 0;
    devices.push_back(std::move(unit));
    ++deviceCount;
    return 1;
}

DWORD CSornaFWServiceApp::RemoveDeviceByName(const char* path) {
    for (auto it = devices.begin(); it != devices.end(); ++it) {
        if ((*it)->devicePath != path)
            continue;
        // Out of the list first, so that FindDevice can't hand out a unit that is being stored and
        // closed. Removing the first of three then turns handles 2 and 3 into 1 and 2. The loop
        // has to stop after the erase, which invalidates its iterator.
        std::unique_ptr<CDeviceManager> unit = std::move(*it);
        const auto position = devices.erase(it) - devices.begin();
        unit->StoreMixerSettingsToRegistry();
        unit.reset();
        --deviceCount;
        for (auto i = static_cast<std::size_t>(position); i < devices.size(); ++i)
            devices[i]->handle = static_cast<DWORD>(i + 1);
        break;
    }
    return 1;
}

DWORD CSornaFWServiceApp::GetHandle(DWORD index) const {
    if (index > deviceCount) {
        ServerLog().Log("CSornaFWServiceApp::GetHandle", "Invalid Index");
        return 0;
    }
    if (index >= devices.size()) {
        ServerLog().Log("CSornaFWServiceApp::GetHandle", "Empty List");
        return 0;
    }
    return devices[index]->handle;
}

CDeviceManager* CSornaFWServiceApp::FindDevice(DWORD handle) const {
    // Handle 0 is refused here because handle - 1 would wrap around in the unsigned type.
    if (handle == 0 || handle > devices.size())
        return nullptr;
    return devices[handle - 1].get();
}

DWORD CSornaFWServiceApp::GetFamilyID(DWORD handle) const {
    const CDeviceManager* unit = FindDevice(handle);
    if (unit == nullptr) {
        ServerLog().Log("CSornaFWServiceDoc::GetFamilyID", "Invalid Handle");
        return 0xFFFFFFFF;
    }
    return unit->familyId;
}

DWORD CSornaFWServiceApp::SetDeviceName(DWORD familyId, DWORD index, DWORD entryId) {
    DeviceEntry entry{};
    // An entry that can't be read is not written back with made-up bytes.
    if (!staticDevice.GetDeviceEntry(entryId, entry))
        return 0;
    const std::string name = CDeviceManager::DisplayName(familyId, index);
    // A name that is too long is cut, leaving one byte for the terminating zero.
    const std::size_t length = std::min(name.size(), DeviceEntry::kNameCapacity - 1);
    std::memcpy(entry.Name(), name.data(), length);
    entry.Name()[length] = '\0';
    return staticDevice.SetDeviceEntry(entry) ? 1 : 0;
}

void CSornaFWServiceApp::SettingsChanged(CDeviceManager& unit) {
    unit.settingsChanged = true;
    if (mainFrame)
        mainFrame->ScheduleSettingsStore(kSettingsStoreDelayMs);
}

void CSornaFWServiceApp::SettingsChangedElsewhere(CDeviceManager& unit) {
    unit.settingsChanged = true;
    if (mainFrame)
        mainFrame->PostScheduleSettingsStore();
}

// The flag is cleared before the store, not after it: a change that a worker makes during the
// store sets it again and is written next time.
void CSornaFWServiceApp::StoreChangedSettings() {
    for (const auto& unit : devices)
        if (unit->settingsChanged.exchange(false))
            unit->StoreMixerSettingsToRegistry();
}

void CSornaFWServiceApp::StoreAllSettings() {
    for (const auto& unit : devices)
        unit->StoreMixerSettingsToRegistry();
    SaveSampleRate();
}

void CSornaFWServiceApp::DeleteAllDevices() {
    // Each unit stops its worker before its channel closes.
    while (!devices.empty())
        devices.erase(devices.begin());
    deviceCount = 0;
}

void CSornaFWServiceApp::FollowExternalRate(DWORD rate) {
    // The unit's clock has to settle before the driver locks to it.
    Sleep(kFollowSettleMs);
    const DWORD driverRate = rate != 0 ? rate : kFallbackRate;
    staticDevice.HaltStreaming();
    staticDevice.SetSampleRate(driverRate);
    staticDevice.ResumeStreaming();
    Notify(kStreamFormatChanged, 0, driverRate);
}

void CSornaFWServiceApp::SetNotificationSink(NotificationSink sink, std::function<void()> drain) {
    auto shared = sink ? std::make_shared<const NotificationSink>(std::move(sink)) : nullptr;
    std::lock_guard guard(sinkLock_);
    sink_ = std::move(shared);
    drain_ = std::move(drain);
}

void CSornaFWServiceApp::DrainNotifications() {
    if (drain_)
        drain_();
}

void CSornaFWServiceApp::Notify(DWORD kind, DWORD device, DWORD value) {
    // The copied pointer keeps the sink alive for this call, even if SetNotificationSink replaces
    // it on another thread meanwhile.
    std::shared_ptr<const NotificationSink> sink;
    {
        std::lock_guard guard(sinkLock_);
        sink = sink_;
    }
    // Called without the lock: the clients' handling may take its time.
    if (sink)
        (*sink)(kind, device, value);
}
