/*
 * Hands out module handles and keeps the table behind them. The running program has a fixed handle
 * and a Module built on first use from the resource block linked into it. Other modules are read
 * by LoadLibraryExW, entered in a locked table under a made-up handle, and counted until
 * FreeLibrary drops the last reference. FindModule turns a handle back into its Module for code
 * that needs the resources.
 */
#include "platform/ui/shell/module.h"

#include "platform/base/environment.h"
#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/resource_file.h"
#include "platform/ui/shell/utf16.h"

#include <cstring>

// The resource compiler's output defines this block; a program without
// resources leaves it undefined.
extern "C" {
// Being weak, the symbol has a null address when nothing defines it, which is what
// MakeProgramModule tests for.
__attribute__((weak)) extern const unsigned char zk3x_program_resources[];
}

namespace zk3x::shell {

namespace {

// Handles are plain numbers used as table keys, not addresses, and must not be dereferenced.
constexpr ULONG_PTR kProgramHandle = 0x00400000;
constexpr ULONG_PTR kFirstModuleHandle = 0x10000000;
constexpr ULONG_PTR kModuleHandleStep = 0x00010000;

struct LoadedModule {
    std::shared_ptr<Module> module;
    // Successful LoadLibrary calls not yet matched by FreeLibrary; the entry leaves the table when
    // this reaches 0.
    int references = 0;
};

// The lock covers both the map and the next handle to give out.
struct ModuleTable {
    std::mutex lock;
    std::map<ULONG_PTR, LoadedModule> loaded;
    ULONG_PTR next = kFirstModuleHandle;
};

ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

std::shared_ptr<Module> MakeProgramModule() {
    auto module = std::make_shared<Module>();
    module->path = base::ProgramPath();
    const unsigned char* block = zk3x_program_resources;
    if (block != nullptr && std::memcmp(block, kContainerMagic, 8) == 0) {
        // The linked block comes without a length, so its size is read from its own header, after
        // the magic has matched. If parsing fails, the program simply has no resources.
        const std::uint32_t total = ReadU32(block + 16);
        if (auto parsed = ResourceContainer::Parse({block, total}))
            module->resources = std::move(*parsed);
    }
    return module;
}

// Gives "tools/Setup" for "tools/Setup.EXE". An empty path means there is no other name to try.
std::filesystem::path WithoutProgramExtension(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    if (ext.size() == 4 &&
        (EqualsNoCase(base::FromUtf8(ext), L".exe") || EqualsNoCase(base::FromUtf8(ext), L".dll")))
        return std::filesystem::path(p).replace_extension();
    return {};
}

} // namespace

HMODULE ProgramModule() {
    return reinterpret_cast<HMODULE>(kProgramHandle);
}

std::shared_ptr<Module> FindModule(HMODULE handle) {
    const auto value = reinterpret_cast<ULONG_PTR>(handle);
    if (value == 0 || value == kProgramHandle) {
        // A function-local static is built once even if several threads arrive together, and it
        // needs no table lock.
        static const std::shared_ptr<Module> program = MakeProgramModule();
        return program;
    }
    auto& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.loaded.find(value);
    // The caller gets its own shared_ptr, so the Module outlives a FreeLibrary on another thread
    // for as long as the caller holds it.
    return it == table.loaded.end() ? nullptr : it->second.module;
}

} // namespace zk3x::shell

using namespace zk3x::shell;

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr)
        return ProgramModule();
    const std::filesystem::path wanted(zk3x::base::ToUtf8(moduleName));
    const std::wstring wantedName = zk3x::base::FromUtf8(wanted.filename().string());
    const auto program = zk3x::base::ProgramPath();
    if (EqualsNoCase(zk3x::base::FromUtf8(program.filename().string()), wantedName) ||
        EqualsNoCase(zk3x::base::FromUtf8(program.filename().string() + ".exe"), wantedName))
        return ProgramModule();
    auto& table = Table();
    std::lock_guard guard(table.lock);
    // The map is ordered by handle, so if several modules match, the one loaded first is returned.
    // The reference count stays as it is, so this handle needs no FreeLibrary.
    for (const auto& [handle, loaded] : table.loaded) {
        const auto& path = loaded.module->path;
        if (EqualsNoCase(zk3x::base::FromUtf8(path.filename().string()), wantedName) ||
            EqualsNoCase(zk3x::base::FromUtf8(path.stem().string()), wantedName))
            return reinterpret_cast<HMODULE>(handle);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (moduleName == nullptr)
        return ProgramModule();
    return GetModuleHandleW(zk3x::base::FromUtf8(moduleName).c_str());
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD) {
    if (fileName == nullptr || *fileName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::filesystem::path path = ResolveProgramPath(fileName);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        auto bare = WithoutProgramExtension(path);
        if (!bare.empty() && std::filesystem::exists(bare, ec))
            path = bare;
    }
    // Links and ".." are resolved so that two spellings of one file compare equal below and share
    // a handle. If that fails, the path is used as it was.
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec)
        path = canonical;

    auto& table = Table();
    {
        // The lock is released before the file is read, so slow disk access doesn't hold up other
        // threads. That is why the table is searched again before inserting.
        std::lock_guard guard(table.lock);
        for (auto& [handle, loaded] : table.loaded) {
            if (loaded.module->path == path) {
                ++loaded.references;
                return reinterpret_cast<HMODULE>(handle);
            }
        }
    }

    DWORD error = ERROR_SUCCESS;
    auto block = ReadResourceBlock(path, error);
    if (!block) {
        SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_MOD_NOT_FOUND : error);
        return nullptr;
    }
    auto module = std::make_shared<Module>();
    module->path = path;
    module->storage = std::move(*block);
    // An empty block is accepted and gives a module without resources. Parsing works on
    // module->storage, already in its final place, so the bytes live as long as the Module does.
    if (!module->storage.empty()) {
        auto parsed = ResourceContainer::Parse(module->storage);
        if (!parsed) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        module->resources = std::move(*parsed);
    }

    std::lock_guard guard(table.lock);
    for (auto& [handle, loaded] : table.loaded) {
        if (loaded.module->path == path) { // opened meanwhile by another thread
            ++loaded.references;
            return reinterpret_cast<HMODULE>(handle);
        }
    }
    const ULONG_PTR handle = table.next;
    // The counter only moves forward (0x10000000, 0x10010000, ...), so a freed handle isn't given
    // to the next module loaded.
    table.next += kModuleHandleStep;
    table.loaded[handle] = LoadedModule{std::move(module), 1};
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    return LoadLibraryExW(fileName, nullptr, 0);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryW(zk3x::base::FromUtf8(fileName).c_str());
}

BOOL FreeLibrary(HMODULE module) {
    const auto value = reinterpret_cast<ULONG_PTR>(module);
    if (value == 0x00400000) // the program stays
        return TRUE;
    auto& table = Table();
    // Locals are destroyed in reverse order, so this one, declared before the guard, lets go of
    // the Module after the mutex is unlocked.
    std::shared_ptr<Module> released; // destroyed outside the lock
    std::lock_guard guard(table.lock);
    auto it = table.loaded.find(value);
    if (it == table.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second.references == 0) {
        released = std::move(it->second.module);
        table.loaded.erase(it);
    }
    return TRUE;
}
