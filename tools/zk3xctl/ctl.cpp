/*
 * Turns one command line into calls on the server's dispatch interface, a request to the unit
 * simulator or the bus command, and the outcome into printed lines and an exit status. Run picks
 * the handler by the first word and hands it the rest. Handlers that talk to the server check
 * their arguments first and only then open a Session. Bad arguments travel up as UsageError and
 * failed calls as DispatchError, both turned into a status in Run. Watching works the other way
 * round: the server sends messages to a hidden window, whose procedure reaches the command's state
 * through activeWatch.
 */
#include "tools/zk3xctl/ctl.h"

#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/devices/sim_control.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tools/zk3xctl/bus.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zk3x::ctl {
namespace {

namespace sfw = SornaFWServiceInterface;
using automation::DispatchDriver;
using automation::DispatchError;
using automation::InvokeKind;
using automation::MemberSignature;
using automation::Variant;
using automation::VarType;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Run prints the text with the program's name before it and a newline after, so the text carries
// neither.
struct UsageError {
    std::string text;
};

// The bare word counts as well, so "get help" lists the members instead of looking for one called
// help.
bool IsHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

// Takes no sign and nothing above 32 bits; base tells the caller which notation was used, because
// hex and decimal have different ranges there. A lone "0x" is too short for the prefix test, is
// read as decimal and fails at the x.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, int& base) {
    base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Leading zeros count towards the 20 characters.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // The check after each digit keeps the value within 32 bits before the next
        // multiplication, so the 64-bit arithmetic can't wrap. 4294967296 is refused at its last
        // digit.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

// A number for an argument of the given type: decimal within the type's
// range, or 0x hex as the type's bit pattern.
Variant ParseValue(std::string_view text, VarType type, std::string_view name) {
    // The sign comes off here because ParseUnsigned takes digits only. A lone "-" leaves an empty
    // text, which it refuses.
    const bool negative = !text.empty() && text[0] == '-';
    int base = 10;
    auto magnitude = ParseUnsigned(negative ? text.substr(1) : text, base);
    auto bad = [&] {
        return UsageError{"not a " + std::string(automation::VarTypeName(type)) + " value for " +
                          std::string(name) + ": " + std::string(text)};
    };
    // Hex gives a bit pattern, so a minus before it has no meaning and is refused.
    if (!magnitude || (negative && base == 16))
        throw bad();
    // The magnitude fits in 32 bits, so it can be negated in 64 bits without loss.
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(*magnitude) : static_cast<std::int64_t>(*magnitude);
    switch (type) {
    case VarType::UI4:
        // The test looks at the sign and not at the value, so "-0" is refused too.
        if (negative)
            throw bad();
        return Variant::FromUI4(static_cast<std::uint32_t>(value));
    case VarType::I4:
        // Hex skips the range check: 0xFFFFFFFF gives -1, while the same number in decimal,
        // 4294967295, is out of range.
        if (base == 16)
            return Variant::FromI4(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
        if (value < INT32_MIN || value > INT32_MAX)
            throw bad();
        return Variant::FromI4(static_cast<std::int32_t>(value));
    case VarType::I1:
        // 0xFF gives -1. A larger hex number such as 0x100 falls to the next test, which refuses
        // all hex that gets that far.
        if (base == 16 && value <= 0xFF)
            return Variant::FromI1(static_cast<std::int8_t>(static_cast<std::uint8_t>(value)));
        if (base == 16 || value < -128 || value > 127)
            throw bad();
        return Variant::FromI1(static_cast<std::int8_t>(value));
    default:
        throw bad();
    }
}

// The signed types have to go through AsI4 to print with their minus; the rest print as unsigned.
std::string Format(const Variant& v) {
    switch (v.Type()) {
    case VarType::I4:
    case VarType::I1:
        return std::to_string(v.AsI4());
    default:
        return std::to_string(v.AsUI4());
    }
}

// By-reference arguments are left out because the user doesn't type them: Member fills those
// places itself and prints what comes back.
std::string Signature(const MemberSignature& m) {
    std::string text(m.name);
    for (std::size_t i = 0; i < m.argumentCount; ++i) {
        if (m.argumentTypes[i] == VarType::ByRefUI4)
            continue;
        text += " " + std::string(m.argumentNames[i]) + ":" +
                automation::VarTypeName(m.argumentTypes[i]);
    }
    if (m.result != VarType::Empty)
        text += std::string(" -> ") + automation::VarTypeName(m.result);
    return text;
}

void PrintMembers(std::ostream& out, InvokeKind kind) {
    for (const auto& m : sfw::kMembers)
        if (m.kind == kind)
            out << "  " << Signature(m) << "\n";
}

const char* kUsageText =
    "usage: zk3xctl COMMAND [ARGS...]\n"
    "  devices                       the units: index, handle and family\n"
    "  get MEMBER ARGS...            read a property\n"
    "  put MEMBER ARGS... VALUE      write a property\n"
    "  call MEMBER ARGS...           call a method\n"
    "  watch [--count N] [--timeout SECONDS]\n"
    "                                print notifications: kind=K device=D value=V\n"
    "  terminate                     end the server (its clients are told)\n"
    "  sim WORDS...                  a request to the unit simulator (sim help)\n"
    "  bus [assign GUID FAMILY]      the FireWire nodes and which family is whose\n"
    "Members are those of ISornaFWService in any letter case; numbers are decimal\n"
    "or 0x hex. 'zk3xctl COMMAND --help' lists a command's members.\n";

const char* KindWord(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::PropertyGet:
        return "get";
    case InvokeKind::PropertyPut:
        return "put";
    default:
        return "call";
    }
}

// One command's connection to the server. It keeps a reference to the error stream, which has to
// outlive it.
class Session {
public:
    explicit Session(std::ostream& err) : err_(err) {}

