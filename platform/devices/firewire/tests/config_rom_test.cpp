/*
 * Checks the pure parsing and formatting code, with no bus or kernel behind it: configuration ROMs
 * built and read back, the names and paths of the family table, and the matching of AV/C responses
 * to commands. The inputs are literal quadlets, strings and frames, so each expected value can be
 * worked out by hand from the test itself.
 */
#include "platform/devices/firewire/avc_frames.h"
#include "platform/devices/firewire/config_rom.h"
#include "platform/devices/firewire/family_table.h"

#include <gtest/gtest.h>

namespace zk3x::devices::firewire {
namespace {

TEST(ConfigRom, BuiltRomReadsBackWithItsUnitDirectories) {
    ConfigRom rom;
    rom.guid = 0x0001A2B3C4D5E6F7ull;
    rom.vendorId = 0x00A1B2;
    rom.modelId = 0x000123;
    // Two units, of which just the second has the AV/C specifier, so HasAvcUnit has to look past
    // the first.
    rom.units = {{0x00609E, 0x010483, 0}, {kAvcSpecifierId, 0x010001, 0x000456}};
    const auto quadlets = BuildConfigRom(rom);
    const auto parsed = ParseConfigRom(quadlets);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->guid, rom.guid);
    EXPECT_EQ(parsed->vendorId, 0x00A1B2u);
    EXPECT_EQ(parsed->modelId, 0x000123u);
    ASSERT_EQ(parsed->units.size(), 2u);
    EXPECT_EQ(parsed->units[1].specifierId, kAvcSpecifierId);
    EXPECT_EQ(parsed->units[1].version, 0x010001u);
    EXPECT_EQ(parsed->units[1].modelId, 0x000456u);
    EXPECT_TRUE(parsed->HasAvcUnit());
}

TEST(ConfigRom, ModelFromTheUnitDirectoryWhenTheRootHasNone) {
    // Bus info block, then a root directory of a vendor and one unit pointer,
    // then the unit directory with specifier, version and model.
    const std::uint32_t rom[] = {0x04040000, 0x31333934, 0xE0008000, 0x00A1B200,
                                 0x00000042, 0x00020000, 0x0300A1B2, 0xD1000001,
                                 0x00030000, 0x1200A02D, 0x13010001, 0x17000789};
    const auto parsed = ParseConfigRom(rom);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->guid, 0x00A1B20000000042ull);
    // The root directory holds no model entry, so 0x000789 can come only from key 0x17 in the unit
    // directory.
    EXPECT_EQ(parsed->modelId, 0x000789u);
    EXPECT_TRUE(parsed->HasAvcUnit());
}

TEST(ConfigRom, DamagedRomsAreRefusedOrReadNoFurtherThanTheirEnd) {
    // Long enough for a bus info block, but the second quadlet isn't "1394".
    const std::uint32_t notFireWire[] = {0x04040000, 0x12345678, 0, 0, 0};
    EXPECT_FALSE(ParseConfigRom(notFireWire));
    const std::uint32_t tooShort[] = {0x04040000, 0x31333934};
    EXPECT_FALSE(ParseConfigRom(tooShort));
    // The root claims 40 entries and points a unit directory past the end.
    const std::uint32_t truncated[] = {0x04040000, 0x31333934, 0, 1, 2, 0x00280000, 0xD10000FF};
    const auto parsed = ParseConfigRom(truncated);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->guid, 0x0000000100000002ull);
    ASSERT_EQ(parsed->units.size(), 1u);
    EXPECT_FALSE(parsed->HasAvcUnit());
}

TEST(FamilyTable, ValueNamesAndFamilies) {
    // Both numbers are padded to six hex digits, so 0x3 becomes 0x000003.
    EXPECT_EQ(FamilyValueName(0x00A1B2, 0x3), "0x00a1b2:0x000003");
    EXPECT_EQ(ParseFamilyValueName("0x00a1b2:0x000003"), FamilyKey(0x00A1B2, 3));
    // The refused names include one without its second half, one without the 0x prefixes, one with
    // a digit that isn't hex, and 0x1000000, which no longer fits in 24 bits.
    for (const char* bad : {"", "0x00a1b2", "00a1b2:000003", "0x1000000:0x1", "0xzz:0x1"})
        EXPECT_FALSE(ParseFamilyValueName(bad)) << bad;
    // A family may be given by name in either letter case or by number, and both give the same
    // value.
    EXPECT_EQ(ParseFamily("zk32"), 8);
    EXPECT_EQ(ParseFamily("8"), 8);
    EXPECT_EQ(ParseFamily("ZK31"), 7);
    EXPECT_FALSE(ParseFamily("9"));
    EXPECT_FALSE(ParseFamily("other")); // family 0 is no family
    // The GUID goes into the path as 16 lower-case hex digits; a family of 0 gives an empty path.
    EXPECT_EQ(DevicePathFor(8, 0x0001A2B3C4D5E6F7ull),
              "\\\\?\\1394#korvel&zk32#0001a2b3c4d5e6f7#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}");
    EXPECT_EQ(DevicePathFor(0, 1), "");
}

TEST(AvcFrames, ResponsesMatchTheirCommandsByTarget) {
    using F = std::vector<std::uint8_t>;
    // The first byte differs in every pair, 0x01 or 0x03 style command types against response
    // codes, so it takes no part in the match.
    struct Case {
        F command, response;
        bool answers;
    } cases[] = {
        // A feature read of block 1 channel 3 and its answer with the level.
        {{0x01, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x03, 0x02, 0x02, 0xFF, 0xFF},
         {0x0C, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x03, 0x02, 0x02, 0xEC, 0x00},
         true},
        // Another channel of the same block is another target.
        {{0x01, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x03, 0x02, 0x02, 0xFF, 0xFF},
         {0x0C, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x04, 0x02, 0x02, 0xEC, 0x00},
         false},
        // A selector's value (byte 7) is data, not the target.
        {{0x01, 0x08, 0xB8, 0x80, 0x03, 0x10, 0x02, 0x00, 0x01},
         {0x0C, 0x08, 0xB8, 0x80, 0x03, 0x10, 0x02, 0x05, 0x01},
         true},
        {{0x01, 0x08, 0xB8, 0x80, 0x03, 0x10, 0x02, 0x00, 0x01},
         {0x0C, 0x08, 0xB8, 0x80, 0x04, 0x10, 0x02, 0x00, 0x01},
         false},
        // Vendor commands by company and command code.
        {{0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF},
         {0x0C, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0x01},
         true},
        {{0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF},
         {0x0C, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x23, 0x01},
         false},
        // The subunit counts.
        {{0x01, 0xFF, 0x2F, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF},
         {0x0C, 0x08, 0x2F, 0xC0, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(avc::Answers(c.command, c.response), c.answers)
            << "response byte 7 " << int(c.response[7]);
    // The rate becomes a code in the sixth byte, 0x01 for 44100. A rate without a code gives an
    // empty frame, as the next check shows.
    EXPECT_EQ(avc::PlugSignalFormatControl(avc::kInputPlugSignalFormat, 44100),
              (F{0x00, 0xFF, 0x19, 0x00, 0x90, 0x01, 0xFF, 0xFF}));
    EXPECT_TRUE(avc::PlugSignalFormatControl(avc::kInputPlugSignalFormat, 12345).empty());
}

} // namespace
} // namespace zk3x::devices::firewire
