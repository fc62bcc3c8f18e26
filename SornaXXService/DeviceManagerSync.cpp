// Bringing a unit up: what its device path says about it, its events and
// worker, and the synchronisation that registers every notification and sends
// the stored settings back.
#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/ServiceLog.h"
#include "platform/base/clock.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The families by the device ID in the path, searched in this order: the
// first row whose ID the upper-cased path contains names the family.
struct FamilyRow {
    const char* deviceId;
    DWORD familyId;
    const char* nameFormat;
    DWORD numberBase; // the number in the name is the enumeration index plus this
    bool servedOnDeviceChange;
};

constexpr FamilyRow kFamilyRows[] = {
    {"1394#QUORVIN_ELECTRONIC_GMBH&SORNA_12_FW", family::kSorna12, "SORNA 12 FW (%d)", 0, true},
    {"1394#VOSKA&DM770E", family::kDm770e, "DM770e (%d)", 0, true},
    {"1394#KORVEL&ZK31", family::kZk31, "ZK31 (%d)", 1, true},
    {"1394#QUORVIN_ELECTRONIC_GMBH&SORNA_Z12_FW", family::kSornaZ12, "SORNA Z12 FW (%d)", 0, true},
    {"1394#KORVEL&ZK32", family::kZk32, "ZK32 (%d)", 1, true},
    {"1394#QUORVIN_ELECTRONIC_GMBH&SORNA_50_RACK_FW", family::kSorna50Rack, "SORNA 50 Rack FW (%d)",
     0, true},
    // Found at start-up, but the server doesn't follow its arrival and removal.
    {"SORNA_40", family::kSorna40, "SORNA 40 FW (%d)", 0, false},
    {"1394#QUORVIN_ELECTRONIC_GMBH&KESTO_MIC_FW", family::kKestoMic, "KESTO MIC FW (%d)", 0, true},
};

std::string Upper(std::string_view text) {
    std::string result(text);
    for (auto& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

std::string Lower(std::string_view text) {
    std::string result(text);
    for (auto& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

const FamilyRow* RowOfFamily(DWORD familyId) {
    for (const auto& row : kFamilyRows)
        if (row.familyId == familyId)
            return &row;
    return nullptr;
}

constexpr DWORD kSettleMs = 500;
constexpr int kSyncAttempts = 5;

} // namespace

DWORD CDeviceManager::FamilyOfPath(std::string_view devicePath) {
    const std::string path = Upper(devicePath);
    for (const auto& row : kFamilyRows)
        if (path.find(row.deviceId) != std::string::npos)
            return row.familyId;
    return family::kNone;
}

std::string CDeviceManager::UniqueIdOfPath(std::string_view devicePath) {
    int token = 0;
    std::size_t pos = 0;
    while (pos <= devicePath.size()) {
        const std::size_t end = std::min(devicePath.find('#', pos), devicePath.size());
        if (end > pos && ++token == 3)
            return std::string(devicePath.substr(pos, end - pos));
        pos = end + 1;
    }
    return {};
}

bool CDeviceManager::IsServedDeviceName(std::string_view lowerCaseName) {
    // Each ID is lowered once; the name arrives lowered by the caller.
    static const auto kLowerIds = [] {
        std::vector<std::string> ids;
        for (const auto& row : kFamilyRows)
            if (row.servedOnDeviceChange)
                ids.push_back(Lower(row.deviceId));
        return ids;
    }();
    return std::any_of(kLowerIds.begin(), kLowerIds.end(), [&](const std::string& id) {
        return lowerCaseName.find(id) != std::string_view::npos;
    });
}

std::string CDeviceManager::DisplayName(DWORD familyId, DWORD index) {
    const FamilyRow* row = RowOfFamily(familyId);
    if (row == nullptr)
        return {};
    char name[64];
    std::snprintf(name, sizeof name, row->nameFormat, static_cast<int>(index + row->numberBase));
    return name;
}

DWORD CDeviceManager::Init(DWORD unitHandle) {
    uniqueId = UniqueIdOfPath(devicePath);
    handle = unitHandle;
    SetFamily(FamilyOfPath(devicePath));

    notifyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    DWORD error = notifyEvent ? 0 : GetLastError();
    if (notifyEvent) {
        stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!stopEvent)
            error = GetLastError();
    }
    if (!notifyEvent || !stopEvent) {
        ServerLog().Log("CDeviceManager::Init", "Creating Events failed", error);
        if (notifyEvent)
            CloseHandle(notifyEvent);
        notifyEvent = nullptr;
        return 0;
    }

    worker = CreateThread(nullptr, 0, &CDeviceManager::NotificationWorker, this, 0, nullptr);
    if (!worker) {
        // Without its worker the unit would never tell anyone of a change.
        ServerLog().Log("CDeviceManager::Init", "Creating the notification thread failed",
                        GetLastError());
        CloseHandle(stopEvent);
        CloseHandle(notifyEvent);
        stopEvent = notifyEvent = nullptr;
        return 0;
    }
    SetThreadPriority(worker, THREAD_PRIORITY_NORMAL);

    // The worker's registration with the driver and the unit's own start need a moment.
    Sleep(kSettleMs);
    SyncDevice(TRUE);
    return 1;
}

DWORD CDeviceManager::SyncDevice(BOOL full) {
    if (!full)
        return 1;
    for (int attempt = 0; attempt < kSyncAttempts; ++attempt) {
        micAdatMode = 1;
        outputNotifyOk = 1;
        if (familyId == family::kKestoMic) {
            if (SetStreamStateNotify(kEightChannelStream) != kSuccess)
                micAdatMode = 0;
        } else if (familyId == family::kSornaZ12 || familyId == family::kZk32) {
            // Both are registered even when the levels fail.
            const DWORD levels = SetLevelNotify(kAllOutputs);
            const DWORD mutes = SetMuteNotify(kAllOutputs);
            if (levels != kSuccess || mutes != kSuccess)
                outputNotifyOk = 0;
        }
        if (familyId != family::kKestoMic)
            micAdatMode = 1;

        const bool registered = SetStreamStateNotify(0) == kSuccess &&
                                SetStreamFormatNotiy() == kSuccess &&
                                SetSyncStateNotify() == kSuccess;
        if (registered)
            RestoreMixerSettings();

        if (registered && micAdatMode == 1 && outputNotifyOk == 1)
            break;
        Sleep(kSettleMs);
    }
    return 1;
}
