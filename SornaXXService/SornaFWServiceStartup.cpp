// The server program's life: start-up in its fixed order (one copy only,
// then the unit list, then serving), the message loop, and the exit that
// writes every unit's settings.
#include "SornaXXService/MainFrame.h"
#include "SornaXXService/ServiceLog.h"
#include "SornaXXService/SornaFWServiceApp.h"
#include "SornaXXService/SornaFWServiceDoc.h"
#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/automation/automation_log.h"
#include "platform/automation/class_registration.h"
#include "platform/automation/local_server.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/devices/driver_backend.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/signal_post.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sfw = SornaFWServiceInterface;

namespace {

constexpr const char* kInstanceMutexName = "ZK3XService";
constexpr const char* kCompanyKey = "KORVEL Corporation";
constexpr const char* kApplicationTitle = "SornaFWService";
// String 100 of the program's resources.
constexpr const char* kOleInitFailed =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";

std::filesystem::path OwnExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return zk3x::automation::OwnProgramDir() / sfw::kServerProgram;
    return path;
}

} // namespace

BOOL CSornaFWServiceApp::InitInstance(int argc, const char* const* argv) {
    exitCode = 1;

    // One server per user: a second copy ends before it touches anything.
    instanceMutex = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    if (instanceMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (instanceMutex != nullptr) {
            CloseHandle(instanceMutex);
            instanceMutex = nullptr;
        }
        exitCode = 0;
        return FALSE;
    }
    mainThreadId = GetCurrentThreadId();

    // A logout, Ctrl+C or kill ends the loop like Terminate, so the exit
    // path runs and the mixer settings are written.
    zk3x::window::PostQuitOnSignals({SIGTERM, SIGINT, SIGHUP}, mainThreadId);

    // The automation layer: the template server of the document class, its
    // one object per client creation.
    templateServer = std::make_unique<zk3x::automation::LocalServer>(
        sfw::kClsid, [this] { return std::make_unique<CSornaFWServiceDoc>(*this); });
    if (templateServer->WaitFd() < 0) {
        std::fprintf(stderr, "%s\n", kOleInitFailed);
        return FALSE;
    }

    profile.SetApplicationName(kApplicationTitle);
    profile.SetRegistryKey(kCompanyKey);
    ServerLog().ConfigureFromSettings(profile);
    zk3x::automation::SetLogSink(
        [](std::string_view line) { ServerLog().Log("CSornaFWServiceApp::Automation", line); });
    // What the driver tells the user (no FireWire controller, no permission)
    // is said on standard error and kept in the log.
    zk3x::devices::SetDriverLogSink([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        if (line.starts_with("FireWire: "))
            line.remove_prefix(10);
        ServerLog().Log("FireWire", line);
    });

    // Class registration: the socket may be bound now; no call is answered
    // before the message loop runs, after the unit list exists.
    if (templateServer->Listen() != zk3x::automation::ListenOutcome::Listening)
        return FALSE;
    SetNotificationSink([server = templateServer.get()](DWORD kind, DWORD device, DWORD value) {
        server->NotifyAll(kind, device, value);
    });

    mainFrame = std::make_unique<CMainFrame>(*this);
    if (!mainFrame->Create())
        return FALSE;
    mainFrame->RegisterDeviceChanges();
    OpenDriver(); // an empty list still serves, and units may arrive later

    commandLine = zk3x::automation::ParseServerSwitches(argc, argv);
    if (commandLine.StartedForObject()) {
        // Started by a client's creation: the release of the last object ends it.
        templateServer->OnLastObjectReleased([] { PostQuitMessage(0); });
        StartServing();
        return TRUE;
    }
    if (commandLine.unregisterServer) {
        zk3x::automation::UnregisterTypeLib(sfw::kTypeLibId, sfw::kTypeLibMajor,
                                            sfw::kTypeLibMinor);
        exitCode = 0;
        return FALSE;
    }
    if (!zk3x::automation::RegisterLocalServer(sfw::Registration(), OwnExecutable()))
        return FALSE;
    if (commandLine.registerServer) {
        // A start only to register ends once the entries are written.
        exitCode = 0;
        return FALSE;
    }
    // Started by the user: serves until Terminate, whatever objects come and go.
    StartServing();
    return TRUE;
}

void CSornaFWServiceApp::StartServing() {
    templateServer->AttachTo(zk3x::window::EventLoop::Current());
    templateServer->StartServing();
}

int CSornaFWServiceApp::Run() {
    MSG msg{};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0)
        DispatchMessageA(&msg);
    exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
    return exitCode;
}

int CSornaFWServiceApp::ExitInstance() {
    // A new server may start from here on.
    if (instanceMutex != nullptr) {
        CloseHandle(instanceMutex);
        instanceMutex = nullptr;
    }
    if (templateServer)
        templateServer->Shutdown();
    StoreAllSettings();
    DeleteAllDevices();
    SetNotificationSink(nullptr);
    mainFrame.reset();
    templateServer.reset();
    zk3x::window::ResetSignalPosts({SIGTERM, SIGINT, SIGHUP});
    zk3x::automation::SetLogSink(nullptr);
    zk3x::devices::SetDriverLogSink(nullptr);
    return exitCode;
}
