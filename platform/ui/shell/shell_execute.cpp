/*
 * Launches programs and hands documents and addresses to the desktop's opener, behind the Windows
 * calls ShellExecute and WinExec. Both families resolve their target with ResolveLaunchTarget,
 * which sorts it into address, document or program, and both start processes through Spawn.
 * ShellExecute accepts all three kinds, while the WinExec route takes programs only. Failures
 * travel up from Spawn as errno values, become SE_ERR codes, and for WinExec are translated once
 * more into ERROR codes. The only shared state is the opener's path, guarded by a mutex.
 */
#include "platform/ui/shell/shell_execute.h"

#include "platform/base/environment.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"
#include "platform/ui/shell/command_line.h"
#include "platform/ui/shell/resource_file.h"
#include "platform/ui/shell/utf16.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zk3x::shell {

namespace {

// Must stay above 32, because callers read everything up to 32 as an error.
constexpr int kLaunched = 42;

// Guards g_opener. An empty path there means that xdg-open is looked up in PATH.
std::mutex g_openerLock;
std::filesystem::path g_opener;

// The regular-file test is needed because X_OK also succeeds on a folder that may be entered.
bool IsExecutableFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Uses the overload that doesn't throw; a path that can't be examined counts as missing.
bool Exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

bool HasProgramExtension(const std::filesystem::path& p) {
    return EqualsNoCase(base::FromUtf8(p.extension().string()), L".exe");
}

// An entry of the folder whose name equals `name` without regard to case.
std::optional<std::filesystem::path> FindInFolder(const std::filesystem::path& folder,
                                                  const std::filesystem::path& name) {
    // Joining an empty name would give the folder itself, which exists and would pass for a match.
    if (folder.empty() || name.empty())
        return std::nullopt;
    // An exact match wins over an entry that differs in case, and saves reading the folder.
    if (Exists(folder / name))
        return folder / name;
    std::error_code ec;
    const std::wstring wanted = base::FromUtf8(name.string());
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (EqualsNoCase(base::FromUtf8(entry.path().filename().string()), wanted))
            return entry.path();
    return std::nullopt;
}

// Returns the first executable of that name in PATH order, with a fixed list when PATH is unset.
// Empty elements are skipped: "/a::/b" looks in /a and /b only.
std::optional<std::filesystem::path> SearchPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const auto dir = dirs.substr(0, colon);
        if (!dir.empty()) {
            const auto candidate = std::filesystem::path(std::string(dir)) / name;
            if (IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// Accepts what starts like a URL scheme: a letter, then letters, digits, "+", "-" or ".", at least
// two characters before the first colon. "mailto:x" passes; "dir/a:b" fails at the slash.
bool IsAddress(std::wstring_view text) {
    const auto colon = text.find(L':');
    if (colon == std::wstring_view::npos || colon < 2)
        return false; // "C:\..." is a path
    auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    if (!letter(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const wchar_t c = text[i];
        if (!letter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' && c != L'.')
            return false;
    }
    return true;
}

// An errno not listed gives 0, which callers still read as a failure because it is not above 32.
int ErrnoToShellError(int error) {
    switch (error) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
    case ELOOP:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOMEM:
    case E2BIG:
        return SE_ERR_OOM;
    case ENOEXEC:
    case ELIBBAD:
        return SE_ERR_BADFORMAT;
    case ETXTBSY:
        return SE_ERR_SHARE;
    default:
        return 0;
    }
}

// Starts the program with the arguments and doesn't wait for it; a thread
// reaps it when it ends. Returns 0 or the errno of the failure.
int Spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
          const std::optional<std::filesystem::path>& folder) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers refer into the strings of argv, so argv must be complete before this loop and
    // unchanged until posix_spawn returns.
    for (auto& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The change of folder happens in the child; this process keeps its own working folder.
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
    // The started program gets none of our descriptors but the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A signal mask is inherited by the started program, so signals blocked in the calling thread
    // would stay blocked there.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Ignored signals stay ignored across an exec; these four are put back to their default
    // action.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Its own session: it outlives us and our terminal, as a started program does.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int result =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Nothing was started, so there is no child to wait for.
    if (result != 0)
        return result;
    // Without this wait an ended child would remain a zombie for as long as this process runs. The
    // pid is captured by value because Spawn returns before the thread is done.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

// An opener that was set but isn't executable gives nullopt; there is no fallback to xdg-open in
// that case.
std::optional<std::filesystem::path> Opener() {
    {
        // The inner block releases the lock before PATH is searched.
        std::lock_guard guard(g_openerLock);
        if (!g_opener.empty())
            return IsExecutableFile(g_opener) ? std::optional(g_opener) : std::nullopt;
    }
    return SearchPath("xdg-open");
}

int Open(const std::string& what) {
    auto opener = Opener();
    if (!opener)
        return SE_ERR_NOASSOC;
    const int error = Spawn(*opener, {what}, std::nullopt);
    return error == 0 ? kLaunched : ErrnoToShellError(error);
}

} // namespace

// Tries the address form, the path as resolved, the path without ".exe", the program folder, and
// PATH for a name without a folder. If "/opt/x/Tool.exe" is the resolved path, it looks for that,
// then "/opt/x/Tool", then "Tool" in the program folder in any case, but not in PATH. `error` is
// written only when nothing is found.
std::optional<LaunchTarget> ResolveLaunchTarget(std::wstring_view file,
                                                const std::filesystem::path& programFolder,
                                                int& error) {
    if (IsAddress(file))
        return LaunchTarget{TargetKind::Address, {}, std::wstring(file)};
    const std::filesystem::path path = ResolveProgramPath(file);
    // The execute permission decides between program and document. A folder is never a regular
    // file, so it counts as a document and goes to the opener.
    auto target = [](const std::filesystem::path& p) {
        return LaunchTarget{
            IsExecutableFile(p) ? TargetKind::Program : TargetKind::Document, p, {}};
    };
    if (!path.empty() && Exists(path))
        return target(path);
    // A name with another extension, such as "notes.txt", is not searched for elsewhere.
    const bool programName = HasProgramExtension(path) || !path.has_extension();
    std::filesystem::path bare = path;
    if (HasProgramExtension(path)) {
        bare.replace_extension();
        if (Exists(bare))
            return target(bare);
    }
    if (programName && !bare.filename().empty()) {
        // A folder listing also shows links whose target is gone, so the match is checked again.
        if (auto beside = FindInFolder(programFolder, bare.filename()); beside && Exists(*beside))
            return target(*beside);
        if (!path.has_parent_path())
            if (auto found = SearchPath(bare.filename().string()))
                return target(*found);
    }
    const auto parent = path.parent_path();
    // A missing file in an existing folder is SE_ERR_FNF; a missing folder is SE_ERR_PNF.
    error = parent.empty() || Exists(parent) ? SE_ERR_FNF : SE_ERR_PNF;
    return std::nullopt;
}

namespace testing {
void SetOpener(const std::filesystem::path& opener) {
    std::lock_guard guard(g_openerLock);
    g_opener = opener;
}
} // namespace testing

} // namespace zk3x::shell

using namespace zk3x::shell;

namespace {

// Widened to pointer size first, so that the cast to a handle is between equal sizes.
HINSTANCE AsResult(int code) {
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

int Execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory) {
    if (verb != nullptr && *verb != 0 && !EqualsNoCase(std::wstring_view(verb), L"open"))
        return SE_ERR_NOASSOC;
    if (file == nullptr || *file == 0)
        return SE_ERR_FNF;
    std::optional<std::filesystem::path> folder;
    if (directory != nullptr && *directory != 0) {
        folder = ResolveProgramPath(directory);
        std::error_code ec;
        // Checked before starting anything: a failed folder change in the child would come back as
        // an errno and read like a missing program.
        if (!std::filesystem::is_directory(*folder, ec))
            return SE_ERR_PNF;
    }
    int error = SE_ERR_FNF;
    auto target = ResolveLaunchTarget(file, zk3x::base::ProgramPath().parent_path(), error);
    // Second attempt, relative to the working folder: "/opt/x" and "a.txt" give "/opt/x/a.txt".
    // The empty program folder keeps the search beside the caller from running twice, and an error
    // from this attempt replaces the first one.
    if (!target && folder && !std::filesystem::path(zk3x::base::ToUtf8(file)).is_absolute())
        target = ResolveLaunchTarget((folder->wstring() + L"/") + file, {}, error);
    if (!target)
        return error;
    switch (target->kind) {
    case TargetKind::Address:
        return Open(zk3x::base::ToUtf8(target->address));
    case TargetKind::Document:
        return Open(target->path.string());
    case TargetKind::Program: {
        std::vector<std::string> arguments;
        if (parameters != nullptr)
            for (const auto& a : SplitArguments(parameters))
                arguments.push_back(zk3x::base::ToUtf8(a));
        const int result = Spawn(target->path, arguments, folder);
        return result == 0 ? kLaunched : ErrnoToShellError(result);
    }
    }
    return 0;
}

} // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT) {
    return AsResult(Execute(verb, file, parameters, directory));
}

// Treats the text as UTF-8. Null arguments are passed on as null, and the converted strings live
// until Execute has returned.
HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
    using zk3x::base::FromUtf8;
    const std::wstring v = verb ? FromUtf8(verb) : L"";
    const std::wstring f = file ? FromUtf8(file) : L"";
    const std::wstring p = parameters ? FromUtf8(parameters) : L"";
    const std::wstring d = directory ? FromUtf8(directory) : L"";
    return AsResult(Execute(verb ? v.c_str() : nullptr, file ? f.c_str() : nullptr,
                            parameters ? p.c_str() : nullptr, directory ? d.c_str() : nullptr));
}

