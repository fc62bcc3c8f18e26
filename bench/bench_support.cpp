/*
 * Sets up a private environment for the benchmarks, hosts the server inside the process and starts
 * and measures other processes. The folder variables go into the process environment, which
 * spawned children inherit, so isolation has to come before hosting and spawning. ServerHost runs
 * the server on its own message loop thread, and its notification sink fans changes out to the
 * connected clients. A client's window turns the messages it gets back into callback calls. The
 * scratch folder and that callback are single variables per process.
 */
#include "bench/bench_support.h"

#include "SornaXXService/SornaFWServiceDoc.h"
#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/base/thread.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace zk3x::bench {

namespace {

std::filesystem::path scratch;

// Runs from atexit. The error_code overload keeps a failed removal from throwing while the process
// exits.
void RemoveScratch() {
    std::error_code ignored;
    if (!scratch.empty())
        std::filesystem::remove_all(scratch, ignored);
}

void (*notificationCallback)(DWORD, DWORD, DWORD) = nullptr;

// A WM_COPYDATA whose size does not match the payload still reaches the callback, with device and
// value both 0; the kind comes from wParam. Returning 1 tells the sender the message was handled.
LRESULT NotificationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    SornaFWServiceInterface::NotificationPayload payload{0, 0};
    if (data != nullptr && data->cbData == sizeof payload)
        std::memcpy(&payload, data->lpData, sizeof payload);
    if (notificationCallback != nullptr)
        notificationCallback(static_cast<DWORD>(wParam), payload.device, payload.value);
    return 1;
}

} // namespace

void IsolateUserDirs() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/zk3x-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("no temporary folder");
    scratch = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
        std::filesystem::create_directories(scratch / name);
        setenv(name, (scratch / name).c_str(), 1);
    }
    std::filesystem::permissions(scratch / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
    setenv("ZK3X_SIM_UNITS", (std::string("zk32:") + kUnitId).c_str(), 1);
    unsetenv("ZK3X_LOG_FILE");
    std::atexit(RemoveScratch);
}

std::uint64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

// Sorts its own copy and interpolates linearly between the two nearest ranks. For 10, 20, 30, 40
// and p = 50 the rank is 1.5, so the result is 20 + (30 - 20) * 0.5 = 25. At p = 100 the upper
// index is clamped to the last value. An empty set gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(rank));
    const auto high = std::min(low + 1, values.size() - 1);
    const double fraction = rank - static_cast<double>(low);
    return values[low] + (values[high] - values[low]) * fraction;
}

ServerHost::ServerHost() {
    std::promise<void> ready;
    thread_ = std::thread([this, &ready] {
        threadId_ = GetCurrentThreadId();
        app_ = std::make_unique<CSornaFWServiceApp>();
        app_->OpenDriver();
        server_ = std::make_unique<zk3x::automation::LocalServer>(
            SornaFWServiceInterface::kClsid,
            [this] { return std::make_unique<CSornaFWServiceDoc>(*app_); });
        if (server_->Listen() != zk3x::automation::ListenOutcome::Listening) {
            ready.set_exception(std::make_exception_ptr(std::runtime_error("cannot listen")));
            return;
        }
        app_->SetNotificationSink([this](DWORD kind, DWORD device, DWORD value) {
            server_->NotifyAll(kind, device, value);
        });
        server_->AttachTo(zk3x::window::EventLoop::Current());
        server_->StartServing();
        // Signalled only once the server is serving, so a constructed host can be called at once.
        ready.set_value();
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        // The sink calls into server_, so it is cleared before the devices are deleted and nothing
        // is forwarded during that deletion.
        server_->Shutdown();
        app_->SetNotificationSink(nullptr);
        app_->DeleteAllDevices();
    });
    // Waiting here also guarantees that threadId_, app_ and server_ are set before another thread
    // uses them.
    ready.get_future().get();
}

ServerHost::~ServerHost() {
    // WM_QUIT makes GetMessageA return 0, which ends the loop and runs the thread's own shutdown.
    // Only after the join are the objects freed, the server first because its object factory
    // refers to the app.
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    server_.reset();
    app_.reset();
}

int SpawnSelf(const std::vector<std::string>& args, int* readFd) {
    std::vector<std::string> argv{"/proc/self/exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    // These pointers lead into argv's strings, so argv must stay unchanged until the spawn.
    for (auto& a : argv)
        av.push_back(a.data());
    av.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readFd != nullptr) {
        // Close-on-exec keeps both pipe ends out of other children; the dup2 copy on standard
        // output does not carry the flag and survives. A stray write end in a sibling would hold
        // back the reader's end of file.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, av[0], &actions, nullptr, av.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that reading ends when the child exits. The caller owns
    // the read end and must close it, even when the spawn failed.
    if (readFd != nullptr) {
        ::close(pipeFds[1]);
        *readFd = pipeFds[0];
    }
    return rc == 0 ? pid : -1;
}

long ResidentKb() {
    return ResidentKb(static_cast<int>(::getpid()));
}

long ResidentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

namespace {

// Idle and total jiffies of each CPU, by number.
std::vector<std::pair<std::uint64_t, std::uint64_t>> CpuTimes() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> times;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        // Skips the summary line, which has a blank after "cpu", and keeps lines such as "cpu3".
        if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        std::istringstream fields(line.substr(3));
        std::size_t cpu = 0;
        fields >> cpu;
        std::uint64_t value = 0, total = 0, idle = 0;
        for (int i = 0; fields >> value; ++i) {
            total += value;
            if (i == 3 || i == 4) // idle, iowait
                idle += value;
        }
        // Numbers missing from the file stay as zero pairs, so an index is always the CPU number.
        if (times.size() <= cpu)
            times.resize(cpu + 1);
        times[cpu] = {idle, total};
    }
    return times;
}

} // namespace

std::vector<int> LeastBusyCpus(std::size_t count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {};
    const auto before = CpuTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto after = CpuTimes();
    std::vector<std::pair<double, int>> busy; // share of the sample not idle
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        double share = 0.5; // unknown: between idle and busy
        const auto i = static_cast<std::size_t>(cpu);
        // Needs a total that grew, which also rules out dividing by zero. If the total rises by 25
        // and idle by 20, the share is 1 - 20/25 = 0.2.
        if (i < before.size() && i < after.size() && after[i].second > before[i].second) {
            const double total = static_cast<double>(after[i].second - before[i].second);
            const double idle = static_cast<double>(after[i].first - before[i].first);
            share = 1.0 - idle / total;
        }
        busy.emplace_back(share, cpu);
    }
    std::stable_sort(busy.begin(), busy.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> cpus;
    for (std::size_t i = 0; i < busy.size() && i < count; ++i)
        cpus.push_back(busy[i].second);
    return cpus;
}

bool PinCallingThread(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

HWND MakeNotificationWindow(void (*onNotification)(DWORD kind, DWORD device, DWORD value)) {
    // Set before the window exists so that no notification can miss it. A later call replaces the
    // callback for earlier windows too.
    notificationCallback = onNotification;
    WNDCLASSA wc{};
    wc.lpfnWndProc = NotificationProc;
    wc.lpszClassName = "zk3xBenchClient";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "zk3xBenchClient", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr);
}

} // namespace zk3x::bench
