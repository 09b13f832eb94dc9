// The preference store on SQLite: one table of key → value (INTEGER or TEXT), WAL journal, the
// sets since the last commit kept in memory and written in one transaction, statements prepared
// once. Files whose content is not ours are moved aside on open; a disk or permission problem
// leaves the file alone and is reported in plain words; failures at run time are logged and
// never thrown into game code.
#include "engine/platform/preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 2000;

// `value` has no declared type on purpose: a column without affinity keeps exactly what was
// bound, so the text "12" stays text and 12 stays an integer (a NUMERIC column would convert).
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectValue = "SELECT value FROM preferences WHERE key = ?1";
constexpr const char* kSelectExists = "SELECT 1 FROM preferences WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDeleteKey = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM preferences";
// IMMEDIATE takes the write lock at once, so a commit never fails half-way for want of it.
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";

PreferenceStore* gCurrent = nullptr;

int PrimaryCode(int code) {
    return code & 0xff;
}

bool IsCorruption(int code) {
    return PrimaryCode(code) == SQLITE_CORRUPT || PrimaryCode(code) == SQLITE_NOTADB;
}

// Resets a cached statement when the scope ends, so no read transaction stays open (an open one
// would pin an old snapshot and keep the WAL from being checkpointed).
class StatementScope {
  public:
    explicit StatementScope(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementScope() { sqlite3_reset(_statement); }
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

  private:
    sqlite3_stmt* _statement;
};

// Binds text that lives until the statement is reset. An empty view may have a null data(),
// which SQLite would bind as NULL: bind "" instead.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    return sqlite3_bind_text(statement, index, text.data() != nullptr ? text.data() : "",
                             static_cast<int>(text.size()), SQLITE_STATIC);
}

// Why opening a file failed, and whether moving it aside can help.
struct OpenFailure {
    bool notOurs = false;  // the content is damaged, not a database, or not ours: move it aside
    std::string message;
    int code = SQLITE_OK;  // SQLite's result code
    int systemError = 0;   // the errno of the last failed system call, when SQLite knows it
};

// Runs one statement to completion; `firstValue` receives the first column of the first row.
int Run(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (first && firstValue != nullptr) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            *firstValue = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A failure of `what`. Only what the file says (damage, not a database) means "move it aside":
// an I/O error, a full disk or a refused permission says nothing about the content.
OpenFailure Failure(sqlite3* db, int code, std::string_view what) {
    const bool notOurs = IsCorruption(code) || PrimaryCode(code) == SQLITE_FORMAT;
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {notOurs, fmt::format("{}: {}", what, message), code,
            db != nullptr ? sqlite3_system_errno(db) : 0};
}

// Checks an opened file: integrity, then our table (created when missing). Nothing here writes
// to a file that turns out damaged, so it is moved aside with exactly the bytes it had.
std::optional<OpenFailure> Check(sqlite3* db) {
    std::string verdict;
    if (int rc = Run(db, "PRAGMA quick_check", &verdict); rc != SQLITE_OK) {
        return Failure(db, rc, "integrity check");
    }
    if (verdict != "ok") return OpenFailure{true, "integrity check failed: " + verdict};
    if (int rc = Run(db, kCreateTable); rc != SQLITE_OK) return Failure(db, rc, "creating table");
    return std::nullopt;
}

// Sets the journal and sync mode of a file that passed Check.
std::optional<OpenFailure> Tune(sqlite3* db, PreferenceDurability durability) {
    std::string mode;
    if (int rc = Run(db, "PRAGMA journal_mode=WAL", &mode); rc != SQLITE_OK) {
        return Failure(db, rc, "setting the WAL journal");
    }
    if (mode != "wal") {
        Log::Warning(
            fmt::format("preferences: the WAL journal is not available here (journal "
                        "mode is '{}'); writes are still committed one by one",
                        mode));
    }
    const char* synchronous = durability == PreferenceDurability::PowerLoss
                                  ? "PRAGMA synchronous=FULL"
                                  : "PRAGMA synchronous=NORMAL";
    if (int rc = Run(db, synchronous); rc != SQLITE_OK) return Failure(db, rc, "synchronous mode");
    return std::nullopt;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

bool Exists(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(file, ignored));
}

// Renames `file` and its -wal/-shm/-journal to "<file>.corrupt-<stamp>[-n]" (they keep their
// suffix, so the moved copy still opens with its journal). Returns the new name of the file.
// A journal left behind could be replayed into the fresh store, so failing to move one throws.
fs::path MoveAside(const fs::path& file) {
    const fs::path base = WithSuffix(file, ".corrupt-" + UtcStamp());
    fs::path target = base;
    for (int n = 2; Exists(target) || Exists(WithSuffix(target, "-wal")); ++n) {
        target = WithSuffix(base, fmt::format("-{}", n));
    }
    std::error_code error;
    fs::rename(file, target, error);
    if (error) {
        throw std::runtime_error(
            fmt::format("cannot move the unreadable preference store {} "
                        "aside to {}: {}",
                        file.string(), target.string(), error.message()));
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path side = WithSuffix(file, suffix);
        if (!Exists(side)) continue;
        fs::rename(side, WithSuffix(target, suffix), error);
        if (error) {
            throw std::runtime_error(
                fmt::format("cannot move {} aside: {}", side.string(), error.message()));
        }
    }
    return target;
}

std::optional<std::string> CauseOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EROFS:
            return "the disk is read-only";
        case EACCES:
        case EPERM:
            return "permission denied";
        default:
            return std::nullopt;
    }
}

