// WM_DEVICECHANGE reaches the windows that registered for a class, sent from
// the driver's broadcast thread and handled on the window's own thread.
#include "platform/devices/device_notification.h"
#include "platform/devices/tests/sim_test_support.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace zk3x::devices::testing {
namespace {

// One handled message. The name is copied into a string, so the record doesn't depend on the
// message's memory once the handler has returned.
struct Received {
    HWND window;
    WPARAM event;
    DWORD deviceType;
    GUID interfaceClass;
    std::string name;
    std::thread::id thread;
};

// The window procedure is a plain function without access to the fixture, so the records live in a
// static. There is no lock: the tests rely on messages being handled on their own thread, which
// the first test checks.
std::vector<Received>& Inbox() {
    static std::vector<Received> inbox;
    return inbox;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        Received r{hwnd, wParam, header->dbch_devicetype, GUID{}, {}, std::this_thread::get_id()};
        // Only the common header can be read before the type is known. The class and name exist
        // just for interface records; other types leave them empty.
        if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
            const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
            r.interfaceClass = record->dbcc_classguid;
            r.name = record->dbcc_name;
        }
        Inbox().push_back(r);
        // In the Windows API, TRUE also grants a DBT_DEVICEQUERYREMOVE request.
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DeviceNotification : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // The inbox outlives each test, so messages of an earlier one would otherwise be counted
        // here.
        Inbox().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "zk3xDeviceNotificationTest";
        RegisterClassA(&wc);
        first_ = CreateWindowExA(0, wc.lpszClassName, "first", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        second_ = CreateWindowExA(0, wc.lpszClassName, "second", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(first_, nullptr);
        ASSERT_NE(second_, nullptr);
    }
    void TearDown() override {
        // Registrations go first so that no new deliveries start while the remaining ones are
        // served.
        for (auto* handle : registrations_)
            UnregisterDeviceNotification(handle);
        // Deliveries still under way are served before the windows go.
        Pump(0, std::chrono::milliseconds(50));
        DestroyWindow(first_);
        DestroyWindow(second_);
        SimTest::TearDown();
    }
    HDEVNOTIFY Register(HWND window, const GUID& interfaceClass, DWORD flags = 0) {
        DEV_BROADCAST_DEVICEINTERFACE_A filter{};
        // The fields before the name take 12 + 16 = 28 bytes; the one-character name makes 29,
        // padded to 32.
        filter.dbcc_size = 32;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interfaceClass;
        HDEVNOTIFY handle = RegisterDeviceNotificationA(window, &filter, flags);
        // A refused registration isn't kept, so TearDown() unregisters only real handles.
        if (handle != nullptr)
            registrations_.push_back(handle);
        return handle;
    }
    // Serves the sends until `count` messages came or the time is up.
    void Pump(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        MSG msg;
        // A count of 0 keeps the loop running for the whole limit, which is how the tests check
        // that nothing more arrives. Otherwise it ends as soon as enough messages are there. It
        // doesn't report a timeout, so callers check the inbox size themselves.
        while (Inbox().size() < count || count == 0) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    HWND first_ = nullptr;
    HWND second_ = nullptr;
    std::vector<HDEVNOTIFY> registrations_;
};

TEST_F(DeviceNotification, ArrivalAndRemovalOfAUnitReachTheRegisteredWindow) {
    ASSERT_NE(Register(first_, kFwaInterfaceClass), nullptr);
    ASSERT_NE(Register(first_, kAudioCategory), nullptr);
    const std::string id = Sim().Plug("zk32", "00000000000000AB");
    Sim().Unplug(id);
    // One message comes from plugging and two from unplugging: the removal query and its
    // completion. The audio registration on the same window adds none.
    Pump(3);
    ASSERT_EQ(Inbox().size(), 3u);
    // The path is made of the bus, the model's vendorModel, the unit's id and the interface class,
    // separated by "#".
    const std::string name =
        "\\\\?\\1394#KORVEL&ZK32#00000000000000AB#{B0A71EE0-ADE1-4149-A0CB-154FBC5BE26E}";
    const WPARAM events[] = {DBT_DEVICEARRIVAL, DBT_DEVICEQUERYREMOVE, DBT_DEVICEREMOVECOMPLETE};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& r = Inbox()[i];
        EXPECT_EQ(r.window, first_);
        EXPECT_EQ(r.event, events[i]);
        EXPECT_EQ(r.deviceType, DBT_DEVTYP_DEVICEINTERFACE);
        EXPECT_TRUE(r.interfaceClass == kFwaInterfaceClass);
        EXPECT_EQ(r.name, name);
        // Shows that the message was handled on the window's thread and not on the one that sent
        // it.
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    }
}

TEST_F(DeviceNotification, AWindowGetsOnlyTheClassesItRegisteredFor) {
    Register(first_, kFwaInterfaceClass);
    Register(second_, kAudioCategory);
    Sim().PlugForeignAudio("\\\\?\\usb#vid_1#2#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave");
    Sim().Plug("zk31");
    Pump(2);
    // The extra wait gives a message to the wrong window time to turn up before the count is
    // checked.
    Pump(0, std::chrono::milliseconds(50));
    ASSERT_EQ(Inbox().size(), 2u);
    EXPECT_EQ(Inbox()[0].window, second_);
    EXPECT_TRUE(Inbox()[0].interfaceClass == kAudioCategory);
    EXPECT_EQ(Inbox()[1].window, first_);
    EXPECT_TRUE(Inbox()[1].name.starts_with("\\\\?\\1394#KORVEL&ZK31#"));
}

TEST_F(DeviceNotification, OtherDeviceTypesReachEveryRegisteredWindowOnce) {
    Register(first_, kFwaInterfaceClass);
    // With this flag the class in the filter is ignored, so first_ now matches a unit's arrival
    // through two registrations.
    Register(first_, GUID{}, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    Register(second_, kAudioCategory);
    Sim().BroadcastOther(DBT_DEVTYP_VOLUME, DBT_DEVICEARRIVAL);
    Sim().Plug("zk32", "00000000000000CD"); // first_ twice registered: once
    // The volume message reaches both windows, which makes two, and the unit's arrival reaches
    // first_ once, which makes three.
    Pump(3);
    Pump(0, std::chrono::milliseconds(50));
    ASSERT_EQ(Inbox().size(), 3u);
    EXPECT_EQ(Inbox()[0].deviceType, DBT_DEVTYP_VOLUME);
    EXPECT_EQ(Inbox()[1].deviceType, DBT_DEVTYP_VOLUME);
    // The order in which the two windows are served is left open; they only have to differ.
    EXPECT_NE(Inbox()[0].window, Inbox()[1].window);
    EXPECT_EQ(Inbox()[2].window, first_);
}

TEST_F(DeviceNotification, UnregisteredAndRefusedRegistrations) {
    HDEVNOTIFY handle = Register(first_, kFwaInterfaceClass);
    ASSERT_TRUE(UnregisterDeviceNotification(handle));
    // The handle is already released, so TearDown() must not unregister it again.
    registrations_.clear();
    EXPECT_FALSE(UnregisterDeviceNotification(handle));
    Sim().Plug("zk32", "00000000000000EF");
    // Waits the full 100 ms, since an inbox checked at once would be empty even if a message were
    // on its way.
    Pump(0, std::chrono::milliseconds(100));
    EXPECT_TRUE(Inbox().empty());

    // A well-formed filter of a type other than a device interface is refused with a null handle.
    DEV_BROADCAST_HDR volume{sizeof volume, DBT_DEVTYP_VOLUME, 0};
    EXPECT_EQ(RegisterDeviceNotificationA(first_, &volume, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The class is valid here, so the refusal comes from the window handle, as the error code
    // confirms.
    EXPECT_EQ(Register(reinterpret_cast<HWND>(0x7777), kFwaInterfaceClass), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

} // namespace
} // namespace zk3x::devices::testing
