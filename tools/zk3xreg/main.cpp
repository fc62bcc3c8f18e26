// zk3xreg: reads and changes the registry store of this user from a shell.
#include "platform/base/user_dirs.h"
#include "platform/settings/reg_key.h"
#include "platform/settings/registry_store.h"
#include "tools/zk3xreg/key_name.h"
#include "tools/zk3xreg/reg_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using zk3x::reg::KeyName;
using zk3x::settings::RegKey;

// Runs one registry command per process and returns its exit code. Main checks the argument count,
// splits KEY into a root and a path, and calls the function for the command, which makes the
// registry calls and reports through Fail or Usage. Results go to standard output and problems to
// standard error, so the output of get and export can be piped. Most commands reach the store
// through the registry functions; new-store instead renames the store's files directly, which is
// why other users of the store must be stopped first.
constexpr LONG kOk = ERROR_SUCCESS;
constexpr int kFailed = 1;
// Differs from kFailed so that a calling script can tell a badly formed command from one that was
// understood but failed. Values that set can't parse count as usage errors too.
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: zk3xreg get KEY [NAME]\n"
    "       zk3xreg set KEY NAME dword|sz|expand_sz|binary VALUE\n"
    "       zk3xreg delete KEY [NAME]\n"
    "       zk3xreg export [KEY]\n"
    "       zk3xreg import FILE\n"
    "       zk3xreg new-store\n"
    "\n"
    "KEY is a full key name, such as\n"
    "  \"HKEY_CURRENT_USER\\Software\\KORVEL Corporation\\SornaFWService\\Settings\",\n"
    "or begins with a short root: HKCU, HKLM, HKCR, HKU, HKCC.\n"
    "Without NAME, get reads the key's default value and delete removes the key\n"
    "with its subkeys; an empty NAME (\"\") also names the default value.\n"
    "get prints a dword in decimal, strings as they are, other data as hex bytes.\n"
    "set takes a dword in decimal (negative numbers too) or as 0x hex, binary data\n"
    "as hex bytes (\"01 02 ff\", \"01,02,ff\" or \"0102ff\").\n"
    "export writes the .reg text format to standard output (the whole store\n"
    "without KEY); import reads it back, from standard input with FILE \"-\", and\n"
    "changes nothing unless every line is good.\n"
    "new-store starts an empty store and keeps the old one beside it, renamed\n"
    "registry.db.old-DATE-TIME (for a store that can't be read any more; stop the\n"
    "server and the panels first).\n"
    "The store: $XDG_CONFIG_HOME/zk3x/registry.db.\n";

// Returns the exit code so callers can write "return Usage(...)". An empty problem prints the help
// text alone, as when the tool is started without arguments.
int Usage(const std::string& problem = {}) {
    if (!problem.empty())
        std::cerr << "zk3xreg: " << problem << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

// Gives plain words for the codes a user of this tool can act on; the rest go to the shared
// ErrorText. An invalid handle is worded as a missing root because the commands start from
// predefined root handles.
std::string Describe(LONG code) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_REGISTRY_CORRUPT:
        return "the settings store is damaged";
    case ERROR_INVALID_HANDLE:
        return "no such root key";
    default:
        return zk3x::reg::ErrorText(code);
    }
}

int Fail(const std::string& message) {
    std::cerr << "zk3xreg: " << message << "\n";
    return kFailed;
}

// In the registry the value with the empty name is the key's default value, so messages call it
// that instead of showing empty quotes.
std::string ValueLabel(const std::string& name) {
    return name.empty() ? "default value" : "value \"" + name + "\"";
}

