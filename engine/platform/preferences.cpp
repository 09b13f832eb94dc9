// The preference store on SQLite: one table of key → value (INTEGER or TEXT), WAL journal, every
// set its own autocommit transaction, statements prepared once. Damaged files are moved aside on
// open; failures at run time are logged and never thrown into game code.
#include "engine/platform/preferences.h"

#include <sqlite3.h>

#include <climits>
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

PreferenceStore* gCurrent = nullptr;

int PrimaryCode(int code) { return code & 0xff; }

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

// Why opening an existing file failed, and whether moving it aside can help.
struct OpenFailure {
    bool unreadable = false;  // damaged, not a database, or not ours: move it aside and start fresh
    std::string message;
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

// A failure of `what` on an existing file: damage and read errors mean "move it aside".
OpenFailure Failure(sqlite3* db, int code, std::string_view what) {
    int primary = PrimaryCode(code);
    bool unreadable = IsCorruption(code) || primary == SQLITE_FORMAT ||
                      (primary == SQLITE_IOERR && code != SQLITE_IOERR_NOMEM);
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {unreadable, fmt::format("{}: {}", what, message)};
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
        Log::Warning(fmt::format("preferences: the WAL journal is not available here (journal "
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
        throw std::runtime_error(fmt::format("cannot move the unreadable preference store {} "
                                             "aside to {}: {}",
                                             file.string(), target.string(), error.message()));
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path side = WithSuffix(file, suffix);
        if (!Exists(side)) continue;
        fs::rename(side, WithSuffix(target, suffix), error);
        if (error) {
            throw std::runtime_error(fmt::format("cannot move {} aside: {}", side.string(),
                                                 error.message()));
        }
    }
    return target;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------

PreferenceStore::PreferenceStore(fs::path file, sqlite3* db) : _path(std::move(file)), _db(db) {}

PreferenceStore::~PreferenceStore() {
    if (gCurrent == this) gCurrent = nullptr;
    for (sqlite3_stmt* statement : {_get, _has, _set, _delete, _deleteAll}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(_db);
}

int PreferenceStore::PrepareStatements() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_get, kSelectValue}, {&_has, kSelectExists},     {&_set, kUpsert},
        {&_delete, kDeleteKey}, {&_deleteAll, kDeleteAll},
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
            throw std::runtime_error(fmt::format("cannot create the folder for the preference "
                                                 "store {}: {}",
                                                 file.string(), error.message()));
        }
    }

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
            // A regular file SQLite cannot even open is unreadable to us; anything else (a
            // folder in the way, a missing permission on the folder) is not the file's fault.
            std::error_code ignored;
            failure.unreadable = failure.unreadable ||
                                 (existed && fs::is_regular_file(file, ignored) &&
                                  (PrimaryCode(rc) == SQLITE_CANTOPEN ||
                                   PrimaryCode(rc) == SQLITE_PERM));
            sqlite3_close_v2(db);
            return failure;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is accepted, closing must not checkpoint: that would write the -wal
        // into a damaged file and delete the -wal before it is moved aside.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        store.reset(new PreferenceStore(file, db));
        if (auto failure = Check(db)) {
            failure->unreadable = failure->unreadable && existed;
            return failure;
        }
        if (rc = store->PrepareStatements(); rc != SQLITE_OK) {
            // The table exists but is not shaped like ours: a file that is not a preference store.
            OpenFailure failure = Failure(db, rc, "not a preference store");
            failure.unreadable = existed && (failure.unreadable || PrimaryCode(rc) == SQLITE_ERROR);
            return failure;
        }
        if (auto failure = Tune(db, durability)) {
            failure->unreadable = failure->unreadable && existed;
            return failure;
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return std::nullopt;
    };

    auto failure = attempt();
    if (!failure) return store;
    store.reset();
    if (!failure->unreadable) {
        throw std::runtime_error(fmt::format("cannot open the preference store {}: {}",
                                             file.string(), failure->message));
    }

    const std::string problem = fmt::format("preference store {} is unreadable ({})",
                                            file.string(), failure->message);
    fs::path moved;
    try {
        moved = MoveAside(file);
    } catch (const std::runtime_error& error) {
        Log::Error(problem);
        throw std::runtime_error(fmt::format("{}; {}", problem, error.what()));
    }
    Log::Error(fmt::format("{}; moved it to {} and started a fresh store", problem,
                           moved.string()));

    failure = attempt();
    if (!failure) return store;
    store.reset();
    throw std::runtime_error(fmt::format("cannot create a fresh preference store {}: {}",
                                         file.string(), failure->message));
}

// ---- reads ----------------------------------------------------------------------------------

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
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
    StatementScope scope(_has);
    int rc = BindText(_has, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_has);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) ReportFailure(fmt::format("look up '{}'", key), rc);
    return false;
}

// ---- writes ---------------------------------------------------------------------------------

bool PreferenceStore::CommitSet(std::string_view key) {
    int rc = BindText(_set, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_set);
    if (rc == SQLITE_DONE) return true;
    ReportFailure(fmt::format("save '{}'", key), rc);
    return false;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    bool committed = false;
    {
        StatementScope scope(_set);
        int rc = sqlite3_bind_int(_set, 2, value);
        if (rc == SQLITE_OK) {
            committed = CommitSet(key);
        } else {
            ReportFailure(fmt::format("save '{}'", key), rc);
        }
    }
    if (committed && _writeListener) NotifyWrite(key, nlohmann::ordered_json(value));
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    bool committed = false;
    {
        StatementScope scope(_set);
        int rc = BindText(_set, 2, value);
        if (rc == SQLITE_OK) {
            committed = CommitSet(key);
        } else {
            ReportFailure(fmt::format("save '{}'", key), rc);
        }
    }
    if (committed && _writeListener) NotifyWrite(key, nlohmann::ordered_json(std::string(value)));
}

void PreferenceStore::DeleteKey(std::string_view key) {
    StatementScope scope(_delete);
    int rc = BindText(_delete, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_delete);
    if (rc != SQLITE_DONE) ReportFailure(fmt::format("delete '{}'", key), rc);
}

void PreferenceStore::DeleteAll() {
    StatementScope scope(_deleteAll);
    int rc = sqlite3_step(_deleteAll);
    if (rc != SQLITE_DONE) ReportFailure("delete all keys", rc);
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
    std::string message = fmt::format("preferences: could not {} in {}: {}", what,
                                      _path.string(), sqlite3_errmsg(_db));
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

void PlayerPrefs::Use(PreferenceStore* store) { gCurrent = store; }
PreferenceStore* PlayerPrefs::Current() { return gCurrent; }

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return RequireStore().GetInt(key, defaultValue);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return RequireStore().GetString(key, defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) { RequireStore().SetInt(key, value); }

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    RequireStore().SetString(key, value);
}

bool PlayerPrefs::HasKey(std::string_view key) { return RequireStore().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { RequireStore().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { RequireStore().DeleteAll(); }

}  // namespace engine
