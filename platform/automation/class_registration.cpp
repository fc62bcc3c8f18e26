/*
 * Writes, reads and removes class entries under HKEY_CLASSES_ROOT, and keeps a process-wide list
 * of known classes behind one mutex. Resolution joins the two: a ProgID becomes a class id through
 * the registry or else the list, and the class id then becomes the command lines to try, the
 * registered one first. Registering and unregistering must build the same key paths, so both take
 * the version text from Version.
 */
#include "platform/automation/class_registration.h"

#include "platform/automation/command_line.h"
#include "platform/automation/guid_string.h"
#include "platform/automation/server_switches.h"
#include "platform/settings/registry.h"

#include <mutex>
#include <unistd.h>

namespace zk3x::automation {
namespace {

// The standard proxy of dispatch interfaces, which the component system
// names for every interface of an automation type library.
constexpr GUID kDispatchProxy = {0x00020420, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Owns one registry handle and closes it on destruction; a copy would close it a second time.
// Create or Open must succeed before Set or Get, and only one of them may be called per object,
// since the handle is overwritten without being closed.
class Key {
public:
    Key() = default;
    ~Key() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Opens the key if it already exists, so registering again overwrites the values in place.
    bool Create(HKEY root, const std::string& path) {
        return RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key_, nullptr) == ERROR_SUCCESS;
    }
    bool Open(HKEY root, const std::string& path) {
        return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS;
    }
    // The stored size includes the terminating NUL: "1.0" is written as 4 bytes. A null name means
    // the key's default value.
    bool Set(const char* name, const std::string& value) {
        return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    }
    // Asks for type and size first, then for the data. A value that is not a string, or that grew
    // between the two queries, gives nullopt. REG_EXPAND_SZ text comes back with its variables
    // unexpanded.
    std::optional<std::string> Get(const char* name) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::nullopt;
        std::string value(size, '\0');
        if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                             &size) != ERROR_SUCCESS)
            return std::nullopt;
        // Size now holds the bytes really delivered. The terminator that Set stores is cut off
        // here, so that "1.0" read back compares equal to Version's text.
        value.resize(std::min<std::size_t>(size, value.size()));
        while (!value.empty() && value.back() == '\0')
            value.pop_back();
        return value;
    }

private:
    HKEY key_ = nullptr;
};

bool SetDefault(const std::string& path, const std::string& value) {
    Key key;
    return key.Create(HKEY_CLASSES_ROOT, path) && key.Set(nullptr, value);
}

// Both parts are hexadecimal, as type library keys have them: version 10.0 gives "a.0".
std::string Version(WORD major, WORD minor) {
    char text[32];
    std::snprintf(text, sizeof text, "%x.%x", major, minor);
    return text;
}

std::mutex& KnownLock() {
    static std::mutex lock;
    return lock;
}

// Callers hold KnownLock for as long as they use the returned reference.
std::vector<ClassRegistration>& Known() {
    static std::vector<ClassRegistration> known;
    return known;
}

std::vector<std::string> BesideThisProgram(const ClassRegistration& reg) {
    return {(OwnProgramDir() / std::string(reg.serverProgram)).native(),
            std::string(kAutomationSwitch)};
}

} // namespace

// The writes run in order and stop at the first refusal. Entries written before it stay; nothing
// is rolled back.
bool RegisterLocalServer(const ClassRegistration& reg, const std::filesystem::path& serverPath) {
    const std::string clsid = GuidToString(reg.clsid);
    const std::string lib = GuidToString(reg.typeLib);
    const std::string iid = GuidToString(reg.interfaceId);
    const std::string progId(reg.progId);
    const std::string description(reg.description);
    const std::string classKey = "CLSID\\" + clsid;
    const std::string libKey =
        "TypeLib\\" + lib + "\\" + Version(reg.typeLibMajor, reg.typeLibMinor);
    // Quoting keeps a path with blanks in one piece when SplitCommandLine later takes the command
    // apart into the path and the switch.
    const std::string command =
        QuoteArgument(serverPath.native()) + " " + std::string(kAutomationSwitch);

    bool ok = SetDefault(progId, description) && SetDefault(progId + "\\CLSID", clsid) &&
              SetDefault(classKey, description) &&
              SetDefault(classKey + "\\LocalServer32", command) &&
              SetDefault(classKey + "\\ProgID", progId);
    // The win64 entry is a plain file path, not a command line, so it is not quoted.
    ok = ok && SetDefault(libKey, std::string(reg.typeLibName)) &&
         SetDefault(libKey + "\\0\\win64", serverPath.native()) &&
         SetDefault(libKey + "\\FLAGS", "0") &&
         SetDefault(libKey + "\\HELPDIR", serverPath.parent_path().native());
    if (ok && !reg.interfaceName.empty()) {
        const std::string ifKey = "Interface\\" + iid;
        ok = SetDefault(ifKey, std::string(reg.interfaceName)) &&
             SetDefault(ifKey + "\\ProxyStubClsid32", GuidToString(kDispatchProxy)) &&
             SetDefault(ifKey + "\\TypeLib", lib);
        // SetDefault reaches only default values; the named Version value needs the key opened
        // again.
        Key typeLib;
        ok = ok && typeLib.Create(HKEY_CLASSES_ROOT, ifKey + "\\TypeLib") &&
             typeLib.Set("Version", Version(reg.typeLibMajor, reg.typeLibMinor));
    }
    return ok;
}

