#include "platform/base/find_file.h"

#include "platform/base/file_attributes.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/base/windows_path.h"

#include <algorithm>
#include <cwchar>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace zk3x::base {
namespace {

// Letter case folded the same way for every locale: ASCII and the Latin-1
// letters, which is what the programs' file names use.
wchar_t Fold(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

bool Match(std::wstring_view pattern, std::wstring_view name) {
    // Iterative wildcard match with one back-tracking point for the last '*'.
    std::size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

struct FoundEntry {
    std::wstring name;
    WIN32_FIND_DATAW data;
};

class FileSearch : public KernelObject {
public:
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

bool Fill(const std::filesystem::path& folder, const std::string& name, WIN32_FIND_DATAW& data) {
    const std::wstring wide = FromUtf8(name);
    if (wide.size() >= MAX_PATH)
        return false;
    struct stat info {};
    if (::stat((folder / name).c_str(), &info) != 0)
        return false;
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = FileAttributesOf(folder / name, info);
    data.ftCreationTime = ToFileTime(info.st_ctim);
    data.ftLastAccessTime = ToFileTime(info.st_atim);
    data.ftLastWriteTime = ToFileTime(info.st_mtim);
    if (!S_ISDIR(info.st_mode)) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    std::copy(wide.begin(), wide.end(), data.cFileName);
    return true;
}

std::wstring Folded(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        c = Fold(c);
    return out;
}

} // namespace

bool MatchesFilePattern(std::wstring_view pattern, std::wstring_view name) {
    if (Match(pattern, name))
        return true;
    // "*.txt." style trailing dots and the ".*" of names without a dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
        name.find(L'.') == std::wstring_view::npos)
        return Match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

} // namespace zk3x::base

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    using namespace zk3x::base;
    if (pattern == nullptr || data == nullptr || *pattern == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring_view text(pattern);
    const auto separator = text.find_last_of(L"\\/");
    const std::wstring namePattern(
        separator == std::wstring_view::npos ? text : text.substr(separator + 1));
    const std::filesystem::path folder =
        separator == std::wstring_view::npos
            ? std::filesystem::path(".")
            : ResolveWindowsPath(separator == 0 ? std::wstring_view(L"\\")
                                                : text.substr(0, separator + 1));
    if (namePattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FileSearch>();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        const std::wstring wide = FromUtf8(name);
        FoundEntry found;
        if (MatchesFilePattern(namePattern, wide) && Fill(folder, name, found.data)) {
            found.name = Folded(wide);
            search->entries.push_back(found);
        }
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::stable_sort(search->entries.begin(), search->entries.end(),
                     [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    *data = search->entries[0].data;
    search->next = 1;
    return InsertObject(std::move(search));
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
    auto search = zk3x::base::ReferenceAs<zk3x::base::FileSearch>(find);
    if (!search || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++].data;
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (!zk3x::base::ReferenceAs<zk3x::base::FileSearch>(find) || !zk3x::base::RemoveObject(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
