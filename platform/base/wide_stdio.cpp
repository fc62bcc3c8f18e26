/*
 * Opens files by Windows paths and mode strings and prints wide text by Windows format strings, on
 * top of the C library of Linux. _wfopen chooses between a plain stream and the two translating
 * ones; the list of writer threads, guarded by g_writersLock, is shared by _wfopen, those threads
 * and an exit handler. The printing functions all pass through FormatWide, which rewrites the
 * format, formats in a fixed locale and returns a string that the callers copy, measure or write
 * out.
 */
#include "platform/base/wide_stdio.h"

#include "platform/base/wide_string.h"
#include "platform/base/windows_path.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <list>
#include <locale.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zk3x::base {
namespace {

// ---- text-mode streams ----
//
// The C library's wide stream functions work only on its own file streams,
// so a text-mode stream is an ordinary FILE on a descriptor that carries the
// translated bytes: for reading, a memory file with the whole file's text
// as it was at opening; for writing, a pipe whose other end a small thread
// drains into the file, turning LF into CR LF. _wfopen of a path waits until
// the writers of that path have put everything into it, so a file closed by
// one call is complete for the next.

std::string ReadTranslated(int fd, bool& ok) {
    // The file is read whole before translating, so a CR LF pair split between two chunks is still
    // seen as a pair.
    std::string raw;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            return {};
        }
        if (got == 0)
            break;
        raw.append(chunk, static_cast<std::size_t>(got));
    }
    std::string text;
    text.reserve(raw.size());
    // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    // Tells an empty file, which is fine, from a failed read, which also returns an empty string.
    ok = true;
    return text;
}

// One write may take only part of the data, so this goes on until nothing is left. False means
// that an unknown part may have been written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// The writer threads still at work: the path and the pipe end each drains.
struct Writer {
    std::string path;
    // The reading end. It also identifies the entry, which works because the descriptor stays open
    // as long as the entry is listed.
    int pipeFd;
};
// Guards g_writers. Closing is called with it held, so the descriptors it polls can't be closed
// meanwhile.
std::mutex g_writersLock;
std::condition_variable g_writersDone;
std::list<Writer> g_writers;

// A writer whose stream is closed but whose bytes are not all in the file
// yet; one whose stream is still open is not waited for (its owner may be
// the caller).
bool Closing(const Writer& writer) {
    // No events are asked for because poll reports POLLHUP regardless. On the reading end it
    // appears once the last writing end is closed, even with bytes still unread. The time-out of 0
    // makes this a mere look.
    pollfd poll{writer.pipeFd, 0, 0};
    return ::poll(&poll, 1, 0) == 1 && (poll.revents & POLLHUP) != 0;
}

// An empty path stands for every writer. The caller must not hold g_writersLock.
void WaitForWriters(const std::string& path) {
    std::unique_lock lock(g_writersLock);
    const auto pending = [&] {
        for (const Writer& writer : g_writers)
            if ((path.empty() || writer.path == path) && Closing(writer))
                return true;
        return false;
    };
    // Waiting releases the lock, which DrainIntoFile needs to take its entry off the list.
    while (pending())
        g_writersDone.wait_for(lock, std::chrono::milliseconds(5));
}

void WaitForAllWriters() {
    WaitForWriters({});
}

// Body of the writer thread, which owns both descriptors. It ends when the stream has been closed
// and the pipe is empty.
void DrainIntoFile(int pipeFd, int fileFd) {
    char chunk[4096];
    std::string out;
    for (;;) {
        const ssize_t got = ::read(pipeFd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means that no writing end is open any more.
        if (got <= 0)
            break;
        out.clear();
        // Each LF gets a CR in front, whatever precedes it: "a\nb" goes out as four bytes.
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n')
                out += '\r';
            out += chunk[i];
        }
        WriteAll(fileFd, out.data(), out.size());
    }
    ::close(fileFd);
    // The order matters. The file is finished before the entry goes, so a waiter that finds the
    // entry gone can open a complete file. The pipe is closed after the entry is removed and still
    // under the lock; otherwise a new pipe could get the same number while the old entry was
    // listed.
    std::lock_guard lock(g_writersLock);
    g_writers.remove_if([&](const Writer& writer) { return writer.pipeFd == pipeFd; });
    ::close(pipeFd);
    g_writersDone.notify_all();
}

// Takes over `fileFd` and closes it on the failure paths here. The caller gets the writing end of
// the pipe as a stream; closing that stream is what lets the thread finish.
FILE* OpenTextWriter(int fileFd, const std::string& path, const char* mode) {
    int ends[2];
    // Without O_CLOEXEC a program started meanwhile could inherit the writing end, and the thread
    // would never see the end of the pipe.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(fileFd);
        return nullptr;
    }
    FILE* file = ::fdopen(ends[1], mode);
    if (file == nullptr) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(fileFd);
        return nullptr;
    }
    {
        // Registered once, with the first writer. The threads are detached, so without this a
        // process that exits right after fclose could lose the last bytes.
        static const bool registered = [] { return std::atexit(&WaitForAllWriters) == 0; }();
        (void)registered;
        std::lock_guard lock(g_writersLock);
        // Listed before the thread starts; a quick thread could otherwise look for its entry
        // before it exists and leave it behind for good.
        g_writers.push_back(Writer{path, ends[0]});
    }
    std::thread(&DrainIntoFile, ends[0], fileFd).detach();
    return file;
}

