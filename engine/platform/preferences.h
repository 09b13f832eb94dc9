// The preference store: the game's progress and settings ("Level", "Lap", "Sound", ...) as
// integer or text values by text key, kept in one SQLite file and committed on every set, plus
// the static PlayerPrefs facade that game code calls. Main thread only. Not a general database:
// no ranges, no transactions spanning several keys.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// How much a committed set must survive. PowerLoss is the default: on our machines a flushed set
// measured 0.13-0.19 ms (median), affordable for the game's few writes; see bench_preferences.
enum class PreferenceDurability {
    // synchronous=FULL: every set is flushed to the disk before it returns, so it survives a
    // killed process and a power cut alike.
    PowerLoss,
    // synchronous=NORMAL: a killed or crashed process loses nothing committed, and no failure
    // corrupts the file; but a power cut or kernel crash may roll back the sets committed since
    // the last checkpoint (up to the whole WAL, ~1000 pages). About 0.02 ms a set.
    ProcessCrash,
};

class PreferenceStore {
public:
    // Called after every committed set with the key and the value (a JSON number or string).
    // Runs on the caller's thread inside the set; an exception it throws is logged, not passed on.
    using WriteListener =
        std::function<void(std::string_view key, const nlohmann::ordered_json& value)>;

    // Opens or creates the store at `file` (parent folders are created). A corrupt or unreadable
    // file is renamed to "<name>.corrupt-<UTC timestamp>" (with its -wal/-shm), logged as an
    // error, and a fresh store is created in its place. Throws std::runtime_error naming the path
    // only when no usable store can be created there (e.g. the folder is not writable).
    static std::unique_ptr<PreferenceStore> Open(
        const std::filesystem::path& file,
        PreferenceDurability durability = PreferenceDurability::PowerLoss);
    // Closes the file; uninstalls the store from PlayerPrefs if it is the current one.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The stored integer, or `defaultValue` when the key is missing, holds text, or a read fails.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // The stored text, or `defaultValue` when the key is missing, holds an integer, or a read
    // fails.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    // Stores an integer under `key` (replacing any value); committed before it returns. A failed
    // write (disk full, read-only, damaged file) is logged as an error naming the key.
    void SetInt(std::string_view key, int value);
    // Stores text under `key` (replacing any value); committed before it returns, as SetInt.
    void SetString(std::string_view key, std::string_view value);
    // Whether any value is stored under `key` (false when the read fails).
    bool HasKey(std::string_view key) const;
    // Removes `key` if present; committed before it returns.
    void DeleteKey(std::string_view key);
    // Removes every key; committed before it returns.
    void DeleteAll();

    // The file this store was opened on, as given to Open; valid for the store's lifetime.
    const std::filesystem::path& Path() const { return _path; }
    // Replaces the write listener; an empty function removes it.
    void SetWriteListener(WriteListener listener) { _writeListener = std::move(listener); }

private:
    PreferenceStore(std::filesystem::path file, sqlite3* db);

    // Prepares the cached statements; returns the SQLite result code.
    int PrepareStatements();

    // Upserts whatever is bound to _set's value parameter; true when committed.
    bool CommitSet(std::string_view key);
    void NotifyWrite(std::string_view key, const nlohmann::ordered_json& value);
    // Logs a failed statement: what was being done (naming the key) and SQLite's message.
    void ReportFailure(std::string_view what, int code) const;

    std::filesystem::path _path;
    sqlite3* _db = nullptr;         // owned; closed in the destructor
    sqlite3_stmt* _get = nullptr;   // the prepared statements below are owned and kept for the
    sqlite3_stmt* _has = nullptr;   // store's lifetime, so a read or write never re-parses SQL
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    WriteListener _writeListener;
};

// Static facade the game code uses: forwards to the store installed with Use(). Every call
// except Use/Current throws std::logic_error("no preference store is open") when none is.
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
};

}  // namespace engine
