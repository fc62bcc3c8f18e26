// Named objects live in files below RuntimeDir()/objects, three per name:
//   <name>.guard   exclusive flock around every change of the shared state
//   <name>.holder  a shared flock by every process that holds a handle, so the
//                  name exists exactly while some process holds it (the kernel
//                  drops the locks of a process that dies); also the record
//                  of the object: its kind and, for a semaphore, the count
//   <name>.owner   a mutex only: an exclusive flock by the owning process,
//                  and a byte that stays 1 while it is owned, so that the
//                  next owner can tell that the previous one died
// Within a process all handles to a name share one object, which keeps the
// descriptors and the thread ownership of a mutex. The files stay behind when
// the last handle goes: a name nobody holds is free whatever its files say.
#include "platform/base/named_objects.h"

#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/user_dirs.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk3x::base {
namespace {

enum class Kind : std::uint32_t { Mutex = 1, Semaphore = 2 };

constexpr std::uint32_t kRecordMagic = 0x4A4F4B5A; // "ZKOJ"

struct Record {
    std::uint32_t magic;
    Kind kind;
    std::int32_t count;
    std::int32_t maximum;
};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~UniqueFd() { Close(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

int Flock(int fd, int operation) {
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

bool ReadRecord(int fd, Record& record) {
    return ::pread(fd, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
           record.magic == kRecordMagic;
}

bool WriteRecord(int fd, const Record& record) {
    return ::pwrite(fd, &record, sizeof record, 0) == static_cast<ssize_t>(sizeof record);
}

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ELOOP: // a planted link in place of one of our files
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
        return ERROR_DISK_FULL;
    default:
        return ERROR_GEN_FAILURE;
    }
}

UniqueFd OpenFile(const std::filesystem::path& path, bool create) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    return UniqueFd(::open(path.c_str(), flags, 0600));
}

std::filesystem::path ObjectsDir() {
    auto dir = RuntimeDir() / "objects";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    ::chmod(dir.c_str(), 0700);
    return dir;
}

// Serialises a change of the shared state: among the threads of this process
// by `local`, among processes by the guard file.
class GuardLock {
public:
    GuardLock(std::mutex& local, int fd) : local_(local), fd_(fd) { Flock(fd_, LOCK_EX); }
    ~GuardLock() { Flock(fd_, LOCK_UN); }
    GuardLock(const GuardLock&) = delete;
    GuardLock& operator=(const GuardLock&) = delete;

private:
    std::lock_guard<std::mutex> local_;
    int fd_;
};

class LocalMutex final : public KernelObject {
public:
    bool IsSignaled() const override { return owner_ == 0 || owner_ == GetCurrentThreadId(); }
    bool Acquire() override {
        owner_ = GetCurrentThreadId();
        ++recursion_;
        return false;
    }
    // With WaitLock() held.
    bool Release() {
        if (owner_ != GetCurrentThreadId() || recursion_ == 0)
            return false;
        if (--recursion_ == 0)
            owner_ = 0;
        return true;
    }

private:
    DWORD owner_ = 0;
    DWORD recursion_ = 0;
};

class LocalSemaphore final : public KernelObject {
public:
    LocalSemaphore(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}
    bool IsSignaled() const override { return count_ > 0; }
    bool Acquire() override {
        --count_;
        return false;
    }
    // With WaitLock() held.
    bool Release(LONG count, LONG* previous) {
        if (count > maximum_ - count_)
            return false;
        if (previous != nullptr)
            *previous = count_;
        count_ += count;
        return true;
    }

private:
    LONG count_;
    const LONG maximum_;
};

class NamedObject : public KernelObject {
public:
    NamedObject(Kind kind, UniqueFd guard, UniqueFd holder)
        : kind_(kind), guard_(std::move(guard)), holder_(std::move(holder)) {}
    Kind GetKind() const { return kind_; }
    bool SignaledElsewhere() const override { return true; }

protected:
    const Kind kind_;
    mutable std::mutex guardLock_;
    UniqueFd guard_;
    UniqueFd holder_; // shared flock held for the object's life
};

class NamedMutex final : public NamedObject {
public:
    NamedMutex(UniqueFd guard, UniqueFd holder, UniqueFd owner)
        : NamedObject(Kind::Mutex, std::move(guard), std::move(holder)), owner_(std::move(owner)) {}

    // The exclusive lock is taken here, and then belongs to the wait that
    // asked (Acquire or Unreserve follow under the same WaitLock()).
    bool IsSignaled() const override {
        const DWORD me = GetCurrentThreadId();
        if (ownerThread_ == me || reserved_)
            return true;
        if (ownerThread_ != 0)
            return false;
        reserved_ = Flock(owner_.get(), LOCK_EX | LOCK_NB) == 0;
        return reserved_;
    }

    bool Acquire() override {
        const DWORD me = GetCurrentThreadId();
        if (ownerThread_ == me) {
            ++recursion_;
            return false;
        }
        reserved_ = false;
        ownerThread_ = me;
        recursion_ = 1;
        char mark = 0;
        const bool abandoned = ::pread(owner_.get(), &mark, 1, 0) == 1 && mark == 1;
        mark = 1;
        (void)!::pwrite(owner_.get(), &mark, 1, 0);
        return abandoned;
    }

    void Unreserve() override {
        if (reserved_ && ownerThread_ == 0)
            Flock(owner_.get(), LOCK_UN);
        reserved_ = false;
    }

    // With WaitLock() held.
    bool Release() {
        if (ownerThread_ != GetCurrentThreadId() || recursion_ == 0)
            return false;
        if (--recursion_ == 0) {
            const char mark = 0;
            (void)!::pwrite(owner_.get(), &mark, 1, 0);
            ownerThread_ = 0;
            Flock(owner_.get(), LOCK_UN);
        }
        return true;
    }

private:
    UniqueFd owner_;        // declared after the holder: closed first
    DWORD ownerThread_ = 0; // guarded by WaitLock(), as are the two below
    DWORD recursion_ = 0;
    mutable bool reserved_ = false; // lock taken by IsSignaled, not yet owned
};

class NamedSemaphore final : public NamedObject {
public:
    NamedSemaphore(UniqueFd guard, UniqueFd holder)
        : NamedObject(Kind::Semaphore, std::move(guard), std::move(holder)) {}

    // Counts down at once (see NamedMutex); Unreserve gives the unit back.
    bool IsSignaled() const override {
        if (reserved_)
            return true;
        GuardLock guard(guardLock_, guard_.get());
        Record record;
        if (!ReadRecord(holder_.get(), record) || record.count <= 0)
            return false;
        --record.count;
        reserved_ = WriteRecord(holder_.get(), record);
        return reserved_;
    }

    bool Acquire() override {
        reserved_ = false;
        return false;
    }

    void Unreserve() override {
        if (!reserved_)
            return;
        reserved_ = false;
        GuardLock guard(guardLock_, guard_.get());
        Record record;
        if (ReadRecord(holder_.get(), record)) {
            ++record.count;
            WriteRecord(holder_.get(), record);
        }
    }

    // With WaitLock() held. Returns the error, or 0.
    DWORD Release(LONG count, LONG* previous) {
        GuardLock guard(guardLock_, guard_.get());
        Record record;
        if (!ReadRecord(holder_.get(), record))
            return ERROR_GEN_FAILURE;
        if (count > record.maximum - record.count)
            return ERROR_TOO_MANY_POSTS;
        const LONG before = record.count;
        record.count += count;
        if (!WriteRecord(holder_.get(), record))
            return ErrorFromErrno(errno);
        if (previous != nullptr)
            *previous = before;
        return 0;
    }

private:
    mutable bool reserved_ = false; // guarded by WaitLock()
};

// The named objects this process holds, by file name.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NamedObject>> objects;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry; // outlives static destructors
    return *registry;
}

constexpr std::size_t kMaxNameLength = MAX_PATH;

// The name as the programs wrote it, without the default namespace prefix.
std::string_view StripNamespace(std::string_view name) {
    constexpr std::string_view local = "Local\\";
    if (name.substr(0, local.size()) == local)
        name.remove_prefix(local.size());
    return name;
}

struct Request {
    Kind kind;
    bool openOnly;
    bool initialOwner = false;
    LONG initial = 0;
    LONG maximum = 0;
};

HANDLE CreateOrOpen(const char* rawName, const Request& request) {
    const std::string_view name = StripNamespace(rawName);
    if (name.size() > kMaxNameLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    const std::string key = NamedObjectFileName(name);

    auto& registry = TheRegistry();
    std::lock_guard registered(registry.lock);
    if (auto live = registry.objects[key].lock()) {
        if (live->GetKind() != request.kind) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // A second creation ignores the initial owner and counts, as Windows does.
        HANDLE handle = InsertObject(live);
        SetLastError(request.openOnly ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        return handle;
    }

    const auto dir = ObjectsDir();
    UniqueFd guard = OpenFile(dir / (key + ".guard"), true);
    if (!guard) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    Flock(guard.get(), LOCK_EX);
    struct Unlock {
        int fd;
        ~Unlock() { Flock(fd, LOCK_UN); }
    } unlockGuard{guard.get()};

    UniqueFd holder = OpenFile(dir / (key + ".holder"), !request.openOnly);
    if (!holder) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    // Nobody holds the name when we get it exclusively; a record left by a
    // process that has gone is then stale and is written anew.
    const bool fresh = Flock(holder.get(), LOCK_EX | LOCK_NB) == 0;
    if (fresh && request.openOnly) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    Record record{};
    if (fresh) {
        record = {kRecordMagic, request.kind, request.initial, request.maximum};
        if (::ftruncate(holder.get(), 0) != 0 || !WriteRecord(holder.get(), record)) {
            SetLastError(ErrorFromErrno(errno));
            return nullptr;
        }
    }
    // Under the guard nobody else converts or tests the holder lock, so giving
    // up the exclusive lock for the shared one opens no gap.
    Flock(holder.get(), LOCK_SH);
    if (!fresh && (!ReadRecord(holder.get(), record) || record.kind != request.kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }

    std::shared_ptr<NamedObject> object;
    if (request.kind == Kind::Mutex) {
        UniqueFd owner = OpenFile(dir / (key + ".owner"), true);
        if (!owner) {
            SetLastError(ErrorFromErrno(errno));
            return nullptr;
        }
        if (fresh) {
            const char mark = 0;
            (void)!::pwrite(owner.get(), &mark, 1, 0);
        }
        object =
            std::make_shared<NamedMutex>(std::move(guard), std::move(holder), std::move(owner));
    } else {
        object = std::make_shared<NamedSemaphore>(std::move(guard), std::move(holder));
    }
    registry.objects[key] = object;

    if (fresh && request.kind == Kind::Mutex && request.initialOwner) {
        std::lock_guard waits(WaitLock());
        if (object->IsSignaled())
            object->Acquire();
    }
    HANDLE handle = InsertObject(object);
    SetLastError(fresh || request.openOnly ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

bool ValidSemaphoreCounts(LONG initial, LONG maximum) {
    return maximum > 0 && initial >= 0 && initial <= maximum;
}

} // namespace

std::string NamedObjectFileName(std::string_view name) {
    // Letters, digits, '-' and '_' stand for themselves; every other byte,
    // '.', '/' and '%' included, is written %XX, so no name becomes a path.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string key;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            key += ch;
        } else {
            key += '%';
            key += kHex[c >> 4];
            key += kHex[c & 0xF];
        }
    }
    // File names have 255 bytes; long names keep a readable start and a hash
    // of the whole name.
    constexpr std::size_t kMaxKey = 180;
    if (key.size() > kMaxKey) {
        std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
        for (const char ch : name) {
            hash ^= static_cast<unsigned char>(ch);
            hash *= 0x100000001b3ull;
        }
        key.resize(kMaxKey - 17);
        while (!key.empty() &&
               key.find('%', key.size() >= 2 ? key.size() - 2 : 0) != std::string::npos)
            key.pop_back(); // don't cut an escape in half
        key += '~';
        for (int shift = 60; shift >= 0; shift -= 4)
            key += kHex[(hash >> shift) & 0xF];
    }
    return key;
}

} // namespace zk3x::base

using zk3x::base::CreateOrOpen;
using zk3x::base::Kind;
using zk3x::base::Request;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (name == nullptr || name[0] == '\0') {
        auto mutex = std::make_shared<zk3x::base::LocalMutex>();
        if (initialOwner) {
            std::lock_guard waits(zk3x::base::WaitLock());
            mutex->Acquire();
        }
        SetLastError(ERROR_SUCCESS);
        return zk3x::base::InsertObject(std::move(mutex));
    }
    Request request{Kind::Mutex, false};
    request.initialOwner = initialOwner != FALSE;
    return CreateOrOpen(name, request);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) {
    if (name == nullptr)
        return CreateMutexA(attributes, initialOwner, nullptr);
    return CreateMutexA(attributes, initialOwner, zk3x::base::ToUtf8(name).c_str());
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpen(name, Request{Kind::Mutex, true});
}

HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (name == nullptr)
        return OpenMutexA(access, inherit, nullptr);
    return OpenMutexA(access, inherit, zk3x::base::ToUtf8(name).c_str());
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = zk3x::base::ReferenceObject(mutex);
    bool released = false;
    {
        std::lock_guard waits(zk3x::base::WaitLock());
        if (auto local = std::dynamic_pointer_cast<zk3x::base::LocalMutex>(object)) {
            released = local->Release();
        } else if (auto named = std::dynamic_pointer_cast<zk3x::base::NamedMutex>(object)) {
            released = named->Release();
        } else {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (!released) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    zk3x::base::NotifyWaiters();
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    if (!zk3x::base::ValidSemaphoreCounts(initialCount, maximumCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_SUCCESS);
        return zk3x::base::InsertObject(
            std::make_shared<zk3x::base::LocalSemaphore>(initialCount, maximumCount));
    }
    Request request{Kind::Semaphore, false};
    request.initial = initialCount;
    request.maximum = maximumCount;
    return CreateOrOpen(name, request);
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name) {
    if (name == nullptr)
        return CreateSemaphoreA(attributes, initialCount, maximumCount, nullptr);
    return CreateSemaphoreA(attributes, initialCount, maximumCount,
                            zk3x::base::ToUtf8(name).c_str());
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpen(name, Request{Kind::Semaphore, true});
}

HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name) {
    if (name == nullptr)
        return OpenSemaphoreA(access, inherit, nullptr);
    return OpenSemaphoreA(access, inherit, zk3x::base::ToUtf8(name).c_str());
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = zk3x::base::ReferenceObject(semaphore);
    DWORD error = 0;
    {
        std::lock_guard waits(zk3x::base::WaitLock());
        if (auto local = std::dynamic_pointer_cast<zk3x::base::LocalSemaphore>(object)) {
            if (releaseCount <= 0)
                error = ERROR_INVALID_PARAMETER;
            else if (!local->Release(releaseCount, previousCount))
                error = ERROR_TOO_MANY_POSTS;
        } else if (auto named = std::dynamic_pointer_cast<zk3x::base::NamedSemaphore>(object)) {
            error = releaseCount <= 0 ? ERROR_INVALID_PARAMETER
                                      : named->Release(releaseCount, previousCount);
        } else {
            error = ERROR_INVALID_HANDLE;
        }
    }
    if (error != 0) {
        SetLastError(error);
        return FALSE;
    }
    zk3x::base::NotifyWaiters();
    return TRUE;
}
