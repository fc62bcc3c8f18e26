// What a unit's family decides about its commands: which function block and
// channel each line uses, which block serves the input gains and each output
// destination, and the names under which the lines, gains and destinations are
// remembered in the settings.
#pragma once

#include "platform/base/win_types.h"

#include <span>

namespace family {
inline constexpr DWORD kNone = 0;
inline constexpr DWORD kSorna12 = 1;
inline constexpr DWORD kSorna50Rack = 2;
inline constexpr DWORD kKestoMic = 3;
inline constexpr DWORD kSorna40 = 4;
inline constexpr DWORD kSornaZ12 = 5;
inline constexpr DWORD kDm770e = 6;
inline constexpr DWORD kZk31 = 7;
inline constexpr DWORD kZk32 = 8;
} // namespace family

// A line of the mixer: its settings name, its index, and the feature function
// block and audio channel (0 = master channel) that carry its level and mute.
struct LineEntry {
    const char* name;
    DWORD index;
    BYTE block;
    BYTE channel;
};

struct GainEntry {
    const char* name;
    DWORD index;
};

// An output destination as remembered in the settings, with the source a unit
// gets when nothing was stored for it.
struct DestEntry {
    const char* name;
    DWORD index;
    DWORD defaultSource;
};

struct FamilyTables {
    // Bounds of the per-unit cache, which families without tables index freely.
    static constexpr DWORD kMaxLines = 32;
    static constexpr DWORD kMaxGains = 16;
    static constexpr DWORD kMaxDestinations = 25;

    DWORD familyId;
    // Empty for families without a line table: every line is block 0, channel 0.
    std::span<const LineEntry> lineTable;
    std::span<const GainEntry> gainTable;
    std::span<const DestEntry> destTable;
    // Selector block of each destination index; empty: every destination is block 0.
    std::span<const BYTE> destinationBlocks;
    // Feature block of the input gains (always on the master channel).
    BYTE gainBlock;

    // False when the index is outside the family's line table.
    bool LineFor(DWORD line, BYTE& block, BYTE& channel) const;
    bool GainFor(DWORD gain, BYTE& block) const;
    bool DestinationFor(DWORD destination, BYTE& block) const;
};

// The tables of a family; family 0 (and any unknown number) gets the empty ones.
const FamilyTables& FamilyTablesFor(DWORD familyId);
