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

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace sfw = SornaFWServiceInterface;

namespace {

constexpr const char* kInstanceMutexName = "ZK3XService";
// How long the exit waits for a locked settings store.
constexpr int kExitFlushMs = 5000;
constexpr const char* kCompanyKey = "KORVEL Corporation";
constexpr const char* kApplicationTitle = "SornaFWService";
// String 100 of the program's resources.
constexpr const char* kOleInitFailed =
    "OLE initialization failed.  Make sure that the OLE libraries are the correct version.";

constexpr const char* kUsage =
    "Usage: ZK3xService [switch]\n"
    "The automation server of the ZK3x units. Clients start it on demand.\n"
    "\n"
    "  (none)         register the server, then serve until Terminate\n"
    "  /Automation    started by a client's creation: serve until the last object goes\n"
    "  /Embedding     the same, as the component system may start it\n"
    "  /RegServer     register the server's class and type library, then end\n"
    "  /UnregServer   remove the type library's registration, then end\n"
    "  -h, --help     show this text\n"
    "\n"
    "Switches start with '/' or '-' and compare without regard to case.\n";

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

    // The command line first: a start for help or with a switch it doesn't
    // know ends before it touches anything.
    commandLine = zk3x::automation::ParseServerSwitches(argc, argv);
    if (commandLine.help) {
        std::fputs(kUsage, stdout);
        exitCode = 0;
        return FALSE;
    }
    if (!commandLine.unknown.empty()) {
        std::fprintf(stderr, "ZK3xService: unknown argument '%s' (see ZK3xService --help)\n",
                     commandLine.unknown.c_str());
        exitCode = 2;
        return FALSE;
    }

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
    callTrace = CallTrace::FromEnvironment();
    if (callTrace)
        templateServer->SetCallObserver(
            [trace = callTrace.get()](const zk3x::automation::CallRecord& call) {
                trace->Write(call);
            });

    profile.SetApplicationName(kApplicationTitle);
    profile.SetRegistryKey(kCompanyKey);
    ServerLog().ConfigureFromSettings(profile);
    // Lines of the automation layer go to the server's log under the
    // operation they come from: the clients' notifications are Notify's.
    zk3x::automation::SetLogSink([](zk3x::automation::LogTopic topic, std::string_view line) {
        ServerLog().Log(topic == zk3x::automation::LogTopic::Notifications
                            ? "CSornaFWServiceApp::Notify"
                            : "CSornaFWServiceApp::Automation",
                        line);
    });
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
    SetNotificationSink(
        [server = templateServer.get()](DWORD kind, DWORD device, DWORD value) {
            server->NotifyAll(kind, device, value);
        },
        [server = templateServer.get()] {
            server->DrainNotifications(
                std::chrono::milliseconds(zk3x::automation::kNotificationTimeoutMs));
        });

    mainFrame = std::make_unique<CMainFrame>(*this);
    if (!mainFrame->Create())
        return FALSE;
    mainFrame->RegisterDeviceChanges();

    if (commandLine.StartedForObject()) {
        // Started by a client's creation: the release of the last object ends it.
        OpenUnitList();
        templateServer->OnLastObjectReleased([] { PostQuitMessage(0); });
        StartServing();
        return TRUE;
    }
    // Registering and unregistering need no unit: a start that only does
    // that ends without opening one, so no unit is restored from the store
    // and left without its settings being stored again.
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
    OpenUnitList();
    StartServing();
    return TRUE;
}

void CSornaFWServiceApp::OpenUnitList() {
    unitListOpened = true;
    OpenDriver(); // an empty list still serves, and units may arrive later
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
    // The last notifications (a Terminate's, a unit's removal) reach every
    // client that answers before the connections go.
    DrainNotifications();
    if (templateServer)
        templateServer->Shutdown();
    StoreAllSettings();
    // Settings that wait for a locked store get a last chance.
    SettingsWriter().Flush(std::chrono::milliseconds(kExitFlushMs));
    DeleteAllDevices();
    SetNotificationSink(nullptr);
    mainFrame.reset();
    templateServer.reset();
    zk3x::window::ResetSignalPosts({SIGTERM, SIGINT, SIGHUP});
    zk3x::automation::SetLogSink(nullptr);
    zk3x::devices::SetDriverLogSink(nullptr);
    return exitCode;
}
