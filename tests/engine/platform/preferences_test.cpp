// Tests of the preference store: values and types, persistence, the write listener, the
// PlayerPrefs facade, the lock that keeps a second game off the save, survival of a writer
// killed mid-write, recovery from damaged files, saves that cannot be opened without risk, and
// failed writes that must not reach game code nor lose anything.
#include "engine/platform/preferences.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---- helpers --------------------------------------------------------------------------------

using testsupport::LogCapture;

// The stream iterators read up to the end of the stream, so NUL bytes and line ends come back as
// they are. A file that can't be opened gives an empty string, not an exception, so callers must
// make the file readable before they compare its contents.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating rewrites the existing file in place instead of replacing it with a new one. A store
// that already has the file open therefore sees the new bytes, which the test of damage found
// while running depends on. The stream closes on return, so the next open reads the complete
// contents.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The standard fixes the output of std::mt19937 for a given seed, so a seed gives the same bytes
// on every run and a failing case can be repeated. Different seeds keep the damaged files of one
// test apart.
std::string Garbage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// Files in `dir` named "<name>.corrupt-..." (without the moved -wal/-shm).
std::vector<fs::path> MovedAside(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> moved;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        // SQLite's side files are moved along with the database. Leaving them out makes the result
        // one entry per damaged file, which the tests count.
        const bool journal = file.ends_with("-wal") || file.ends_with("-shm");
        if (file.starts_with(name + ".corrupt-") && !journal) moved.push_back(entry.path());
    }
    return moved;
}

// Runs SQLite's own quick check on `file` with a separate connection (closed on return).
std::string QuickCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    // This text stays if the open fails, so a caller comparing with "ok" fails with a readable
    // reason.
    std::string verdict = "cannot open";
    // Without SQLITE_OPEN_CREATE a missing file is an error. With it, SQLite would make an empty
    // database, which would pass the check as "ok".
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
        if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a connection even when the open fails, so it is closed on both
    // paths. Closing a null one does nothing.
    sqlite3_close_v2(db);
    return verdict;
}

// A real store file with `count` keys "k<i>" holding 200 characters each (several pages).
void BuildStore(const fs::path& file, int count) {
    // There is no Commit() here: the sets are pending until the store is destroyed on return,
    // which commits them and releases the lock. Callers can then read or damage a complete file.
    // With 500 keys the values alone take 500 * 200 = 100000 bytes, far more than the few
    // 4096-byte pages the damage tests need.
    auto store = PreferenceStore::Open(file);
    for (int i = 0; i < count; ++i) store->SetString(fmt::format("k{}", i), std::string(200, 'v'));
}

// Eight bytes are well below the size up to which a pipe write is atomic, so a writer killed at
// any moment has sent a whole message or none and the parent never has to piece one together.
// _exit leaves the forked child without running the test code above it.
void Announce(int fd, int64_t message) {
    if (write(fd, &message, sizeof message) != sizeof message) _exit(4);
}

// Forks a child process that runs `body` with the write end of a pipe to the parent; `body` ends
// the child with _exit (a child whose body returns ends with status 5). In the parent: the child's
// id in `child` and the read end of the pipe in `fromChild`. A failed pipe or fork fails the test.
void ForkWithPipe(const std::function<void(int toParent)>& body, pid_t& child, int& fromChild) {
    // ASSERT_ macros return from the function they stand in, which therefore has to be void. That
    // is why the results go out by reference and why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, without which they would go on with an invalid child id or pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        body(pipeFds[1]);
        // Returning from here would let the child carry on with the rest of the test as a second
        // copy of the test program.
        _exit(5);
    }
    // The parent must drop its own copy of the write end. As long as one is open, read() waits for
    // more data instead of reporting the end, and the loops that drain the pipe would hang after
    // the child is gone.
    close(pipeFds[1]);
    fromChild = pipeFds[0];
}

