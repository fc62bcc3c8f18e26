/*
 * Keeps one constant routing record per known family and answers index lookups from it.
 * FamilyTablesFor picks the record by family number; LineFor, GainFor and DestinationFor then turn
 * an index into a block, and for lines also a channel. The spans in a record view arrays with
 * static storage, so a returned reference stays usable for the whole run, and since nothing is
 * modified the lookups need no lock. A refused index returns false and leaves the output arguments
 * as they were.
 */
#include "SornaXXService/FamilyTables.h"

#include <array>

namespace {

// SORNA 12 FW, DM770e, ZK31.
constexpr std::array<LineEntry, 12> kLines12 = {{
    {"LineAnalogIn Left", 0, 6, 1},
    {"LineAnalogIn Right", 1, 6, 2},
    {"LineDigitalIn Left", 2, 7, 1},
    {"LineDigitalIn Right", 3, 7, 2},
    {"LineWaveplay 1", 4, 3, 1},
    {"LineWaveplay 2", 5, 3, 2},
    {"LineWaveplay 3", 6, 4, 1},
    {"LineWaveplay 4", 7, 4, 2},
    {"LineDigiplay Left", 8, 5, 1},
    {"LineDigiplay Right", 9, 5, 2},
    {"LineMaster Left", 10, 1, 1},
    {"LineMaster Right", 11, 1, 2},
}};

// SORNA Z12 FW, ZK32: the master strip moves to block 2 and block 1 carries
// the outputs, channel 0 being the master output.
constexpr std::array<LineEntry, 17> kLines17 = {{
    {"LineAnalogIn Left", 0, 6, 1},
    {"LineAnalogIn Right", 1, 6, 2},
    {"LineDigitalIn Left", 2, 7, 1},
    {"LineDigitalIn Right", 3, 7, 2},
    {"LineWaveplay 1", 4, 3, 1},
    {"LineWaveplay 2", 5, 3, 2},
    {"LineWaveplay 3", 6, 4, 1},
    {"LineWaveplay 4", 7, 4, 2},
    {"LineDigiplay Left", 8, 5, 1},
    {"LineDigiplay Right", 9, 5, 2},
    {"LineMaster Left", 10, 2, 1},
    {"LineMaster Right", 11, 2, 2},
    {"LineOut 1", 12, 1, 1},
    {"LineOut 2", 13, 1, 2},
    {"LineOut 3", 14, 1, 3},
    {"LineOut 4", 15, 1, 4},
    {"LineOut Master", 16, 1, 0},
}};

// SORNA 50 Rack FW.
constexpr std::array<LineEntry, 14> kLines14 = {{
    {"LineIn1", 0, 2, 1},
    {"LineIn2", 1, 2, 2},
    {"LineIn3", 2, 3, 1},
    {"LineIn4", 3, 3, 2},
    {"LineIn5", 4, 4, 1},
    {"LineIn6", 5, 4, 2},
    {"LineIn7", 6, 5, 1},
    {"LineIn8", 7, 5, 2},
    {"DigIn Left", 8, 6, 1},
    {"DigIn Right", 9, 6, 2},
    {"Waveplay Left", 10, 7, 1},
    {"Waveplay Right", 11, 7, 2},
    {"LineMaster Left", 12, 1, 1},
    {"LineMaster Right", 13, 1, 2},
}};

// KESTO MIC FW.
constexpr std::array<LineEntry, 20> kLines20 = {{
    {"LineIn1", 0, 2, 1},          {"LineIn2", 1, 2, 2},           {"LineIn3", 2, 3, 1},
    {"LineIn4", 3, 3, 2},          {"LineIn5", 4, 4, 1},           {"LineIn6", 5, 4, 2},
    {"LineIn7", 6, 5, 1},          {"LineIn8", 7, 5, 2},           {"SPDIF In Left", 8, 6, 1},
    {"SPDIF In Right", 9, 6, 2},   {"ADATIn3", 10, 8, 1},          {"ADATIn4", 11, 8, 2},
    {"ADATIn5", 12, 9, 1},         {"ADATIn6", 13, 9, 2},          {"ADATIn7", 14, 10, 1},
    {"ADATIn8", 15, 10, 2},        {"Waveplay Left", 16, 7, 1},    {"Waveplay Right", 17, 7, 2},
    {"LineMaster Left", 18, 1, 1}, {"LineMaster Right", 19, 1, 2},
}};

// These rows only name the gains; GainFor doesn't read them and takes its block from gainBlock.
constexpr std::array<GainEntry, 2> kGains = {{
    {"GainAnalogIn Left", 0},
    {"GainAnalogIn Right", 1},
}};

// Three destinations have a name and a default source, while the families using this table have
// four selector blocks, so DestinationFor also accepts destination 3.
constexpr std::array<DestEntry, 3> kDestinations = {{
    {"DestAnalogOut12", 0, 4},
    {"DestAnalogOut34", 1, 4},
    {"DestDigitalOut", 2, 4},
}};

constexpr std::array<BYTE, 4> kDestinationBlocks4 = {1, 2, 3, 4};
// The position is the destination index. Block 6 is skipped, so destination 5 maps to block 7.
constexpr std::array<BYTE, 6> kDestinationBlocks6 = {1, 2, 3, 4, 5, 7};

// With the line and destination spans empty, a line below 32 or a destination below 25 resolves to
// block 0 instead of being refused.
const FamilyTables kNoTables{family::kNone, {}, {}, {}, {}, 0};
const FamilyTables kSorna40Tables{family::kSorna40, {}, {}, {}, {}, 0};
// Gain block 2 is the one block from 1 to 7 that kLines12 leaves unused.
const FamilyTables kSorna12Tables{family::kSorna12,    kLines12, kGains, kDestinations,
                                  kDestinationBlocks4, 2};
const FamilyTables kDm770eTables{family::kDm770e,     kLines12, kGains, kDestinations,
                                 kDestinationBlocks4, 2};
const FamilyTables kZk31Tables{family::kZk31,       kLines12, kGains, kDestinations,
                               kDestinationBlocks4, 2};
// Block 2 is the master strip in kLines17 and the gain table is empty; GainFor still succeeds for
// gains below 16, with block 0.
const FamilyTables kSornaZ12Tables{family::kSornaZ12,   kLines17, {}, kDestinations,
                                   kDestinationBlocks4, 0};
const FamilyTables kZk32Tables{family::kZk32, kLines17, {}, kDestinations, kDestinationBlocks4, 0};
const FamilyTables kSorna50Tables{family::kSorna50Rack, kLines14, {}, {}, kDestinationBlocks6, 0};
const FamilyTables kKestoTables{family::kKestoMic, kLines20, {}, {}, kDestinationBlocks6, 0};

} // namespace

