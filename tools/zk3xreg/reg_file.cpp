#include "tools/zk3xreg/reg_file.h"

#include "platform/base/system_message.h"
#include "platform/base/wide_string.h"
#include "platform/settings/registry.h"
#include "platform/settings/registry_store.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace zk3x::reg {
namespace {

using settings::KeyId;
using settings::RegistryStore;
using settings::StoredKey;
using settings::StoredValue;
using settings::StoreTransaction;

// Import compares its first meaningful line with this exactly, case included, so changing it also
// changes which files are accepted.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// A full export visits the roots in this order, which keeps its output stable.
constexpr const char* kRootOrder[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};
// In bytes, without the newline. Only hex data is wrapped at this width; key lines and quoted
// strings stay on one line whatever their length.
constexpr std::size_t kLineWidth = 80;

// --- text helpers ------------------------------------------------------------

std::string Utf16Le(std::string_view utf8) {
    std::string out;
    auto put = [&out](unsigned unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (wchar_t w : base::FromUtf8(utf8)) {
        const auto c = static_cast<std::uint32_t>(w);
        // Characters above U+FFFF need two units. For U+1F600 the offset is 0xF600, which gives
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00, written as the bytes 3d d8 00 de.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    // The terminator is part of the exported data, so an empty string becomes 00,00 and not an
    // empty list. FromUtf16Le drops it again on import.
    put(0);
    return out;
}

// UTF-16LE bytes to UTF-8, up to the first NUL.
std::string FromUtf16Le(std::string_view bytes) {
    std::wstring text;
    // Takes whole units, so an odd byte at the end is ignored. Data without a terminator is read
    // to its end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        text += static_cast<wchar_t>(unit);
    }
    return base::ToUtf8(text); // joins surrogate pairs
}

// A line break can't be expressed inside quotes or brackets here. FormatValue moves such string
// data to hex, while names have no hex form and make the export fail.
bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Escapes just the two characters that Parser::Quoted accepts after a backslash, so the two must
// change together: C:\dir becomes "C:\\dir".
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Joins the bytes as two-digit hex after the prefix and wraps with a backslash and a two-space
// indent. The prefix counts towards the width: with the 11 characters of "Mine"=hex: in front, 22
// items of 3 characters make 77, and one more plus the backslash would make 81, so the line breaks
// there.
std::string HexBytes(std::string prefix, std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    std::string line = std::move(prefix);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::string item{digits[b >> 4], digits[b & 0xF]};
        // The last byte gets no comma, because Parser::Bytes would read an empty item after it and
        // refuse the line.
        if (i + 1 < bytes.size())
            item += ',';
        // Break after a comma, leaving room for the continuation mark.
        if (line.size() + item.size() + 1 > kLineWidth && !line.empty() && line.back() == ',') {
            out += line + "\\\n";
            line = "  ";
        }
        line += item;
    }
    return out + line;
}

// --- export ------------------------------------------------------------------

bool FormatValue(const StoredValue& v, std::string& out, std::string& error) {
    // Checked before anything is appended, so a refused value adds nothing to the output.
    if (HasLineBreak(v.name)) {
        error = "the value name " + Quote(v.name) + " holds a line break and can't be exported";
        return false;
    }
    // The default value has an empty name, which the format spells as an unquoted @.
    std::string line = v.name.empty() ? "@=" : Quote(v.name) + "=";
    // The branches run from the most readable form to the general one. A string with a line break
    // and a REG_DWORD that isn't 4 bytes long both fall through to hex(type):, which can hold
    // whatever bytes there are.
    if (v.type == REG_SZ && !HasLineBreak(v.data)) {
        line += Quote(v.data);
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD value = 0;
        // The stored bytes are little-endian, so the loop starts at the highest: 80 bb 00 00 gives
        // 0x0000bb80, which is 48000.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(v.data[i]);
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "dword:%08x", value);
        line += buffer;
    } else if (v.type == REG_BINARY) {
        line = HexBytes(line + "hex:", v.data);
    } else {
        char type[24];
        std::snprintf(type, sizeof(type), "hex(%x):", v.type);
        // Strings are stored as UTF-8 but the hex form holds UTF-16LE, so they are converted here.
        // Other types are written byte for byte.
        line = HexBytes(line + type, settings::IsStringType(v.type) ? Utf16Le(v.data) : v.data);
    }
    out += line + "\n";
    return true;
}

