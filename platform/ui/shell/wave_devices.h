// Wave-device capabilities from the sound system: one wave-output device per
// sound card with a playback device and one wave-input device per card with
// a capture device, named after the card (/proc/asound/cards, with
// /proc/asound/pcm telling playback from capture when present). Without a
// sound system there are no devices.
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using MMRESULT = UINT;
using MMVERSION = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr int MAXPNAMELEN = 32;

inline constexpr DWORD WAVE_FORMAT_1M16 = 0x00000004;
inline constexpr DWORD WAVE_FORMAT_1S16 = 0x00000008;
inline constexpr DWORD WAVE_FORMAT_2M16 = 0x00000040;
inline constexpr DWORD WAVE_FORMAT_2S16 = 0x00000080;
inline constexpr DWORD WAVE_FORMAT_4M16 = 0x00000400;
inline constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;
inline constexpr DWORD WAVECAPS_VOLUME = 0x0004;
inline constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;

struct WAVEOUTCAPSW {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
struct WAVEINCAPSW {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    WCHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
using LPWAVEOUTCAPSW = WAVEOUTCAPSW*;
using LPWAVEINCAPSW = WAVEINCAPSW*;

UINT waveOutGetNumDevs();
// Device numbers from 0; WAVE_MAPPER answers for device 0 when there is one.
// The name is cut to MAXPNAMELEN - 1 characters. `size` is the structure's
// size; a smaller one gets what fits.
MMRESULT waveOutGetDevCapsW(UINT_PTR device, LPWAVEOUTCAPSW caps, UINT size);
UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsW(UINT_PTR device, LPWAVEINCAPSW caps, UINT size);

namespace zk3x::shell {

struct SoundCard {
    int number = 0;
    std::wstring name;
    bool playback = true;
    bool capture = true;
};
// The cards listed in /proc/asound/cards, with the directions from
// /proc/asound/pcm applied when that text is given.
std::vector<SoundCard> ParseSoundCards(std::string_view cards, std::string_view pcm = {});

namespace testing {
// Reads the sound system from another folder instead of /proc/asound.
void SetSoundSystemFolder(const std::filesystem::path& folder);
} // namespace testing

} // namespace zk3x::shell
