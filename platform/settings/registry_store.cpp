/*
 * Keeps a tree of keys with typed values in one SQLite database and gives callers access to it as
 * transactions. Read, Write and TryWrite all go to Run, which takes the store's mutex, has State
 * open or reopen the database, begins a transaction and passes a StoreTransaction to the caller's
 * body. The transaction's methods return Win32-style codes and note SQLite failures in failure_,
 * from which Run then decides to retry, roll back or commit. A body can therefore run more than
 * once, so its effects outside the transaction must bear repeating. The mutex isn't recursive: a
 * body must not call back into the same store.
 */
#include "platform/settings/registry_store.h"

#include "platform/base/user_dirs.h"
#include "platform/base/win_errors.h"
#include "platform/settings/case_fold.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zk3x::settings {
namespace {

// Must stay equal to REG_SZ and REG_EXPAND_SZ in registry.h, since type numbers are stored as
// callers pass them.
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegExpandSz = 2;

// Compared with SQLite's user_version, which is 0 in a new database. Open writes the number as
// literal text ("user_version = 1") and only when it found 0, so a change here needs a change
// there too.
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;
// Tries in Run for a caller that may wait. The pauses between them are 5, 10, ... 45 ms, 225 ms in
// all, on top of the busy timeout that each try may use up.
constexpr int kAttempts = 10;

// Open inserts these as the rows with parent 0. A store already at kSchemaVersion skips that step,
// so a name added here reaches existing stores only if the version is raised as well.
constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// The tree is held by parent ids, with parent 0 for a root. The unique indexes on the folded names
// make names unique regardless of case, and SetValue's ON CONFLICT depends on vals_by_name.
// AUTOINCREMENT keeps the id of a deleted row from being given out again, so an old key id can't
// come to mean a new key, and rising value ids record the order of creation. No foreign key links
// vals to keys: deleting code must clear both tables itself.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS keys ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys (parent, folded)",
    "CREATE TABLE IF NOT EXISTS vals ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals (key, folded)",
};

