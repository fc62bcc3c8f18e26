/*
 * Answers the wave-device queries from two text files, cards and pcm, in the sound folder. Each
 * query reads the files again, parses them into a card list and filters that by direction, so a
 * device number is a position in the filtered list and holds only as long as the files stay the
 * same. The folder path is the only state kept between calls, and a mutex guards it.
 */
#include "platform/ui/shell/wave_devices.h"

#include "platform/base/wide_string.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

namespace zk3x::shell {

namespace {

std::mutex g_folderLock;
std::filesystem::path g_folder = "/proc/asound";

// A file that cannot be opened gives nullopt, which callers can tell from an empty one.
std::optional<std::string> ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<SoundCard> Cards() {
    std::filesystem::path folder;
    {
        // The path is copied under the lock, so the slower file reads below run without holding
        // it.
        std::lock_guard guard(g_folderLock);
        folder = g_folder;
    }
    const auto cards = ReadText(folder / "cards");
    if (!cards)
        return {};
    const auto pcm = ReadText(folder / "pcm");
    // Without pcm text the parser gets an empty view and leaves both directions on for each card.
    return ParseSoundCards(*cards, pcm ? std::string_view(*pcm) : std::string_view{});
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

template <typename Caps> MMRESULT FillCaps(const SoundCard& card, Caps* caps, UINT size) {
    Caps full{};
    full.wMid = 0xFFFF; // no registered manufacturer
    full.wPid = 0xFFFF;
    full.vDriverVersion = 0x0100;
    // One place stays free for the terminator, so a 40-character name is cut to 31.
    const std::wstring name = card.name.substr(0, MAXPNAMELEN - 1);
    std::copy(name.begin(), name.end(), full.szPname);
    full.szPname[name.size()] = 0;
    full.dwFormats = WAVE_FORMAT_1M16 | WAVE_FORMAT_1S16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_2S16 |
                     WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16;
    full.wChannels = 2;
    // Only the output structure has dwSupport; the input structure skips this at compile time.
    if constexpr (requires { full.dwSupport; })
        full.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    std::memcpy(caps, &full, std::min<std::size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

template <typename Caps>
MMRESULT DeviceCaps(bool playback, UINT_PTR device, Caps* caps, UINT size) {
    if (caps == nullptr || size == 0)
        return MMSYSERR_INVALPARAM;
    std::vector<SoundCard> devices;
    for (auto& card : Cards())
        if (playback ? card.playback : card.capture)
            devices.push_back(std::move(card));
    // The 32-bit mapper constant and an all-ones UINT_PTR differ on 64-bit builds, so both are
    // matched before the range check.
    if (device == WAVE_MAPPER || device == static_cast<UINT_PTR>(-1))
        device = 0;
    if (device >= devices.size())
        return devices.empty() ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    // The index counts matching cards, not card numbers: if card 0 only captures and card 1 plays,
    // output device 0 is card 1.
    return FillCaps(devices[device], caps, size);
}

} // namespace

std::vector<SoundCard> ParseSoundCards(std::string_view cards, std::string_view pcm) {
    std::vector<SoundCard> out;
    std::size_t pos = 0;
    while (pos < cards.size()) {
        auto end = cards.find('\n', pos);
        if (end == std::string_view::npos)
            end = cards.size();
        const std::string_view line = Trim(cards.substr(pos, end - pos));
        pos = end + 1;
        // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
        std::size_t i = 0;
        int number = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9')
            number = number * 10 + (line[i++] - '0');
        // Lines without a leading number and a bracket are skipped, such as the second,
        // descriptive line of a card's entry.
        if (i == 0 || i >= line.size() || line.substr(i).find('[') == std::string_view::npos)
            continue;
        const auto close = line.find("]:", i);
        if (close == std::string_view::npos)
            continue;
        std::string_view description = Trim(line.substr(close + 2));
        // The sample line yields "HDA Intel PCH"; the hyphen in "HDA-Intel" has no spaces around
        // it and does not match.
        if (const auto dash = description.find(" - "); dash != std::string_view::npos)
            description = Trim(description.substr(dash + 3));
        SoundCard card;
        card.number = number;
        card.name = base::FromUtf8(description);
        out.push_back(std::move(card));
    }
    if (!pcm.empty()) {
        // The defaults are true, so they are cleared first; a card without a pcm line then has
        // neither direction.
        for (auto& card : out) {
            card.playback = false;
            card.capture = false;
        }
        pos = 0;
        while (pos < pcm.size()) {
            auto end = pcm.find('\n', pos);
            if (end == std::string_view::npos)
                end = pcm.size();
            const std::string_view line = pcm.substr(pos, end - pos);
            pos = end + 1;
            int number = 0;
            std::size_t i = 0;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                number = number * 10 + (line[i++] - '0');
            // The digits before the dash are the card number: "01-03: ..." belongs to card 1.
            if (i == 0 || i >= line.size() || line[i] != '-')
                continue;
            for (auto& card : out) {
                if (card.number != number)
                    continue;
                // A card may have several pcm lines, so the directions add up instead of the last
                // line winning.
                card.playback |= line.find("playback") != std::string_view::npos;
                card.capture |= line.find("capture") != std::string_view::npos;
            }
        }
    }
    return out;
}

namespace testing {
void SetSoundSystemFolder(const std::filesystem::path& folder) {
    std::lock_guard guard(g_folderLock);
    g_folder = folder;
}
} // namespace testing

} // namespace zk3x::shell

using namespace zk3x::shell;

UINT waveOutGetNumDevs() {
    const auto cards = Cards();
    return static_cast<UINT>(
        std::count_if(cards.begin(), cards.end(), [](const SoundCard& c) { return c.playback; }));
}

UINT waveInGetNumDevs() {
    const auto cards = Cards();
    return static_cast<UINT>(
        std::count_if(cards.begin(), cards.end(), [](const SoundCard& c) { return c.capture; }));
}

MMRESULT waveOutGetDevCapsW(UINT_PTR device, LPWAVEOUTCAPSW caps, UINT size) {
    return DeviceCaps(true, device, caps, size);
}

MMRESULT waveInGetDevCapsW(UINT_PTR device, LPWAVEINCAPSW caps, UINT size) {
    return DeviceCaps(false, device, caps, size);
}