// Compares full root names only, because ParseKeyName has already expanded short ones such as
// HKLM. HKEY_CURRENT_USER is the fall-through, so a root newly accepted by ParseKeyName also needs
// its own test here.
HKEY RootHandle(const KeyName& key) {
    if (key.root == "HKEY_CLASSES_ROOT")
        return HKEY_CLASSES_ROOT;
    if (key.root == "HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    if (key.root == "HKEY_USERS")
        return HKEY_USERS;
    if (key.root == "HKEY_CURRENT_CONFIG")
        return HKEY_CURRENT_CONFIG;
    return HKEY_CURRENT_USER;
}

std::string HexList(const std::string& bytes, const char* separator) {
    std::string out;
    // Room for two hex digits and the terminator.
    char item[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte such as 0xff could be a negative char and widen to ffffffff, of
        // which snprintf would keep only three digits.
        std::snprintf(item, sizeof(item), "%02x", static_cast<unsigned char>(bytes[i]));
        if (i > 0)
            out += separator;
        out += item;
    }
    return out;
}

// Separators are dropped wherever they stand, so "01 02 ff", "01,02,ff" and "0102ff" all give
// three bytes. Empty text gives an empty value, not a failure, which lets set store binary data of
// length zero.
std::optional<std::string> ParseHexBytes(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':' || c == '\t')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    // Digits are paired across the whole text, so an odd count leaves half a byte: "012" is
    // refused.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    // stoi can't throw here: each pair holds two characters already checked to be hex digits.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// Accepts the signed and the unsigned 32-bit range together, -2147483648 to 4294967295. A negative
// number is stored as its two's complement: -1 becomes 0xFFFFFFFF.
std::optional<DWORD> ParseDword(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    // The strto functions set errno on overflow but don't clear it on success, so an older error
    // would otherwise look like a bad number.
    errno = 0;
    char* end = nullptr;
    // A bare "0x" doesn't count as hex; it goes to the decimal branch, where parsing stops at the
    // x and the text is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) {
        const unsigned long long v = std::strtoull(text.c_str() + 2, &end, 16);
        // strtoull accepts a sign of its own, so without the test of text[2] "0x+5" would pass as
        // 5. Text without digits leaves end at its start, and the *end test refuses it.
        if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFull || text[2] == '-' || text[2] == '+')
            return std::nullopt;
        return static_cast<DWORD>(v);
    }
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < -2147483648LL || v > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<DWORD>(v);
}

int Get(const KeyName& key, const std::string& fullName, const std::string& name) {
    RegKey open;
    if (LONG r = open.Open(RootHandle(key), key.path.c_str(), KEY_READ); r != kOk)
        return Fail(r == ERROR_FILE_NOT_FOUND ? "no key " + fullName
                                              : fullName + ": " + Describe(r));
    std::string data;
    DWORD type = 0;
    // The size is asked for first and the data fetched second, and another process may enlarge the
    // value in between. ERROR_MORE_DATA then starts over with a fresh size, up to four passes in
    // all; after that it is reported like other errors.
    for (int attempt = 0;; ++attempt) {
        DWORD size = 0;
        LONG r = RegQueryValueExA(open.Get(), name.c_str(), nullptr, &type, nullptr, &size);
        if (r == kOk) {
            data.assign(size, '\0');
            r = RegQueryValueExA(open.Get(), name.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &size);
            // The second call sets size to the bytes it really delivered, which can be fewer than
            // first announced if the value shrank.
            data.resize(size);
        }
        if (r == static_cast<LONG>(ERROR_MORE_DATA) && attempt < 3)
            continue;
        if (r == ERROR_FILE_NOT_FOUND)
            return Fail("no " + ValueLabel(name) + " in " + fullName);
        if (r != kOk)
            return Fail(fullName + ": " + Describe(r));
        break;
    }
    // A dword whose data isn't four bytes long falls through to the hex output, so its bytes can
    // still be seen.
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value = 0;
        std::memcpy(&value, data.data(), 4);
        std::cout << value << "\n";
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Printing through c_str() stops at the first NUL and so leaves out the stored terminator.
        // A value stored without one prints correctly too, as std::string adds its own.
        std::cout << data.c_str() << "\n";
    } else {
        std::cout << HexList(data, " ") << "\n";
    }
    return 0;
}