// Takes over `fileFd` and closes it as soon as the text is read. Later changes to the file don't
// show in the stream.
FILE* OpenTextReader(int fileFd) {
    bool ok = false;
    const std::string text = ReadTranslated(fileFd, ok);
    ::close(fileFd);
    if (!ok)
        return nullptr;
    const int memory = ::memfd_create("zk3x-text", MFD_CLOEXEC);
    if (memory < 0)
        return nullptr;
    // Writing leaves the offset at the end, so without the lseek the stream would begin at its
    // end.
    if (!WriteAll(memory, text.data(), text.size()) || ::lseek(memory, 0, SEEK_SET) != 0) {
        ::close(memory);
        return nullptr;
    }
    FILE* file = ::fdopen(memory, "r");
    // Once fdopen succeeds the stream owns the descriptor; until then it must be closed here.
    if (file == nullptr)
        ::close(memory);
    return file;
}

// A parsed mode: `flags` for open and `stdioMode` for fdopen, which must agree on the direction.
// `stdioMode` points to a string literal, so nobody frees it.
struct OpenMode {
    int flags = 0;
    // Text is the default; only a 'b' turns it off.
    bool text = true;
    const char* stdioMode = nullptr;
};

// Turns a mode such as "r+b" into O_RDWR, no text translation and "r+". `out` is of use only when
// this returns true.
bool ParseMode(std::wstring_view mode, OpenMode& out) {
    // A comma would introduce an encoding (ccs=), which is refused. The test for an empty mode
    // must come before substr(1), which throws on an empty view.
    if (mode.find(L',') != std::wstring_view::npos || mode.empty())
        return false;
    bool plus = false;
    // The letters after the first may come in any order, and the last of b and t wins. N, S, R, T
    // and D are accepted without effect.
    for (wchar_t c : mode.substr(1)) {
        if (c == L'+')
            plus = true;
        else if (c == L'b')
            out.text = false;
        else if (c == L't')
            out.text = true;
        else if (c != L'N' && c != L'S' && c != L'R' && c != L'T' && c != L'D')
            return false;
    }
    switch (mode[0]) {
    case L'r':
        out.flags = plus ? O_RDWR : O_RDONLY;
        out.stdioMode = plus ? "r+" : "r";
        break;
    case L'w':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        out.stdioMode = plus ? "w+" : "w";
        break;
    case L'a':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        out.stdioMode = plus ? "a+" : "a";
        break;
    default:
        return false;
    }
    return true;
}

// ---- formats ----