// Depth first without recursion, one path being built and taken back as it
// goes, so that a deep store costs neither stack nor a copy of the path at
// every level.
LONG ExportTree(StoreTransaction& tx, KeyId key, const std::string& fullName, std::string& out,
                std::string& error) {
    struct Level {
        std::vector<StoredKey> subkeys;
        std::size_t next = 0;
        std::size_t pathLength = 0;
    };
    std::string path = fullName;
    std::vector<Level> stack;
    auto enter = [&](KeyId id) -> LONG {
        if (HasLineBreak(path)) {
            error = "the key name " + path + " holds a line break and can't be exported";
            return ERROR_INVALID_DATA;
        }
        out += "[" + path + "]\n";
        std::vector<StoredValue> values;
        if (LONG r = tx.Values(id, values); r != ERROR_SUCCESS)
            return r;
        for (const StoredValue& v : values)
            if (!FormatValue(v, out, error))
                return ERROR_INVALID_DATA;
        out += "\n";
        Level level;
        level.pathLength = path.size();
        if (LONG r = tx.Subkeys(id, level.subkeys); r != ERROR_SUCCESS)
            return r;
        stack.push_back(std::move(level));
        return ERROR_SUCCESS;
    };
    if (LONG r = enter(key); r != ERROR_SUCCESS)
        return r;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next == top.subkeys.size()) {
            stack.pop_back();
            continue;
        }
        const StoredKey& sub = top.subkeys[top.next++];
        path.resize(top.pathLength);
        path += "\\";
        path += sub.name;
        if (LONG r = enter(sub.id); r != ERROR_SUCCESS)
            return r;
    }
    return ERROR_SUCCESS;
}

// --- import ------------------------------------------------------------------

struct Change {
    enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
    KeyName key; // for the key changes
    // Empty for the default value.
    std::string name;
    DWORD type = 0;
    // In the store's form: UTF-8 without a terminator for string types, four little-endian bytes
    // for a dword: value, raw bytes otherwise.
    std::string data;
};

// Turns logical lines into changes without touching the store. Its bool methods return false with
// the reason in error, and ImportText stops at the first such failure.
struct Parser {
    std::vector<Change> changes;
    std::string error;
    // True while the last key line created a key. It guarantees that Apply has a current key
    // before it meets a value change.
    bool inKey = false;

    // Returns false so that a caller can record the message and fail in one statement.
    bool Fail(std::string message) {
        error = std::move(message);
        return false;
    }

    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        // The carriage return is stripped too, which is how files with CRLF line ends are read.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    }

    // A quoted string at the front of `s`, which is advanced past it.
    bool Quoted(std::string_view& s, std::string& out) {
        out.clear();
        for (std::size_t i = 1; i < s.size(); ++i) {
            const char c = s[i];
            if (c == '"') {
                s.remove_prefix(i + 1);
                return true;
            }
            if (c == '\\') {
                if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"'))
                    return Fail("unknown escape in a quoted string (only \\\\ and \\\" are known)");
                out += s[++i];
            } else {
                out += c;
            }
        }
        return Fail("a quoted string is not closed");
    }

