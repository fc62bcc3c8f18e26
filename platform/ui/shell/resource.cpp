/*
 * Looks up resources by type, name and language in a module that FindModule returns for the
 * handle, and hands out addresses inside that module's own entries. An HRSRC is the address of a
 * ResourceEntry in disguise: the FindResource functions make it, and LoadResource and
 * SizeofResource cast it back. Nothing is copied, so a handle holds only while the module's entry
 * list stays in place. The Windows-style calls report failures through SetLastError, while the
 * zk3x::shell functions return an empty result and set no error themselves.
 */
#include "platform/ui/shell/resource.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/locale.h"
#include "platform/ui/shell/module.h"

#include <algorithm>

namespace zk3x::shell {

// Duplicates are dropped and the earliest position wins. For a thread language of 0x0407 with the
// same user default, the order is 0x0407, 0x0007, 0x0000, 0x0400, 0x0409.
std::vector<WORD> ResourceLanguageOrder() {
    const WORD thread = LANGIDFROMLCID(GetThreadLocale());
    std::vector<WORD> order;
    auto add = [&](WORD lang) {
        if (std::find(order.begin(), order.end(), lang) == order.end())
            order.push_back(lang);
    };
    add(thread);
    add(PRIMARYLANGID(thread));
    add(0x0000);
    add(GetUserDefaultLangID());
    add(0x0400);
    add(0x0409);
    return order;
}

namespace {

const ResourceEntry* Search(const Module& module, const ResourceId& type, const ResourceId& name) {
    const auto& resources = module.resources;
    for (WORD lang : ResourceLanguageOrder())
        if (auto entry = resources.Find(type, name, lang))
            return entry;
    // No preferred language matched, so the first stored entry of this type and name is taken;
    // null therefore means the resource exists in no language at all.
    for (const auto& entry : resources.Entries())
        if (entry.type == type && entry.name == name)
            return &entry;
    return nullptr;
}

// Meant for use after a failed lookup: if the type exists, the name must be what was missing.
DWORD MissingError(const Module& module, const ResourceId& type) {
    return module.resources.HasType(type) ? ERROR_RESOURCE_NAME_NOT_FOUND
                                          : ERROR_RESOURCE_TYPE_NOT_FOUND;
}

} // namespace

// A missing module, a missing resource and a resource of zero bytes all give an empty span;
// FindResourceDataInLanguage tells the last case apart.
std::span<const std::uint8_t> FindResourceData(HMODULE handle, const ResourceId& type,
                                               const ResourceId& name) {
    auto module = FindModule(handle);
    if (!module)
        return {};
    auto entry = Search(*module, type, name);
    return entry ? entry->data : std::span<const std::uint8_t>{};
}

std::optional<std::span<const std::uint8_t>> FindResourceDataInLanguage(HMODULE handle,
                                                                        const ResourceId& type,
                                                                        const ResourceId& name,
                                                                        WORD language) {
    auto module = FindModule(handle);
    if (!module)
        return std::nullopt;
    auto entry = module->resources.Find(type, name, language);
    if (!entry)
        return std::nullopt;
    return entry->data;
}

} // namespace zk3x::shell

using namespace zk3x::shell;

HRSRC FindResourceW(HMODULE handle, LPCWSTR name, LPCWSTR type) {
    auto module = FindModule(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // ResourceId::FromArgument would read a null pointer as the number 0, so null has to be
    // refused before it.
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto typeId = ResourceId::FromArgument(type);
    auto entry = Search(*module, typeId, ResourceId::FromArgument(name));
    if (!entry) {
        SetLastError(MissingError(*module, typeId));
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

// Numbers are passed on unconverted because they are not addresses that can be read. A null
// argument counts as a number too and reaches FindResourceW as null, which refuses it. The
// converted strings are locals so that their c_str() pointers last through the call.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    auto convert = [](LPCSTR s) -> std::wstring { return zk3x::base::FromUtf8(s); };
    const bool nameIsNumber = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
    const bool typeIsNumber = (reinterpret_cast<ULONG_PTR>(type) >> 16) == 0;
    std::wstring nameText = nameIsNumber ? std::wstring() : convert(name);
    std::wstring typeText = typeIsNumber ? std::wstring() : convert(type);
    return FindResourceW(module, nameIsNumber ? reinterpret_cast<LPCWSTR>(name) : nameText.c_str(),
                         typeIsNumber ? reinterpret_cast<LPCWSTR>(type) : typeText.c_str());
}

HRSRC FindResourceExW(HMODULE handle, LPCWSTR type, LPCWSTR name, WORD language) {
    auto module = FindModule(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto typeId = ResourceId::FromArgument(type);
    const auto nameId = ResourceId::FromArgument(name);
    auto entry = module->resources.Find(typeId, nameId, language);
    if (!entry) {
        // The resource exists in some other language, so only the language was wrong.
        if (!module->resources.Languages(typeId, nameId).empty())
            SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        else
            SetLastError(MissingError(*module, typeId));
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto entry = reinterpret_cast<const ResourceEntry*>(resource);
    return const_cast<std::uint8_t*>(entry->data.data());
}

// LoadResource already returned the address of the bytes, so there is nothing to lock.
LPVOID LockResource(HGLOBAL data) {
    return data;
}

// A resource of zero bytes also gives 0, but leaves the last error untouched.
DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<const ResourceEntry*>(resource)->data.size());
}

// FALSE is the success value here, as on Windows; LoadResource allocated nothing.
BOOL FreeResource(HGLOBAL) {
    return FALSE;
}
