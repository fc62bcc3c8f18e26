/*
 * Reads and writes colour sets as binary registry values, with Encode and Decode turning them into
 * bytes and back. The constructor ties the registry object to the colours key, and the calls after
 * it name a subkey below that one. User sets and default sets share ReadSet and differ only in the
 * subkey. Renaming is built from a read, a delete and a write, in that order.
 */
#include "skin-kit/colors/CoolColorStore.h"

#include "platform/base/environment.h"

using namespace zk3x::skin::colors;

CCoolColorStore::CCoolColorStore() {
    m_Registry.SetKey(HKEY_CURRENT_USER, kColorsKey);
}

namespace {

std::optional<ColorSet> ReadSet(CQVRegistry& registry, const std::wstring& name,
                                const wchar_t* subKey) {
    std::uint8_t bytes[kStoredSize] = {};
    // Goes in as the room in the buffer and is then used as the length read, so Decode can fill up
    // a shorter value.
    DWORD size = kStoredSize;
    // An empty name is passed as null, which stands for the key's unnamed value; the write and the
    // delete do the same.
    if (!registry.ReadBinary(name.empty() ? nullptr : name.c_str(), bytes, &size, subKey))
        return std::nullopt;
    return Decode(bytes, size);
}

} // namespace

std::optional<ColorSet> CCoolColorStore::ReadUserSet(const std::wstring& name) {
    return ReadSet(m_Registry, name, kUserSets);
}

bool CCoolColorStore::WriteUserSet(const std::wstring& name, const ColorSet& set) {
    const auto bytes = Encode(set);
    return m_Registry.WriteBinary(name.empty() ? nullptr : name.c_str(), bytes.data(),
                                  static_cast<DWORD>(bytes.size()), kUserSets) != FALSE;
}

bool CCoolColorStore::DeleteUserSet(const std::wstring& name) {
    return m_Registry.DeleteValue(name.empty() ? nullptr : name.c_str(), kUserSets) != FALSE;
}

std::vector<std::wstring> CCoolColorStore::UserSetNames() {
    std::vector<std::wstring> names;
    const DWORD count = m_Registry.GetValueCount(kUserSets);
    // This count means that the key is missing; taken as a number it would start a loop of four
    // thousand million rounds.
    if (count == 0xFFFFFFFFu)
        return names;
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[260] = {};
        if (m_Registry.EnumValueName(static_cast<int>(i), name, 260, kUserSets))
            names.emplace_back(name);
    }
    return names;
}

bool CCoolColorStore::RenameUserSet(const std::wstring& from, const std::wstring& to) {
    // An exact comparison, so "Studio" to "STUDIO" goes on and changes the spelling.
    if (from == to)
        return false;
    const auto set = ReadUserSet(from);
    if (!set)
        return false;
    // The store knows names regardless of case: writing a new spelling first
    // would land on the old value, which the delete would then take away.
    DeleteUserSet(from);
    if (WriteUserSet(to, *set))
        return true;
    // The old value is already deleted here, so the copy read before goes back under its old name.
    WriteUserSet(from, *set);
    return false;
}

std::optional<ColorSet> CCoolColorStore::ReadDefaultSet(const std::wstring& programFile) {
    return ReadSet(m_Registry, programFile, kDefaultSets);
}

std::wstring CCoolColorStore::ProgramFileName() {
    // Room for 260 characters and the terminating null.
    wchar_t path[261] = L"";
    ::GetModuleFileNameW(nullptr, path, 261);
    std::wstring name = path;
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos)
        name.erase(0, slash + 1);
    // Programs here have no extension; the sets are named as on the original
    // platform, with ".exe".
    if (name.find(L'.') == std::wstring::npos)
        name += L".exe";
    return name;
}