// The low byte of an extended result code is its primary code, so SQLITE_BUSY_SNAPSHOT (517) masks
// to 5, SQLITE_BUSY, and counts as busy too.
bool IsBusy(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// These codes make Open and Run give the store up through Broken, where a busy code leads to
// another try.
bool IsDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// ROW and DONE count as success, so a caller for whom a missing row is an error must test for
// SQLITE_DONE before coming here. Codes not listed, such as SQLITE_IOERR, end up as
// ERROR_REGISTRY_IO_FAILED.
LONG MapResult(int rc) {
    switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// A prepared statement; every outside value goes in through Bind.
class Statement {
public:
    // A failed prepare stays in rc_: the Bind calls then do nothing and Step returns the error, so
    // callers need to check the result of Step alone.
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, like ?1 in the SQL, while the columns of Int and Text start at
    // 0.
    Statement& Bind(int index, std::int64_t value) {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary such as
    // FoldCase's result may be passed. The explicit size means that the text needs no terminator.
    Statement& BindText(int index, std::string_view text) {
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                      SQLITE_UTF8);
        return *this;
    }
    Statement& BindBlob(int index, std::string_view bytes) {
        // A zero-length blob needs a non-null pointer to be a blob, not NULL.
        static const char empty = 0;
        if (rc_ == SQLITE_OK)
            rc_ = sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &empty : bytes.data(),
                                      bytes.size(), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        // After SQLITE_DONE or an error the same result is returned again; a further sqlite3_step
        // would reset the statement and run it a second time.
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW)
            return rc_;
        rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    // Reads the raw bytes, so value data with NULs inside come back whole and one method serves
    // names and data alike. SQLite gives a null pointer for a zero-length blob, which becomes an
    // empty string. The size is asked for after the pointer, because fetching the pointer may
    // convert the column.
    std::string Text(int column) {
        const auto* p = sqlite3_column_blob(stmt_, column);
        const int n = sqlite3_column_bytes(stmt_, column);
        return p == nullptr ? std::string() : std::string(static_cast<const char*>(p), n);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

int Exec(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, which
// FindKey and CreateKey take as the starting key itself. The parts are views into `path` and must
// not outlive its text.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('\\', start);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > start)
            parts.push_back(path.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// What the current environment says about the store's place; a change means
// another store.
std::string EnvironmentSignature() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // The newline keeps "/a" with "/b" apart from "/a/b" with nothing. It also makes the result
    // non-empty, so it differs from State's initial signature and the first EnsureOpen counts as a
    // change. An unset variable and an empty one read the same.
    std::string s = config != nullptr ? config : "";
    s += '\n';
    s += home != nullptr ? home : "";
    return s;
}

} // namespace

bool IsStringType(DWORD type) {
    return type == kRegSz || type == kRegExpandSz;
}

// --- StoreTransaction --------------------------------------------------------

LONG StoreTransaction::Fail(int sqliteResult) {
    // The first failure is kept, as it is the cause of later ones. Run looks at it even when the
    // body ignored the returned code.
    if (failure_ == 0)
        failure_ = sqliteResult;
    return MapResult(sqliteResult);
}

LONG StoreTransaction::Root(std::string_view rootName, KeyId& out) {
    Statement s(db_, "SELECT id FROM keys WHERE parent = 0 AND folded = ?1");
    s.BindText(1, FoldCase(rootName));
    const int rc = s.Step();
    if (rc == SQLITE_ROW) {
        out = s.Int(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_INVALID_HANDLE) : Fail(rc);
}

// False also stands for a failed query; the failure is noted through Fail, so Run won't commit
// what a body did on the strength of that answer.
bool StoreTransaction::Exists(KeyId key) {
    Statement s(db_, "SELECT 1 FROM keys WHERE id = ?1");
    s.Bind(1, key);
    const int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc);
    return rc == SQLITE_ROW;
}

bool StoreTransaction::IsRoot(KeyId key) {
    Statement s(db_, "SELECT parent FROM keys WHERE id = ?1");
    s.Bind(1, key);
    const int rc = s.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Fail(rc);
    return rc == SQLITE_ROW && s.Int(0) == 0;
}

// Goes down one level per path part. `out` is set only when the whole path was found, and an empty
// path returns `from` without checking that it exists.
LONG StoreTransaction::FindKey(KeyId from, std::string_view path, KeyId& out) {
    KeyId current = from;
    for (std::string_view part : SplitPath(path)) {
        Statement s(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
        s.Bind(1, current).BindText(2, FoldCase(part));
        const int rc = s.Step();
        if (rc == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (rc != SQLITE_ROW)
            return Fail(rc);
        current = s.Int(0);
    }
    out = current;
    return ERROR_SUCCESS;
}

// Counts the steps up to the root: 0 for a root itself, 1 for a key directly below it. A key or
// ancestor without a row gives ERROR_FILE_NOT_FOUND.
LONG StoreTransaction::Depth(KeyId key, std::size_t& out) {
    out = 0;
    for (KeyId current = key;;) {
        Statement s(db_, "SELECT parent FROM keys WHERE id = ?1");
        s.Bind(1, current);
        const int rc = s.Step();
        if (rc == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (rc != SQLITE_ROW)
            return Fail(rc);
        current = s.Int(0);
        if (current == 0)
            return ERROR_SUCCESS;
        // A store damaged into a loop must not hold the caller for ever.
        if (++out > kMaxKeyDepth * 64)
            return ERROR_REGISTRY_CORRUPT;
    }
}

LONG StoreTransaction::CreateKey(KeyId from, std::string_view path, KeyId& out, bool& created) {
    KeyId current = from;
    created = false;
    const auto parts = SplitPath(path);
    // Every part is checked before the first insert. The length is in UTF-8 bytes, not characters.
    for (std::string_view part : parts)
        if (part.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    // Besides the limit, Depth proves that `from` still exists, without which new rows could hang
    // under a deleted parent. With `from` at depth 2, a path of three parts is checked as depth 5,
    // whether or not its keys exist already.
    if (!parts.empty()) {
        std::size_t depth = 0;
        if (LONG r = Depth(from, depth); r != ERROR_SUCCESS)
            return r;
        if (depth + parts.size() > kMaxKeyDepth)
            return ERROR_INVALID_PARAMETER;
    }
    // Once one part has been inserted, the parts after it lie below a new key and are inserted
    // too, so `created` ends up telling whether the last key is new.
    for (std::string_view part : parts) {
        const std::string folded = FoldCase(part);
        Statement find(db_, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
        find.Bind(1, current).BindText(2, folded);
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
            current = find.Int(0);
            created = false;
            continue;
        }
        if (rc != SQLITE_DONE)
            return Fail(rc);
        Statement insert(db_, "INSERT INTO keys (parent, name, folded) VALUES (?1, ?2, ?3)");
        insert.Bind(1, current).BindText(2, part).BindText(3, folded);
        const int irc = insert.Step();
        if (irc != SQLITE_DONE)
            return Fail(irc);
        // This is the id of the connection's latest insert; it belongs to the row above because
        // Run's mutex keeps other threads off the connection.
        current = sqlite3_last_insert_rowid(db_);
        created = true;
    }
    out = current;
    return ERROR_SUCCESS;
}

// Roots are refused with or without subkeys. An empty path deletes `from` itself.
LONG StoreTransaction::DeleteKey(KeyId from, std::string_view path, bool withSubkeys) {
    KeyId key = 0;
    if (LONG r = FindKey(from, path, key); r != ERROR_SUCCESS)
        return r;
    if (IsRoot(key))
        return ERROR_ACCESS_DENIED;
    // Must come before ClearKey, which removes subkeys without asking.
    if (!withSubkeys) {
        Statement s(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        s.Bind(1, key);
        const int rc = s.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    // Without this the key's values, and the rows of its subkeys, would stay behind with no key to
    // reach them by.
    if (LONG r = ClearKey(key); r != ERROR_SUCCESS)
        return r;
    Statement s(db_, "DELETE FROM keys WHERE id = ?1");
    s.Bind(1, key);
    const int rc = s.Step();
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : Fail(rc);
}

// Empties the key but keeps its own row. Values go first, while the key rows still describe the
// subtree; in the other order the second walk would find the key alone and leave its descendants'
// values behind.
LONG StoreTransaction::ClearKey(KeyId key) {
    static constexpr const char* kClear[] = {
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
        " SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
        " DELETE FROM vals WHERE key IN (SELECT id FROM sub)",
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL"
        " SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id)"
        " DELETE FROM keys WHERE id IN (SELECT id FROM sub) AND id <> ?1",
    };
    for (const char* sql : kClear) {
        Statement s(db_, sql);
        s.Bind(1, key);
        const int rc = s.Step();
        if (rc != SQLITE_DONE)
            return Fail(rc);
    }
    return ERROR_SUCCESS;
}

// The caller holds an id rather than a path, so a missing row is reported as a deleted key, not as
// a name that wasn't found.
LONG StoreTransaction::KeyName(KeyId key, std::string& out) {
    Statement s(db_, "SELECT name FROM keys WHERE id = ?1");
    s.Bind(1, key);
    const int rc = s.Step();
    if (rc == SQLITE_DONE)
        return ERROR_KEY_DELETED;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    out = s.Text(0);
    return ERROR_SUCCESS;
}

LONG StoreTransaction::SetValue(KeyId key, std::string_view name, DWORD type,
                                std::string_view data) {
    // Whether `key` exists isn't checked here, and the tables don't enforce it; a body that isn't
    // sure should ask Exists in the same transaction.
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    // An existing value keeps its place in the order and its first spelling.
    Statement s(db_, "INSERT INTO vals (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5)"
                     " ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type,"
                     " data = excluded.data");
    s.Bind(1, key).BindText(2, name).BindText(3, FoldCase(name)).Bind(4, type).BindBlob(5, data);
    const int rc = s.Step();
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : Fail(rc);
}

// `out.name` gets the stored spelling, which may differ in case from `name`. When nothing is found
// `out` is left as it was.
LONG StoreTransaction::GetValue(KeyId key, std::string_view name, StoredValue& out) {
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
    s.Bind(1, key).BindText(2, FoldCase(name));
    const int rc = s.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    out.name = s.Text(0);
    out.type = static_cast<DWORD>(s.Int(1));
    out.data = s.Text(2);
    return ERROR_SUCCESS;
}

LONG StoreTransaction::DeleteValue(KeyId key, std::string_view name) {
    Statement s(db_, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    s.Bind(1, key).BindText(2, FoldCase(name));
    const int rc = s.Step();
    if (rc != SQLITE_DONE)
        return Fail(rc);
    // A DELETE ends in SQLITE_DONE whether or not a row matched, so the change count tells the two
    // apart. It must be read before another statement changes it.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Ascending ids are creation order, which SetValue preserves by updating a row in place. After a
// failure `out` may hold the values read so far.
LONG StoreTransaction::Values(KeyId key, std::vector<StoredValue>& out) {
    out.clear();
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    s.Bind(1, key);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.push_back({s.Text(0), static_cast<DWORD>(s.Int(1)), s.Text(2)});
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : Fail(rc);
}

// `index` starts at 0: with three values, 2 gives the last and 3 gives ERROR_NO_MORE_ITEMS. OFFSET
// steps over the earlier rows on each call, so Values is the cheaper way to read them all.
LONG StoreTransaction::ValueAt(KeyId key, DWORD index, StoredValue& out) {
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id"
                     " LIMIT 1 OFFSET ?2");
    s.Bind(1, key).Bind(2, index);
    const int rc = s.Step();
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    out = {s.Text(0), static_cast<DWORD>(s.Int(1)), s.Text(2)};
    return ERROR_SUCCESS;
}

// The ORDER BY must match the one in SubkeyAt, so that a subkey has the same position in both.
LONG StoreTransaction::Subkeys(KeyId key, std::vector<StoredKey>& out) {
    out.clear();
    Statement s(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded, id");
    s.Bind(1, key);
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        out.push_back({s.Int(0), s.Text(1)});
    return rc == SQLITE_DONE ? static_cast<LONG>(ERROR_SUCCESS) : Fail(rc);
}

LONG StoreTransaction::SubkeyAt(KeyId key, DWORD index, StoredKey& out) {
    Statement s(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY folded, id"
                     " LIMIT 1 OFFSET ?2");
    s.Bind(1, key).Bind(2, index);
    const int rc = s.Step();
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return Fail(rc);
    out = {s.Int(0), s.Text(1)};
    return ERROR_SUCCESS;
}

// --- RegistryStore -----------------------------------------------------------

struct RegistryStore::State {
    // Held by Run for its whole course, the body included. The connection is opened with
    // SQLITE_OPEN_NOMUTEX, so this lock is what keeps two threads from using it at once.
    std::mutex lock;
    sqlite3* db = nullptr;
    pid_t owner = 0; // the process that opened `db`
    std::string signature;
    // Raised when the environment or the process changes, and handed to each StoreTransaction. Key
    // ids obtained under another number may belong to another database.
    std::uint64_t generation = 0;
    // A store found unusable stays so (and is reported once) until the
    // environment points elsewhere.
    bool broken = false;
    LONG brokenResult = ERROR_SUCCESS;
    // How long SQLite waits for another process's lock: kBusyTimeoutMs, or
    // 0 for a caller that must not wait.
    int busyMs = kBusyTimeoutMs;

    void Close() {
        // sqlite3_close_v2, because Open can get here while one of its own Statements is still
        // alive: the close is then completed when that is finalized, where sqlite3_close would
        // refuse.
        if (db != nullptr && owner == ::getpid())
            sqlite3_close_v2(db);
        // A connection inherited through fork() must not be used or closed
        // by the child; it is abandoned.
        db = nullptr;
    }

    // Gives the store up: EnsureOpen returns `result` from now on without trying or printing
    // again. Passing conditions such as a busy lock must not come here.
    LONG Broken(const std::filesystem::path& path, std::string why, LONG result) {
        // One line, whatever SQLite's diagnosis looks like.
        for (char& c : why)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(stderr,
                     "zk3x: the settings store %s %s; it is left untouched and settings are "
                     "unavailable (\"zk3xreg new-store\" starts a new one and keeps it beside)\n",
                     path.c_str(), why.c_str());
        Close();
        broken = true;
        brokenResult = result;
        return result;
    }

    LONG Open();
    LONG EnsureOpen();
};

// Expects `db` to be null. On ERROR_BUSY nothing stays open and `broken` is unset, so the caller
// can simply call again; the other errors mark the store broken.
LONG RegistryStore::State::Open() {
    std::filesystem::path path;
    try {
        path = Location();
    } catch (const base::UnsafeFolderError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        broken = true;
        brokenResult = ERROR_ACCESS_DENIED;
        return brokenResult;
    }
    // Created here, private, before SQLite sees it; its journal files take
    // the same mode. An existing file is never truncated or replaced.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        return Broken(path, std::string("can't be created (") + std::strerror(error) + ")",
                      error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN);
    }
    // A store someone else made (or a link to one) could carry their
    // commands into our activations: only a private file of ours is used.
    {
        const int check = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        const bool examined = check >= 0 && ::fstat(check, &status) == 0;
        if (check >= 0)
            ::close(check);
        // O_NOFOLLOW makes open fail with ELOOP on a link. In that case close wasn't called, so
        // errno is still the one from open.
        if (!examined && errno == ELOOP)
            return Broken(path, "is a symbolic link", ERROR_ACCESS_DENIED);
        if (examined && S_ISREG(status.st_mode) && status.st_uid != ::geteuid())
            return Broken(path,
                          "belongs to uid " + std::to_string(status.st_uid) + ", not to uid " +
                              std::to_string(::geteuid()),
                          ERROR_ACCESS_DENIED);
        // Tests all permission bits of group and others: 0640 leaves 040 and is refused, 0600
        // leaves 0.
        if (examined && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0)
            return Broken(path, "can be read by others (it must be private, mode 0600)",
                          ERROR_ACCESS_DENIED);
    }

    // SQLITE_OPEN_CREATE is left out because the file was made above with its private mode; SQLite
    // takes an empty file as a new database.
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Set before the result is checked: SQLite may return a handle even when opening fails, and
    // Close frees it only if `owner` is this process.
    owner = ::getpid();
    if (rc != SQLITE_OK) {
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return Broken(path, "can't be opened (" + why + ")", MapResult(rc));
    }
    // Run has set busyMs before EnsureOpen, so opening on behalf of TryWrite doesn't wait either.
    sqlite3_busy_timeout(db, busyMs);

    auto failed = [&](int code, const char* what) -> LONG {
        if (IsBusy(code)) {
            Close();
            return ERROR_BUSY; // transient: the caller tries again
        }
        std::string why = IsDamage(code) ? std::string("is damaged (") + sqlite3_errstr(code) + ")"
                                         : std::string(what) + " (" + sqlite3_errstr(code) + ")";
        return Broken(path, why, MapResult(code));
    };

    // Nothing is changed in a database that isn't ours: its tables must be
    // ours (or there must be none yet, a new store) before the journal mode
    // or anything else is touched.
    {
        // SQLite's own tables must be skipped: AUTOINCREMENT creates sqlite_sequence, and with it
        // in the list every store set up here would look foreign.
        Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                        "'sqlite_%'");
        bool foreign = false;
        // Reads to the end even after a foreign table, so that rc afterwards tells a complete list
        // from a failed read.
        for (rc = s.Step(); rc == SQLITE_ROW; rc = s.Step()) {
            const std::string table = s.Text(0);
            foreign = foreign || (table != "keys" && table != "vals");
        }
        if (rc != SQLITE_DONE)
            return failed(rc, "can't be read");
        if (foreign)
            return Broken(path, "is not a zk3x settings store", ERROR_BADDB);
    }
    {
        // WAL lets readers carry on while another process writes. The mode is remembered in the
        // file, while `synchronous` below belongs to the connection and is set at each opening.
        Statement s(db, "PRAGMA journal_mode = WAL");
        rc = s.Step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failed(rc, "can't be opened");
    }
    if (rc = Exec(db, "PRAGMA synchronous = NORMAL"); rc != SQLITE_OK)
        return failed(rc, "can't be opened");
    {
        // The first row is "ok" or the first problem found; the text is cut to 200 bytes for the
        // message.
        Statement s(db, "PRAGMA quick_check");
        rc = s.Step();
        if (rc != SQLITE_ROW)
            return failed(rc, "can't be checked");
        if (s.Text(0) != "ok")
            return Broken(path, "is damaged (" + s.Text(0).substr(0, 200) + ")",
                          ERROR_REGISTRY_CORRUPT);
    }

    // A store already set up needs no write lock to be opened, so a reader
    // is not held up by another process's long write.
    {
        // A failed read isn't reported here: it falls through to the locked path, which reads the
        // version again.
        Statement s(db, "PRAGMA user_version");
        if (s.Step() == SQLITE_ROW && s.Int(0) == kSchemaVersion)
            return ERROR_SUCCESS;
    }
    // Takes the write lock at once, so two processes that find a new store set it up one after the
    // other.
    if (rc = Exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return failed(rc, "can't be opened");
    auto abort = [&](int code, const char* what) {
        Exec(db, "ROLLBACK");
        return failed(code, what);
    };
    std::int64_t version = 0;
    {
        // Read again under the lock, as another process may have finished the setup in between.
        // The statements below then change nothing, thanks to IF NOT EXISTS and OR IGNORE.
        Statement s(db, "PRAGMA user_version");
        rc = s.Step();
        if (rc != SQLITE_ROW)
            return abort(rc, "can't be read");
        version = s.Int(0);
    }
    if (version > kSchemaVersion) {
        Exec(db, "ROLLBACK");
        return Broken(path,
                      "was written by a newer version (format " + std::to_string(version) + ")",
                      ERROR_BADDB);
    }
    for (const char* sql : kSchema)
        if (rc = Exec(db, sql); rc != SQLITE_OK)
            return abort(rc, "can't be set up");
    for (const char* root : kRoots) {
        Statement s(db, "INSERT OR IGNORE INTO keys (parent, name, folded) VALUES (0, ?1, ?2)");
        s.BindText(1, root).BindText(2, FoldCase(root));
        if (rc = s.Step(); rc != SQLITE_DONE)
            return abort(rc, "can't be set up");
    }
    if (version == 0)
        if (rc = Exec(db, "PRAGMA user_version = 1"); rc != SQLITE_OK)
            return abort(rc, "can't be set up");
    if (rc = Exec(db, "COMMIT"); rc != SQLITE_OK)
        return abort(rc, "can't be set up");
    return ERROR_SUCCESS;
}

LONG RegistryStore::State::EnsureOpen() {
    // After a fork the child drops the inherited connection and opens its own.
    if (db != nullptr && owner != ::getpid()) {
        Close();
        ++generation;
    }
    const std::string now = EnvironmentSignature();
    // When HOME changes from /a to /b, for example, the old connection is closed, a broken mark is
    // forgotten and the store is looked for afresh. This must precede the tests of `db` and
    // `broken`, which would otherwise answer for the old place.
    if (now != signature) {
        Close();
        broken = false;
        signature = now;
        ++generation;
    }
    if (db != nullptr)
        return ERROR_SUCCESS;
    if (broken)
        return brokenResult;
    return Open();
}

RegistryStore::RegistryStore() : state_(std::make_unique<State>()) {}

RegistryStore::~RegistryStore() {
    state_->Close();
}

RegistryStore& RegistryStore::Instance() {
    // Never destroyed: other static objects may still write settings while
    // the process ends; SQLite leaves a consistent file either way.
    static RegistryStore* store = new RegistryStore();
    return *store;
}

std::filesystem::path RegistryStore::Location() {
    return base::ConfigDir() / "registry.db";
}

LONG RegistryStore::Read(const Body& body) {
    return Run(false, body);
}
LONG RegistryStore::Write(const Body& body) {
    return Run(true, body);
}
// One attempt without waiting for another process's lock; ERROR_BUSY means that nothing was
// written. The wait for this process's own mutex remains.
LONG RegistryStore::TryWrite(const Body& body) {
    return Run(true, body, false);
}

LONG RegistryStore::Run(bool write, const Body& body, bool waitForLock) {
    std::lock_guard guard(state_->lock);
    State& st = *state_;
    LONG result = ERROR_BUSY;
    const int attempts = waitForLock ? kAttempts : 1;
    // A caller that must not wait (a server's main thread) gives up at once
    // on a lock another process holds, and the process's own lock above is
    // then held only for that one attempt.
    struct BusyWait {
        State& st;
        explicit BusyWait(State& state, bool wait) : st(state) {
            // `db` may still be null here; Open then applies busyMs itself.
            st.busyMs = wait ? kBusyTimeoutMs : 0;
            if (st.db != nullptr)
                sqlite3_busy_timeout(st.db, st.busyMs);
        }
        // Declared after the guard, so it is destroyed first and restores the timeout while the
        // mutex is still held, on every way out of Run.
        ~BusyWait() {
            if (st.busyMs != kBusyTimeoutMs && st.db != nullptr)
                sqlite3_busy_timeout(st.db, kBusyTimeoutMs);
            st.busyMs = kBusyTimeoutMs;
        }
    } busyWait{st, waitForLock};
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        result = st.EnsureOpen();
        if (result == ERROR_BUSY)
            continue;
        if (result != ERROR_SUCCESS)
            return result;

        // A writer takes the write lock up front; with a plain BEGIN it could read first and then
        // find at its first write that another process had got ahead. A reader takes no write
        // lock.
        int rc = Exec(st.db, write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (IsBusy(rc)) {
            result = ERROR_BUSY;
            continue;
        }
        if (rc != SQLITE_OK) {
            if (IsDamage(rc))
                return st.Broken(Location(), "is damaged", MapResult(rc));
            return MapResult(rc);
        }

        StoreTransaction tx(st.db, st.generation);
        try {
            result = body(tx);
        } catch (const std::bad_alloc&) {
            // An earlier failure is kept, so a busy one still leads to a retry; otherwise
            // SQLITE_NOMEM sends this through the rollback below.
            tx.failure_ = tx.failure_ != 0 ? tx.failure_ : SQLITE_NOMEM;
            result = ERROR_OUTOFMEMORY;
        }
        // Checked before `result`, since a body may have passed over a failed call. After a busy
        // failure the rollback undoes the attempt and the body starts from the beginning.
        if (tx.failure_ != 0) {
            Exec(st.db, "ROLLBACK");
            if (IsBusy(tx.failure_)) {
                result = ERROR_BUSY;
                continue;
            }
            if (IsDamage(tx.failure_))
                return st.Broken(Location(), "is damaged", result);
            return result;
        }
        if (write && result == ERROR_SUCCESS) {
            rc = Exec(st.db, "COMMIT");
            if (rc == SQLITE_OK)
                return ERROR_SUCCESS;
            // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
            Exec(st.db, "ROLLBACK");
            if (IsBusy(rc)) {
                result = ERROR_BUSY;
                continue;
            }
            if (IsDamage(rc))
                return st.Broken(Location(), "is damaged", MapResult(rc));
            return MapResult(rc);
        }
        // Reached by reads, which have nothing to keep, and by writes whose body returned an
        // error: a value set before a later FindKey gave ERROR_FILE_NOT_FOUND is undone if the
        // body returns that code.
        Exec(st.db, "ROLLBACK");
        return result;
    }
    // Every attempt ended in `continue`, so this is ERROR_BUSY.
    return result;
}

} // namespace zk3x::settings
