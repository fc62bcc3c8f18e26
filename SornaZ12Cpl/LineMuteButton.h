// CLineMuteButton: a mute button of the panel, a push-like check box of the
// kit that knows the line it mutes, its partner on the other side of a
// stereo pair and whether the pair is linked. A set check means muted.
#pragma once

#include "skin-kit/CoolButton.h"

#include <cstdint>

class CLineMuteButton : public CCoolButton {
public:
    CLineMuteButton() = default;
    ~CLineMuteButton() override = default;

    std::int32_t m_nLinked = 0;
    std::uint32_t m_nLineID = 0;
    CLineMuteButton* m_pPartner = nullptr; // not owned
};