    // Has to succeed before Driver is used. It reports its own failure, so callers just return
    // kFailed.
    bool Connect() {
        if (driver_.CreateDispatch(sfw::kProgId))
            return true;
        err_ << "zk3xctl: cannot reach the server " << sfw::kProgId << " ("
             << automation::StatusText(driver_.LastCreateStatus()) << ")\n";
        return false;
    }
    DispatchDriver& Driver() { return driver_; }

private:
    std::ostream& err_;
    DispatchDriver driver_;
};

// Serves get, put and call alike. The words are matched to the member's signature and counted
// before connecting, so a wrong command line is reported even when no server can be reached.
int Member(InvokeKind kind, std::span<const std::string_view> args, std::ostream& out,
           std::ostream& err) {
    if (args.empty() || IsHelp(args[0])) {
        out << "usage: zk3xctl " << KindWord(kind) << " MEMBER ARGS..."
            << (kind == InvokeKind::PropertyPut ? " VALUE" : "") << "\n";
        PrintMembers(out, kind);
        // The same text is printed in both cases, but a missing member is an error while asking
        // for help is not.
        return args.empty() ? kUsage : kOk;
    }
    const MemberSignature* m = automation::FindMember(sfw::kMembers, args[0], kind);
    if (m == nullptr) {
        err << "zk3xctl: ISornaFWService has no " << KindWord(kind) << " member "
            << std::string(args[0]);
        // Looks for the name under the other kinds, to point at the right command. The kind asked
        // for is in the list too, but it has just failed to match.
        for (InvokeKind other :
             {InvokeKind::Method, InvokeKind::PropertyGet, InvokeKind::PropertyPut})
            if (auto* o = automation::FindMember(sfw::kMembers, args[0], other)) {
                err << " (" << o->name << " is used with " << KindWord(other) << ")";
                break;
            }
        err << "\n";
        return kUsage;
    }
    std::vector<Variant> values;
    // Index of the next word to use; word 0 is the member's name. By-reference arguments don't
    // advance it, so it can fall behind the signature's index.
    std::size_t given = 1;
    for (std::size_t i = 0; i < m->argumentCount; ++i) {
        const VarType type = m->argumentTypes[i];
        // The placeholder keeps the later values at their places in the signature, and the call's
        // output is read back from it below.
        if (type == VarType::ByRefUI4) {
            values.push_back(Variant::OutUI4(0));
            continue;
        }
        if (given >= args.size())
            throw UsageError{"too few arguments: " + Signature(*m)};
        values.push_back(ParseValue(args[given++], type, m->argumentNames[i]));
    }
    // A put has no path of its own: its VALUE is parsed as one of the signature's arguments and
    // counted here with the others.
    if (given != args.size())
        throw UsageError{"too many arguments: " + Signature(*m)};
    Session session(err);
    if (!session.Connect())
        return kFailed;
    const Variant result = session.Driver().InvokeHelper(m->dispid, kind, m->result, values);
    // The result comes first and then the outputs in signature order, all on one line: a result of
    // 0 with outputs 5 and 7 prints "0 5 7". A member with neither prints nothing, not even an
    // empty line.
    std::string line;
    if (m->result != VarType::Empty)
        line = Format(result);
    for (const auto& v : values)
        if (v.Type() == VarType::ByRefUI4)
            line += (line.empty() ? "" : " ") + std::to_string(v.AsUI4());
    if (!line.empty())
        out << line << "\n";
    return kOk;
}

int Devices(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    // The command takes no arguments, so any word at all prints the usage; only a help word makes
    // that a success.
    if (!args.empty()) {
        out << "usage: zk3xctl devices\n  one line per unit: index=I handle=H family=F\n";
        return IsHelp(args[0]) ? kOk : kUsage;
    }
    Session session(err);
    if (!session.Connect())
        return kFailed;
    auto& d = session.Driver();
    // Read once, before the loop. Each line goes out as soon as its unit has been asked, so an
    // error part way leaves the earlier lines printed.
    const auto count = d.Call<std::uint32_t>(sfw::Dispid::GetNumDevices);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The index serves only to get the handle; the family is asked for by handle.
        const auto handle = d.Call<std::uint32_t>(sfw::Dispid::GetHandle, i);
        const auto family = d.Call<std::uint32_t>(sfw::Dispid::GetFamilyID, handle);
        out << "index=" << i << " handle=" << handle << " family=" << family << "\n";
    }
    return kOk;
}