// The cause, in plain words, of a failure to open `file` that is not the content's fault: what
// the failed call said, else what the disk and the permissions of the file and its folder show.
std::string CauseOfFailure(const fs::path& file, int code, int systemError,
                           std::string_view detail) {
    if (auto cause = CauseOfErrno(systemError)) return *cause;
    if (PrimaryCode(code) == SQLITE_FULL) return "the disk is full";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0) {
        if ((disk.f_flag & ST_RDONLY) != 0) return "the disk is read-only";
        if (disk.f_bavail == 0) return "the disk is full";
    }
    if (access(folder.c_str(), X_OK) != 0) return "permission denied";
    if (Exists(file)) {
        if (access(file.c_str(), R_OK) != 0) return "permission denied";
        if (access(file.c_str(), W_OK) != 0) return "the file is read-only";
    }
    if (access(folder.c_str(), W_OK) != 0) return "the folder is read-only";
    if (PrimaryCode(code) == SQLITE_READONLY) return "the file is read-only";
    if (PrimaryCode(code) == SQLITE_PERM || PrimaryCode(code) == SQLITE_AUTH) {
        return "permission denied";
    }
    return std::string(detail);
}

PreferenceOpenError CannotOpen(const fs::path& file, std::string_view cause) {
    return PreferenceOpenError(fmt::format("cannot open the save at {}: {}", file.string(), cause));
}

// Takes the lock file beside `file` for this process (flock: released when the descriptor is
// closed or the process dies, so a crashed game never blocks the next) and writes our process id
// into it for the message a second game shows. Returns the descriptor.
int TakeLock(const fs::path& file) {
    const fs::path lock = WithSuffix(file, ".lock");
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file we may not write (a read-only folder that already has one) still locks.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        throw CannotOpen(file, CauseOfFailure(file, SQLITE_CANTOPEN, error, std::strerror(error)));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        char holder[32] = {};
        const ssize_t size = pread(fd, holder, sizeof holder - 1, 0);
        ::close(fd);
        if (error != EWOULDBLOCK) {
            throw CannotOpen(
                file, fmt::format("cannot lock {}: {}", lock.string(), std::strerror(error)));
        }
        const std::string pid = size > 0 ? std::string(holder, static_cast<size_t>(size)) : "";
        throw CannotOpen(file, pid.empty() ? std::string("another copy of the game is using it")
                                           : fmt::format("another copy of the game is using it "
                                                         "(process {})",
                                                         pid));
    }
    // Only the message of a second game needs the id: a failure to write it is ignored.
    const std::string pid = std::to_string(getpid());
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
    return fd;
}

