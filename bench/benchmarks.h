// The subcommands of zk3x-bench and the roles its child processes play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk3x::bench {

int RunIpc(int iterations);
int RunFcp(int transactions);
int RunNotify(int events, int clients);
int RunNotifyHung(int events, int clients);
int RunFlood(int connections, int calls);
int FloodClient(int connections);
int RunChurn(int seconds, int clients);
// A skinned fader's meter repaint against its full repaint.
int RunKit(int repaints);
// One drag step of a linked fader on the mixer page, against the server.
int RunPanel(int steps);
// ZK32CP's start to its first complete paint, with the server running.
int RunPanelStart(int runs);
// The server's memory idle and after `writes` Level writes; the panels'.
int RunMemory(int writes);
// The raster's operations beside pixman's.
int RunRaster(int runs);
// The same, `runs` times after one start that fills the file cache, in ms;
// empty when a start painted nothing.
std::vector<double> MeasurePanelStarts(int runs);
// Resident memory of a started ZK32CP once its sheet shows, in KiB (0 when
// it showed none); the panel is then ended.
long PanelResidentKb();

// The same call over D-Bus: a private dbus-daemon and a service process,
// started by the constructor (from the calling thread, whose CPU binding
// they inherit) and ended by the destructor. Why() is empty when they run,
// else the reason it can't be measured here. Block() times `calls` calls
// and appends their round trips in microseconds; false when one failed.
class DbusRoundTrip {
public:
    DbusRoundTrip();
    ~DbusRoundTrip();
    DbusRoundTrip(const DbusRoundTrip&) = delete;
    DbusRoundTrip& operator=(const DbusRoundTrip&) = delete;
    const std::string& Why() const { return why_; }
    bool Block(int calls, std::vector<double>& us);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string why_;
};

// Child roles.
int DbusService(const std::string& address);
int NotifyClient(bool hang);
int ChurnClient(int seconds, unsigned seed);

} // namespace zk3x::bench