    // Returns -1 for a character that isn't a hex digit, so callers must test the result before
    // using it in arithmetic.
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool Bytes(std::string_view s, std::string& out) {
        out.clear();
        // An empty list is valid and gives a value with no bytes. Spaces around an item are
        // accepted, but 01, fails because nothing follows its comma.
        s = Trim(s);
        if (s.empty())
            return true;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = s.find(',', start);
            const std::string_view item =
                Trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
            if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0)
                return Fail("\"" + std::string(item) + "\" is not a hex byte");
            out += static_cast<char>(HexDigit(item[0]) * 16 + HexDigit(item[1]));
            if (comma == std::string_view::npos)
                return true;
            start = comma + 1;
        }
    }

    // Ignores case in the text only, so the prefix must be given in lower case: DWORD: matches
    // dword: but not the reverse.
    static bool StartsWith(std::string_view s, std::string_view prefix) {
        if (s.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
                return false;
        return true;
    }

    // Needs a line that starts with an opening bracket. A lone bracket fails the first test, so
    // the substr below has at least two characters to work on.
    bool KeyLine(std::string_view line) {
        if (line.back() != ']')
            return Fail("a key line must end in \"]\"");
        std::string_view inner = line.substr(1, line.size() - 2);
        const bool remove = !inner.empty() && inner.front() == '-';
        if (remove)
            inner.remove_prefix(1);
        auto key = ParseKeyName(inner);
        if (!key)
            return Fail("unknown root key in [" + std::string(inner) + "]");
        if (remove && key->path.empty())
            return Fail("a root key can't be deleted");
        changes.push_back({remove ? Change::kDeleteKey : Change::kCreateKey, *key, {}, 0, {}});
        // A deleted key can't take values, so a value line straight after [-KEY] is refused and
        // can't land in the key created before it.
        inKey = !remove;
        return true;
    }

    bool ValueLine(std::string_view line) {
        if (!inKey)
            return Fail("a value outside a key (a [key] line must come first)");
        Change change{Change::kSetValue, {}, {}, 0, {}};
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (line.front() == '"') {
            if (!Quoted(line, change.name))
                return false;
        } else {
            return Fail("expected a key in [brackets], a quoted value name or @");
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=')
            return Fail("expected \"=\" after the value name");
        line = Trim(line.substr(1));
        // An unquoted dash deletes the value; a quoted one is ordinary string data.
        if (line == "-") {
            change.kind = Change::kDeleteValue;
        } else if (!line.empty() && line.front() == '"') {
            change.type = REG_SZ;
            if (!Quoted(line, change.data))
                return false;
            if (!Trim(line).empty())
                return Fail("unexpected text after the closing quote");
        } else if (StartsWith(line, "dword:")) {
            const std::string_view digits = line.substr(6);
            // Eight digits fill 32 bits exactly, so with this limit the multiplication below can't
            // overflow.
            if (digits.empty() || digits.size() > 8)
                return Fail("a dword takes 1 to 8 hex digits");
            DWORD value = 0;
            for (char c : digits) {
                if (HexDigit(c) < 0)
                    return Fail("\"" + std::string(digits) + "\" is not a hex dword");
                value = value * 16 + static_cast<DWORD>(HexDigit(c));
            }
            change.type = REG_DWORD;
            for (int i = 0; i < 4; ++i)
                change.data += static_cast<char>((value >> (8 * i)) & 0xFF);
        } else if (StartsWith(line, "hex:")) {
            change.type = REG_BINARY;
            if (!Bytes(line.substr(4), change.data))
                return false;
        } else if (StartsWith(line, "hex(")) {
            const std::size_t close = line.find("):");
            // The type's digits start at index 4. A close of 4 means there are none, and one above
            // 12 means more than eight, which would not fit a DWORD. In hex(2): close is 5.
            if (close == std::string_view::npos || close == 4 || close > 12)
                return Fail("expected hex(type):");
            DWORD type = 0;
            for (char c : line.substr(4, close - 4)) {
                if (HexDigit(c) < 0)
                    return Fail("the type in hex(type) is not a hex number");
                type = type * 16 + static_cast<DWORD>(HexDigit(c));
            }
            change.type = type;
            if (!Bytes(line.substr(close + 2), change.data))
                return false;
            // Undoes the conversion in FormatValue. It has to use the same type test, or strings
            // would change on a round trip.
            if (settings::IsStringType(type))
                change.data = FromUtf16Le(change.data);
        } else {
            return Fail("unknown value data (expected \"text\", dword:, hex:, hex(type): or -)");
        }
        changes.push_back(std::move(change));
        return true;
    }
};

// Picks the encoding by the byte-order mark and takes text without one as UTF-8. The UTF-8 mark
// must go, or the header comparison in ImportText would fail on its three extra bytes.
std::string Decode(std::string_view raw) {
    if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') {
        std::wstring text;
        for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(raw[i]) |
                                         (static_cast<unsigned char>(raw[i + 1]) << 8));
        return base::ToUtf8(text);
    }
    if (raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    return std::string(raw);
}

LONG Apply(const std::vector<Change>& changes, std::string& error) {
    const LONG r = RegistryStore::Instance().Write([&](StoreTransaction& tx) -> LONG {
        KeyId current = 0;
        for (const Change& c : changes) {
            LONG result = ERROR_SUCCESS;
            KeyId root = 0;
            switch (c.kind) {
            case Change::kCreateKey: {
                bool created = false;
                result = tx.Root(c.key.root, root);
                if (result == ERROR_SUCCESS)
                    result = tx.CreateKey(root, c.key.path, current, created);
                break;
            }
            case Change::kDeleteKey:
                result = tx.Root(c.key.root, root);
                if (result == ERROR_SUCCESS)
                    result = tx.DeleteKey(root, c.key.path, true);
                if (result == ERROR_FILE_NOT_FOUND)
                    result = ERROR_SUCCESS;
                break;
            case Change::kSetValue:
                result = tx.SetValue(current, c.name, c.type, c.data);
                break;
            case Change::kDeleteValue:
                result = tx.DeleteValue(current, c.name);
                if (result == ERROR_FILE_NOT_FOUND)
                    result = ERROR_SUCCESS;
                break;
            }
            if (result != ERROR_SUCCESS)
                return result;
        }
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS)
        error = r == ERROR_INVALID_PARAMETER
                    ? "a key or value name is too long, or a key is nested too deep (names up to "
                      "255 characters, value names up to 16383, keys up to 512 levels); nothing "
                      "was imported"
                    : "the settings store refused the changes (" + ErrorText(r) +
                          "); nothing was imported";
    return r;
}

} // namespace

