// An opt-in record of every automation call the server runs, for tests and
// for users who script the panels: ZK3X_TRACE_CALLS=FILE makes the server
// append one line per call to FILE,
//
//   2027-01-02T19:30:05.123 pid=4711 Level put 1 0x10000000 -3 = ok
//   2027-01-02T19:30:05.125 pid=4711 GetNumDevices call = 1
//
// time (UTC, milliseconds), the client's process, the member, its kind (get,
// put, call), the arguments, then "=" and the result ("ok" for a call
// without one, "error 0x80020009" for a failure). Unsigned values with any of
// the top four bits set (a line ID with the pair flag, a window handle) are
// written in hex, everything else in decimal as its type reads.
#pragma once

#include "platform/automation/local_server.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

class CallTrace {
public:
    // The trace the environment asks for, or null when it asks for none or
    // the file can't be opened (the server then runs without one).
    static std::unique_ptr<CallTrace> FromEnvironment();

    explicit CallTrace(std::FILE* file);
    ~CallTrace();
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    void Write(const zk3x::automation::CallRecord& call);

    // The line for a call, without the time and the line feed.
    static std::string Describe(const zk3x::automation::CallRecord& call);

private:
    std::FILE* file_;
};