bool FamilyTables::LineFor(DWORD line, BYTE& block, BYTE& channel) const {
    if (lineTable.empty()) {
        if (line >= kMaxLines)
            return false;
        block = 0;
        channel = 0;
        return true;
    }
    if (line >= lineTable.size())
        return false;
    // The row is picked by position and its index field isn't compared, so rows must stay in index
    // order without gaps.
    block = lineTable[line].block;
    channel = lineTable[line].channel;
    return true;
}

bool FamilyTables::GainFor(DWORD gain, BYTE& block) const {
    if (gain >= kMaxGains)
        return false;
    block = gainBlock;
    return true;
}

// For kKestoMic, destination 4 gives block 5, destination 5 gives block 7 and destination 6 is
// refused.
bool FamilyTables::DestinationFor(DWORD destination, BYTE& block) const {
    if (destinationBlocks.empty()) {
        if (destination >= kMaxDestinations)
            return false;
        block = 0;
        return true;
    }
    if (destination >= destinationBlocks.size())
        return false;
    block = destinationBlocks[destination];
    return true;
}

const FamilyTables& FamilyTablesFor(DWORD familyId) {
    switch (familyId) {
    case family::kSorna12:
        return kSorna12Tables;
    case family::kSorna50Rack:
        return kSorna50Tables;
    case family::kKestoMic:
        return kKestoTables;
    case family::kSorna40:
        return kSorna40Tables;
    case family::kSornaZ12:
        return kSornaZ12Tables;
    case family::kDm770e:
        return kDm770eTables;
    case family::kZk31:
        return kZk31Tables;
    case family::kZk32:
        return kZk32Tables;
    default:
        return kNoTables;
    }
}
