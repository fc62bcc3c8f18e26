/*
 * Converts between fader positions and dB levels through one table and carries values between the
 * controls, the settings record and the unit. A moved fader or clicked mute goes from the control
 * outwards and, when linked, to its partner; ReadBack goes the other way, from the unit to the
 * record and the strip. The linked fields on the controls choose the path, so OnLinkClicked
 * changes them only after its writes.
 */
#include "SornaZ12Cpl/LineStrips.h"

#include "SornaZ12Cpl/LineInfoSlider.h"
#include "SornaZ12Cpl/LineMuteButton.h"
#include "platform/ui/framework/string_format.h"

#include <cmath>

namespace LineStrips {

namespace {

// 100/9 as the single-precision number it was stored as; the widened value
// (11.11111068725586) is what every level of the panel was made with.
constexpr float kDivisor = 100.0f / 9.0f;

// Guards the record's arrays: a line ID of 17 or more isn't recorded.
bool InRange(std::uint32_t line) {
    return line < LineId::Count;
}

void ShowLevel(CLineInfoSlider& fader, const std::wstring& text) {
    if (fader.m_pValueText != nullptr && fader.m_pValueText->m_hWnd != nullptr)
        fader.m_pValueText->SetWindowText(text.c_str());
}

} // namespace

LevelTable BuildLevelTable() {
    LevelTable table{};
    const double divisor = static_cast<double>(kDivisor);
    // The divisor lies just below 100/9, so entry 100 comes out slightly above 100 before
    // truncation and the top position reads exactly 0 dB.
    for (int i = 0; i <= 100; ++i)
        table[i] = static_cast<std::uint8_t>(
            static_cast<int>(100.0 * std::log10(static_cast<double>(i) / divisor + 1.0)));
    return table;
}

int PositionToLevel(const LevelTable& table, int position) {
    // A trackbar keeps its position within its range; the clamp only keeps a
    // stray value from reading outside the table.
    if (position < kMinPosition)
        position = kMinPosition;
    if (position > kMaxPosition)
        position = kMaxPosition;
    // The table runs from the bottom up, so the position is mirrored: 75 takes table[25] = 51 and
    // gives -49 dB.
    return static_cast<int>(table[kMaxPosition - position]) - 100;
}

int LevelToPosition(const LevelTable& table, int level, int current) {
    // The first entry that reaches the level wins: -50 lies between table[24] = 49 and table[25] =
    // 51, so i is 25 and the fader goes to 75. A level below -100 matches at i = 0, the bottom.
    for (int i = 0; i <= kMaxPosition; ++i)
        if (static_cast<int>(table[i]) - 100 >= level)
            return kMaxPosition - i;
    return current;
}

std::wstring LevelText(int level) {
    return zk3x::framework::FormatString(L"%ddB", level);
}

void OnFaderMoved(const StripContext& strips, CLineInfoSlider& fader) {
    const int level = PositionToLevel(strips.table, fader.GetPos());
    if (fader.m_nLinked == 0 && strips.device != 0)
        strips.service.SetLevel(strips.device, fader.m_nLineID, level);
    if (InRange(fader.m_nLineID))
        strips.settings.levels[fader.m_nLineID] = level;
    const std::wstring text = LevelText(level);
    ShowLevel(fader, text);
    if (fader.m_nLinked == 0 || fader.m_pPartner == nullptr)
        return;
    CLineInfoSlider& partner = *fader.m_pPartner;
    ShowLevel(partner, text);
    partner.SetPos(fader.GetPos());
    if (strips.device == 0)
        return;
    // The flag goes only into the ID sent to the unit; the record is indexed by the plain ID,
    // since a flagged one such as 0x10000004 would fail InRange.
    const std::uint32_t flag = strips.pairFlagOnLinked ? LineId::PairFlag : 0;
    strips.service.SetLevel(strips.device, fader.m_nLineID | flag, level);
    strips.service.SetLevel(strips.device, partner.m_nLineID | flag, level);
    if (InRange(partner.m_nLineID))
        strips.settings.levels[partner.m_nLineID] = level;
}

void OnMuteClicked(const StripContext& strips, CLineMuteButton& button) {
    const int state = button.GetCheck() == BST_CHECKED ? 1 : 0;
    if (strips.device != 0) {
        strips.service.SetMute(strips.device, button.m_nLineID, static_cast<std::int8_t>(state));
        if (InRange(button.m_nLineID))
            strips.settings.mutes[button.m_nLineID] = state;
    }
    if (button.m_nLinked == 0 || button.m_pPartner == nullptr)
        return;
    CLineMuteButton& partner = *button.m_pPartner;
    partner.SetCheck(state);
    if (strips.device == 0)
        return;
    strips.service.SetMute(strips.device, partner.m_nLineID, static_cast<std::int8_t>(state));
    if (InRange(partner.m_nLineID))
        strips.settings.mutes[partner.m_nLineID] = state;
}

void OnLinkClicked(const StripContext& strips, BOOL linked, CLineInfoSlider& left,
                   CLineInfoSlider& right, CLineMuteButton& leftMute, CLineMuteButton& rightMute) {
    if (linked) {
        right.SetPos(left.GetPos());
        // The linked fields still say unlinked here, so each side writes its
        // own line once, without the pair mark.
        OnFaderMoved(strips, right);
        OnFaderMoved(strips, left);
        OnMuteClicked(strips, leftMute);
    }
    const std::int32_t state = linked ? 1 : 0;
    left.m_nLinked = right.m_nLinked = state;
    leftMute.m_nLinked = rightMute.m_nLinked = state;
}

void ReadBack(const StripContext& strips, CLineInfoSlider& fader, CLineMuteButton& mute) {
    const int level = strips.service.Level(strips.device, fader.m_nLineID);
    if (InRange(fader.m_nLineID))
        strips.settings.levels[fader.m_nLineID] = level;
    fader.SetPos(LevelToPosition(strips.table, level, fader.GetPos()));
    // The text shows the unit's own level, not the one the position reads: for -50 the fader
    // stands at 75, which would read -49.
    ShowLevel(fader, LevelText(level));
    const int state = strips.service.Mute(strips.device, mute.m_nLineID) != 0 ? 1 : 0;
    mute.SetCheck(state);
    // Stored under the fader's line though read under the button's, so a strip's two controls must
    // carry the same line ID.
    if (InRange(fader.m_nLineID))
        strips.settings.mutes[fader.m_nLineID] = state;
}

} // namespace LineStrips