// In the parent: everything the child writes to the pipe until it closes it, then the child's
// wait status.
std::string ReadToEndAndWait(pid_t child, int fromChild, int& status) {
    std::string text;
    char buffer[4096];
    // The pipe is drained before the wait. A child with more to say than the pipe can hold blocks
    // in write(), so waiting for its exit first would leave both processes stuck.
    for (ssize_t n; (n = read(fromChild, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(fromChild);
    // Gives the caller a defined value even if waitpid fails.
    status = 0;
    waitpid(child, &status, 0);
    return text;
}

// Uses the overload that reports through an error code, so a path that can't be examined counts as
// absent instead of throwing out of the test.
bool Exists(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(file, ignored);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own scratch
// folder. Stores that are local to a test body are destroyed before the fixture, and so before the
// folder object they write into.
class PreferenceStoreTest : public ::testing::Test {
  protected:
    // Gives the path without creating anything there; the first Open() does that. Tests that look
    // for moved files pass the same name, "prefs.db", to MovedAside.
    fs::path File() const { return dir_.Path() / "prefs.db"; }
    const fs::path& Dir() const { return dir_.Path(); }

  private:
    engine::testsupport::ScratchDir dir_{"prefs"};
};

// ---- values ---------------------------------------------------------------------------------

TEST_F(PreferenceStoreTest, MissingKeysGiveTheDefault) {
    auto store = PreferenceStore::Open(File());
    EXPECT_EQ(store->GetInt("Level"), 0);
    EXPECT_EQ(store->GetInt("Level", 5), 5);
    EXPECT_EQ(store->GetString("Name"), "");
    EXPECT_EQ(store->GetString("Name", "Player"), "Player");
    // The reads above passed a default for this key, and that must not have stored it.
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->Path(), File());
}

TEST_F(PreferenceStoreTest, IntegersRoundTripAndReadAsMissingText) {
    auto store = PreferenceStore::Open(File());
    // The fallback 7 used below is not in this list, so a value that was lost can't pass for one
    // that was read back. INT_MIN and INT_MAX show that the full range of int is kept.
    for (int value : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(value);
        store->SetInt("Level", value);
        EXPECT_EQ(store->GetInt("Level", 7), value);
        EXPECT_TRUE(store->HasKey("Level"));
        EXPECT_EQ(store->GetString("Level", "not text"), "not text") << "an int is not text";
    }
}

TEST_F(PreferenceStoreTest, TextRoundTripsExactlyAndReadsAsMissingInteger) {
    auto store = PreferenceStore::Open(File());
    const std::string cases[] = {
        "",  // empty text is a value, not a missing key
        "Player One",
        "12",                                                  // looks like a number but stays text
        " 7 ",                                                 // as does this
        "h\xC3\xA9llo \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC",  // UTF-8
        std::string("a\0b", 3),                                // embedded NUL
        std::string(100000, 'x'),                              // spans overflow pages
    };
    for (const std::string& value : cases) {
        // Cuts the trace to 20 characters, so that a failure on the last case doesn't print 100000
        // of them.
        SCOPED_TRACE(value.substr(0, 20));
        store->SetString("Name", value);
        // No case equals "default", so this tells the stored empty text apart from a missing key,
        // which would give the fallback.
        EXPECT_EQ(store->GetString("Name", "default"), value);
        EXPECT_TRUE(store->HasKey("Name"));
        // A store that converted text would return 12 for "12" and 7 for " 7 ". Getting -5 shows
        // that the stored type decides, not what the text looks like.
        EXPECT_EQ(store->GetInt("Name", -5), -5) << "text is never read as an integer";
    }
}

TEST_F(PreferenceStoreTest, KeysAreExactTextIncludingEmptyAndCase) {
    auto store = PreferenceStore::Open(File());
    store->SetInt("Level", 1);
    store->SetInt("level", 2);
    store->SetInt("", 3);
    // The explicit length of 3 keeps the NUL and the "b". Built from the plain literal, the string
    // would end after "a" and the test would show nothing.
    store->SetInt(std::string("a\0b", 3), 4);
    store->SetInt("\xE5\x85\xB3\xE5\x8D\xA1", 5);
    EXPECT_EQ(store->GetInt("Level"), 1);
    EXPECT_EQ(store->GetInt("level"), 2);
    EXPECT_EQ(store->GetInt(""), 3);
    EXPECT_EQ(store->GetInt(std::string_view()), 3) << "a null view is the empty key";
    EXPECT_EQ(store->GetInt(std::string("a\0b", 3)), 4);
    // No key "a" was set. Reading 4 here would mean that the key with the NUL had been stored or
    // looked up as "a".
    EXPECT_EQ(store->GetInt("a"), 0) << "a key is not cut at an embedded NUL";
    EXPECT_EQ(store->GetInt("\xE5\x85\xB3\xE5\x8D\xA1"), 5);
}

TEST_F(PreferenceStoreTest, OverwriteReplacesValueAndType) {
    auto store = PreferenceStore::Open(File());
    store->SetInt("Lap", 3);
    store->SetInt("Lap", 4);
    EXPECT_EQ(store->GetInt("Lap"), 4);
    store->SetString("Lap", "four");
    // A key holds one value, and the latest set decides its type as well. Getting 4 here would
    // mean the old integer lived on beside the text.
    EXPECT_EQ(store->GetInt("Lap", -1), -1);
    EXPECT_EQ(store->GetString("Lap"), "four");
    store->SetInt("Lap", 5);
    EXPECT_EQ(store->GetString("Lap", "none"), "none");
    EXPECT_EQ(store->GetInt("Lap"), 5);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAll) {
    auto store = PreferenceStore::Open(File());
    store->SetInt("Level", 3);
    store->SetString("Sound", "on");
    store->SetInt("Lap", 2);
    store->DeleteKey("Level");
    store->DeleteKey("NeverSet");  // deleting a missing key is fine
    EXPECT_FALSE(store->HasKey("Level"));
    EXPECT_EQ(store->GetInt("Level", 9), 9);
    EXPECT_TRUE(store->HasKey("Sound"));
    store->DeleteAll();
    // This key was never deleted by name, so it shows that DeleteAll() reaches keys DeleteKey()
    // didn't touch.
    EXPECT_FALSE(store->HasKey("Sound"));
    EXPECT_FALSE(store->HasKey("Lap"));
    store->SetInt("Level", 1);  // still usable afterwards
    EXPECT_EQ(store->GetInt("Level"), 1);
}

TEST_F(PreferenceStoreTest, ValuesAndTypesSurviveReopening) {
    {
        // The inner scope closes this store before the second Open(). While it lived, its lock
        // would make that call throw.
        auto store = PreferenceStore::Open(File());
        store->SetInt("Level", 12);
        // The same digits as "Level" but as text, so after reopening the two keys differ by their
        // stored type alone.
        store->SetString("Lap", "12");
        store->SetString("Name", "");
        store->SetInt("Gone", 1);
        store->DeleteKey("Gone");
    }
    // Set up before the second Open(), so that an error logged during the open is seen. An empty
    // list at the end means that ordinary reopening needs no recovery.
    LogCapture capture(LogCapture::Echo::Keep);
    auto store = PreferenceStore::Open(File());
    EXPECT_EQ(store->GetInt("Level"), 12);
    EXPECT_EQ(store->GetString("Lap"), "12");
    EXPECT_EQ(store->GetInt("Lap", -1), -1) << "text stays text on disk";
    EXPECT_TRUE(store->HasKey("Name"));
    EXPECT_FALSE(store->HasKey("Gone"));
    EXPECT_THAT(capture.Errors(), IsEmpty());
}

TEST_F(PreferenceStoreTest, OpenCreatesMissingParentFolders) {
    // Neither "a" nor "b" exists yet, so more than one level of folders has to be made.
    const fs::path file = Dir() / "a" / "b" / "prefs.db";
    auto store = PreferenceStore::Open(file);
    store->SetInt("Level", 2);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(PreferenceStoreTest, SetsReachTheFileTogetherAtTheCommit) {
    auto store = PreferenceStore::Open(File());
    store->SetInt("Level", 8);
    store->SetValues({{"Lap", 2}, {"Name", std::string("Ann")}});
    // Deleting and setting the same key before a commit checks that pending changes apply in
    // order. The last one wins, so both memory and file must end with 9, neither the earlier 8 nor
    // a missing key.
    store->DeleteKey("Level");
    store->SetInt("Level", 9);
    EXPECT_EQ(store->GetInt("Level"), 9) << "reads see what is not committed yet";
    EXPECT_EQ(store->GetString("Name"), "Ann");
    EXPECT_TRUE(store->HasUncommitted());

    // What another connection sees of the file: nothing before the commit, everything after.
    auto onDisk = [&](const char* key) {
        // Each call opens and closes its own connection, so it looks at the file afresh and holds
        // no lock that could get in the way of the store's next commit. It goes straight to SQLite
        // and so isn't stopped by the store's own lock against a second game.
        sqlite3* db = nullptr;
        sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &statement,
                           nullptr);
        // SQLITE_STATIC tells SQLite not to copy the key. That is allowed because the caller's
        // string outlives the statement, which is finalized below.
        sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
        std::string value = "missing";
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite converts an integer column to text on request, so an int 9 comes back as "9"
            // and the same helper serves both types.
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
        return value;
    };
    EXPECT_EQ(onDisk("Level"), "missing");
    EXPECT_EQ(onDisk("Lap"), "missing");
    ASSERT_TRUE(store->Commit());
    EXPECT_FALSE(store->HasUncommitted());
    EXPECT_EQ(onDisk("Level"), "9");
    EXPECT_EQ(onDisk("Lap"), "2");
    EXPECT_EQ(onDisk("Name"), "Ann");

    // The delete and the set after it are pending together, and their order matters: "Sound" has
    // to survive, while the keys committed earlier go.
    store->DeleteAll();
    store->SetInt("Sound", 0);
    EXPECT_FALSE(store->HasKey("Lap")) << "DeleteAll hides every committed key at once";
    EXPECT_EQ(onDisk("Lap"), "2");
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(onDisk("Lap"), "missing");
    EXPECT_EQ(onDisk("Sound"), "0");
    store->SetInt("Music", 1);
    // No Commit() was called after "Music" was set, so the destructor is what has to write it.
    store.reset();
    EXPECT_EQ(onDisk("Music"), "1") << "closing commits what is left";
}

TEST_F(PreferenceStoreTest, OneGameAtATimeOwnsTheSave) {
    auto first = PreferenceStore::Open(File());
    // Left uncommitted on purpose: the refused second open must not disturb the first store's
    // pending changes, which the read after the catch block checks.
    first->SetInt("Level", 8);
    try {
        // Both stores are in this process, so the lock has to hold within one process as well as
        // between two. The expected message accordingly names this process's own id.
        PreferenceStore::Open(File());
        FAIL() << "a second store on the same save opened";
    } catch (const PreferenceOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  fmt::format("cannot open the save at {}: another copy of the game is using it "
                              "(process {})",
                              File().string(), getpid()));
    }
    EXPECT_EQ(first->GetInt("Level"), 8);
    // Closing writes the pending 8, which is the value the last line of the test still expects
    // after the child has come and gone.
    first.reset();
    EXPECT_NO_THROW(PreferenceStore::Open(File())) << "the lock goes with the store";

    // A game killed while it holds the save leaves its lock file, but no lock.
    pid_t child = -1;
    int fromChild = -1;
    ASSERT_NO_FATAL_FAILURE(ForkWithPipe(
        [&](int toParent) {
            auto store = PreferenceStore::Open(File());
            // Sent after Open() has returned, so once the parent has read the message the child is
            // known to hold the lock. Without it the parent might try its own open first and
            // succeed.
            Announce(toParent, 1);
            pause();
        },
        child, fromChild));
    int64_t message = 0;
    // Blocks until the child holds the save. If the child ends early the pipe closes and read()
    // returns 0, so the test fails here instead of hanging.
    ASSERT_EQ(read(fromChild, &message, sizeof message), static_cast<ssize_t>(sizeof message));
    EXPECT_THROW(PreferenceStore::Open(File()), PreferenceOpenError) << "the child holds it";
    ::kill(child, SIGKILL);
    // kill() just sends the signal. Waiting makes sure the child is gone and its lock released
    // before the save is opened again; otherwise that open could still find it in use.
    waitpid(child, nullptr, 0);
    close(fromChild);
    // += adds to the file name and gives "prefs.db.lock"; the / operator would look for an entry
    // inside a folder called "prefs.db". The file is still there and yet the next open succeeds,
    // so its mere presence doesn't count as a lock.
    EXPECT_TRUE(Exists(fs::path(File()) += ".lock"));
    auto after = PreferenceStore::Open(File());
    EXPECT_EQ(after->GetInt("Level"), 8);
}

// ---- write listener -------------------------------------------------------------------------

TEST_F(PreferenceStoreTest, WriteListenerGetsEveryCommittedSetAsJson) {
    auto store = PreferenceStore::Open(File());
    std::vector<std::pair<std::string, nlohmann::ordered_json>> writes;
    // The listener asks the store about the key from inside the callback, so calling back into the
    // store at that point has to work.
    store->SetWriteListener([&](std::string_view key, const nlohmann::ordered_json& value) {
        writes.emplace_back(std::string(key), value);
        EXPECT_TRUE(store->HasKey(key)) << "the listener runs after the commit";
    });
    store->SetInt("Level", 4);
    store->SetString("Name", "Ann");
    store->SetString("Lap", "7");
    store->DeleteKey("Level");  // not a set
    store->DeleteAll();

    // Three sets give three entries and the two deletes give none. The test makes no Commit()
    // call, so the listener must have run without one. This is an ASSERT because the lines below
    // index the entries.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].first, "Level");
    // The JSON library treats 4 and 4.0 as equal, so comparing the value alone would not show that
    // an integer arrived. The type is checked on its own for that reason.
    EXPECT_TRUE(writes[0].second.is_number_integer());
    EXPECT_EQ(writes[0].second, 4);
    EXPECT_EQ(writes[1].first, "Name");
    EXPECT_TRUE(writes[1].second.is_string());
    EXPECT_EQ(writes[1].second, "Ann");
    EXPECT_TRUE(writes[2].second.is_string()) << "text that looks like a number stays a string";

    store->SetWriteListener(nullptr);
    store->SetInt("Level", 5);
    EXPECT_EQ(writes.size(), 3u) << "a removed listener is not called";
}

TEST_F(PreferenceStoreTest, ThrowingWriteListenerIsLoggedAndTheValueKept) {
    auto store = PreferenceStore::Open(File());
    store->SetWriteListener([](std::string_view, const nlohmann::ordered_json&) {
        throw std::runtime_error("listener failed");
    });
    LogCapture capture;
    EXPECT_NO_THROW(store->SetInt("Level", 6));
    // The exception must neither reach the caller of SetInt() nor undo the set that caused the
    // call.
    EXPECT_EQ(store->GetInt("Level"), 6);
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_THAT(capture.Errors()[0], HasSubstr("listener failed"));
}

// ---- PlayerPrefs ----------------------------------------------------------------------------

TEST_F(PreferenceStoreTest, PlayerPrefsForwardsToTheInstalledStore) {
    auto store = PreferenceStore::Open(File());
    PlayerPrefs::Use(store.get());
    EXPECT_EQ(PlayerPrefs::Current(), store.get());
    PlayerPrefs::SetInt("Level", 3);
    PlayerPrefs::SetString("Sound", "off");
    // Written through the facade and read directly from the store, then read back through the
    // facade, which shows that both work on the same data.
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 3);
    EXPECT_EQ(PlayerPrefs::GetString("Sound"), "off");
    EXPECT_EQ(PlayerPrefs::GetString("Missing", "dflt"), "dflt");
    EXPECT_TRUE(PlayerPrefs::HasKey("Sound"));
    PlayerPrefs::DeleteKey("Sound");
    EXPECT_FALSE(PlayerPrefs::HasKey("Sound"));
    // The facade was given a plain pointer and the test keeps ownership. If the store didn't clear
    // that pointer on destruction, later calls would go to a dead object.
    store.reset();
    EXPECT_EQ(PlayerPrefs::Current(), nullptr) << "a destroyed store uninstalls itself";
}

TEST(PlayerPrefsTest, EveryCallThrowsWhenNoStoreIsOpen) {
    // The installed store is shared by the whole process, so this clears whatever another test may
    // have left there.
    PlayerPrefs::Use(nullptr);
    // The lambdas delay the calls so that one loop can check them all. SetValues is given an empty
    // list and must throw too, so having nothing to write is no excuse for having no store.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"GetInt", [] { PlayerPrefs::GetInt("Level"); }},
        {"GetString", [] { PlayerPrefs::GetString("Name"); }},
        {"SetInt", [] { PlayerPrefs::SetInt("Level", 1); }},
        {"SetString", [] { PlayerPrefs::SetString("Name", "x"); }},
        {"SetValues", [] { PlayerPrefs::SetValues({}); }},
        {"HasKey", [] { PlayerPrefs::HasKey("Level"); }},
        {"DeleteKey", [] { PlayerPrefs::DeleteKey("Level"); }},
        {"DeleteAll", [] { PlayerPrefs::DeleteAll(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "expected std::logic_error";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "no preference store is open");
        }
    }
}

// ---- a writer killed mid-write --------------------------------------------------------------

// The text the killed writer stores under "B" in round `round`: the round, then a filler whose
// length and letter depend on it (so a torn or mixed value is visible).
std::string Payload(int round) {
    // Round 1 gives "1:" and 100 + 37 = 137 letters 'b'. Round 163 gives 6031 % 6000 = 31, so 131
    // letters, and 163 % 26 = 7, so 'h'. The filler runs from 100 to 6099 letters, so some values
    // fit in a 4096-byte page and others do not.
    return fmt::format("{}:{}", round,
                       std::string(100 + (round * 37) % 6000, static_cast<char>('a' + round % 26)));
}

// Child process: writes rounds of A (int), B (text), C (int) until killed, committing each round
// as one frame does (odd rounds) or after every set, as three frames (even rounds). Before each
// round it announces the round; after the round is committed it announces -round.
[[noreturn]] void RunKilledWriter(const fs::path& file, PreferenceDurability durability, int fd) {
    try {
        auto store = PreferenceStore::Open(file, durability);
        // Resume after the last complete round, so that A is never more than one round ahead of C.
        int round = store->GetInt("C", 0);
        // Ends a writer that nobody kills, for instance when the test itself has died. The parent
        // kills it much sooner, and one that ends here exits normally, which the parent reports as
        // a failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            ++round;
            const bool everySet = round % 2 == 0;
            // The announcements bracket the truth. Sent before the first set, this one is an upper
            // limit for what the file may hold; the negative one sent after the last commit is a
            // lower limit for what it must hold. Moving either to the other side of its writes
            // would make the parent's checks wrong.
            Announce(fd, round);
            store->SetInt("A", round);
            // In an even round the file can now hold the new A with the old B and C, and after the
            // next commit the new A and B with the old C. In an odd round nothing is committed
            // until all three values are set.
            if (everySet) store->Commit();
            store->SetString("B", Payload(round));
            if (everySet) store->Commit();
            store->SetInt("C", round);
            store->Commit();
            Announce(fd, -round);
        }
    } catch (...) {
        // An exception must not leave this function, because it would carry the child back into
        // the test code. The parent sees an exit instead of a kill and fails.
        _exit(3);
    }
    _exit(0);
}

