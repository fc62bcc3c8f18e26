// A fixture for tests of the automation interface through its socket: the
// unit list is built from the simulator as at start-up, a server thread
// serves the automation objects from its message loop (the server's main
// thread), and the test thread is the clients' thread, with one
// notification window per client.
#pragma once

#include "SornaXXService/SornaFWServiceDoc.h"
#include "SornaXXService/SornaFWServiceInterface.h"
#include "SornaXXService/tests/ServiceAppTest.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/automation/local_server.h"
#include "platform/base/thread.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::server::testing {

namespace sfw = SornaFWServiceInterface;

// One client: its dispatch driver and the notifications its window got.
struct Client {
    automation::DispatchDriver driver;
    HWND window = nullptr;
    std::vector<Note> notes;

    ~Client() {
        driver.ReleaseDispatch();
        if (window != nullptr)
            DestroyWindow(window);
    }

    DWORD WindowId() const { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(window)); }
    // Registers the client's window with its object.
    void Register() { driver.Call<std::uint32_t>(sfw::Dispid::SetNotificationHandle, WindowId()); }
};

class AutomationServerTest : public ServiceAppTest {
protected:
    void TearDown() override {
        clients_.clear();
        StopServer();
        ServiceAppTest::TearDown();
    }

    // Builds the list from the simulator's units, then serves.
    void StartServer(const std::string& units = std::string("zk32:") + kUnitId) {
        ASSERT_EQ(StartWith(units), 1u);
        server_ = std::make_unique<automation::LocalServer>(
            sfw::kClsid, [this] { return std::make_unique<CSornaFWServiceDoc>(*app_); });
        ASSERT_EQ(server_->Listen(), automation::ListenOutcome::Listening);
        app_->SetNotificationSink(
            [this](DWORD kind, DWORD device, DWORD value) {
                if (kind == sfw::Notify::STREAM_STATUS)
                    lastStreamValue_ = value;
                server_->NotifyAll(kind, device, value);
            },
                                  [this] {
                                      server_->DrainNotifications(std::chrono::milliseconds(
                                          automation::kNotificationTimeoutMs));
                                  });
        std::promise<DWORD> started;
        loopEnded_ = false;
        thread_ = std::thread([this, &started] {
            server_->AttachTo(window::EventLoop::Current());
            server_->StartServing();
            started.set_value(GetCurrentThreadId());
            MSG msg;
            while (GetMessageA(&msg, nullptr, 0, 0) > 0)
                DispatchMessageA(&msg);
            server_->Shutdown();
            loopEnded_ = true;
        });
        serverThread_ = started.get_future().get();
        Sim().ClearLog();
    }

    void StopServer() {
        if (thread_.joinable()) {
            if (!loopEnded_)
                PostThreadMessageA(serverThread_, WM_QUIT, 0, 0);
            thread_.join();
        }
        if (app_)
            app_->SetNotificationSink(nullptr);
        server_.reset();
    }

    // A new client with its object made and its window (not yet registered).
    Client& Connect() {
        RegisterWindowClass();
        auto client = std::make_unique<Client>();
        EXPECT_TRUE(client->driver.CreateDispatch(sfw::kProgId));
        client->window = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         nullptr, nullptr);
        SetWindowLongPtrA(client->window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(&client->notes));
        clients_.push_back(std::move(client));
        return *clients_.back();
    }

    // Serves this thread's windows in real time until the condition holds
    // (at most a few seconds).
    static bool PumpUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000; ++i) {
            window::ServePendingSends();
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    // Requests the static control device got: "HALT_STREAMING", "SET_SAMPLE_RATE 44100".
    static std::vector<std::string> StaticRequests() {
        std::vector<std::string> requests;
        for (const auto& entry : Sim().Log())
            if (entry.kind == devices::sim::LogKind::Request && entry.target == "static")
                requests.push_back(entry.text);
        return requests;
    }

    bool LoopEnded() const { return loopEnded_; }
    std::vector<std::unique_ptr<Client>>& Clients() { return clients_; }

    std::unique_ptr<automation::LocalServer> server_;
    // The value of the last stream-status change the units reported.
    std::atomic<DWORD> lastStreamValue_{0};

private:
    static constexpr const char* kWindowClass = "AutomationServerTestClient";

    static LRESULT ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_COPYDATA)
            return DefWindowProcA(hwnd, message, wParam, lParam);
        auto* notes = reinterpret_cast<std::vector<Note>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        sfw::NotificationPayload payload{0xDEAD, 0xDEAD};
        if (data != nullptr && data->cbData == sizeof payload && data->dwData == wParam)
            std::memcpy(&payload, data->lpData, sizeof payload);
        if (notes != nullptr)
            notes->push_back({static_cast<DWORD>(wParam), payload.device, payload.value});
        return 1;
    }

    static void RegisterWindowClass() {
        WNDCLASSEXA existing{};
        if (GetClassInfoExA(nullptr, kWindowClass, &existing))
            return;
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExA(&wc);
    }

    std::thread thread_;
    DWORD serverThread_ = 0;
    std::atomic<bool> loopEnded_{false};
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace zk3x::server::testing