// Interface names are gathered first and deleted after the enumeration has ended, because deleting
// during it would shift the indexes and skip keys. The result tells only how the removal of the
// version key went.
bool UnregisterTypeLib(const GUID& typeLib, WORD major, WORD minor) {
    const std::string lib = GuidToString(typeLib);
    const std::string version = Version(major, minor);
    // The interfaces that this library version describes go with it.
    std::vector<std::string> interfaces;
    {
        HKEY root = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Interface", 0, KEY_READ, &root) == ERROR_SUCCESS) {
            char name[256];
            for (DWORD i = 0;; ++i) {
                // The call replaces length with that of the name found, so it must be set to the
                // full buffer size on each pass.
                DWORD length = sizeof name;
                if (RegEnumKeyExA(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    break;
                Key key;
                const std::string path = std::string("Interface\\") + name + "\\TypeLib";
                if (!key.Open(HKEY_CLASSES_ROOT, path))
                    continue;
                auto owner = key.Get(nullptr);
                auto owned = key.Get("Version");
                // An interface without a Version value is taken as belonging to the version being
                // removed. One marked 2.0 stays when 1.0 is removed.
                if (owner && GuidFromString(*owner) && *GuidFromString(*owner) == typeLib &&
                    (!owned || *owned == version))
                    interfaces.push_back(std::string("Interface\\") + name);
            }
            RegCloseKey(root);
        }
    }
    for (const auto& path : interfaces)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
    const std::string libKey = "TypeLib\\" + lib;
    const LSTATUS rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, (libKey + "\\" + version).c_str());
    // The library's key goes when no other version is left in it.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, libKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD subKeys = 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        // With 1.0 and 2.0 registered, removing 1.0 leaves one subkey and the library's key stays;
        // removing 2.0 as well takes it away.
        if (subKeys == 0)
            RegDeleteTreeA(HKEY_CLASSES_ROOT, libKey.c_str());
    }
    // An entry that was already absent counts as removed, so the call can be repeated.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::optional<CLSID> ClassFromProgId(std::string_view progId) {
    Key key;
    if (progId.empty() || !key.Open(HKEY_CLASSES_ROOT, std::string(progId) + "\\CLSID"))
        return std::nullopt;
    auto text = key.Get(nullptr);
    return text ? GuidFromString(*text) : std::nullopt;
}

std::optional<std::string> LocalServerCommand(const CLSID& clsid) {
    Key key;
    if (!key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\LocalServer32"))
        return std::nullopt;
    return key.Get(nullptr);
}

// Replaces the entry with the same class id, so the list holds at most one per class. The
// registration's strings are views: their text must outlive the entry.
void AddKnownClass(const ClassRegistration& reg) {
    std::lock_guard guard(KnownLock());
    for (auto& known : Known())
        if (known.clsid == reg.clsid) {
            known = reg;
            return;
        }
    Known().push_back(reg);
}

void ForgetKnownClass(const CLSID& clsid) {
    std::lock_guard guard(KnownLock());
    std::erase_if(Known(), [&](const ClassRegistration& r) { return r.clsid == clsid; });
}

// Returns a copy, which stays usable after the lock is released. The ProgID must match exactly,
// including case.
std::optional<ClassRegistration> FindKnownClass(std::string_view progId) {
    std::lock_guard guard(KnownLock());
    for (const auto& known : Known())
        if (known.progId == progId)
            return known;
    return std::nullopt;
}

std::optional<ClassRegistration> FindKnownClass(const CLSID& clsid) {
    std::lock_guard guard(KnownLock());
    for (const auto& known : Known())
        if (known.clsid == clsid)
            return known;
    return std::nullopt;
}

// The link /proc/self/exe names the running executable. If it cannot be read, the result is an
// empty path.
std::filesystem::path OwnProgramDir() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// The class id is filled in even when no command is found. An empty command list is no error here:
// a server that is already listening can still be reached.
ResolvedClass ResolveClass(const CLSID& clsid) {
    ResolvedClass resolved;
    resolved.clsid = clsid;
    if (auto command = LocalServerCommand(clsid)) {
        auto argv = SplitCommandLine(*command);
        if (!argv.empty())
            resolved.commands.push_back(std::move(argv));
    }
    // A registration of another build or installation may point at a server
    // that is gone; the one beside this program is the next best.
    if (auto known = FindKnownClass(clsid); known && !known->serverProgram.empty()) {
        auto beside = BesideThisProgram(*known);
        // When the registered command is the server beside this program, it is not listed a second
        // time.
        if (resolved.commands.empty() || resolved.commands.front() != beside)
            resolved.commands.push_back(std::move(beside));
    }
    return resolved;
}

// A registered ProgID wins over a known one. Both end in ResolveClass, so a registered class can
// still fall back to the server beside this program.
std::optional<ResolvedClass> ResolveProgId(std::string_view progId) {
    if (auto clsid = ClassFromProgId(progId))
        return ResolveClass(*clsid);
    if (auto known = FindKnownClass(progId))
        return ResolveClass(known->clsid);
    return std::nullopt;
}

} // namespace zk3x::automation