// Switches the calling thread, while it lives, to one locale for every
// formatting: C numbers (a decimal point) and UTF-8 narrow text, the
// character set of this platform's 8-bit interfaces. Made once and kept for
// the life of the process.
class FormattingLocaleScope {
public:
    FormattingLocaleScope() {
        // Falls back to the plain "C" locale where "C.UTF-8" is not installed; the numbers come
        // out the same.
        static const locale_t formatting = [] {
            locale_t made = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
            return made != static_cast<locale_t>(0)
                       ? made
                       : ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        }();
        // uselocale changes the calling thread alone, where setlocale would change the whole
        // process. If no locale could be made, `previous_` stays 0 and the destructor has nothing
        // to restore.
        if (formatting != static_cast<locale_t>(0))
            previous_ = ::uselocale(formatting);
    }
    ~FormattingLocaleScope() {
        if (previous_ != static_cast<locale_t>(0))
            ::uselocale(previous_);
    }
    FormattingLocaleScope(const FormattingLocaleScope&) = delete;
    FormattingLocaleScope& operator=(const FormattingLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

} // namespace

// In Windows' wide formats %s and %c mean wide text and %S and %C narrow; the C library needs an l
// for wide text in either case. So "%s %hs %S %I64d" becomes "%ls %s %s %lld". Flags, width and
// precision are copied as they are.
std::wstring ToCLibraryPrintfFormat(std::wstring_view format) {
    std::wstring out;
    std::size_t i = 0;
    // Gives a zero past the end, so the code below can look ahead without testing the length.
    const auto at = [&](std::size_t k) { return k < format.size() ? format[k] : L'\0'; };
    while (i < format.size()) {
        if (format[i] != L'%') {
            out += format[i++];
            continue;
        }
        out += format[i++];
        if (at(i) == L'%') {
            out += format[i++];
            continue;
        }
        // The test for zero is needed because wcschr also finds the string's terminator.
        while (at(i) && std::wcschr(L"-+ #0", at(i)))
            out += format[i++];
        while ((at(i) >= L'0' && at(i) <= L'9') || at(i) == L'*')
            out += format[i++];
        if (at(i) == L'.') {
            out += format[i++];
            while ((at(i) >= L'0' && at(i) <= L'9') || at(i) == L'*')
                out += format[i++];
        }
        // Text conversions look at these two flags, the others at `length`, which is copied in
        // front of the conversion letter.
        bool wide = false, narrow = false;
        std::wstring length;
        for (;;) {
            if (at(i) == L'I' && at(i + 1) == L'6' && at(i + 2) == L'4') {
                length = L"ll";
                i += 3;
            } else if (at(i) == L'I' && at(i + 1) == L'3' && at(i + 2) == L'2') {
                // I32 is dropped, since int already has 32 bits.
                i += 3;
            } else if (at(i) == L'I') {
                length = L"z";
                ++i;
            } else if (at(i) == L'h') {
                narrow = true;
                length += L'h';
                ++i;
            } else if (at(i) == L'l') {
                wide = true;
                length += L'l';
                ++i;
            } else if (at(i) == L'w') {
                wide = true;
                ++i;
            } else if (at(i) == L'z' || at(i) == L'j' || at(i) == L't' || at(i) == L'L') {
                length += format[i++];
            } else {
                break;
            }
        }
        const wchar_t conversion = at(i);
        if (conversion != L'\0')
            ++i;
        switch (conversion) {
        case L's':
            out += narrow ? L"s" : L"ls";
            break;
        case L'S':
            out += wide ? L"ls" : L"s";
            break;
        case L'c':
            out += narrow ? L"c" : L"lc";
            break;
        case L'C':
            out += wide ? L"lc" : L"c";
            break;
        case L'\0':
            break;
        default:
            out += length;
            out += conversion;
            break;
        }
    }
    return out;
}

// Formats into a buffer that grows until the text fits. A null format or a text that can't be
// formatted gives an empty string.
std::wstring FormatWide(const wchar_t* format, va_list args) {
    if (format == nullptr)
        return {};
    const std::wstring translated = ToCLibraryPrintfFormat(format);
    FormattingLocaleScope numbers;
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // vswprintf uses up the list it is given, so each try needs a fresh copy.
        va_list copy;
        va_copy(copy, args);
        const int written = std::vswprintf(buffer.data(), buffer.size(), translated.c_str(), copy);
        va_end(copy);
        if (written >= 0)
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        // vswprintf returns a negative number for a small buffer and for text it can't convert
        // alike, without naming the size needed. The limit ends the tries: from 256 the buffer
        // grows fourfold eight times to 2^24 characters, and a failure at that size is final.
        if (buffer.size() >= (1u << 24))
            return {};
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace zk3x::base

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    using namespace zk3x::base;
    OpenMode open;
    if (path == nullptr || mode == nullptr || !ParseMode(mode, open)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string resolved = ResolveWindowsPath(std::wstring_view(path)).string();
    // Must come before open: O_TRUNC or a read could otherwise meet a file that a writer thread is
    // still filling.
    WaitForWriters(resolved);
    const int fd = ::open(resolved.c_str(), open.flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // Streams for both reading and writing go untranslated even in text mode, as the memory file
    // and the pipe each serve one direction.
    const bool update = std::strchr(open.stdioMode, '+') != nullptr;
    if (open.text && !update) {
        if ((open.flags & O_ACCMODE) == O_RDONLY)
            return OpenTextReader(fd);
        return OpenTextWriter(fd, resolved, open.stdioMode);
    }
    FILE* file = ::fdopen(fd, open.stdioMode);
    if (file == nullptr)
        ::close(fd);
    return file;
}

// `count` includes the terminator: "abc" needs 4. With 3 the buffer becomes an empty string, errno
// is ERANGE and the result is -1; nothing is cut short. On invalid arguments the buffer is not
// touched.
int vswprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const std::wstring text = zk3x::base::FormatWide(format, args);
    if (text.size() + 1 > count) {
        buffer[0] = L'\0';
        errno = ERANGE;
        return -1;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vswprintf_s(buffer, count, format, args);
    va_end(args);
    return result;
}

// The length without the terminator, found by formatting the text in full. A buffer for
// vswprintf_s needs one more.
int _vscwprintf(const wchar_t* format, va_list args) {
    if (format == nullptr)
        return -1;
    return static_cast<int>(zk3x::base::FormatWide(format, args).size());
}

int _scwprintf(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = _vscwprintf(format, args);
    va_end(args);
    return result;
}

int vfwprintf_s(FILE* stream, const wchar_t* format, va_list args) {
    if (stream == nullptr || format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const std::wstring text = zk3x::base::FormatWide(format, args);
    // The first wide output gives a stream its wide orientation for good, so narrow functions
    // can't be mixed in on the same stream, stdout included.
    if (std::fputws(text.c_str(), stream) < 0)
        return -1;
    return static_cast<int>(text.size());
}

int fwprintf_s(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfwprintf_s(stream, format, args);
    va_end(args);
    return result;
}

int wprintf_s(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfwprintf_s(stdout, format, args);
    va_end(args);
    return result;
}
