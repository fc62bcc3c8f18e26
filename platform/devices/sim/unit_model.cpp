/*
 * Builds the fixed table of simulated unit models and answers lookups into it, and translates
 * between sample rates and their codes. Each builder fills one model, and the table is assembled
 * on first use and not changed afterwards, so the pointers and references that the lookups return
 * stay valid until the program exits. Lookups are linear and the first match wins.
 */
#include "platform/devices/sim/unit_model.h"

#include <algorithm>
#include <cctype>

namespace zk3x::devices::sim {
namespace {

using Lines = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Channel 0 is the master and 1 and 2 are the pair; the flag makes a master write move both.
FeatureBlock Stereo(std::uint8_t id) {
    return {id, {0, 1, 2}, true};
}
// Has the master channel alone, so there are no other channels for it to move.
FeatureBlock Mono(std::uint8_t id) {
    return {id, {0}, false};
}

// Families 1, 6 and 7: six stereo blocks, the input gain on block 2 and the
// output 3/4 routing on block 8.
UnitModel Sorna12Like(int family, const char* shortName, const char* vendorModel,
                      const char* productName, bool store) {
    UnitModel m;
    m.family = family;
    m.shortName = shortName;
    m.vendorModel = vendorModel;
    m.productName = productName;
    m.features = {Stereo(1), Mono(2),   Stereo(3), Stereo(4),
                  Stereo(5), Stereo(6), Stereo(7), Mono(8)};
    // Each entry is id, initial value and alias: {1, 4, 0} is selector 1, starting at 4 and
    // mirroring nothing.
    m.selectors = {{1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    // The position in this list is the line's index, so reordering it renumbers the lines. Index 0
    // is block 6 channel 1 and index 11 is block 1 channel 2.
    m.lines = {{6, 1}, {6, 2}, {7, 1}, {7, 2}, {3, 1}, {3, 2},
               {4, 1}, {4, 2}, {5, 1}, {5, 2}, {1, 1}, {1, 2}};
    // Has to name an entry of the selectors above; selector 4 starts at 0.
    m.clockSelector = 4;
    m.streamSelectors = {0x01};
    m.format = FormatForm::Unit;
    m.syncState = true;
    // Families 1 and 6 pass false here and family 7 passes true.
    m.storeCommand = store;
    return m;
}

// Families 5 and 8: the mixer's stereo blocks 2 to 7 and the four outputs
// with their master on block 1.
UnitModel Z12Like(int family, const char* shortName, const char* vendorModel,
                  const char* productName) {
    UnitModel m;
    m.family = family;
    m.shortName = shortName;
    m.vendorModel = vendorModel;
    m.productName = productName;
    // Block 1 holds a master and four channels. Its flag is false, unlike that of the stereo
    // blocks, so a master write is not carried over to channels 1 to 4.
    m.features = {{1, {0, 1, 2, 3, 4}, false},
                  Stereo(2),
                  Stereo(3),
                  Stereo(4),
                  Stereo(5),
                  Stereo(6),
                  Stereo(7),
                  Mono(8)};
    m.selectors = {{1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 0, 0}, {5, 0, 0}, {10, 0, 0}};
    m.lines = {{6, 1}, {6, 2}, {7, 1}, {7, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1},
               {5, 2}, {2, 1}, {2, 2}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 0}};
    m.clockSelector = 4;
    m.streamSelectors = {0x01};
    m.format = FormatForm::Unit;
    m.syncState = true;
    m.storeCommand = true;
    return m;
}

UnitModel Sorna50() {
    UnitModel m;
    m.family = 2;
    m.shortName = "sorna50";
    m.vendorModel = "QUORVIN_ELECTRONIC_GMBH&SORNA_50_RACK_FW";
    m.productName = "SORNA 50 Rack FW";
    for (std::uint8_t id = 1; id <= 7; ++id)
        m.features.push_back(Stereo(id));
    m.selectors = {{1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 4, 0}, {5, 4, 0},
                   {6, 0, 0}, {7, 4, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}};
    m.lines = {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1},
               {5, 2}, {6, 1}, {6, 2}, {7, 1}, {7, 2}, {1, 1}, {1, 2}};
    m.clockSelector = 9;
    m.streamSelectors = {0x04};
    m.format = FormatForm::Subunit;
    m.syncState = true;
    m.storeCommand = true;
    m.midiAndRouting = true;
    return m;
}

UnitModel Kesto() {
    UnitModel m;
    m.family = 3;
    m.shortName = "kesto";
    m.vendorModel = "QUORVIN_ELECTRONIC_GMBH&KESTO_MIC_FW";
    m.productName = "KESTO MIC FW";
    for (std::uint8_t id = 1; id <= 10; ++id)
        m.features.push_back(Stereo(id));
    // Selector 11 reports the clock source that selector 9 sets.
    m.selectors = {{1, 4, 0}, {2, 4, 0}, {3, 4, 0},  {4, 4, 0},  {5, 4, 0},  {6, 0, 0}, {7, 4, 0},
                   {8, 0, 0}, {9, 0, 0}, {10, 0, 0}, {11, 0, 9}, {13, 0, 0}, {15, 0, 0}};
    m.lines = {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1},  {4, 2},  {5, 1}, {5, 2}, {6, 1}, {6, 2},
               {8, 1}, {8, 2}, {9, 1}, {9, 2}, {10, 1}, {10, 2}, {7, 1}, {7, 2}, {1, 1}, {1, 2}};
    m.clockSelector = 9;
    // This model has two stream selectors; the others have one entry each.
    m.streamSelectors = {0x04, 0x08};
    m.format = FormatForm::Subunit;
    m.syncState = true;
    m.storeCommand = true;
    m.midiAndRouting = true;
    return m;
}

// Units that implement only the selector-less stream state and the block read.
UnitModel Bare(int family, const char* shortName, const char* vendorModel,
               const char* productName) {
    UnitModel m;
    m.family = family;
    m.shortName = shortName;
    m.vendorModel = vendorModel;
    m.productName = productName;
    // The remaining fields keep their defaults: no blocks, no lines, no clock selector and no
    // format. Feature() and Selector() therefore return null for every id.
    m.streamSelectors = {0x00};
    return m;
}

// The sizes are compared first, so std::equal can't read past the end of b. The casts matter
// because tolower is undefined for negative char values.
bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The pointer refers into this model's own vector, so it is valid only while the model lives and
// its features are unchanged. Selector() works the same way.
const FeatureBlock* UnitModel::Feature(std::uint8_t id) const {
    for (const auto& block : features)
        if (block.id == id)
            return &block;
    return nullptr;
}

const SelectorBlock* UnitModel::Selector(std::uint8_t id) const {
    for (const auto& block : selectors)
        if (block.id == id)
            return &block;
    return nullptr;
}

// The entries stand in family order from 0 to 8. "other" has to stay first, because
// ModelOfFamily() falls back to the front entry.
const std::vector<UnitModel>& AllModels() {
    static const std::vector<UnitModel> models = {
        Bare(0, "other", "ACME&FW_AUDIO", "FW Audio"),
        Sorna12Like(1, "sorna12", "QUORVIN_ELECTRONIC_GMBH&SORNA_12_FW", "SORNA 12 FW", false),
        Sorna50(),
        Kesto(),
        Bare(4, "sorna40", "QUORVIN_ELECTRONIC_GMBH&SORNA_40_FW", "SORNA 40 FW"),
        Z12Like(5, "sornaz12", "QUORVIN_ELECTRONIC_GMBH&SORNA_Z12_FW", "SORNA Z12 FW"),
        Sorna12Like(6, "dm770e", "VOSKA&DM770E", "DM770e", false),
        Sorna12Like(7, "zk31", "KORVEL&ZK31", "ZK31", true),
        Z12Like(8, "zk32", "KORVEL&ZK32", "ZK32"),
    };
    return models;
}

const UnitModel* ModelByShortName(std::string_view shortName) {
    for (const auto& model : AllModels())
        if (SameLetters(model.shortName, shortName))
            return &model;
    return nullptr;
}

// An unknown family, such as 9, yields the "other" model, so callers need no null check.
const UnitModel& ModelOfFamily(int family) {
    for (const auto& model : AllModels())
        if (model.family == family)
            return model;
    return AllModels().front();
}

namespace {
struct RateEntry {
    std::uint8_t code;
    std::uint32_t hz;
};
// The codes don't follow the order of the rates (88200 Hz has code 10) and have gaps, hence the
// search. No entry may use code 0, which stands for "not found".
constexpr RateEntry kRates[] = {{2, 32000}, {3, 44100},  {4, 48000},
                                {5, 96000}, {7, 192000}, {10, 88200}};
} // namespace

std::uint8_t RateCode(std::uint32_t hz) {
    for (const auto& entry : kRates)
        if (entry.hz == hz)
            return entry.code;
    return 0;
}

std::uint32_t RateOfCode(std::uint8_t code) {
    for (const auto& entry : kRates)
        if (entry.code == code)
            return entry.hz;
    return 0;
}

// Works because no listed rate has code 0: 48000 gives 4 and is supported, 176400 gives 0 and is
// not.
bool IsSupportedRate(std::uint32_t hz) {
    return RateCode(hz) != 0;
}

} // namespace zk3x::devices::sim