TEST_F(PreferenceStoreTest, WriterKilledMidWriteLeavesOnlyCommittedValues) {
    // Seeded differently on each run, so over many runs the kills land at many different points of
    // a write.
    std::mt19937 random(std::random_device{}());
    int previousC = 0;
    for (int kill = 0; kill < 15; ++kill) {
        // Both modes must survive a killed process; alternate them on the same file.
        const auto durability =
            kill % 2 == 0 ? PreferenceDurability::ProcessCrash : PreferenceDurability::PowerLoss;
        SCOPED_TRACE(fmt::format("kill {}", kill));
        pid_t child = -1;
        int fromChild = -1;
        ASSERT_NO_FATAL_FAILURE(
            ForkWithPipe([&](int toParent) { RunKilledWriter(File(), durability, toParent); },
                         child, fromChild));

        // Wait until the child is writing, let it run a few milliseconds, then kill it.
        int64_t message = 0;
        // Blocks until the first announcement, and gets 0 bytes if the child dies before it. The
        // result is checked further down, so that the child is killed and waited for even when it
        // never started.
        bool started = read(fromChild, &message, sizeof message) == sizeof message;
        // A delay of 500 to 15499 microseconds.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 15000));
        ::kill(child, SIGKILL);
        int status = 0;
        // The wait comes before the pipe is drained. What the child wrote stays in the pipe after
        // its death, and with the child gone no write end is left open, so the loop below reaches
        // the end.
        waitpid(child, &status, 0);
        // The first message was taken from the pipe above and would be missed by the loop. It is a
        // positive round number, or 0 if the read failed.
        int64_t announced = message > 0 ? message : 0;
        int64_t committed = 0;
        // For messages 5, -5, 6, -6, 7 this ends with announced 7 and committed 6: round 7 may be
        // there in part or whole, round 6 must be.
        while (read(fromChild, &message, sizeof message) == sizeof message) {
            if (message > 0) announced = std::max(announced, message);
            if (message < 0) committed = std::max(committed, -message);
        }
        close(fromChild);
        ASSERT_TRUE(started) << "the writer never started";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself, status " << status;

        // Checked with SQLite alone before the store opens the file. The store moves a damaged
        // file aside and starts a fresh one, so opening it first would destroy the evidence.
        ASSERT_EQ(QuickCheck(File()), "ok");
        LogCapture capture(LogCapture::Echo::Keep);
        auto store = PreferenceStore::Open(File());
        EXPECT_THAT(capture.Errors(), IsEmpty()) << "reopening must not need any recovery";
        EXPECT_THAT(MovedAside(Dir(), "prefs.db"), IsEmpty());

        // Round 0 is "nothing written yet": every key missing.
        const int a = store->GetInt("A", 0);
        // The fallback "0:" has the same form as a real value, so the parsing below gives round 0
        // without a special case.
        const std::string b = store->GetString("B", "0:");
        const int c = store->GetInt("C", 0);
        const size_t colon = b.find(':');
        ASSERT_NE(colon, std::string::npos) << "B is " << b.substr(0, 40);
        const int bRound = std::stoi(b.substr(0, colon));
        // Round 0 is skipped because "0:" is the fallback, not a value of Payload(), which would
        // add 100 letters.
        if (bRound > 0) {
            EXPECT_EQ(b, Payload(bRound)) << "B is not a value the writer wrote whole";
        }
        // The file holds the state after some commit of the writer: a complete round c, then in
        // a round committed set by set possibly A, or A and B, of the next one.
        EXPECT_LE(c, bRound);
        EXPECT_LE(bRound, a);
        EXPECT_LE(a, c + 1) << "sets were committed out of order";
        // Odd rounds write all three values in one commit. If A is 7 then C must be 7 too, while A
        // = 8 with C = 7 is allowed.
        if (a % 2 == 1) {
            EXPECT_EQ(c, a) << "a round committed as one frame was torn";
        }
        // Holds even if this child committed nothing. It resumes at C + 1 and announces that round
        // first, and an A left by an earlier child is at most C + 1.
        EXPECT_LE(a, announced) << "A holds a value that was never written";
        // C may be ahead of the last confirmed round, since the kill can fall between the commit
        // and its announcement. It may not be behind.
        EXPECT_GE(c, committed) << "a committed round was lost";
        // A child killed before it finished a round leaves committed at 0, so the check above says
        // nothing then. Comparing with the previous kill still catches a loss of older rounds.
        EXPECT_GE(c, previousC) << "values went back after a later kill";
        previousC = c;
    }  // the store is closed here: the next child is forked with no connection open
}