// The type and value are converted before the key is touched, so a mistake in either returns
// without any registry call.
int Set(const KeyName& key, const std::string& fullName, const std::string& name,
        const std::string& typeName, const std::string& value) {
    DWORD type = 0;
    std::string data;
    if (typeName == "dword") {
        auto v = ParseDword(value);
        if (!v)
            return Usage("\"" + value + "\" is not a dword (decimal, or hex with 0x)");
        type = REG_DWORD;
        // Copies the number's four bytes in the machine's own order, the same way Get reads them
        // back.
        data.assign(reinterpret_cast<const char*>(&*v), sizeof(DWORD));
    } else if (typeName == "sz" || typeName == "expand_sz") {
        type = typeName == "sz" ? REG_SZ : REG_EXPAND_SZ;
        data = value;
        // Registry strings include their terminator in the data size: "abc" is stored as four
        // bytes.
        data += '\0';
    } else if (typeName == "binary") {
        auto bytes = ParseHexBytes(value);
        if (!bytes)
            return Usage("\"" + value + "\" is not a list of hex bytes");
        type = REG_BINARY;
        data = *bytes;
    } else {
        return Usage("unknown type \"" + typeName + "\"");
    }
    RegKey open;
    if (LONG r = open.Create(RootHandle(key), key.path.c_str(), KEY_ALL_ACCESS); r != kOk)
        return Fail(fullName + ": " + Describe(r));
    if (LONG r = RegSetValueExA(open.Get(), name.c_str(), 0, type,
                                reinterpret_cast<const BYTE*>(data.data()),
                                static_cast<DWORD>(data.size()));
        r != kOk)
        return Fail(fullName + ": " + Describe(r));
    return 0;
}

// A missing name and an empty one mean different things: without a name the key goes with its
// subkeys, while an empty name removes only the default value. The optional must therefore not be
// flattened to a plain string.
int Delete(const KeyName& key, const std::string& fullName,
           const std::optional<std::string>& name) {
    if (name) {
        RegKey open;
        if (LONG r = open.Open(RootHandle(key), key.path.c_str(), KEY_ALL_ACCESS); r != kOk)
            return Fail(r == ERROR_FILE_NOT_FOUND ? "no key " + fullName
                                                  : fullName + ": " + Describe(r));
        const LONG r = RegDeleteValueA(open.Get(), name->c_str());
        if (r == ERROR_FILE_NOT_FOUND)
            return Fail("no " + ValueLabel(*name) + " in " + fullName);
        return r == kOk ? 0 : Fail(fullName + ": " + Describe(r));
    }
    // An empty path is the root itself; this has to come before RegDeleteTreeA, which would
    // otherwise be pointed at everything below the root.
    if (key.path.empty())
        return Fail("a root key can't be deleted: " + fullName);
    const LONG r = RegDeleteTreeA(RootHandle(key), key.path.c_str());
    if (r == ERROR_FILE_NOT_FOUND)
        return Fail("no key " + fullName);
    return r == kOk ? 0 : Fail(fullName + ": " + Describe(r));
}

// No key means the whole store. The text is built completely before any of it is printed, so a
// failed export leaves standard output empty.
int Export(const std::optional<KeyName>& key, const std::string& fullName) {
    std::string text, error;
    const LONG r = zk3x::reg::ExportKeys(key, text, error);
    if (r == ERROR_FILE_NOT_FOUND)
        return Fail("no key " + fullName);
    if (r != kOk)
        return Fail(error);
    std::cout << text;
    // Buffered output may meet a full disk or a closed pipe only when it is written out. Flushing
    // first lets the stream state on the next line show that, instead of exiting with 0.
    std::cout.flush();
    return std::cout ? 0 : Fail("can't write the export");
}

