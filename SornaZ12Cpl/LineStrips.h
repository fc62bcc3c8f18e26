// The fader scale and the three procedures every channel strip of the panel
// runs: a fader moved, a mute button clicked, a link button clicked, and the
// reading back of a strip from the unit. The mixer page and the output page
// share them; they differ only in whether the two Level writes of a linked
// pair carry LineId::PairFlag.
#pragma once

#include "SornaZ12Cpl/PanelSettings.h"
#include "SornaZ12Cpl/ServiceClient.h"
#include "platform/base/win_types.h"

#include <array>
#include <cstdint>
#include <string>

class CLineInfoSlider;
class CLineMuteButton;

namespace LineStrips {

inline constexpr int kMinPosition = 0;   // the top: 0 dB
inline constexpr int kMaxPosition = 100; // the bottom: -100 dB
inline constexpr int kTickFrequency = 8;

// 101 bytes: entry i is the truncated 100 * log10(i / d + 1) with d = 100/9
// as a single-precision number widened to double. Scenes and other clients
// hold levels made with exactly this table, so its rounding stays.
using LevelTable = std::array<std::uint8_t, 101>;
LevelTable BuildLevelTable();

// Position 0 (top) reads 0 dB, 100 (bottom) -100 dB.
int PositionToLevel(const LevelTable& table, int position);
// The position showing `level`: 100 - the first i with table[i] - 100 >=
// level. A level above 0 finds none and gives `current` back, so the fader
// stays. Not the inverse of PositionToLevel: 10 reads -5 dB, -5 dB is 12.
int LevelToPosition(const LevelTable& table, int level, int current);

// "%ddB".
std::wstring LevelText(int level);

// What a page's strips work with. `device` is the page's copy of the
// current device; with 0 nothing is written.
struct StripContext {
    ServiceClient& service;
    PanelSettings& settings;
    std::uint32_t device;
    const LevelTable& table;
    // The mixer page marks both writes of a linked pair; the output page
    // doesn't.
    bool pairFlagOnLinked;
};

// Every scroll notification of a fader, whatever its code.
void OnFaderMoved(const StripContext& strips, CLineInfoSlider& fader);
void OnMuteClicked(const StripContext& strips, CLineMuteButton& button);
// `linked`: the link button's new check state. Linking brings the right
// fader to the left one's place and writes each side on its own; unlinking
// writes nothing.
void OnLinkClicked(const StripContext& strips, BOOL linked, CLineInfoSlider& left,
                   CLineInfoSlider& right, CLineMuteButton& leftMute, CLineMuteButton& rightMute);
// The level and mute of one fader's line from the unit onto the strip.
void ReadBack(const StripContext& strips, CLineInfoSlider& fader, CLineMuteButton& mute);

} // namespace LineStrips