// Owns a lock descriptor until it is handed to the store.
class HeldLock {
  public:
    explicit HeldLock(int fd) : _fd(fd) {}
    ~HeldLock() {
        if (_fd >= 0) ::close(_fd);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    int Release() { return std::exchange(_fd, -1); }

  private:
    int _fd;
};

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------

PreferenceStore::PreferenceStore(fs::path file, sqlite3* db, int lockFd)
    : _path(std::move(file)), _db(db), _lockFd(lockFd) {}

PreferenceStore::~PreferenceStore() {
    if (gCurrent == this) gCurrent = nullptr;
    if (HasUncommitted() && !Commit()) {
        Log::Error(
            fmt::format("preferences: closing {} with changes that could not be saved; "
                        "they are lost",
                        _path.string()));
    }
    for (sqlite3_stmt* statement :
         {_get, _has, _set, _delete, _deleteAll, _begin, _commit, _rollback}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(_db);
    if (_lockFd >= 0) ::close(_lockFd);
}

int PreferenceStore::PrepareStatements() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_get, kSelectValue},  {&_has, kSelectExists},    {&_set, kUpsert},
        {&_delete, kDeleteKey}, {&_deleteAll, kDeleteAll}, {&_begin, kBegin},
        {&_commit, kCommit},    {&_rollback, kRollback},
    };
    for (const auto& [statement, sql] : statements) {
        int rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file,
                                                       PreferenceDurability durability) {
    if (file.has_parent_path()) {
        std::error_code error;
        fs::create_directories(file.parent_path(), error);
        if (error) {
            const std::string cause =
                CauseOfErrno(error.value())
                    .value_or(fmt::format("cannot create its folder: {}", error.message()));
            throw CannotOpen(file, cause);
        }
    }
    HeldLock lock(TakeLock(file));

    std::unique_ptr<PreferenceStore> store;
    auto attempt = [&]() -> std::optional<OpenFailure> {
        store.reset();
        const bool existed = Exists(file);
        sqlite3* db = nullptr;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
#ifdef SQLITE_OPEN_EXRESCODE
        flags |= SQLITE_OPEN_EXRESCODE;
#endif
        int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            OpenFailure failure = Failure(db, rc, "opening");
            sqlite3_close_v2(db);
            return failure;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is accepted, closing must not checkpoint: that would write the -wal
        // into a damaged file and delete the -wal before it is moved aside.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        store.reset(new PreferenceStore(file, db, -1));
        // SQLite quietly opens a file it may not write read-only; nothing could be saved.
        if (sqlite3_db_readonly(db, "main") == 1) {
            return OpenFailure{false, "the file opened read-only", SQLITE_READONLY, 0};
        }
        if (auto failure = Check(db)) {
            failure->notOurs = failure->notOurs && existed;
            return failure;
        }
        if (rc = store->PrepareStatements(); rc != SQLITE_OK) {
            // The table exists but is not shaped like ours: a file that is not a preference store.
            OpenFailure failure = Failure(db, rc, "not a preference store");
            failure.notOurs = existed && (failure.notOurs || PrimaryCode(rc) == SQLITE_ERROR);
            return failure;
        }
        if (auto failure = Tune(db, durability)) {
            failure->notOurs = failure->notOurs && existed;
            return failure;
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    };
    auto accept = [&] {
        store->_lockFd = lock.Release();
        return std::move(store);
    };

    auto failure = attempt();
    if (!failure) return accept();
    store.reset();
    if (!failure->notOurs) {
        throw CannotOpen(
            file, CauseOfFailure(file, failure->code, failure->systemError, failure->message));
    }

    const std::string problem =
        fmt::format("preference store {} is unreadable ({})", file.string(), failure->message);
    fs::path moved;
    try {
        moved = MoveAside(file);
    } catch (const std::runtime_error& error) {
        Log::Error(problem);
        throw std::runtime_error(fmt::format("{}; {}", problem, error.what()));
    }
    Log::Error(
        fmt::format("{}; moved it to {} and started a fresh store", problem, moved.string()));

    failure = attempt();
    if (!failure) return accept();
    store.reset();
    throw CannotOpen(file,
                     CauseOfFailure(file, failure->code, failure->systemError, failure->message));
}

// ---- reads ----------------------------------------------------------------------------------

const std::optional<PreferenceStore::Value>* PreferenceStore::Pending(std::string_view key) const {
    auto it = _pending.find(key);
    if (it != _pending.end()) return &it->second;
    // After DeleteAll every key not set since reads as deleted.
    static const std::optional<Value> kDeleted;
    return _clearAll ? &kDeleted : nullptr;
}

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    if (const auto* pending = Pending(key)) {
        const int* value = *pending ? std::get_if<int>(&**pending) : nullptr;
        return value != nullptr ? *value : defaultValue;
    }
    StatementScope scope(_get);
    int rc = BindText(_get, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_get);
    if (rc == SQLITE_DONE) return defaultValue;
    if (rc != SQLITE_ROW) {
        ReportFailure(fmt::format("read '{}'", key), rc);
        return defaultValue;
    }
    if (sqlite3_column_type(_get, 0) != SQLITE_INTEGER) return defaultValue;
    const sqlite3_int64 value = sqlite3_column_int64(_get, 0);
    // Only SetInt writes integers, but the file may have been edited by hand.
    if (value < INT_MIN || value > INT_MAX) return defaultValue;
    return static_cast<int>(value);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    if (const auto* pending = Pending(key)) {
        const std::string* value = *pending ? std::get_if<std::string>(&**pending) : nullptr;
        return value != nullptr ? *value : std::string(defaultValue);
    }
    StatementScope scope(_get);
    int rc = BindText(_get, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_get);
    if (rc == SQLITE_ROW && sqlite3_column_type(_get, 0) == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_column_text(_get, 0);
        const int size = sqlite3_column_bytes(_get, 0);
        if (text != nullptr) return std::string(reinterpret_cast<const char*>(text), size);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportFailure(fmt::format("read '{}'", key), rc);
    return std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    if (const auto* pending = Pending(key)) return pending->has_value();
    StatementScope scope(_has);
    int rc = BindText(_has, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_has);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) ReportFailure(fmt::format("look up '{}'", key), rc);
    return false;
}

