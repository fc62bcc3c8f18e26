// What the measurements share: a private set of user folders, time stamps
// that compare across processes, percentiles, the in-process server host,
// and child processes that are this program in another role.
#pragma once

#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/automation/local_server.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::bench {

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME at a fresh
// temporary folder (removed at exit) and picks one simulated ZK32 unit.
// Call first, before anything looks at the folders.
void IsolateUserDirs();

// CLOCK_MONOTONIC in nanoseconds: the same clock in every process.
std::uint64_t NowNs();

// The p-th percentile (0..100) of the values, in their unit.
double Percentile(std::vector<double> values, double p);

// The server's unit list and automation objects inside this process, served
// from a thread of their own as the program's main thread serves them.
class ServerHost {
public:
    ServerHost();
    ~ServerHost();
    CSornaFWServiceApp& App() { return *app_; }
    zk3x::automation::LocalServer& Server() { return *server_; }

private:
    std::unique_ptr<CSornaFWServiceApp> app_;
    std::unique_ptr<zk3x::automation::LocalServer> server_;
    std::thread thread_;
    DWORD threadId_ = 0;
};

// This program started again with `args`; its standard output is a pipe
// whose read end is returned in `readFd` (-1: not captured).
int SpawnSelf(const std::vector<std::string>& args, int* readFd);

// Resident memory of this process, or of process `pid`, in KiB (0 when it
// can't be read).
long ResidentKb();
long ResidentKb(int pid);

// A message-only window that records the notifications it is sent; the
// callback runs on the window's thread with kind, device and value.
HWND MakeNotificationWindow(void (*onNotification)(DWORD kind, DWORD device, DWORD value));

// The `count` CPUs this process may run on that were least busy over a
// short sample, least busy first; fewer when fewer are allowed (empty when
// the allowed set can't be read).
std::vector<int> LeastBusyCpus(std::size_t count);
// Binds the calling thread to `cpu`; threads and processes it starts from
// now on inherit the binding. False when the system refuses.
bool PinCallingThread(int cpu);

// The unique id of the simulated unit.
inline constexpr const char* kUnitId = "0001A2B3C4D5E6F7";

} // namespace zk3x::bench