int Import(const std::string& file) {
    std::string text;
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return Fail("can't read " + file + ": " + std::strerror(errno));
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string error;
    // ImportText gets the whole input at once, which it needs in order to refuse a bad file before
    // changing anything.
    if (zk3x::reg::ImportText(text, error) != kOk)
        return Fail(file + ": " + error);
    return 0;
}

// The old store (with its journal files) moves aside; the next use of the
// registry makes a new one.
int NewStore() {
    const std::filesystem::path store = zk3x::settings::RegistryStore::Location();
    // With an error_code the filesystem calls report failure through it instead of throwing, so
    // trouble can become a normal message.
    std::error_code error;
    if (!std::filesystem::exists(store, error)) {
        std::cout << "no store at " << store.string() << ": a new one is made when needed\n";
        return 0;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Eight digits, a hyphen and six digits make 15 characters, well within the buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path kept = store.string() + ".old-" + stamp;
    // rename would silently replace an existing file, and the stamp is only exact to the second,
    // so two runs within one second would choose the same name.
    if (std::filesystem::exists(kept, error))
        return Fail(kept.string() + " exists already; try again in a second");
    std::filesystem::rename(store, kept, error);
    if (error)
        return Fail("can't move " + store.string() + " aside: " + error.message());
    // These are SQLite's side files. The write-ahead log can hold changes not yet in the main
    // file, so it has to stay with the old store and must not lie beside a new one. They are often
    // absent, hence the test for each.
    for (const char* journal : {"-wal", "-shm"}) {
        const std::filesystem::path from = store.string() + journal;
        if (std::filesystem::exists(from, error))
            std::filesystem::rename(from, kept.string() + journal, error);
    }
    std::cout << "the old store is kept as " << kept.string()
              << "; a new one is made when needed\n";
    return 0;
}

} // namespace

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsageText;
        return 0;
    }
    const std::string& command = args[0];
    // Counts the arguments after the command word, so "get KEY NAME" has n == 2.
    const std::size_t n = args.size() - 1;

    if (command == "import") {
        if (n != 1)
            return Usage("import takes one FILE");
        return Import(args[1]);
    }
    // Commands that can run without a KEY are handled before the general part below, which insists
    // on one.
    if (command == "export" && n == 0)
        return Export(std::nullopt, {});
    if (command == "new-store")
        return n == 0 ? NewStore() : Usage("new-store takes no argument");

    // The command word is checked before the key, so a misspelled command is reported as such and
    // not as a missing or bad KEY.
    const bool known =
        command == "get" || command == "set" || command == "delete" || command == "export";
    if (!known)
        return Usage("unknown command \"" + command + "\"");
    if (n == 0)
        return Usage(command + " needs a KEY");
    auto key = zk3x::reg::ParseKeyName(args[1]);
    if (!key)
        return Usage("\"" + args[1] + "\" does not begin with a root key (HKCU, HKLM, ...)");
    // Messages show the full root even if a short one was typed: HKCU\Software appears as
    // HKEY_CURRENT_USER\Software. A root alone gets no trailing backslash.
    const std::string fullName = key->path.empty() ? key->root : key->root + "\\" + key->path;

    // For get, a missing NAME and an empty one both read the default value, so a plain string is
    // enough here.
    if (command == "get" && n <= 2)
        return Get(*key, fullName, n == 2 ? args[2] : std::string());
    if (command == "set" && n == 4)
        return Set(*key, fullName, args[2], args[3], args[4]);
    if (command == "delete" && n <= 2)
        return Delete(*key, fullName, n == 2 ? std::optional<std::string>(args[2]) : std::nullopt);
    if (command == "export" && n == 1)
        return Export(key, fullName);
    // Reached by a known command with a valid key but the wrong count, such as set without its
    // VALUE (n == 3).
    return Usage("wrong number of arguments for " + command);
}

// The folder error is caught once here, so the command functions need no handling of their own.
// Its text is printed without the tool's prefix, and the exit code equals kFailed.
int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const zk3x::base::UnsafeFolderError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