// ---- writes ---------------------------------------------------------------------------------

void PreferenceStore::Stage(std::string_view key, Value value) {
    auto it = _pending.find(key);
    if (it != _pending.end()) {
        it->second = std::move(value);
    } else {
        _pending.emplace(std::string(key), std::move(value));
    }
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    Stage(key, value);
    if (_writeListener) NotifyWrite(key, nlohmann::ordered_json(value));
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Stage(key, std::string(value));
    if (_writeListener) NotifyWrite(key, nlohmann::ordered_json(std::string(value)));
}

void PreferenceStore::SetValues(std::span<const std::pair<std::string_view, Value>> values) {
    // Staged together, so they share whichever commit comes next.
    for (const auto& [key, value] : values) Stage(key, value);
    if (!_writeListener) return;
    for (const auto& entry : values) {  // (clang 14 cannot capture a structured binding)
        std::visit([&](const auto& v) { NotifyWrite(entry.first, nlohmann::ordered_json(v)); },
                   entry.second);
    }
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = _pending.find(key);
    if (it != _pending.end()) {
        it->second.reset();
    } else {
        _pending.emplace(std::string(key), std::nullopt);
    }
}

void PreferenceStore::DeleteAll() {
    _pending.clear();
    _clearAll = true;
}

int PreferenceStore::WritePending() {
    if (_clearAll) {
        StatementScope scope(_deleteAll);
        if (int rc = sqlite3_step(_deleteAll); rc != SQLITE_DONE) return rc;
    }
    for (const auto& [key, value] : _pending) {
        sqlite3_stmt* statement = value ? _set : _delete;
        StatementScope scope(statement);
        int rc = BindText(statement, 1, key);
        if (rc == SQLITE_OK && value) {
            rc = std::holds_alternative<int>(*value)
                     ? sqlite3_bind_int(statement, 2, std::get<int>(*value))
                     : BindText(statement, 2, std::get<std::string>(*value));
        }
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
}

bool PreferenceStore::Commit() {
    if (!HasUncommitted()) return true;
    int rc = sqlite3_step(_begin);
    sqlite3_reset(_begin);
    if (rc == SQLITE_DONE) rc = WritePending();
    if (rc == SQLITE_DONE || rc == SQLITE_OK) {
        rc = sqlite3_step(_commit);
        sqlite3_reset(_commit);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(_db);
        if (sqlite3_get_autocommit(_db) == 0) {
            sqlite3_step(_rollback);
            sqlite3_reset(_rollback);
        }
        if (!_commitFailing) {
            _commitFailing = true;
            std::string keys;
            int listed = 0;
            for (const auto& entry : _pending) {
                if (listed++ == 8) {
                    keys += fmt::format(" and {} more", _pending.size() - 8);
                    break;
                }
                keys += fmt::format("{}'{}'", keys.empty() ? "" : ", ", entry.first);
            }
            if (_clearAll)
                keys = keys.empty() ? "the removal of every key"
                                    : keys + " (after removing every key)";
            Log::Warning(
                fmt::format("preferences: could not save {} in {}: {}{}; kept in memory "
                            "and saved again at the next commit",
                            keys, _path.string(), message,
                            IsCorruption(rc) ? " (the file is damaged; it is moved "
                                               "aside when the store is next opened)"
                                             : ""));
        }
        return false;
    }
    _pending.clear();
    _clearAll = false;
    if (_commitFailing) {
        _commitFailing = false;
        Log::Info(
            fmt::format("preferences: the changes kept in memory are saved in {}", _path.string()));
    }
    return true;
}

void PreferenceStore::NotifyWrite(std::string_view key, const nlohmann::ordered_json& value) {
    // A copy, so a listener may replace itself.
    WriteListener listener = _writeListener;
    try {
        listener(key, value);
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

void PreferenceStore::ReportFailure(std::string_view what, int code) const {
    std::string message = fmt::format("preferences: could not {} in {}: {}", what, _path.string(),
                                      sqlite3_errmsg(_db));
    if (IsCorruption(code)) {
        message += " (the file is damaged; it is moved aside when the store is next opened)";
    }
    Log::Error(message);
}

// ---- PlayerPrefs ----------------------------------------------------------------------------

namespace {

PreferenceStore& RequireStore() {
    if (gCurrent == nullptr) throw std::logic_error("no preference store is open");
    return *gCurrent;
}

}  // namespace

void PlayerPrefs::Use(PreferenceStore* store) {
    gCurrent = store;
}
PreferenceStore* PlayerPrefs::Current() {
    return gCurrent;
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return RequireStore().GetInt(key, defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return RequireStore().GetString(key, defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
    RequireStore().SetInt(key, value);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    RequireStore().SetString(key, value);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return RequireStore().HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    RequireStore().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    RequireStore().DeleteAll();
}

void PlayerPrefs::SetValues(
    std::span<const std::pair<std::string_view, PreferenceStore::Value>> values) {
    RequireStore().SetValues(values);
}

bool PlayerPrefs::Commit() {
    return gCurrent == nullptr || gCurrent->Commit();
}

}  // namespace engine