int Terminate(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (!args.empty()) {
        out << "usage: zk3xctl terminate\n  ends the server; every client is told first\n";
        return IsHelp(args[0]) ? kOk : kUsage;
    }
    Session session(err);
    if (!session.Connect())
        return kFailed;
    session.Driver().Call(sfw::Dispid::Terminate);
    return kOk;
}

// The watch window's state; the window procedure prints from it.
struct Watch {
    // Not owned; it is the stream that WatchCommand was given.
    std::ostream* out = nullptr;
    long remaining = -1; // notifications still to print, -1 for no limit
    // Set by the window procedure and read by WatchCommand's loop after each round of messages.
    bool ended = false;
};
// Points at a local of WatchCommand while that runs. While it is null, WatchProcedure leaves every
// message to the default procedure.
Watch* activeWatch = nullptr;

// Runs inside WatchCommand's wait whenever the server sends a notification. Here wParam carries
// the notification's kind and the copied data its device and value.
LRESULT WatchProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA || activeWatch == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Data that is missing or too short leaves the zeros in place; the notification is still
    // printed and counted.
    sfw::NotificationPayload payload{0, 0};
    if (data != nullptr && data->cbData >= sizeof payload && data->lpData != nullptr)
        std::memcpy(&payload, data->lpData, sizeof payload);
    *activeWatch->out << "kind=" << wParam << " device=" << payload.device
                      << " value=" << payload.value << std::endl;
    // With --count 2 this goes from 2 to 1 to 0 and ends the watch. The -1 of an unlimited watch
    // is left alone, so it never gets to 0.
    if (activeWatch->remaining > 0)
        --activeWatch->remaining;
    if (activeWatch->remaining == 0 ||
        (wParam == sfw::Notify::DeviceList && payload.value == sfw::Notify::kServerTerminating))
        activeWatch->ended = true;
    // A nonzero answer to WM_COPYDATA tells the sender that the message was handled.
    return 1;
}

