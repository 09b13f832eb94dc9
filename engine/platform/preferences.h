// The preference store: the game's progress and settings ("Level", "Lap", "Sound", ...) as
// integer or text values by text key, kept in one SQLite file, plus the static PlayerPrefs facade
// that game code calls. Sets are collected in memory and written by Commit() in one transaction
// (the game commits once at the end of every frame, on quit and on going to the background), so
// the values of one change reach the disk together or not at all. One running game owns a store:
// a lock file beside it refuses a second. Main thread only. Not a general database: no ranges.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// How much a commit must survive. PowerLoss is the default: a commit is one flush to the disk,
// and the game commits at most once a frame (see bench_preferences).
enum class PreferenceDurability {
    // synchronous=FULL: every commit is flushed to the disk before it returns, so it survives a
    // killed process and a power cut alike.
    PowerLoss,
    // synchronous=NORMAL: a killed or crashed process loses nothing committed, and no failure
    // corrupts the file; but a power cut or kernel crash may roll back the commits made since
    // the last checkpoint (up to the whole WAL, ~1000 pages).
    ProcessCrash,
};

// A store that cannot be opened without putting what the file holds at risk: the disk is full or
// read-only, a permission is missing, or another running game holds the save. The message is
// plain ("cannot open the save at PATH: the disk is full"); the file is left exactly as it was.
class PreferenceOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PreferenceStore {
  public:
    // A stored value: an integer or a text.
    using Value = std::variant<int, std::string>;

    // Called after every set with the key and the value (a JSON number or string), once the value
    // is what reads return (it reaches the disk at the next Commit). Runs on the caller's thread
    // inside the set; an exception it throws is logged, not passed on.
    using WriteListener =
        std::function<void(std::string_view key, const nlohmann::ordered_json& value)>;

    // Opens or creates the store at `file` (parent folders are created) and takes the lock file
    // "<file>.lock" for the store's lifetime. A file whose content is not a preference store
    // (damaged, not a database, another program's database) is renamed to
    // "<name>.corrupt-<UTC timestamp>" (with its -wal/-shm), logged as an error, and a fresh store
    // is created in its place. Anything else that keeps the store from opening (a full or
    // read-only disk, a missing permission, an I/O error, the lock held by another running game)
    // leaves the file untouched and throws PreferenceOpenError naming the path and the cause.
    // Throws std::runtime_error when a damaged file cannot be moved aside.
    static std::unique_ptr<PreferenceStore> Open(
        const std::filesystem::path& file,
        PreferenceDurability durability = PreferenceDurability::PowerLoss);
    // Commits what is left, closes the file and releases the lock; uninstalls the store from
    // PlayerPrefs if it is the current one. Values that cannot be committed are logged as lost.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // Reads see every set and delete made so far, committed or not.
    // The stored integer, or `defaultValue` when the key is missing, holds text, or a read fails.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // The stored text, or `defaultValue` when the key is missing, holds an integer, or a read
    // fails.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Stores an integer under `key` (replacing any value) until the next Commit writes it.
    void SetInt(std::string_view key, int value);
    // Stores text under `key` (replacing any value), as SetInt.
    void SetString(std::string_view key, std::string_view value);
    // Stores several values that make one change (the level index and the lap of a won level):
    // they are committed in the same transaction, whenever the commit comes.
    void SetValues(std::span<const std::pair<std::string_view, Value>> values);
    void SetValues(std::initializer_list<std::pair<std::string_view, Value>> values) {
        SetValues(std::span(values.begin(), values.size()));
    }
    // Whether any value is stored under `key` (false when the read fails).
    bool HasKey(std::string_view key) const;
    // Removes `key` if present, at the next Commit as a set.
    void DeleteKey(std::string_view key);
    // Removes every key, at the next Commit as a set.
    void DeleteAll();

    // Writes every set and delete made since the last successful commit in one transaction: all
    // of them reach the file or none does. True when nothing is left to write. A failure (disk
    // full, read-only, damaged file) keeps the values in memory for the next commit and logs one
    // warning naming the keys and the path; a later success logs that they were saved.
    bool Commit();
    // Whether sets or deletes are waiting for a commit.
    bool HasUncommitted() const { return _clearAll || !_pending.empty(); }

    // The file this store was opened on, as given to Open; valid for the store's lifetime.
    const std::filesystem::path& Path() const { return _path; }
    // Replaces the write listener; an empty function removes it.
    void SetWriteListener(WriteListener listener) { _writeListener = std::move(listener); }

  private:
    PreferenceStore(std::filesystem::path file, sqlite3* db, int lockFd);

    // Prepares the cached statements; returns the SQLite result code.
    int PrepareStatements();

    // The uncommitted entry for `key`: nullptr when there is none; an empty optional for a key
    // deleted since the last commit.
    const std::optional<Value>* Pending(std::string_view key) const;
    void Stage(std::string_view key, Value value);
    // Runs the pending writes inside an open transaction; the SQLite result code.
    int WritePending();
    void NotifyWrite(std::string_view key, const nlohmann::ordered_json& value);
    // Logs a failed statement: what was being done (naming the key) and SQLite's message.
    void ReportFailure(std::string_view what, int code) const;

    std::filesystem::path _path;
    sqlite3* _db = nullptr;        // owned; closed in the destructor
    int _lockFd = -1;              // the held lock file; closed (released) in the destructor
    sqlite3_stmt* _get = nullptr;  // the prepared statements below are owned and kept for the
    sqlite3_stmt* _has = nullptr;  // store's lifetime, so a read or write never re-parses SQL
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    // Uncommitted sets (a value) and deletes (empty) by key, and whether DeleteAll came first.
    std::map<std::string, std::optional<Value>, std::less<>> _pending;
    bool _clearAll = false;
    bool _commitFailing = false;  // the last commit failed and was reported
    WriteListener _writeListener;
};

// Static facade the game code uses: forwards to the store installed with Use(). Every call
// except Use, Current and Commit throws std::logic_error("no preference store is open") when
// none is.
class PlayerPrefs {
  public:
    // Installs `store` (not owned; must outlive its use here, or be uninstalled). nullptr
    // uninstalls. A store that is destroyed uninstalls itself.
    static void Use(PreferenceStore* store);
    // The installed store, or nullptr.
    static PreferenceStore* Current();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void SetValues(
        std::span<const std::pair<std::string_view, PreferenceStore::Value>> values);
    // Commits the installed store (PreferenceStore::Commit); true when there is none.
    static bool Commit();
};

}  // namespace engine
