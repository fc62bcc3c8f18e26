// The comparison call over D-Bus: a private dbus-daemon, a service process
// that answers Level(uu) -> i from a value it holds, and a libdbus client.
#include "bench/bench_support.h"
#include "bench/benchmarks.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef ZK3X_BENCH_DBUS
#include <dbus/dbus.h>
#endif

// posix_spawn takes the environment as an argument; passing environ on gives dbus-daemon the
// variables of this process.
extern char** environ;

namespace zk3x::bench {

#ifndef ZK3X_BENCH_DBUS

struct DbusRoundTrip::State {};

DbusRoundTrip::DbusRoundTrip() : why_("built without libdbus (libdbus-1-dev)") {}

DbusRoundTrip::~DbusRoundTrip() = default;

bool DbusRoundTrip::Block(int, std::vector<double>&) {
    return false;
}

// main refers to this role in either build, so it has to exist here too; returning 1 ends the
// child as failed.
int DbusService(const std::string&) {
    return 1;
}

#else

namespace {

constexpr const char* kName = "org.zk3x.Bench";
constexpr const char* kPath = "/org/zk3x/Bench";
constexpr const char* kInterface = "org.zk3x.Bench";

// Opens a connection of the caller's own and registers it with the bus, which has to happen before
// other messages can be sent through the daemon. On failure it returns null with the reason in
// `why`, having undone whatever was opened. On success the caller owns the connection and must
// close it before dropping the reference, as libdbus requires for private connections.
DBusConnection* Connect(const std::string& address, std::string& why) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    if (c == nullptr || !dbus_bus_register(c, &error)) {
        why = error.message != nullptr ? error.message : "cannot connect";
        dbus_error_free(&error);
        if (c != nullptr) {
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
        return nullptr;
    }
    return c;
}

// Runs as a filter on each message the service dispatches. Messages other than the Level call are
// passed on, so libdbus can still handle its own, such as the disconnect signal.
DBusHandlerResult Handle(DBusConnection* c, DBusMessage* m, void*) {
    if (!dbus_message_is_method_call(m, kInterface, "Level"))
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_uint32_t device = 0, line = 0;
    dbus_message_get_args(m, nullptr, DBUS_TYPE_UINT32, &device, DBUS_TYPE_UINT32, &line,
                          DBUS_TYPE_INVALID);
    static const dbus_int32_t levels[2] = {-20, -20};
    const dbus_int32_t level = levels[(device + line) & 1];
    DBusMessage* reply = dbus_message_new_method_return(m);
    dbus_message_append_args(reply, DBUS_TYPE_INT32, &level, DBUS_TYPE_INVALID);
    dbus_connection_send(c, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

} // namespace

int DbusService(const std::string& address) {
    std::string why;
    DBusConnection* c = nullptr;
    for (int i = 0; i < 100 && c == nullptr; ++i) {
        c = Connect(address, why);
        if (c == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (c == nullptr)
        return 1;
    dbus_bus_request_name(c, kName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr);
    dbus_connection_add_filter(c, Handle, nullptr, nullptr);
    while (dbus_connection_read_write_dispatch(c, -1)) {
    }
    return 0;
}

struct DbusRoundTrip::State {
    pid_t daemon = -1;
    pid_t service = -1;
    DBusConnection* connection = nullptr;

    ~State() {
        if (connection != nullptr) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        for (pid_t p : {service, daemon})
            if (p > 0) {
                ::kill(p, SIGTERM);
                ::waitpid(p, nullptr, 0);
            }
    }
};

DbusRoundTrip::DbusRoundTrip() : state_(std::make_unique<State>()) {
    namespace fs = std::filesystem;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path dir = fs::path(runtime != nullptr ? runtime : "/tmp") / "bench-dbus";
    fs::create_directories(dir);
    const fs::path socket = dir / "bus";
    const fs::path config = dir / "bus.conf";
    {
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type>\n"
               "<listen>unix:path="
            << socket.string()
            << "</listen><auth>EXTERNAL</auth>\n"
               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    }
    std::string daemonPath;
    for (const char* candidate : {"/usr/bin/dbus-daemon", "/bin/dbus-daemon"})
        if (::access(candidate, X_OK) == 0)
            daemonPath = candidate;
    if (daemonPath.empty()) {
        why_ = "dbus-daemon is not installed (package dbus)";
        state_.reset();
        return;
    }
    std::string configArg = "--config-file=" + config.string();
    char* av[] = {daemonPath.data(), configArg.data(), const_cast<char*>("--nofork"),
                  const_cast<char*>("--nopidfile"), nullptr};
    // What the daemon says (run as root it warns that it cannot raise its
    // descriptor limit) goes to a file beside its configuration, not into
    // the bench's figures.
    const std::string daemonLog = (config.parent_path() / "dbus-daemon.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, daemonLog.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int spawned = posix_spawn(&state_->daemon, av[0], &actions, nullptr, av, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        why_ = "dbus-daemon could not be started";
        state_.reset();
        return;
    }
    for (int i = 0; i < 500 && !fs::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string address = "unix:path=" + socket.string();
    if (!fs::exists(socket)) {
        int status = 0;
        why_ = ::waitpid(state_->daemon, &status, WNOHANG) == state_->daemon
                   ? "dbus-daemon ended at once"
                   : "dbus-daemon did not listen";
        state_.reset();
        return;
    }
    state_->service = SpawnSelf({"dbus-service", address}, nullptr);
    // The socket file is there from the daemon's bind, a moment before it
    // listens: a refusal then is tried again.
    for (int i = 0; i < 100 && state_->connection == nullptr; ++i) {
        state_->connection = Connect(address, why_);
        if (state_->connection == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (state_->connection != nullptr)
        why_.clear();
    if (state_->connection == nullptr) {
        state_.reset();
        return;
    }
    DBusConnection* c = state_->connection;
    for (int i = 0; i < 500 && !dbus_bus_name_has_owner(c, kName, nullptr); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!dbus_bus_name_has_owner(c, kName, nullptr)) {
        why_ = "the D-Bus service did not come up";
        state_.reset();
    }
}

DbusRoundTrip::~DbusRoundTrip() = default;

bool DbusRoundTrip::Block(int calls, std::vector<double>& us) {
    if (!state_)
        return false;
    DBusConnection* c = state_->connection;
    for (int i = 0; i < calls; ++i) {
        const auto start = NowNs();
        DBusMessage* m = dbus_message_new_method_call(kName, kPath, kInterface, "Level");
        dbus_uint32_t device = 1, line = 0;
        dbus_message_append_args(m, DBUS_TYPE_UINT32, &device, DBUS_TYPE_UINT32, &line,
                                 DBUS_TYPE_INVALID);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, -1, nullptr);
        dbus_int32_t level = 0;
        if (reply != nullptr)
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_INT32, &level, DBUS_TYPE_INVALID);
        const auto end = NowNs();
        dbus_message_unref(m);
        if (reply != nullptr)
            dbus_message_unref(reply);
        if (reply == nullptr || level != -20) {
            why_ = "a D-Bus call failed";
            return false;
        }
        us.push_back(static_cast<double>(end - start) / 1000.0);
    }
    return true;
}

#endif

} // namespace zk3x::bench
