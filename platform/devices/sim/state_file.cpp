/*
 * Turns the simulator's remembered state into text and back, and keeps that text on disk. Loading
 * reads the whole file and hands it to the parser; saving writes the serializer's output to a
 * temporary file that then takes the place of the old one. Lines in the first column set driver
 * values or open a unit, and lines with a leading blank belong to the unit opened last. The
 * keywords and this indentation tie writer and parser together, so a change to one needs the same
 * change in the other.
 */
#include "platform/devices/sim/state_file.h"

#include "platform/devices/sim/unit_model.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zk3x::devices::sim {
namespace {

// The parser wants this exact first line, so changing it makes existing files unreadable.
constexpr const char* kMagic = "zk3x-simulator-state 1";

// Names may hold blanks; they are written last on their line.
std::string RestOfLine(std::istringstream& in) {
    // The stream stands right after the keyword, so the rest begins with the separating blank.
    // Only that one is removed: blanks that belong to the name survive, and an empty name stays
    // empty.
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    return rest;
}

} // namespace

std::string SerializeState(const PersistentState& state) {
    std::ostringstream out;
    out << kMagic << "\n";
    out << "rate " << state.driver.sampleRate << "\n";
    out << "buffer " << state.driver.bufferMicroseconds << "\n";
    out << "reserve " << state.driver.reserve << "\n";
    out << "streaming " << (state.driver.streaming ? 1 : 0) << "\n";
    // The map is ordered, so units come out sorted by id and equal states give equal text.
    for (const auto& [id, unit] : state.units) {
        const auto& s = unit.state;
        out << "unit " << id << " " << unit.model << "\n";
        out << " name " << unit.name << "\n";
        // The casts to int matter: a std::uint8_t would be streamed as a character, not as a
        // number.
        for (const auto& [key, value] : s.volumes)
            out << " volume " << int(key.first) << " " << int(key.second) << " " << value << "\n";
        for (const auto& [key, value] : s.mutes)
            out << " mute " << int(key.first) << " " << int(key.second) << " " << int(value)
                << "\n";
        for (const auto& [key, value] : s.selectors)
            out << " selector " << int(key) << " " << int(value) << "\n";
        for (const auto& [key, value] : s.streamStates)
            out << " stream " << int(key) << " " << int(value) << "\n";
        out << " sync " << int(s.sync) << "\n";
        out << " external " << s.externalRate << "\n";
        out << " firmware " << s.firmwareVersion << "\n";
        out << " midiremote " << int(s.midiRemoteChannel) << "\n";
        for (const auto& [key, value] : s.midiControls)
            out << " midicontrol " << int(key) << " " << int(value) << "\n";
        for (const auto& [key, value] : s.routings)
            out << " routing " << int(key) << " " << int(value) << "\n";
        out << " stores " << s.stores << "\n";
    }
    return out.str();
}

std::optional<PersistentState> ParseState(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    if (!std::getline(lines, line) || line != kMagic)
        return std::nullopt;
    // Starts from the defaults, so a setting whose line is absent or can't be read keeps its
    // default value.
    PersistentState state;
    // Points into state.units. Adding further units doesn't move existing elements of a std::map,
    // so the pointer stays valid.
    RememberedUnit* unit = nullptr;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        long a = 0, b = 0, c = 0;
        // Any line in the first column ends the current unit. After a "unit" line with an unknown
        // model the pointer stays null, and the indented lines below it are skipped.
        if (line[0] != ' ') {
            unit = nullptr;
            if (word == "unit") {
                std::string id, model;
                if (in >> id >> model && ModelByShortName(model) != nullptr) {
                    // A repeated id continues the entry it already has.
                    unit = &state.units[id];
                    unit->model = model;
                }
            } else if (word == "rate" && in >> a) {
                state.driver.sampleRate = static_cast<std::uint32_t>(a);
            } else if (word == "buffer" && in >> a) {
                state.driver.bufferMicroseconds = static_cast<std::uint32_t>(a);
            } else if (word == "reserve" && in >> a) {
                state.driver.reserve = static_cast<std::uint32_t>(a);
            } else if (word == "streaming" && in >> a) {
                state.driver.streaming = a != 0;
            }
            continue;
        }
        if (unit == nullptr)
            continue;
        auto& s = unit->state;
        auto byte = [](long v) { return static_cast<std::uint8_t>(v); };
        // A line of numbers counts only if all its fields can be read: "volume 1 2" lacks the
        // value and changes nothing.
        if (word == "name")
            unit->name = RestOfLine(in);
        else if (word == "volume" && in >> a >> b >> c)
            s.volumes[{byte(a), byte(b)}] = static_cast<std::int16_t>(c);
        else if (word == "mute" && in >> a >> b >> c)
            s.mutes[{byte(a), byte(b)}] = byte(c);
        else if (word == "selector" && in >> a >> b)
            s.selectors[byte(a)] = byte(b);
        else if (word == "stream" && in >> a >> b)
            s.streamStates[byte(a)] = byte(b);
        else if (word == "sync" && in >> a)
            s.sync = byte(a);
        else if (word == "external" && in >> a)
            s.externalRate = static_cast<std::uint32_t>(a);
        else if (word == "firmware" && in >> a)
            s.firmwareVersion = static_cast<std::uint32_t>(a);
        else if (word == "midiremote" && in >> a)
            s.midiRemoteChannel = byte(a);
        else if (word == "midicontrol" && in >> a >> b)
            s.midiControls[byte(a)] = byte(b);
        else if (word == "routing" && in >> a >> b)
            s.routings[byte(a)] = byte(b);
        else if (word == "stores" && in >> a)
            s.stores = static_cast<std::uint32_t>(a);
    }
    return state;
}

// Null means either that the file couldn't be opened or that its text was rejected; an empty file
// falls under the second case, as it has no first line.
std::optional<PersistentState> LoadStateFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseState(text.str());
}

// Until the rename succeeds the file at path is untouched, so a failed save leaves the previous
// state readable. Failures are reported as false and the temporary file is removed.
bool SaveStateFile(const std::filesystem::path& path, const PersistentState& state) {
    auto temporary = path;
    // The temporary file lies in the same directory, because a rename can't cross file systems.
    // The process id keeps two processes from writing to the same one.
    temporary += ".tmp." + std::to_string(::getpid());
    // Only the user may read the hardware's state: 0600 whatever the umask.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const std::string text = SerializeState(state);
    std::size_t written = 0;
    // write() may take only part of the text or be interrupted by a signal, so the loop goes on
    // from what was written.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The mode passed to open() counts only for a newly created file; fchmod() also corrects one
    // left over from before.
    const bool complete = written == text.size() && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!complete) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code error;
    // Replaces an existing file in one step, so a reader sees either the old text or the new one.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace zk3x::devices::sim
