// Registration of a local automation server in the settings store, laid out
// as the Windows component system keeps it under HKEY_CLASSES_ROOT:
//
//   <ProgID>                        (default) class description
//   <ProgID>\CLSID                  (default) {class}
//   CLSID\{class}                   (default) class description
//   CLSID\{class}\LocalServer32     (default) "<server path>" /Automation
//   CLSID\{class}\ProgID            (default) <ProgID>
//   TypeLib\{lib}\<ver>             (default) library name
//   TypeLib\{lib}\<ver>\0\win64     (default) <server path>
//   TypeLib\{lib}\<ver>\FLAGS, HELPDIR
//   Interface\{iid}                 (default) interface name, with ProxyStubClsid32, TypeLib
//
// Clients resolve a ProgID through these keys. A class also known to the
// client program itself (AddKnownClass) still works without a registration:
// its server is looked for beside the client's executable.
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk3x::automation {

struct ClassRegistration {
    std::string_view progId;
    CLSID clsid{};
    std::string_view description;
    GUID typeLib{};
    WORD typeLibMajor = 1;
    WORD typeLibMinor = 0;
    std::string_view typeLibName;
    IID interfaceId{};
    std::string_view interfaceName;
    // File name of the server program, for the beside-the-client fallback.
    std::string_view serverProgram;
};

// Writes the ProgID, class and type-library entries for a server at
// `serverPath`. False when the store refused a write.
bool RegisterLocalServer(const ClassRegistration& reg, const std::filesystem::path& serverPath);
// Removes the type library's entries (and its interfaces'); the ProgID and
// class entries stay, as the component system leaves them.
bool UnregisterTypeLib(const GUID& typeLib, WORD major, WORD minor);

std::optional<CLSID> ClassFromProgId(std::string_view progId);
// The registered LocalServer32 command line of the class.
std::optional<std::string> LocalServerCommand(const CLSID& clsid);

// Classes the running program knows by itself. Thread-safe.
void AddKnownClass(const ClassRegistration& reg);
void ForgetKnownClass(const CLSID& clsid);
std::optional<ClassRegistration> FindKnownClass(std::string_view progId);
std::optional<ClassRegistration> FindKnownClass(const CLSID& clsid);

// The directory of the running program's executable.
std::filesystem::path OwnProgramDir();

// What a creation by ProgID resolves to: the class and the command lines to
// try in order (the registered one, then the known server beside this
// program). Nullopt when the ProgID is neither registered nor known.
struct ResolvedClass {
    CLSID clsid{};
    std::vector<std::vector<std::string>> commands;
};
std::optional<ResolvedClass> ResolveProgId(std::string_view progId);
ResolvedClass ResolveClass(const CLSID& clsid);

} // namespace zk3x::automation