// ---- damaged files --------------------------------------------------------------------------

struct CorruptCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    // Bytes of the damaged file; `scratch` is a free path to build a real store at.
    std::function<std::string(const fs::path& scratch)> bytes;
    const char* sqliteMessage;  // part of the logged error
    bool staleWal;              // a garbage -wal lies beside the file
};

// Inherits the scratch folder, so each case runs in a folder of its own and sees no moved files
// from another.
class CorruptFileTest : public PreferenceStoreTest,
                        public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFileTest, IsMovedAsideLoggedAndReplacedByAFreshStore) {
    const CorruptCase& param = GetParam();
    // The real store is built in a subfolder. MovedAside doesn't look into subfolders, so nothing
    // left there can be counted as a moved file.
    const std::string bytes = param.bytes(Dir() / "scratch" / "real.db");
    WriteBytes(File(), bytes);
    const std::string wal = Garbage(5000, 9);
    if (param.staleWal) WriteBytes(fs::path(File()) += "-wal", wal);

    // Declared outside the block below so that the store outlives the log capture, which covers
    // just the open.
    std::unique_ptr<PreferenceStore> store;
    {
        LogCapture capture;
        ASSERT_NO_THROW(store = PreferenceStore::Open(File()));
        // Exactly one error, so a single damaged file isn't reported again by later steps of the
        // open.
        ASSERT_EQ(capture.Errors().size(), 1u);
        EXPECT_THAT(capture.Errors()[0], HasSubstr(File().string()));
        EXPECT_THAT(capture.Errors()[0], HasSubstr(param.sqliteMessage));
    }
    const auto moved = MovedAside(Dir(), "prefs.db");
    ASSERT_EQ(moved.size(), 1u);
    // The pattern has to match the whole name, so a first damage gets the plain time stamp with
    // nothing after it.
    EXPECT_THAT(moved[0].filename().string(),
                ::testing::MatchesRegex(R"(prefs\.db\.corrupt-[0-9]{8}T[0-9]{6}Z)"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print thousands of binary bytes on
    // failure.
    EXPECT_TRUE(ReadBytes(moved[0]) == bytes) << "the moved file keeps the old bytes";
    if (param.staleWal) {
        EXPECT_TRUE(ReadBytes(fs::path(moved[0]) += "-wal") == wal) << "its -wal moved with it";
    }

    EXPECT_EQ(store->GetInt("k1", -1), -1) << "the fresh store is empty";
    store->SetInt("Level", 3);
    // Closing commits the value and frees the lock for the next open. That open must find a
    // healthy file and log nothing, which shows that the damage was dealt with once and for good.
    store.reset();
    LogCapture capture;
    store = PreferenceStore::Open(File());
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_THAT(capture.Errors(), IsEmpty());
}

std::string RealStoreBytes(const fs::path& scratch) {
    // Returns with the store closed, which is what gets the keys committed before the bytes are
    // read.
    BuildStore(scratch, 500);
    return ReadBytes(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"GarbageBytes", [](const fs::path&) { return Garbage(8192, 1); },
                    "not a database", false},
        CorruptCase{"GarbageWithStaleWal", [](const fs::path&) { return Garbage(8192, 2); },
                    "not a database", true},
        CorruptCase{"TruncatedDatabase",
                    [](const fs::path& scratch) {
                        std::string bytes = RealStoreBytes(scratch);
                        // The first half still has a valid header and schema, but pages that the
                        // header and the table refer to lie beyond the cut.
                        return bytes.substr(0, bytes.size() / 2);
                    },
                    "malformed", false},
        CorruptCase{"TruncatedInsideTheHeader",
                    [](const fs::path& scratch) { return RealStoreBytes(scratch).substr(0, 60); },
                    "malformed", false},
        CorruptCase{"ValidHeaderGarbagePages",
                    [](const fs::path& scratch) {
                        std::string bytes = RealStoreBytes(scratch);
                        // SQLite's file header is the first 100 bytes. Keeping it gets the file
                        // past the check that it is a database at all, so the damage shows up when
                        // the first page's contents are read. The total length stays the same, so
                        // size gives nothing away.
                        return bytes.substr(0, 100) + Garbage(bytes.size() - 100, 3);
                    },
                    "malformed", false},
        CorruptCase{"ValidSchemaPageGarbageTablePages",
                    [](const fs::path& scratch) {
                        std::string bytes = RealStoreBytes(scratch);
                        // The whole first page is kept, and it holds the schema. The file opens
                        // and the table is found, so it takes a check of the other pages to notice
                        // the damage, as the expected message shows.
                        return bytes.substr(0, 4096) + Garbage(bytes.size() - 4096, 4);
                    },
                    "integrity check", false},
        CorruptCase{"ADatabaseThatIsNotAPreferenceStore",
                    [](const fs::path& scratch) {
                        // No store is opened in this case, and sqlite3_open doesn't create
                        // folders.
                        fs::create_directories(scratch.parent_path());
                        sqlite3* db = nullptr;
                        sqlite3_open(scratch.c_str(), &db);
                        // A perfectly healthy database with a table of the right name but without
                        // the expected columns. It must be treated like a damaged file, though
                        // SQLite finds nothing wrong with it.
                        sqlite3_exec(db, "CREATE TABLE preferences (name TEXT)", nullptr, nullptr,
                                     nullptr);
                        sqlite3_close(db);
                        return ReadBytes(scratch);
                    },
                    "no such column", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, RepeatedDamageKeepsEveryMovedFile) {
    LogCapture capture;
    for (unsigned seed : {11u, 12u, 13u}) {
        // The store of the previous round was closed at the end of the loop body, so its lock is
        // free and this overwrites the fresh file it had made.
        WriteBytes(File(), Garbage(4096, seed));
        auto store = PreferenceStore::Open(File());
        store->SetInt("Level", 1);
    }
    const auto moved = MovedAside(Dir(), "prefs.db");
    // The names carry the time in whole seconds and the three rounds usually fall within one, so
    // the names must be made distinct in some further way.
    EXPECT_EQ(moved.size(), 3u) << "a second damage in the same second must not overwrite";
    EXPECT_EQ(capture.Errors().size(), 3u);
}

TEST_F(PreferenceStoreTest, DamageFoundWhileRunningIsLoggedNotThrown) {
    BuildStore(File(), 500);
    auto store = PreferenceStore::Open(File());
    {
        // Overwrite the table's pages behind the store's back, then make another connection
        // commit, so the store drops its page cache and reads the damaged pages.
        std::string bytes = ReadBytes(File());
        // Makes sure that there are table pages beyond the first one. With a tiny file the
        // overwrite below would damage little or nothing.
        ASSERT_GT(bytes.size(), 3 * 4096u);
        // The first page is left intact so that the other connection can still read the schema and
        // commit.
        WriteBytes(File(), bytes.substr(0, 4096) + Garbage(bytes.size() - 4096, 5));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
        // Setting user_version changes a field in the header on the first page, so this commit
        // succeeds without touching the damaged pages.
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA user_version=1", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    {
        LogCapture capture;
        // A failed read behaves like a missing key: the caller gets its default and the problem
        // goes to the log.
        EXPECT_EQ(store->GetString("k250", "default"), "default");
        EXPECT_NO_THROW(store->SetInt("k251", 1));
        // The set before this was accepted because it went to memory. The damage stops it at the
        // commit, which reports failure by its return value.
        EXPECT_FALSE(store->Commit());
        EXPECT_EQ(store->GetInt("k251", -1), 1) << "kept in memory";
        EXPECT_FALSE(store->HasKey("k252"));
        // At least one warning for the read and one for the commit. The read came first, so entry
        // 0 is the one naming 'k250'; how many follow is left open.
        ASSERT_GE(capture.From(LogLevel::Warning).size(), 2u);
        EXPECT_THAT(capture.From(LogLevel::Warning)[0], HasSubstr("'k250'"));
        EXPECT_THAT(capture.From(LogLevel::Warning)[0], HasSubstr(File().string()));
        EXPECT_THAT(capture.From(LogLevel::Warning)[0], HasSubstr("malformed"));
        EXPECT_THAT(capture.From(LogLevel::Warning),
                    ::testing::Contains(::testing::AllOf(HasSubstr("could not save 'k251'"),
                                                         HasSubstr("the file is damaged"))));
    }
    {
        LogCapture capture;
        store.reset();
        // The commit on closing can't succeed either, and after it there is no memory left to keep
        // 'k251' in. So this is an error where the earlier failures were warnings, and ElementsAre
        // demands exactly one.
        EXPECT_THAT(capture.Errors(), ::testing::ElementsAre(HasSubstr("they are lost")));
    }

    LogCapture capture;
    store = PreferenceStore::Open(File());
    // Damage found while running leaves the file in place; recovery waits for an open. Until this
    // line nothing has been moved.
    EXPECT_EQ(capture.Errors().size(), 1u) << "the damaged file is moved aside on the next open";
    EXPECT_EQ(MovedAside(Dir(), "prefs.db").size(), 1u);
    store->SetInt("Level", 2);
    EXPECT_EQ(store->GetInt("Level"), 2);
}

// ---- saves that cannot be opened without risk -----------------------------------------------

// A save that is fine but sits where it cannot be used: the open must refuse it in plain words
// and leave the file as it was, so that the progress is there again once the cause is gone.
struct BlockedCase {
    // Used as the last part of the test's name.
    const char* name;
    bool smallDisk;     // the save lies on a 1 MiB tmpfs of its own (needs a mount namespace)
    bool unprivileged;  // runs without root's permission override (uid 65534 when run as root)
    // Blocks the save in `folder` (holding `file`); returns what unblocks it. Throws on failure.
    std::function<std::function<void()>(const fs::path& folder, const fs::path& file)> block;
    const char* cause;  // the end of the message
};

// Throws instead of using an ASSERT because it runs in a forked child, whose test failures the
// parent wouldn't see. CheckBlockedSave turns the exception into text for the pipe. It has to
// directly follow the failing call, before anything else changes errno.
void Require(bool done, const char* what) {
    if (!done) throw std::runtime_error(fmt::format("{}: {}", what, std::strerror(errno)));
}

// In the child: builds a save under `root`, blocks it, checks the open; what went wrong, if any.
std::string CheckBlockedSave(const BlockedCase& c, const fs::path& root) {
    const fs::path folder = root / "save";
    const fs::path file = folder / "prefs.db";
    // Each problem adds a line and the checks go on, so one run reports everything that is wrong.
    // An empty string means success.
    std::string problems;
    try {
        {
            // The scope closes the store, which commits the 42 and frees the lock before the save
            // is blocked.
            auto store = PreferenceStore::Open(file);
            store->SetInt("Level", 42);
        }
        // Read before the block, because some cases take away the right to read the file.
        const std::string before = ReadBytes(file);
        std::function<void()> unblock = c.block(folder, file);
        const std::string expected =
            fmt::format("cannot open the save at {}: {}", file.string(), c.cause);
        try {
            // Keeps what the open logs out of the test output; the message is checked through the
            // exception.
            LogCapture capture;
            PreferenceStore::Open(file);
            problems += "it opened\n";
        } catch (const PreferenceOpenError& error) {
            // Compares the text of the message with the whole expected sentence, so extra
            // technical detail in it counts as a problem too.
            if (error.what() != expected) problems += fmt::format("said \"{}\"\n", error.what());
        } catch (const std::exception& error) {
            problems += fmt::format("threw something else: {}\n", error.what());
        }
        // Has to come before the comparison. With the file still at mode 0, ReadBytes would return
        // an empty string and report a change that never happened.
        unblock();
        if (ReadBytes(file) != before) problems += "the file changed\n";
        if (!MovedAside(folder, "prefs.db").empty()) problems += "the file was moved aside\n";
        LogCapture capture;
        // A full open and read with the cause removed: the save must work again without any
        // repair.
        if (PreferenceStore::Open(file)->GetInt("Level") != 42)
            problems += "the progress is lost\n";
    } catch (const std::exception& error) {
        problems += fmt::format("failed: {}\n", error.what());
    }
    return problems;
}

// In the child: a mount namespace of its own (inside a user namespace when not root) with a
// small tmpfs on `root`. The reason when the machine does not allow it.
std::optional<std::string> MountSmallDisk(const fs::path& root) {
    // Both ids are read before unshare(). Inside a new user namespace they show up as the overflow
    // id until the maps below are written, and the maps need the real ones.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) return fmt::format("unshare: {}", std::strerror(errno));
    } else {
        // An ordinary user may not create a mount namespace alone, but gains the right to inside a
        // user namespace of its own.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return fmt::format("not root, and no user namespace: {}", std::strerror(errno));
        }
        // The kernel lets an unprivileged process write gid_map only after setgroups has been
        // denied. Each temporary stream closes at the end of its statement, so the three writes
        // reach the kernel in this order.
        std::ofstream("/proc/self/setgroups") << "deny";
        // The fields are the id inside, the id outside and the count. For user 1000 this is "0
        // 1000 1": the process appears as root inside and still acts as user 1000 outside.
        std::ofstream("/proc/self/uid_map") << fmt::format("0 {} 1", uid);
        std::ofstream("/proc/self/gid_map") << fmt::format("0 {} 1", gid);
    }
    // Making the mounts private comes first, or the tmpfs could spread to the rest of the machine.
    // The namespace ends with the child, and the small disk goes with it, so nothing has to be
    // unmounted.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", root.c_str(), "tmpfs", 0, "size=1m,mode=0777") != 0) {
        return fmt::format("cannot mount a tmpfs: {}", std::strerror(errno));
    }
    return std::nullopt;
}

