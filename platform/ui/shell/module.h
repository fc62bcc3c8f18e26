// Modules: the running program, whose resources the resource compiler linked
// into it, and resource modules opened by path with LoadLibrary (a resource
// file of ours, or another of our programs, whose resources are read from its
// file). Modules carry no code here; they are resource containers.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/resource_container.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001u;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002u;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020u;

// A null name, or the program's own file name (also with ".exe"), gives the
// program's module; otherwise a loaded module whose file name (with or
// without folder and extension, without regard to case) matches.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// Opens a resource module; the same file opened twice gives the same handle
// and needs two FreeLibrary calls. Windows-style paths are resolved onto this
// installation, and "x.exe" or "x.dll" that doesn't exist is looked for as
// "x". Fails with ERROR_MOD_NOT_FOUND for a missing file and
// ERROR_BAD_EXE_FORMAT for a file that is neither a program nor a resource
// module.
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);

namespace zk3x::shell {

struct Module {
    std::filesystem::path path;
    std::vector<std::uint8_t> storage; // empty for the program (its block is linked in)
    ResourceContainer resources;

    // Decoded string blocks, so that LoadStringW can hand out pointers that
    // stay valid while the module is loaded.
    std::mutex cacheLock;
    std::map<const ResourceEntry*, std::vector<std::wstring>> stringCache;
};

HMODULE ProgramModule();
// The module behind a handle (null means the program); null for a handle
// that is not (or no longer) loaded.
std::shared_ptr<Module> FindModule(HMODULE module);

} // namespace zk3x::shell
