// The control protocol of the simulator (sim_control.h), carried out in the
// simulator's process.
#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/simulator.h"

#include <cstdio>
#include <sstream>

namespace zk3x::devices::sim {
namespace {

// Turns one text request into calls on the simulator and a list of reply lines. Execute splits the
// line at white space, takes the first word as the verb and checks the argument count and ranges
// before it casts or calls anything. A request whose verb is known but whose arguments do not fit
// mostly drops through the remaining tests to the error at the end. A successful reply is any data
// lines followed by "ok"; a failed one is a single "err" line. Execute takes no lock itself and
// leaves that to the methods it calls.
bool ParseNumber(const std::string& word, long long& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "0x1F" gives 31 and "010"
    // gives 8. The end pointer must reach the terminator, which rejects "12x". A number too large
    // saturates, and the callers' range checks then refuse it.
    value = std::strtoll(word.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// Code 0 is the wildcard that TakeFault matches against every request, so "any" and a plain 0 mean
// the same. Names are tried before numbers, and a number that names no listed code is still
// accepted if it fits in 32 bits.
bool ParseCode(const std::string& word, DWORD& code) {
    if (word == "any") {
        code = 0;
        return true;
    }
    for (DWORD candidate :
         {fwa::kFcpRequest, fwa::kGetFcpNotification, fwa::kSetNotifyEvent, fwa::kClearNotifyEvent,
          fwa::kReadBlock, fwa::kGetDeviceList, fwa::kGetDeviceEntry, fwa::kSetDeviceEntry,
          fwa::kHaltStreaming, fwa::kResumeStreaming, fwa::kGetSampleRate, fwa::kSetSampleRate,
          fwa::kGetReserve, fwa::kSetReserve, fwa::kGetBuffer, fwa::kSetBuffer})
        if (word == fwa::CodeName(candidate)) {
            code = candidate;
            return true;
        }
    long long value = 0;
    if (!ParseNumber(word, value) || value < 0 || value > 0xFFFFFFFFll)
        return false;
    code = static_cast<DWORD>(value);
    return true;
}

constexpr const char* kHelp[] = {
    "units",
    "plug MODEL [UNIQUEID]",
    "unplug UNIQUEID",
    "panel level UNIQUEID LINE DB | panel mute UNIQUEID LINE 0|1 | panel selector UNIQUEID BLOCK "
    "VALUE",
    "sync UNIQUEID 0|1",
    "stream UNIQUEID SELECTOR STATE",
    "rate UNIQUEID HZ",
    "firmware UNIQUEID VERSION",
    "state UNIQUEID",
    "driver",
    "static 0|1",
    "foreign plug|unplug PATH",
    "broadcast volume|port|oem arrival|remove [NAME]",
    "frames [--clear] | requests [--clear]",
    "fail TARGET CODE|any ERROR [COUNT] | hold TARGET CODE|any [COUNT] | release [TARGET]",
    "badcode TARGET RESPONSECODE [COUNT] | vanish UNIQUEID | clearfaults",
    "reset [UNITS]",
    "models: other sorna12 sorna50 kesto sorna40 sornaz12 dm770e zk31 zk32",
};

} // namespace

std::vector<std::string> Simulator::Execute(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    std::vector<std::string> reply;
    // Both helpers append the closing line and return a copy of the reply. Data lines must
    // therefore be pushed before ok() is called, and err() is called only while the reply is still
    // empty.
    auto ok = [&reply] {
        reply.push_back("ok");
        return reply;
    };
    auto err = [&reply](const std::string& reason) {
        reply.push_back("err " + reason);
        return reply;
    };
    // A missing word counts as a failed check, so callers may ask for an index without testing the
    // word count first. The value may be overwritten even when the result is false.
    auto number = [&words](std::size_t index, long long low, long long high, long long& value) {
        return index < words.size() && ParseNumber(words[index], value) && value >= low &&
               value <= high;
    };
    if (words.empty())
        return err("empty request");
    const std::string& verb = words[0];
    const std::size_t n = words.size();
    long long a = 0, b = 0, c = 0;

    if (verb == "help") {
        reply.assign(std::begin(kHelp), std::end(kHelp));
        return ok();
    }
    if (verb == "units" && n == 1) {
        for (const auto& unit : Units()) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "0x%X", unit.entryId);
            reply.push_back(unit.uniqueId + " " + unit.model + " " + std::to_string(unit.family) +
                            " " + entry + " " + unit.devicePath);
        }
        return ok();
    }
    if (verb == "plug" && (n == 2 || n == 3)) {
        // The model is checked first so that an empty result from Plug can be reported as a
        // problem with the unique id. The reply carries the id that Plug returned, which the
        // caller needs when it gave none.
        if (ModelByShortName(words[1]) == nullptr)
            return err("unknown model " + words[1]);
        const auto id = Plug(words[1], n == 3 ? words[2] : std::string());
        if (id.empty())
            return err("unique id in use or not valid");
        reply.push_back(id);
        return ok();
    }
    if (verb == "unplug" && n == 2)
        return Unplug(words[1]) ? ok() : err("no such unit");
    if (verb == "panel" && n == 5) {
        bool done = false;
        // The ranges match the types the values are cast to, so no cast cuts a value short. A bad
        // number ends in the usage error, while a refusal by the unit itself ends in "no such unit
        // or control".
        if (words[1] == "level" && number(3, 0, 255, a) && number(4, -128, 127, b))
            done = PanelLevel(words[2], static_cast<int>(a), static_cast<int>(b));
        else if (words[1] == "mute" && number(3, 0, 255, a) && number(4, 0, 1, b))
            done = PanelMute(words[2], static_cast<int>(a), b != 0);
        else if (words[1] == "selector" && number(3, 0, 255, a) && number(4, 0, 255, b))
            done =
                PanelSelector(words[2], static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
        else
            return err("usage: panel level|mute|selector UNIQUEID LINE VALUE");
        return done ? ok() : err("no such unit or control");
    }
    if (verb == "sync" && n == 3 && number(2, 0, 255, a))
        return SetSync(words[1], static_cast<std::uint8_t>(a)) ? ok()
                                                               : err("no such unit or control");
    if (verb == "stream" && n == 4 && number(2, 0, 255, a) && number(3, 0, 255, b))
        return SetStreamState(words[1], static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b))
                   ? ok()
                   : err("no such unit or stream");
    if (verb == "rate" && n == 3 && number(2, 0, 1000000, a))
        return SetExternalRate(words[1], static_cast<std::uint32_t>(a))
                   ? ok()
                   : err("no such unit or rate");
    if (verb == "firmware" && n == 3 && number(2, 0, 0xFFFFFFFFll, a))
        return SetFirmwareVersion(words[1], static_cast<std::uint32_t>(a)) ? ok()
                                                                           : err("no such unit");
    if (verb == "state" && n == 2) {
        auto state = StateOf(words[1]);
        if (!state)
            return err("no such unit");
        // The unit's state is printed by serializing a file that holds just this unit and keeping
        // the indented lines below its "unit " heading. The model "x" only fills the record, since
        // the heading is not copied. Name lines are left out, and each kept line loses its one
        // leading space.
        PersistentState one;
        one.units[words[1]].model = "x";
        one.units[words[1]].state = *state;
        std::istringstream text(SerializeState(one));
        bool inUnit = false;
        for (std::string item; std::getline(text, item);) {
            if (item.starts_with("unit "))
                inUnit = true;
            else if (inUnit && item.starts_with(" ") && !item.starts_with(" name"))
                reply.push_back(item.substr(1));
        }
        reply.push_back("rate " + std::to_string(StreamRateOf(words[1])));
        return ok();
    }
    if (verb == "driver" && n == 1) {
        const auto d = Driver();
        reply.push_back("rate " + std::to_string(d.sampleRate));
        reply.push_back("buffer " + std::to_string(d.bufferMicroseconds));
        reply.push_back("samples " + std::to_string(d.bufferSamples));
        reply.push_back("step " + std::to_string(d.stepSize));
        reply.push_back("reserve " + std::to_string(d.reserve));
        reply.push_back(std::string("streaming ") + (d.streaming ? "1" : "0"));
        reply.push_back(std::string("static ") + (d.staticDevicePresent ? "1" : "0"));
        return ok();
    }
    if (verb == "static" && n == 2 && number(1, 0, 1, a)) {
        SetStaticDevicePresent(a != 0);
        return ok();
    }
    if (verb == "foreign" && n == 3 && (words[1] == "plug" || words[1] == "unplug")) {
        if (words[1] == "plug")
            PlugForeignAudio(words[2]);
        else
            UnplugForeignAudio(words[2]);
        return ok();
    }
    if (verb == "broadcast" && (n == 3 || n == 4)) {
        DWORD type = 0;
        if (words[1] == "volume")
            type = DBT_DEVTYP_VOLUME;
        else if (words[1] == "port")
            type = DBT_DEVTYP_PORT;
        else if (words[1] == "oem")
            type = DBT_DEVTYP_OEM;
        else
            return err("unknown device type " + words[1]);
        if (words[2] != "arrival" && words[2] != "remove")
            return err("usage: broadcast TYPE arrival|remove [NAME]");
        BroadcastOther(type, words[2] == "arrival" ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                       n == 4 ? words[3] : std::string());
        return ok();
    }
    if ((verb == "frames" || verb == "requests") && (n == 1 || (n == 2 && words[1] == "--clear"))) {
        // The lines are copied into the reply before the log is cleared, so "--clear" still
        // returns what it removes.
        reply = verb == "frames" ? FrameLines() : RequestLines();
        if (n == 2)
            ClearLog();
        return ok();
    }
    DWORD code = 0;
    // The error must be at least 1, because 0 is ERROR_SUCCESS and would make the request succeed.
    // For example, "fail ABC any 0x1F 2" stores code 0, error 31 and count 2, so the next two
    // requests to ABC fail with error 31. Without a count the fault strikes once.
    if (verb == "fail" && (n == 4 || n == 5) && ParseCode(words[2], code) &&
        number(3, 1, 0xFFFFFFFFll, a) && (n == 4 || number(4, 1, 1000000, b))) {
        FailRequests(words[1], code, static_cast<DWORD>(a), n == 5 ? static_cast<int>(b) : 1);
        return ok();
    }
    if (verb == "hold" && (n == 3 || n == 4) && ParseCode(words[2], code) &&
        (n == 3 || number(3, 1, 1000000, b))) {
        HoldRequests(words[1], code, n == 4 ? static_cast<int>(b) : 1);
        return ok();
    }
    if (verb == "release" && n <= 2) {
        // The number of requests let go is sent as a data line before "ok"; 0 is a normal answer,
        // not an error.
        reply.push_back(std::to_string(ReleaseHeld(n == 2 ? words[1] : std::string(kAnyTarget))));
        return ok();
    }
    if (verb == "badcode" && (n == 3 || n == 4) && number(2, 0, 255, c) &&
        (n == 3 || number(3, 1, 1000000, b))) {
        // No request code is asked for, as a wrong response code can only apply to an FCP
        // transaction.
        WrongResponseCode(words[1], static_cast<std::uint8_t>(c), n == 4 ? static_cast<int>(b) : 1);
        return ok();
    }
    if (verb == "vanish" && n == 2) {
        VanishDuringTransaction(words[1]);
        return ok();
    }
    if (verb == "clearfaults" && n == 1) {
        ClearFaults();
        return ok();
    }
    if (verb == "reset" && n <= 2) {
        ResetAndAnnounce(n == 2 ? words[1] : ConfiguredUnits());
        return ok();
    }
    return err("unknown or malformed request: " + line + " (try help)");
}

} // namespace zk3x::devices::sim