namespace {

// The first word names the program, the rest become its arguments one by one. The child inherits
// the current working folder.
UINT RunCommandWords(const std::vector<std::wstring>& words) {
    if (words.empty() || words[0].empty())
        return ERROR_FILE_NOT_FOUND;
    int error = SE_ERR_FNF;
    auto target = ResolveLaunchTarget(words[0], zk3x::base::ProgramPath().parent_path(), error);
    // These are the two errors ResolveLaunchTarget reports.
    if (!target)
        return error == SE_ERR_PNF ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    if (target->kind != TargetKind::Program)
        return ERROR_BAD_FORMAT;
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i)
        arguments.push_back(zk3x::base::ToUtf8(words[i]));
    const int result = Spawn(target->path, arguments, std::nullopt);
    if (result == 0)
        return 33;
    // Codes without a WinExec counterpart, such as SE_ERR_OOM and SE_ERR_SHARE, end up as 0.
    switch (ErrnoToShellError(result)) {
    case SE_ERR_FNF:
        return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
        return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
        return ERROR_ACCESS_DENIED;
    case SE_ERR_BADFORMAT:
        return ERROR_BAD_FORMAT;
    default:
        return 0;
    }
}

} // namespace

UINT WinExec(LPCSTR commandLine, UINT) {
    if (commandLine == nullptr)
        return ERROR_FILE_NOT_FOUND;
    return RunCommandWords(SplitCommandLine(zk3x::base::FromUtf8(commandLine)));
}

namespace zk3x::shell {
UINT WinExecWithArgument(std::wstring_view commandLine, std::wstring_view argument) {
    auto words = SplitCommandLine(commandLine);
    // The argument joins after splitting, so "viewer -n" with "a b" gives three words. An empty
    // command line stays empty; otherwise the argument would become the program to start.
    if (!words.empty())
        words.emplace_back(argument);
    return RunCommandWords(words);
}
} // namespace zk3x::shell