// In the child, as root: becomes uid/gid 65534 owning `root`. The reason when it cannot.
std::optional<std::string> DropPrivileges(const fs::path& root) {
    if (geteuid() != 0) return std::nullopt;
    constexpr uid_t kNobody = 65534;
    // The order matters: chown, setgroups and setgid all need root, so setuid, which gives that
    // up, comes last. Owning `root` lets the unprivileged process create the save folder in it.
    // The chain stops at the first failure, so errno belongs to that call.
    if (chown(root.c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
        setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        return fmt::format("cannot become an unprivileged user: {}", std::strerror(errno));
    }
    return std::nullopt;
}

class BlockedSaveTest : public PreferenceStoreTest,
                        public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedSaveTest, IsRefusedInPlainWordsAndKeptAsItWas) {
    const BlockedCase& c = GetParam();
    const fs::path root = Dir() / "disk";
    fs::create_directories(root);
    // Different from the statuses 0, 4 and 5 that the child can also end with, so a machine that
    // doesn't allow the setup can be told apart from a failed check.
    constexpr int kCannotSetUp = 77;
    pid_t child = -1;
    int fromChild = -1;
    // The setup changes namespaces, user id and mounts for a whole process, so it happens in a
    // child and the test program keeps its own rights for later tests.
    ASSERT_NO_FATAL_FAILURE(ForkWithPipe(
        [&](int toParent) {
            std::optional<std::string> refused;
            if (c.smallDisk) refused = MountSmallDisk(root);
            // Mounting comes before dropping root, which it may need. A reason already found stops
            // any further setup.
            if (!refused && c.unprivileged) refused = DropPrivileges(root);
            const std::string report = refused ? *refused : CheckBlockedSave(c, root);
            // An empty report is the good case: write() then returns 0, which is not an error.
            if (write(toParent, report.data(), report.size()) < 0) _exit(4);
            _exit(refused ? kCannotSetUp : 0);
        },
        child, fromChild));
    int status = 0;
    const std::string report = ReadToEndAndWait(child, fromChild, status);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed, status " << status;
    // Some machines and containers forbid namespaces or changing the user. That says nothing about
    // the store, so the case is skipped with the reason.
    if (WEXITSTATUS(status) == kCannotSetUp) GTEST_SKIP() << "cannot set up here: " << report;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child exits with 0 even when its checks found problems, so this comparison is what fails
    // the test, and it prints them.
    EXPECT_EQ(report, "");
}

