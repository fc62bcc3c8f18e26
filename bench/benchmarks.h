// The subcommands of zk3x-bench and the roles its child processes play.
#pragma once

#include <cstdint>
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

// The same call over D-Bus through a private dbus-daemon; empty with the
// reason in `why` when that can't be measured here.
std::vector<double> MeasureDbus(int iterations, std::string& why);

// Child roles.
int DbusService(const std::string& address);
int NotifyClient(bool hang);
int ChurnClient(int seconds, unsigned seed);

} // namespace zk3x::bench