LONG ExportKeys(const std::optional<KeyName>& key, std::string& text, std::string& error) {
    std::string body;
    const LONG r = RegistryStore::Instance().Read([&](StoreTransaction& tx) -> LONG {
        body.clear();
        if (key) {
            KeyId id = 0;
            if (LONG e = tx.Root(key->root, id); e != ERROR_SUCCESS)
                return e;
            // The name as stored, in the spelling first written.
            std::string fullName = key->root;
            std::size_t start = 0;
            const std::string& path = key->path;
            while (start < path.size()) {
                std::size_t end = path.find('\\', start);
                if (end == std::string::npos)
                    end = path.size();
                if (end > start) {
                    if (LONG e = tx.FindKey(id, path.substr(start, end - start), id);
                        e != ERROR_SUCCESS)
                        return e;
                    std::string name;
                    if (LONG e = tx.KeyName(id, name); e != ERROR_SUCCESS)
                        return e;
                    fullName += "\\" + name;
                }
                start = end + 1;
            }
            return ExportTree(tx, id, fullName, body, error);
        }
        for (const char* root : kRootOrder) {
            KeyId id = 0;
            if (LONG e = tx.Root(root, id); e != ERROR_SUCCESS)
                return e;
            std::vector<StoredKey> subkeys;
            std::vector<StoredValue> values;
            if (LONG e = tx.Subkeys(id, subkeys); e != ERROR_SUCCESS)
                return e;
            if (LONG e = tx.Values(id, values); e != ERROR_SUCCESS)
                return e;
            if (subkeys.empty() && values.empty())
                continue;
            if (LONG e = ExportTree(tx, id, root, body, error); e != ERROR_SUCCESS)
                return e;
        }
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) {
        if (error.empty())
            error = r == ERROR_FILE_NOT_FOUND
                        ? "no such key"
                        : "the settings store can't be read (" + ErrorText(r) + ")";
        return r;
    }
    text = std::string(kHeader) + "\n\n" + body;
    return ERROR_SUCCESS;
}

LONG ImportText(std::string_view raw, std::string& error) {
    const std::string text = Decode(raw);
    Parser parser;
    bool sawHeader = false;
    std::size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        // One logical line: a line ending in a backslash continues on the next.
        ++lineNumber;
        // Errors name the line where a continued value starts, not the physical line that holds
        // the bad part.
        const int first = lineNumber;
        std::string logical;
        while (true) {
            const std::size_t end = text.find('\n', pos);
            std::string_view physical(text.data() + pos,
                                      (end == std::string::npos ? text.size() : end) - pos);
            pos = end == std::string::npos ? text.size() : end + 1;
            physical = Parser::Trim(physical);
            // A key line may end in a backslash without continuing. On the last line of the text
            // there is nothing to join, so the backslash stays and the parser judges it. A quoted
            // string ending in a backslash is no problem, because its closing quote comes last.
            const bool continues = !physical.empty() && physical.back() == '\\' &&
                                   physical.front() != '[' && pos < text.size();
            if (!continues) {
                logical += physical;
                break;
            }
            physical.remove_suffix(1);
            logical += physical;
            ++lineNumber;
        }
        const std::string_view line = logical;
        // Skipped before the header test, so blank lines and comments may come ahead of the
        // header.
        if (line.empty() || line.front() == ';')
            continue;
        bool ok = true;
        if (!sawHeader) {
            ok = line == kHeader || parser.Fail("not a registry file (the first line must be \"" +
                                                std::string(kHeader) + "\")");
            sawHeader = true;
        } else if (line.front() == '[') {
            ok = parser.KeyLine(line);
        } else {
            ok = parser.ValueLine(line);
        }
        if (!ok) {
            error = "line " + std::to_string(first) + ": " + parser.error;
            return ERROR_INVALID_DATA;
        }
    }
    // Reached when the text has nothing but blank lines and comments, or nothing at all.
    if (!sawHeader) {
        error = "line 1: not a registry file (it is empty)";
        return ERROR_INVALID_DATA;
    }
    // The store is first touched here, after the last line has parsed, so a syntax error can't
    // leave part of a file applied.
    return Apply(parser.changes, error);
}

std::string ErrorText(LONG code) {
    char text[256] = {};
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z')
        message[0] = static_cast<char>(message[0] - 'A' + 'a');
    return message;
}

} // namespace zk3x::reg