// Blocks at once and returns the undo step. The lambda copies the path and mode because it is run
// after this call has returned.
std::function<void()> Chmod(const fs::path& path, mode_t blocked, mode_t usual) {
    Require(chmod(path.c_str(), blocked) == 0, "chmod");
    return [path, usual] { chmod(path.c_str(), usual); };
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, BlockedSaveTest,
    ::testing::Values(
        BlockedCase{"FullDisk", true, false,
                    [](const fs::path& folder, const fs::path&) -> std::function<void()> {
                        // Fill what is left of the disk, so SQLite finds no room for its -shm.
                        const fs::path filler = folder.parent_path() / "filler";
                        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
                        Require(fd >= 0, "filler");
                        const std::string chunk(4096, 'f');
                        // Ends with the first write that fails for lack of room.
                        while (write(fd, chunk.data(), chunk.size()) > 0) {
                        }
                        ::close(fd);
                        return [filler] { fs::remove(filler); };
                    },
                    "the disk is full"},
        BlockedCase{
            "ReadOnlyDisk", true, false,
            [](const fs::path& folder, const fs::path&) -> std::function<void()> {
                const fs::path disk = folder.parent_path();
                // A disk can't be made read-only while a file on it is open for writing, so the
                // store that built the save must be closed by now.
                Require(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                        "remount read-only");
                // Remounting without MS_RDONLY makes the disk writable again.
                return [disk] { mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr); };
            },
            "the disk is read-only"},
        BlockedCase{"UnreadableFile", false, true,
                    [](const fs::path&, const fs::path& file) { return Chmod(file, 0, 0644); },
                    "permission denied"},
        BlockedCase{"ReadOnlyFile", false, true,
                    [](const fs::path&, const fs::path& file) { return Chmod(file, 0444, 0644); },
                    "the file is read-only"},
        BlockedCase{"UnreadableFolder", false, true,
                    [](const fs::path& folder, const fs::path&) { return Chmod(folder, 0, 0755); },
                    "permission denied"},
        BlockedCase{
            "ReadOnlyFolder", false, true,
            [](const fs::path& folder, const fs::path&) { return Chmod(folder, 0555, 0755); },
            "the folder is read-only"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- places where no store can be created ---------------------------------------------------

struct UnwritableCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> path;  // prepares the place, returns the file
};

// Each case gets its own scratch folder, in which its `path` function sets up the obstacle before
// the open.
class UnwritableTest : public PreferenceStoreTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTest, OpenThrowsNamingThePath) {
    const fs::path file = GetParam().path(Dir());
    LogCapture capture;
    try {
        PreferenceStore::Open(file);
        FAIL() << "expected std::runtime_error for " << file;
    } catch (const std::runtime_error& error) {
        // The whole path has to be in the message, so that a player or a log reader can find the
        // place.
        EXPECT_THAT(error.what(), HasSubstr(file.string()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    PreferenceStore, UnwritableTest,
    ::testing::Values(UnwritableCase{"ParentIsAFile",
                                     [](const fs::path& dir) {
                                         // A regular file stands where a parent folder would be
                                         // needed, so creating the missing folders has to fail.
                                         WriteBytes(dir / "file", "x");
                                         return dir / "file" / "sub" / "prefs.db";
                                     }},
                      UnwritableCase{"PathIsAFolder",
                                     [](const fs::path& dir) {
                                         // The folder sits at the very path of the store file, so
                                         // the parent exists and the failure comes from the file
                                         // itself.
                                         fs::create_directories(dir / "prefs.db");
                                         return dir / "prefs.db";
                                     }},
                      UnwritableCase{
                          "ReadOnlySystemFolder",
                          [](const fs::path&) { return fs::path("/proc/self/rubout-prefs.db"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failed writes --------------------------------------------------------------------------

TEST_F(PreferenceStoreTest, WriteThatDoesNotFitStaysInMemoryUntilThereIsRoom) {
    // A file size limit in a child process stands in for a disk that fills up while the game runs.
    pid_t child = -1;
    int fromChild = -1;
    ASSERT_NO_FATAL_FAILURE(ForkWithPipe(
        [&](int toParent) {
            int code = 0;
            std::string log;
            try {
                LogCapture capture;
                auto store = PreferenceStore::Open(File());
                store->SetInt("Level", 7);
                // Puts 7 on disk while there is room. The later 8 can then be told apart from an
                // old value that simply stayed.
                store->Commit();
                // By default a write beyond the limit kills the process with this signal. Ignored,
                // the write fails with an error instead, which is how a full disk looks to the
                // store.
                signal(SIGXFSZ, SIG_IGN);
                // Lowers the soft limit to 1 << 20 bytes, 1 MiB. The hard limit stays unlimited,
                // so the child can lift the soft one again below.
                setrlimit(RLIMIT_FSIZE, std::array<rlimit, 1>{{{1 << 20, RLIM_INFINITY}}}.data());
                // 4 << 20 is 4 MiB, four times what the limit allows.
                store->SetString("Gallery", std::string(4 << 20, 'x'));
                if (store->Commit()) code = 1;
                // This value would fit by itself, but it waits together with the large one, so the
                // commit still has to fail.
                store->SetInt("Level", 8);
                if (store->Commit()) code = 1;  // still no room: retried, not reported again
                // Both failed commits are behind us and the values must still be readable: the new
                // 8 from memory, not the 7 on disk.
                if (store->GetInt("Level") != 8 || store->GetString("Gallery").size() != 4u << 20)
                    code = 2;
                setrlimit(RLIMIT_FSIZE,
                          std::array<rlimit, 1>{{{RLIM_INFINITY, RLIM_INFINITY}}}.data());
                if (!store->Commit()) code = 4;  // room again: saved
                // The parent can't see what was logged in the child, so the lines are sent through
                // the pipe. They have to include both the warning and the later notice that all is
                // saved.
                for (const std::string& line : capture.From(LogLevel::Log)) log += line + "\n";
            } catch (...) {
                code = 3;
            }
            if (write(toParent, log.data(), log.size()) < 0) code = 5;
            _exit(code);
        },
        child, fromChild));
    int status = 0;
    const std::string log = ReadToEndAndWait(child, fromChild, status);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer crashed, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: a commit without room succeeded, 2: lost a value in memory, 3: threw, "
           "4: the commit failed with room again\n"
        << log;
    // Matches the whole log, so exactly two lines are allowed and a second warning from the
    // repeated commit would fail. [^\n]* keeps each part within its line.
    EXPECT_THAT(log, ::testing::MatchesRegex(
                         "preferences: could not save 'Gallery' in [^\n]*prefs.db: [^\n]*; kept "
                         "in memory and saved again at the next commit\n"
                         "preferences: the changes kept in memory are saved in [^\n]*\n"))
        << "one warning for the failure, one line when it is saved";

    // The child has exited, so its lock is gone, and the size limit applied to that process alone.
    // This open reads what really reached the disk.
    LogCapture capture(LogCapture::Echo::Keep);
    auto store = PreferenceStore::Open(File());
    EXPECT_EQ(store->GetInt("Level"), 8);
    EXPECT_EQ(store->GetString("Gallery").size(), 4u << 20) << "nothing lost once there was room";
    EXPECT_THAT(capture.Errors(), IsEmpty());
}

}  // namespace
}  // namespace engine
