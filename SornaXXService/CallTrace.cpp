/*
 * Turns an automation call and its outcome into one line of text and appends it to a file named by
 * an environment variable. FromEnvironment opens the file and hands it to a CallTrace, which holds
 * it until destruction. Write puts the time in front of what Describe builds, so Describe needs
 * neither file nor clock.
 */
#include "SornaXXService/CallTrace.h"

#include "SornaXXService/SornaFWServiceInterface.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

using zk3x::automation::CallRecord;
using zk3x::automation::InvokeKind;
using zk3x::automation::Variant;
using zk3x::automation::VarType;

const char* KindWord(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::PropertyGet:
        return "get";
    case InvokeKind::PropertyPut:
        return "put";
    case InvokeKind::Method:
        break;
    }
    return "call";
}

std::string ValueText(const Variant& v) {
    char text[32];
    switch (v.Type()) {
    case VarType::I4:
        std::snprintf(text, sizeof text, "%d", v.AsI4());
        break;
    case VarType::I1:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(v.AsI1()));
        break;
    case VarType::UI4:
    case VarType::ByRefUI4:
        // The mask tests the top four bits: 0x10000001 prints as 0x10000001, while 0x0FFFFFFF
        // prints as 268435455.
        std::snprintf(text, sizeof text, (v.AsUI4() & 0xF0000000u) != 0 ? "0x%x" : "%u", v.AsUI4());
        break;
    case VarType::Empty:
        return "ok";
    }
    return text;
}

std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime returns the length without the terminator, 19 here, so the milliseconds overwrite
    // that terminator; %03d keeps 5 ms as ".005".
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

} // namespace

std::unique_ptr<CallTrace> CallTrace::FromEnvironment() {
    const char* path = std::getenv("ZK3X_TRACE_CALLS");
    if (path == nullptr || *path == '\0')
        return nullptr;
    // Append mode keeps the lines of earlier runs, and "e" closes the descriptor on exec so child
    // programs don't inherit it.
    std::FILE* file = std::fopen(path, "ae");
    if (file == nullptr)
        return nullptr;
    return std::make_unique<CallTrace>(file);
}

// Takes ownership of the file, which must not be null because the destructor closes it
// unconditionally.
CallTrace::CallTrace(std::FILE* file) : file_(file) {}

CallTrace::~CallTrace() {
    std::fclose(file_);
}

std::string CallTrace::Describe(const CallRecord& call) {
    std::string line = "pid=" + std::to_string(call.client) + ' ';
    // The lookup needs the kind as well as the ID; without a match the number stands in, as in
    // "dispid42".
    if (const auto* member = SornaFWServiceInterface::FindMember(call.dispid, call.kind))
        line += member->name;
    else
        line += "dispid" + std::to_string(call.dispid);
    line += ' ';
    line += KindWord(call.kind);
    for (const Variant& arg : call.args)
        line += ' ' + ValueText(arg);
    line += " = ";
    // A nonzero status hides the result, which is then not read.
    if (call.status != 0) {
        char code[24];
        std::snprintf(code, sizeof code, "error 0x%08x", call.status);
        line += code;
    } else {
        line += ValueText(call.result);
    }
    return line;
}

void CallTrace::Write(const CallRecord& call) {
    const std::string line = Timestamp() + ' ' + Describe(call) + '\n';
    // Whole lines, each on disk at once: a test reads the file while the
    // server runs.
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}
