// The control socket of the unit simulator, for tools outside the server's
// process (zk3xctl sim ...). The socket is RuntimeDir()/simulator.sock; the
// simulator serves only peers of its own user.
//
// Protocol: the client connects, sends one request line (at most 4096 bytes,
// ending in a line feed or the end of its output) and reads the reply until
// the simulator closes the connection. The reply is zero or more data lines
// followed by one status line, "ok" or "err <reason>". Words are separated by
// blanks; unique ids and model names ignore letter case.
//
//   units                               one line per present unit:
//                                       UNIQUEID MODEL FAMILY ENTRYID PATH
//   plug MODEL [UNIQUEID]               a line with the unit's unique id
//   unplug UNIQUEID
//   panel level UNIQUEID LINE DB        a front-panel level (whole dB) of a line
//   panel mute UNIQUEID LINE 0|1
//   panel selector UNIQUEID BLOCK VALUE
//   sync UNIQUEID 0|1                   the unit's sync state
//   stream UNIQUEID SELECTOR STATE      a stream's state (selector 0: no selector)
//   rate UNIQUEID HZ                    the rate of the clock at the unit's
//                                       external input
//   firmware UNIQUEID VERSION           the version word (decimal or 0x hex)
//   state UNIQUEID                      the unit's state, one line per value
//   driver                              rate, buffer, samples, step, reserve,
//                                       streaming and static lines
//   static 0|1                          the control device missing or present
//   foreign plug|unplug PATH            another maker's audio interface
//   broadcast volume|port|oem arrival|remove [NAME]
//   frames [--clear]                    the frame log: "UNIQUEID > 00 08 B8 ..."
//                                       for a command, "<" its response, "!" an
//                                       unsolicited frame
//   requests [--clear]                  the request log: "static SET_SAMPLE_RATE 44100"
//   fail TARGET CODE|any ERROR [COUNT]  TARGET: a unique id, static or *; CODE a
//                                       control code (0x80883004) or its name
//                                       (FCP_REQUEST); ERROR a system error number
//   hold TARGET CODE|any [COUNT]        requests stay pending
//   release [TARGET]                    a line with the number released
//   badcode TARGET RESPONSECODE [COUNT] FCP responses with another response code
//   vanish UNIQUEID                     the unit goes during its next transaction
//   clearfaults
//   reset [UNITS]                       a fresh simulator ("zk32:0001A2B3C4D5E6F7,zk31")
//   help
#pragma once

#include <string>
#include <vector>

namespace zk3x::devices {

struct SimControlReply {
    bool ok = false;
    std::vector<std::string> lines; // the data lines
    std::string error;              // the reason of "err", or why no reply came
};

// Sends one request line to the simulator of the running server and returns
// its reply; `ok` is false with `error` set when no simulator answers.
SimControlReply SimControlRequest(const std::string& line);

} // namespace zk3x::devices
