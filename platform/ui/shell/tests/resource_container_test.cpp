// Resource blocks come from files (resource modules, other programs), so a
// damaged one must be refused or read within its bounds, never trusted.
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/resource_container.h"
#include "platform/ui/shell/version_info.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace zk3x::shell;

// Three resources that pair a numbered type with a named id, a named type with a numbered id, and
// a number with a number. The last holds a real version tree, so the damage tests also reach
// EncodeVersionInfo's output.
std::vector<std::uint8_t> SampleBlock() {
    ResourceWriter writer;
    writer.Add(ResourceId::Number(kTypeRcData), ResourceId::Name(u"Named"), 0x0407, {1, 2, 3});
    writer.Add(ResourceId::Name(u"custom"), ResourceId::Number(7), 0, {4});
    VersionInfoData info;
    info.strings = {{L"FileVersion", L"1.2.3.4"}};
    writer.Add(ResourceId::Number(kTypeVersion), ResourceId::Number(1), 0, EncodeVersionInfo(info));
    return writer.Build();
}

TEST(ResourceContainer, NamesAndNumbersRoundTrip) {
    const auto block = SampleBlock();
    auto container = ResourceContainer::Parse(block);
    ASSERT_TRUE(container.has_value());
    auto named =
        container->Find(ResourceId::Number(kTypeRcData), ResourceId::Name(u"NAMED"), 0x0407);
    ASSERT_NE(named, nullptr) << "names match without regard to case";
    EXPECT_EQ(std::vector<std::uint8_t>(named->data.begin(), named->data.end()),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_NE(container->Find(ResourceId::Name(u"CUSTOM"), ResourceId::Number(7), 0), nullptr);
    EXPECT_EQ(container->Languages(ResourceId::Number(kTypeRcData), ResourceId::Name(u"named")),
              std::vector<WORD>{0x0407});
}

TEST(ResourceContainer, DamagedBlocksAreRefusedOrReadWithinBounds) {
    const auto block = SampleBlock();
    // The loop stops one byte short of the whole block, so what it tries are true prefixes, the
    // empty one included. A single missing byte at the end must already be enough for a refusal.
    for (std::size_t size = 0; size < block.size(); ++size) {
        std::vector<std::uint8_t> cut(block.begin(), block.begin() + static_cast<long>(size));
        EXPECT_FALSE(ResourceContainer::Parse(cut).has_value()) << size;
    }
    // Every byte changed in turn: whatever parses stays inside the copy
    // (the sanitizer build checks), and version blocks are walked safely.
    for (std::size_t at = 0; at < block.size(); ++at) {
        // In a little-endian length or offset, 0x00 shrinks the field, while 0xFF and 0x7F push it
        // far past the end, with and without the top bit set.
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
            std::vector<std::uint8_t> damaged = block;
            damaged[at] = value;
            auto container = ResourceContainer::Parse(damaged);
            // A refusal is a good outcome here; only a block that still parses has entries to
            // check.
            if (!container)
                continue;
            for (const auto& e : container->Entries()) {
                // Entries are views into the parsed bytes, not copies, so `damaged` has to outlive
                // the container.
                EXPECT_GE(e.data.data(), damaged.data());
                EXPECT_LE(e.data.data() + e.data.size(), damaged.data() + damaged.size());
            }
        }
    }
}

TEST(ResourceContainer, DamagedVersionBlockInAModuleFileFailsCleanly) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("zk3x_damaged_" + std::to_string(::getpid()) + ".res");
    const auto block = SampleBlock();
    auto container = ResourceContainer::Parse(block);
    ASSERT_TRUE(container.has_value());
    const auto* version =
        container->Find(ResourceId::Number(kTypeVersion), ResourceId::Number(1), 0);
    ASSERT_NE(version, nullptr);
    // The entry's data points into `block`, so the difference of the two pointers is the version
    // resource's offset in the file image.
    const std::size_t versionAt = static_cast<std::size_t>(version->data.data() - block.data());
    // An odd step lands on low and high bytes of the 16-bit fields in turn.
    for (std::size_t at = versionAt; at < versionAt + version->data.size(); at += 3) {
        std::vector<std::uint8_t> damaged = block;
        // XOR with a nonzero value changes the byte whatever it held, so no round tests an
        // undamaged file.
        damaged[at] ^= 0xA5;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the version functions open it.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(damaged.data()),
                   static_cast<std::streamsize>(damaged.size()));
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.wstring().c_str(), &handle);
        // Damage to the root node makes the whole resource unreadable and gives size 0. Damage
        // deeper in the tree leaves a size, and then the fill call must succeed with exactly that
        // size.
        if (size == 0) {
            EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
            continue;
        }
        std::vector<std::uint8_t> buffer(size);
        ASSERT_TRUE(GetFileVersionInfoW(file.wstring().c_str(), 0, size, buffer.data()));
        LPVOID value = nullptr;
        UINT length = 0;
        // The results are not checked, because a damaged key or length may rightly hide the value.
        // The calls are made for the walk itself.
        VerQueryValueW(buffer.data(), L"\\", &value, &length);
        VerQueryValueW(buffer.data(), L"\\StringFileInfo\\040904b0\\FileVersion", &value, &length);
    }
    std::filesystem::remove(file);
}

} // namespace