// Makes the window, publishes the state, connects, gives the server the window's handle and then
// pumps messages until the watch has ended or time is up.
int WatchCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    long count = -1;
    long timeoutSeconds = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (IsHelp(args[i])) {
            out << "usage: zk3xctl watch [--count N] [--timeout SECONDS]\n"
                   "  prints each notification as kind=K device=D value=V; ends after N of\n"
                   "  them, after SECONDS, or when the server terminates\n";
            return kOk;
        }
        // An option that is the last word has no value, so it isn't taken here and ends in the
        // error below.
        if ((args[i] == "--count" || args[i] == "--timeout") && i + 1 < args.size()) {
            int base;
            auto n = ParseUnsigned(args[i + 1], base);
            if (!n)
                throw UsageError{"not a number: " + std::string(args[i + 1])};
            (args[i] == "--count" ? count : timeoutSeconds) = static_cast<long>(*n);
            ++i;
            continue;
        }
        throw UsageError{"unknown watch option: " + std::string(args[i])};
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = WatchProcedure;
    wc.lpszClassName = "zk3xctlWatch";
    RegisterClassA(&wc);
    // A message-only window is never shown; it exists so that the server has a handle to send to.
    HWND hwnd = CreateWindowExA(0, "zk3xctlWatch", "zk3xctl watch", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr);
    if (hwnd == nullptr) {
        err << "zk3xctl: cannot make the notification window\n";
        return kFailed;
    }
    // With --count 0 the watch starts as ended: the handle is still given to the server, but the
    // loop is skipped and the status is 0.
    Watch watch{&out, count, count == 0};
    // Has to be set before the server gets the handle: a notification that arrives during that
    // call would otherwise go to the default procedure and be lost.
    activeWatch = &watch;
    Session session(err);
    int status = kOk;
    if (!session.Connect()) {
        status = kFailed;
    } else {
        // The member takes a 32-bit number, so the handle is narrowed to one.
        session.Driver().Call<std::uint32_t>(
            sfw::Dispid::SetNotificationHandle,
            static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(hwnd)));
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::seconds(timeoutSeconds);
        // The time left is worked out afresh each round, so wake-ups don't stretch the timeout:
        // with --timeout 5, a message after 2 seconds leaves a wait of about 3000 ms.
        while (!watch.ended) {
            DWORD wait = INFINITE;
            if (timeoutSeconds >= 0) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
                // The cast drops fractions, so less than one millisecond left counts as time up.
                if (left.count() <= 0)
                    break;
                wait = static_cast<DWORD>(left.count());
            }
            // Sent messages (the notifications) are handled inside the wait.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        // A server that terminates sets ended, so that case returns 0 even when fewer than N have
        // come.
        if (count > 0 && watch.remaining > 0 && !watch.ended)
            status = kFailed; // fewer notifications than asked for came in time
    }
    // Cleared before the window goes, so that messages sent during its destruction don't reach the
    // local state.
    activeWatch = nullptr;
    DestroyWindow(hwnd);
    return status;
}

// Only a single "--help" is answered here; the word help goes on to the simulator, which has its
// own list.
int Sim(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty() || (args.size() == 1 && args[0] == "--help")) {
        out << "usage: zk3xctl sim WORDS...\n  passes the words to the unit simulator's control "
               "socket; 'zk3xctl sim help' lists its requests\n";
        return args.empty() ? kUsage : kOk;
    }
    std::string line;
    // Words are joined with one space each, so quoting and wider gaps from the shell don't reach
    // the simulator.
    for (auto word : args)
        line += (line.empty() ? "" : " ") + std::string(word);
    const auto reply = devices::SimControlRequest(line);
    // Lines that came with a failed reply are printed too, before the error.
    for (const auto& l : reply.lines)
        out << l << "\n";
    if (!reply.ok) {
        err << "zk3xctl: simulator: " << reply.error << "\n";
        return kFailed;
    }
    return kOk;
}

} // namespace

// A help request writes the usage to out with status 0; an empty command line writes it to err
// with status 2.
int Run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsageText;
        return kUsage;
    }
    if (IsHelp(args[0])) {
        out << kUsageText;
        return kOk;
    }
    const std::string_view command = args[0];
    const auto rest = args.subspan(1);
    // Just these two types become a status here. Others pass through to the caller; main, for one,
    // catches UnsafeFolderError.
    try {
        if (command == "devices")
            return Devices(rest, out, err);
        if (command == "get")
            return Member(InvokeKind::PropertyGet, rest, out, err);
        if (command == "put")
            return Member(InvokeKind::PropertyPut, rest, out, err);
        if (command == "call")
            return Member(InvokeKind::Method, rest, out, err);
        if (command == "watch")
            return WatchCommand(rest, out, err);
        if (command == "terminate")
            return Terminate(rest, out, err);
        if (command == "sim")
            return Sim(rest, out, err);
        if (command == "bus")
            return Bus(rest, out, err);
        err << "zk3xctl: unknown command " << std::string(command) << "\n" << kUsageText;
        return kUsage;
    } catch (const UsageError& e) {
        err << "zk3xctl: " << e.text << "\n";
        return kUsage;
    } catch (const DispatchError& e) {
        err << "zk3xctl: " << e.what() << "\n";
        return kFailed;
    }
}

} // namespace zk3x::ctl
