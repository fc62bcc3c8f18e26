/*
 * Encodes, finds and queries Windows version resources, which are trees of nodes, each with a
 * length, a UTF-16 key, an optional value and children aligned to 4 bytes. Encoding builds a Node
 * tree and emits it; reading goes through ReadNode, which checks one node against its limits. The
 * file functions locate the resource and wrap it in a buffer that adds wide copies of its text.
 * Callers ask for the size, fill a buffer, then query it. Query results point into that buffer, so
 * it must outlive them.
 */
#include "platform/ui/shell/version_info.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/resource_container.h"
#include "platform/ui/shell/resource_file.h"
#include "platform/ui/shell/utf16.h"

#include <cstring>
#include <functional>

namespace zk3x::shell {

namespace {

// First word of a filled buffer. A resource as stored starts with its length and value length
// there, which is how VerQueryValueW tells the two apart.
constexpr std::uint32_t kBufferMagic = 0x49564B5A; // "ZKVI"
// Stands where a record's offset would be. Node lengths are 16-bit, so no value's offset can reach
// it.
constexpr std::uint32_t kEndOfStrings = 0xFFFFFFFFu;

// A node still to be written; View is its counterpart for reading.
struct Node {
    std::u16string key;
    std::vector<std::uint8_t> value;
    WORD valueLength = 0; // in bytes for binary values, characters for text
    bool text = true;
    std::vector<Node> children;
};

// Writes a node and its children depth first. Padding goes in before `start` is taken, so a
// child's own length leaves out the gap in front of it, while the parent's length includes it.
void Emit(std::vector<std::uint8_t>& out, const Node& node) {
    AlignTo(out, 4);
    const std::size_t start = out.size();
    // Placeholder for the length, which isn't known until the children are written.
    AppendU16(out, 0);
    AppendU16(out, node.valueLength);
    AppendU16(out, node.text ? 1 : 0);
    AppendUtf16z(out, node.key);
    AlignTo(out, 4);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const auto& child : node.children)
        Emit(out, child);
    // The length field has 16 bits, so a node with its children has to fit in 65535 bytes.
    PutU16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

Node TextNode(std::u16string key, std::u16string_view value) {
    Node node;
    node.key = std::move(key);
    AppendUtf16z(node.value, value);
    node.valueLength = static_cast<WORD>(value.size() + 1);
    return node;
}

// One parsed node of a version block.
struct View {
    // Offsets count from the start of the raw block, so a start of 0 means the root.
    std::size_t start = 0;
    std::size_t end = 0; // start + wLength
    WORD valueLength = 0;
    bool text = false;
    std::u16string key;
    std::size_t value = 0;    // offset of the value
    std::size_t children = 0; // offset of the first child
};

// Reads the node at `start`, which must end by `limit`, its parent's end or the block's size.
// Gives nullopt when the header, key or value doesn't fit, so a returned View has its value within
// the node.
std::optional<View> ReadNode(std::span<const std::uint8_t> raw, std::size_t start,
                             std::size_t limit) {
    if (start % 4 != 0 || start + 6 > limit)
        return std::nullopt;
    View v;
    v.start = start;
    const WORD length = ReadU16(raw.data() + start);
    v.valueLength = ReadU16(raw.data() + start + 2);
    v.text = ReadU16(raw.data() + start + 4) == 1;
    // A length below the 6-byte header is refused. This also keeps sibling loops moving, since
    // they step by the child's length.
    if (length < 6 || start + length > limit)
        return std::nullopt;
    v.end = start + length;
    std::size_t at = start + 6;
    // The span ends with the node, so a key without a terminator can't run on into the next one.
    auto key = ReadUtf16z(raw.first(v.end), at);
    if (!key)
        return std::nullopt;
    v.key = std::move(*key);
    // The value starts on the next multiple of 4. For VS_VERSION_INFO the header takes 6 bytes and
    // the key 32, so 38 becomes 40.
    at = (at + 3) & ~std::size_t{3};
    v.value = at;
    // Text lengths count two-byte characters, binary lengths count bytes.
    const std::size_t valueBytes = v.text ? v.valueLength * 2u : v.valueLength;
    if (at + valueBytes > v.end)
        return std::nullopt;
    // Rounding up may pass the node's end by a few bytes; the loops test `at < end` and then
    // simply find no children.
    v.children = (at + valueBytes + 3) & ~std::size_t{3};
    return v;
}

// The node at a "\A\B" path, or nullopt.
std::optional<View> Walk(std::span<const std::uint8_t> raw, std::wstring_view path) {
    // An empty path, or one of backslashes only, ends up at this root node.
    auto node = ReadNode(raw, 0, raw.size());
    if (!node)
        return std::nullopt;
    std::size_t pos = 0;
    while (pos < path.size()) {
        // Leading, doubled and trailing backslashes are skipped, so they never make an empty part.
        while (pos < path.size() && path[pos] == L'\\')
            ++pos;
        if (pos >= path.size())
            break;
        const std::size_t next = path.find(L'\\', pos);
        const std::wstring_view part = path.substr(
            pos, next == std::wstring_view::npos ? std::wstring_view::npos : next - pos);
        pos = next == std::wstring_view::npos ? path.size() : next;
        std::optional<View> found;
        for (std::size_t at = node->children; at < node->end;) {
            auto child = ReadNode(raw, at, node->end);
            // The next sibling's place follows from this child's length, so an unreadable child
            // ends the search on this level.
            if (!child)
                break;
            if (EqualsNoCase(std::u16string_view(child->key), ToUtf16(part))) {
                found = child;
                break;
            }
            at = (child->end + 3) & ~std::size_t{3};
        }
        if (!found)
            return std::nullopt;
        node = found;
    }
    return node;
}

// Every text value of the tree, for the wide copies the buffer carries.
void CollectText(std::span<const std::uint8_t> raw, const View& node,
                 const std::function<void(const View&)>& visit, int depth) {
    // Limits recursion on odd input; the trees EncodeVersionInfo writes go no deeper than 3, with
    // the strings below root, StringFileInfo and table.
    if (depth > 8)
        return;
    // The root is left out because VerQueryValueW hands out its value as raw bytes even if it is
    // marked as text.
    if (node.text && node.valueLength > 0 && depth > 0)
        visit(node);
    for (std::size_t at = node.children; at < node.end;) {
        auto child = ReadNode(raw, at, node.end);
        if (!child)
            break;
        CollectText(raw, *child, visit, depth + 1);
        at = (child->end + 3) & ~std::size_t{3};
    }
}

// Finds a file's version resource and returns its bytes, or sets `error`. The size and fill
// functions both use it, so they work from the same choice of resource.
std::optional<std::vector<std::uint8_t>> VersionBlockOf(LPCWSTR fileName, DWORD& error) {
    if (fileName == nullptr || *fileName == 0) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    auto path = ResolveProgramPath(fileName);
    std::error_code ec;
    // With an error_code, a failed check counts as "not there" instead of throwing.
    if (!std::filesystem::exists(path, ec)) {
        const std::wstring ext = base::FromUtf8(path.extension().string());
        // Programs are installed here without the Windows extension, so Name.exe is tried as Name,
        // but only when no file has the exact name.
        if (EqualsNoCase(ext, L".exe") || EqualsNoCase(ext, L".dll"))
            path.replace_extension();
    }
    auto block = ReadResourceBlock(path, error);
    if (!block) {
        // A missing or inaccessible file keeps its own code; other failures mean that the file has
        // no usable version resource.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_ACCESS_DENIED)
            error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    auto container = ResourceContainer::Parse(*block);
    if (!container) {
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    const auto type = ResourceId::Number(kTypeVersion);
    const ResourceEntry* chosen = nullptr;
    for (const auto& entry : container->Entries()) {
        if (!(entry.type == type))
            continue;
        // The first version resource is taken until one numbered 1 turns up, which then stays
        // chosen.
        if (chosen == nullptr ||
            (entry.name == ResourceId::Number(1) && !(chosen->name == ResourceId::Number(1))))
            chosen = &entry;
    }
    // The root must be readable, otherwise there would be a size to report but no tree to query.
    if (chosen == nullptr || !ReadNode(chosen->data, 0, chosen->data.size())) {
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    // The entries point into `block`, which ends with this function, so the bytes are copied.
    return std::vector<std::uint8_t>(chosen->data.begin(), chosen->data.end());
}

// The buffer: magic, raw size, the raw block (padded to 8), then for each
// text value its offset in the raw block, its length and a wide copy.
std::vector<std::uint8_t> BuildBuffer(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out;
    AppendU32(out, kBufferMagic);
    AppendU32(out, static_cast<std::uint32_t>(raw.size()));
    out.insert(out.end(), raw.begin(), raw.end());
    // The header is 8 bytes, so aligning the whole buffer also pads the raw block to 8, and
    // VerQueryValueW can work out where the records start: 100 raw bytes put them at 8 + 104 =
    // 112.
    AlignTo(out, 8);
    auto root = ReadNode(raw, 0, raw.size());
    if (root) {
        CollectText(
            raw, *root,
            [&](const View& node) {
                std::u16string text;
                // ReadNode has checked that this many characters lie in the block. A terminator
                // inside the value ends the text early.
                for (std::size_t i = 0; i < node.valueLength; ++i) {
                    const auto c = ReadU16(raw.data() + node.value + 2 * i);
                    if (c == 0)
                        break;
                    text.push_back(static_cast<char16_t>(c));
                }
                const std::wstring wide = FromUtf16(text);
                // The value's offset is the key by which VerQueryValueW finds this record again.
                AppendU32(out, static_cast<std::uint32_t>(node.value));
                // Counts wide characters with the terminator. It can differ from the node's
                // length, as a surrogate pair becomes one character.
                AppendU32(out, static_cast<std::uint32_t>(wide.size() + 1));
                for (wchar_t c : wide)
                    AppendU32(out, static_cast<std::uint32_t>(c));
                AppendU32(out, 0);
            },
            0);
    }
    AppendU32(out, kEndOfStrings);
    return out;
}

} // namespace

// Builds the root with the fixed info, one string table under StringFileInfo, and the translations
// under VarFileInfo. Each child is finished before it is moved into its parent, because the
// moved-from node no longer holds it.
std::vector<std::uint8_t> EncodeVersionInfo(const VersionInfoData& info) {
    Node root;
    root.key = u"VS_VERSION_INFO";
    root.text = false;
    root.value.resize(sizeof(VS_FIXEDFILEINFO));
    std::vector<std::uint8_t> fixed;
    // The order is that of the members of VS_FIXEDFILEINFO, since queries return these bytes as
    // that structure: 13 values of 4 bytes, 52 in all.
    for (DWORD v : {info.fixed.dwSignature, info.fixed.dwStrucVersion, info.fixed.dwFileVersionMS,
                    info.fixed.dwFileVersionLS, info.fixed.dwProductVersionMS,
                    info.fixed.dwProductVersionLS, info.fixed.dwFileFlagsMask,
                    info.fixed.dwFileFlags, info.fixed.dwFileOS, info.fixed.dwFileType,
                    info.fixed.dwFileSubtype, info.fixed.dwFileDateMS, info.fixed.dwFileDateLS})
        AppendU32(fixed, v);
    root.value = fixed;
    root.valueLength = static_cast<WORD>(fixed.size());

    Node table;
    table.key = ToUtf16(info.block);
    for (const auto& [key, value] : info.strings)
        table.children.push_back(TextNode(ToUtf16(key), ToUtf16(value)));
    Node stringInfo;
    stringInfo.key = u"StringFileInfo";
    stringInfo.children.push_back(std::move(table));
    root.children.push_back(std::move(stringInfo));

    Node translation;
    translation.key = u"Translation";
    // Binary, so the length counts bytes, 4 for each translation.
    translation.text = false;
    for (DWORD t : info.translations)
        AppendU32(translation.value, t);
    translation.valueLength = static_cast<WORD>(translation.value.size());
    Node varInfo;
    varInfo.key = u"VarFileInfo";
    varInfo.children.push_back(std::move(translation));
    root.children.push_back(std::move(varInfo));

    std::vector<std::uint8_t> out;
    Emit(out, root);
    return out;
}

std::optional<std::pair<DWORD, DWORD>> ParseVersionNumber(std::string_view text) {
    DWORD parts[4] = {0, 0, 0, 0};
    int index = 0;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            parts[index] = parts[index] * 10 + static_cast<DWORD>(c - '0');
            // Checked after each digit, so the product can't overflow: at most 65535 * 10 + 9 is
            // formed before the refusal.
            if (parts[index] > 0xFFFF)
                return std::nullopt;
            digit = true;
        } else if ((c == '.' || c == ',') && digit && index < 3) {
            // A separator counts only after a digit and at most three times, so "1..2" and a fifth
            // number are refused.
            ++index;
            digit = false;
        } else if (c == ' ' && !digit) {
            // Blanks may stand before a number, as in "1, 2", but not after one.
            continue;
        } else {
            return std::nullopt;
        }
    }
    // Refuses empty text and text that ends in a separator, such as "1.".
    if (!digit)
        return std::nullopt;
    // MAKELONG takes the low word first, hence the swapped order.
    return std::pair{MAKELONG(static_cast<WORD>(parts[1]), static_cast<WORD>(parts[0])),
                     MAKELONG(static_cast<WORD>(parts[3]), static_cast<WORD>(parts[2]))};
}

} // namespace zk3x::shell

using namespace zk3x::shell;

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    if (handle != nullptr)
        *handle = 0;
    DWORD error = ERROR_SUCCESS;
    auto raw = VersionBlockOf(fileName, error);
    if (!raw) {
        SetLastError(error);
        return 0;
    }
    // Builds the whole buffer just to measure it, because the wide copies make it larger than the
    // resource in the file.
    return static_cast<DWORD>(BuildBuffer(*raw).size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    auto raw = VersionBlockOf(fileName, error);
    if (!raw) {
        SetLastError(error);
        return FALSE;
    }
    // Read from the file again, not remembered from the size call, so a file that has grown in
    // between fails the size check below.
    const auto buffer = BuildBuffer(*raw);
    if (size < buffer.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, buffer.data(), buffer.size());
    return TRUE;
}

// Looks up a path such as \StringFileInfo\040904b0\FileVersion in a filled buffer or a resource as
// stored. The block carries no size argument, so its extent comes from its own first fields.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
    if (block == nullptr || subBlock == nullptr || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::span<const std::uint8_t> raw;
    const bool ours = ReadU32(bytes) == kBufferMagic;
    if (ours)
        raw = {bytes + 8, ReadU32(bytes + 4)};
    else
        raw = {bytes, ReadU16(bytes)}; // a version resource as stored
    auto node = Walk(raw, subBlock);
    if (!node) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // Binary values and the root's fixed info are handed out in place, with the length in bytes.
    if (!node->text || node->start == 0) {
        if (node->valueLength == 0) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return FALSE;
        }
        *buffer = const_cast<std::uint8_t*>(raw.data() + node->value);
        if (length != nullptr)
            *length = node->valueLength;
        return TRUE;
    }
    // A resource as stored has no wide copies, so its text can't be returned as wide strings; a
    // text node without a value has nothing to return either.
    if (!ours || node->valueLength == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    // The wide copy made when the buffer was filled.
    const std::size_t stringsAt = 8 + ((raw.size() + 7) & ~std::size_t{7});
    for (const std::uint8_t* p = bytes + stringsAt; ReadU32(p) != kEndOfStrings;) {
        const std::uint32_t offset = ReadU32(p);
        const std::uint32_t count = ReadU32(p + 4);
        if (offset == node->value) {
            *buffer = const_cast<std::uint8_t*>(p + 8);
            // For text the length counts characters with the terminator, not bytes.
            if (length != nullptr)
                *length = count;
            return TRUE;
        }
        p += 8 + 4 * static_cast<std::size_t>(count);
    }
    // Reached when the node has a length but no record with its offset was found.
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
}
