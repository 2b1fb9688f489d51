/*
 * Exercises a key-value store kept in memory or in an SQLite file. One table of write sequences
 * runs against the memory store, an open file and a reopened one. The remaining file tests work in
 * temporary directories, bring the file into some state through raw bytes, a separate SQLite
 * connection or a forked child, then open the store and check values, logged errors and the files
 * on disk. Children report through pipes and exit codes, because a gtest failure recorded in a
 * child never reaches the parent, and they leave with _exit so that the parent's destructors do
 * not run twice.
 */
#include "platform/store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/store_sqlite.h"

namespace mr {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Must match the name open_store() gives its file. The tests that spell out "prefs.db-wal" or look
// for "prefs.db.damaged-" depend on the same name.
constexpr const char* kFileName = "prefs.db";

// A directory of its own under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        // The process id and 64 random bits keep the directories of parallel runs and of
        // successive tests apart.
        path_ = fs::temp_directory_path() /
                fmt::format("mr-store-test-{}-{:08x}{:08x}", ::getpid(), random(), random());
        fs::create_directories(path_);
    }
    ~TempDir() {
        // With an error_code, remove_all() reports a failure instead of throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the directory while the original still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file() const { return path_ / kFileName; }

private:
    fs::path path_;
};

// A file that cannot be opened gives an empty string and no error, so a caller to whom the
// difference matters has to check that the file exists.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // Truncation makes the new bytes the whole content; writing an empty string leaves a file of
    // length zero.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    // The standard lays down the output of mt19937, so a seed gives the same noise in every run
    // and a failing case can be repeated.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    return bytes;
}

// Returns pointers to the log's own lines. They have to be used before the log is cleared or
// destroyed.
std::vector<const LogLine*> errors(const Log& log) {
    std::vector<const LogLine*> found;
    for (const LogLine& line : log.lines()) {
        if (line.level == LogLevel::error) found.push_back(&line);
    }
    return found;
}

std::string all_lines(const Log& log) {
    std::string text;
    for (const LogLine& line : log.lines()) text += line.text + "\n";
    return text;
}

// The damaged copies beside the store file, without their -wal/-shm siblings.
std::vector<fs::path> damaged_copies(const fs::path& dir) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool sibling =
            name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with("prefs.db.damaged-") && !sibling) copies.push_back(entry.path());
    }
    // A directory iterator returns entries in no particular order, so sorting makes the list
    // repeatable.
    std::sort(copies.begin(), copies.end());
    return copies;
}

// Runs SQL on the file through a connection of the test's own.
void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // In a helper an ASSERT leaves only the helper, not the test that called it. The failure is
    // recorded, but the test goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "");
    sqlite3_free(message);
    // When this is the last connection, closing also moves the content of a WAL into the main file
    // and removes it, so the change made here does not stay behind in a side file.
    sqlite3_close(db);
}

// First column of every row, as text.
std::vector<std::string> query(const fs::path& file, const char* sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // If preparing failed, the statement is still null; the loop is skipped and the result stays
    // empty.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // SQL NULL arrives as a null pointer, from which a std::string must not be built.
        rows.emplace_back(text != nullptr ? text : "NULL");
    }
    // The statement has to go first: sqlite3_close() refuses with SQLITE_BUSY while one is still
    // open, and the connection would leak.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Waits for a forked child; returns its exit code, or -signal when a signal ended it.
int wait_for(pid_t child) {
    int status = 0;
    // -1000 and -1001 lie outside both the exit codes 0 to 255 and the negated signal numbers, so
    // a failed wait cannot pass for either.
    if (::waitpid(child, &status, 0) != child) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : -1001;
}

// ---------------------------------------------------------------------------------------
// What a read returns after a sequence of writes, on every kind of store.

struct SemanticsCase {
    const char* name;
    // Empty when the case writes nothing. Callers test it first, as calling an empty std::function
    // throws.
    std::function<void(KeyValueStore&)> act;
    std::string key;
    std::optional<StoreValue> expected;  ///< what the key holds afterwards; empty = missing
};

// Each case expects to begin with an empty store. The lambdas copy the strings they need, because
// these locals are gone by the time the returned cases run.
std::vector<SemanticsCase> semantics_cases() {
    const std::string quoted = "it's a \"quoted\" key";
    // Pasted unescaped between the quotes of a WHERE clause, this key would match every row.
    const std::string injection = "x' OR '1'='1";
    // The length is given because a plain literal would end at the NUL: 3 letters, the NUL and 5
    // letters make 9.
    const std::string nul_key("Bus\0Color", 9);
    // Mixes characters that take one, two, three and four bytes in UTF-8.
    const std::string unicode_key = "Sprache-言語-لغة-🚌";
    const std::string long_text(100000, 'z');
    return {
        {"missing int reads 0 and missing text the default", nullptr, "SelectedLanguage", {}},
        {"an int", [](KeyValueStore& s) { s.set_int("SelectedLevel", 3); }, "SelectedLevel",
         std::int32_t{3}},
        {"zero is a value, not missing", [](KeyValueStore& s) { s.set_int("MusicOn", 0); },
         "MusicOn", std::int32_t{0}},
        {"a text", [](KeyValueStore& s) { s.set_string("music", "True"); }, "music",
         std::string("True")},
        {"the empty text is a value, not missing",
         [](KeyValueStore& s) { s.set_string("player_name", ""); }, "player_name", std::string()},
        {"text replaces int",
         [](KeyValueStore& s) {
             // A key holds one value of one kind, so after the second write get_int("sound") must
             // return its default and not the old 1.
             s.set_int("sound", 1);
             s.set_string("sound", "False");
         },
         "sound", std::string("False")},
        {"int replaces text",
         [](KeyValueStore& s) {
             s.set_string("TotalCoins", "500");
             s.set_int("TotalCoins", 500);
         },
         "TotalCoins", std::int32_t{500}},
        {"overwrite keeps the last int",
         [](KeyValueStore& s) {
             s.set_int("UnlockedLevels", 1);
             s.set_int("UnlockedLevels", 2);
         },
         "UnlockedLevels", std::int32_t{2}},
        {"delete an int",
         [](KeyValueStore& s) {
             s.set_int("Bus1Color", 4);
             s.delete_key("Bus1Color");
         },
         "Bus1Color",
         {}},
        {"delete a text",
         [](KeyValueStore& s) {
             s.set_string("player_name", "Ada");
             s.delete_key("player_name");
         },
         "player_name",
         {}},
        {"delete a missing key", [](KeyValueStore& s) { s.delete_key("Bus8"); }, "Bus8", {}},
        {"write again after delete",
         [](KeyValueStore& s) {
             s.set_int("Bus2", 1);
             s.delete_key("Bus2");
             s.set_string("Bus2", "again");
         },
         "Bus2", std::string("again")},
        {"delete leaves a longer neighbour",
         [](KeyValueStore& s) {
             // "Bus1" is the beginning of "Bus1Color", so the delete has to compare whole keys.
             s.set_int("Bus1", 1);
             s.set_int("Bus1Color", 3);
             s.delete_key("Bus1");
         },
         "Bus1Color", std::int32_t{3}},
        {"keys differ by case",
         [](KeyValueStore& s) {
             s.set_int("bus1", 9);
             s.set_int("Bus1", 1);
         },
         "bus1", std::int32_t{9}},
        {"INT32 max", [](KeyValueStore& s) { s.set_int("max", 2147483647); }, "max",
         std::numeric_limits<std::int32_t>::max()},
        {"INT32 min", [](KeyValueStore& s) { s.set_int("min", -2147483647 - 1); }, "min",
         std::numeric_limits<std::int32_t>::min()},
        {"minus one", [](KeyValueStore& s) { s.set_int("TotalDays", -1); }, "TotalDays",
         std::int32_t{-1}},
        {"unicode key and text",
         [unicode_key](KeyValueStore& s) { s.set_string(unicode_key, "日本語 — Größe ✓"); },
         unicode_key, std::string("日本語 — Größe ✓")},
        {"key with quotes",
         [quoted](KeyValueStore& s) { s.set_string(quoted, "'; DROP TABLE prefs; --"); }, quoted,
         std::string("'; DROP TABLE prefs; --")},
        {"key that looks like SQL", [injection](KeyValueStore& s) { s.set_int(injection, 5); },
         injection, std::int32_t{5}},
        {"SQL-looking key does not touch its look-alike",
         [injection](KeyValueStore& s) {
             // A delete that ran the second key as SQL would take this row away too.
             s.set_int("x", 1);
             s.set_int(injection, 5);
             s.delete_key(injection);
         },
         "x", std::int32_t{1}},
        {"key with a NUL byte is not cut short",
         [nul_key](KeyValueStore& s) {
             s.set_int("Bus", 1);
             s.set_int(nul_key, 2);
         },
         nul_key, std::int32_t{2}},
        {"the key before the NUL byte stays apart",
         [nul_key](KeyValueStore& s) {
             s.set_int(nul_key, 2);
             s.set_int("Bus", 1);
         },
         "Bus", std::int32_t{1}},
        {"text with a NUL byte",
         [](KeyValueStore& s) { s.set_string("NotificationIds", std::string("1#\0#2#", 6)); },
         "NotificationIds", std::string("1#\0#2#", 6)},
        {"empty key from a default view",
         [](KeyValueStore& s) { s.set_int(std::string_view{}, 4); }, "", std::int32_t{4}},
        {"long text", [long_text](KeyValueStore& s) { s.set_string("long", long_text); }, "long",
         long_text},
    };
}

// Reads one key in all the ways the store offers. Reading a value as the wrong kind must act like
// a missing key: with the text "False" stored, get_int(key) gives 0 and get_int(key, -99) gives
// -99, although has_key() is true.
void expect_reads(const KeyValueStore& store, const std::string& key,
                  const std::optional<StoreValue>& expected) {
    const auto* number = expected ? std::get_if<std::int32_t>(&*expected) : nullptr;
    const auto* text = expected ? std::get_if<std::string>(&*expected) : nullptr;
    EXPECT_EQ(store.has_key(key), expected.has_value());
    EXPECT_EQ(store.get_int(key), number != nullptr ? *number : 0);
    // A default other than 0 tells a stored zero from a missing one: "MusicOn" holds 0 and must
    // not read as -99.
    EXPECT_EQ(store.get_int(key, -99), number != nullptr ? *number : -99);
    EXPECT_EQ(store.get_string(key), text != nullptr ? *text : "");
    EXPECT_EQ(store.get_string(key, "fallback"), text != nullptr ? *text : "fallback");
}

TEST(StoreSemantics, MemoryStore) {
    for (const SemanticsCase& c : semantics_cases()) {
        SCOPED_TRACE(c.name);
        auto store = make_memory_store();
        if (c.act) c.act(*store);
        expect_reads(*store, c.key, c.expected);
    }
}

TEST(StoreSemantics, FileStoreWhileOpen) {
    for (const SemanticsCase& c : semantics_cases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, since a key left by an earlier case would spoil those
        // that expect it to be missing.
        TempDir dir;
        Log log(false);
        auto store = open_store(dir.path(), log);
        if (c.act) c.act(*store);
        expect_reads(*store, c.key, c.expected);
        EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    }
}

TEST(StoreSemantics, FileStoreAfterReopen) {
    for (const SemanticsCase& c : semantics_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Log log(false);
        // The store is a temporary and is closed at the end of this statement, so the open below
        // reads what reached the file and not what the first handle had in memory. Without writes
        // no file is made here at all.
        if (c.act) c.act(*open_store(dir.path(), log));
        auto reopened = open_store(dir.path(), log);
        expect_reads(*reopened, c.key, c.expected);
        EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    }
}

TEST(StoreListener, HearsEveryChangeAfterItIsVisible) {
    TempDir dir;
    Log log(false);
    std::vector<std::pair<const char*, std::unique_ptr<KeyValueStore>>> stores;
    stores.emplace_back("memory", make_memory_store());
    stores.emplace_back("file", open_store(dir.path(), log));
    for (auto& [name, store] : stores) {
        SCOPED_TRACE(name);
        std::vector<StoreChange> heard;
        std::vector<bool> visible;
        KeyValueStore& s = *store;
        const Subscription listening = s.subscribe([&](const StoreChange& change) {
            heard.push_back(change);
            // Asks the store from inside the callback: a written key must already be there and a
            // deleted one already gone, so has_key() must agree with whether the change carries a
            // value.
            visible.push_back(change.value.has_value() == s.has_key(change.key));
        });
        s.set_int("TotalCoins", 250);
        s.set_string("TotalCoins", "many");
        s.delete_key("TotalCoins");
        s.delete_key("NeverWritten");
        // Deleting a key that was never written is announced as well, which makes the fourth
        // change.
        ASSERT_EQ(heard.size(), 4u);
        EXPECT_EQ(heard[0].key, "TotalCoins");
        EXPECT_EQ(heard[0].value, StoreValue(std::int32_t{250}));
        EXPECT_EQ(heard[1].value, StoreValue(std::string("many")));
        EXPECT_FALSE(heard[2].value.has_value());
        EXPECT_EQ(heard[3].key, "NeverWritten");
        EXPECT_FALSE(heard[3].value.has_value());
        EXPECT_EQ(visible, std::vector<bool>(4, true));
    }
}

// ---------------------------------------------------------------------------------------
// The file on disk.

TEST(StoreFile, LayoutIsVersionedAndKeepsTheKindApart) {
    TempDir dir;
    Log log(false);
    {
        auto store = open_store(dir.path(), log);
        store->set_int("TotalCoins", 500);
        store->set_string("music", "True");
    }
    // The store is closed at this point. Both the version number and the WAL mode are properties
    // of the file, so a separate connection sees them.
    EXPECT_EQ(query(dir.file(), "PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(query(dir.file(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // A dash marks a NULL column: an int fills int_value alone, a text text_value alone. SQLite
    // compares text by bytes, which puts the capital T before the small m.
    EXPECT_EQ(query(dir.file(),
                    "SELECT key || ':' || ifnull(int_value, '-') || ':' || "
                    "ifnull(text_value, '-') FROM prefs ORDER BY key"),
              (std::vector<std::string>{"TotalCoins:500:-", "music:-:True"}));
}

// Every write that returned must be in the file even when the process dies right after.
TEST(StoreFile, EveryReturnedWriteSurvivesSigkill) {
    TempDir dir;
    constexpr int kCount = 300;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_ends[0]);
        // The child opens the store itself, after the fork. An SQLite connection must not be
        // carried across fork().
        Log log(false);
        auto store = open_store(dir.path(), log);
        for (int i = 0; i < kCount; ++i) {
            // The values run from -1000000 to 1367781 and differ for each i, so a value stored
            // under the wrong key would show.
            store->set_int(fmt::format("int/{}", i), i * 7919 - 1000000);
            store->set_string(fmt::format("text/{}", i), fmt::format("value {}", i));
            // Written and deleted straight away: if the delete did not reach the file, the key
            // would be back after the kill.
            store->set_int(fmt::format("gone/{}", i), i);
            store->delete_key(fmt::format("gone/{}", i));
        }
        // Sent once all the counted writes have returned, and not before. From here on the parent
        // may kill the child at any moment.
        const char marker = errors(log).empty() ? 'K' : 'E';
        if (::write(pipe_ends[1], &marker, 1) != 1) ::_exit(2);
        // Keep committing so the kill lands in the middle of a write.
        for (std::int32_t i = 0;; ++i) store->set_int("after-marker", i);
    }
    ::close(pipe_ends[1]);
    char marker = 0;
    // Blocks until the child has finished its counted writes. Should the child die first, the read
    // returns 0, because the parent has closed its own write end. `got` is checked only after the
    // kill and the wait, so a failure leaves no child running.
    const ssize_t got = ::read(pipe_ends[0], &marker, 1);
    ::kill(child, SIGKILL);
    ::close(pipe_ends[0]);
    // The child has to end by the signal; an exit code would mean it gave up early. Waiting also
    // makes sure it is gone before the file is opened again.
    ASSERT_EQ(wait_for(child), -SIGKILL);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(marker, 'K') << "the writer logged errors";

    Log log(false);
    auto store = open_store(dir.path(), log);
    EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store->get_int(fmt::format("int/{}", i), -1), i * 7919 - 1000000);
        EXPECT_EQ(store->get_string(fmt::format("text/{}", i)), fmt::format("value {}", i));
        EXPECT_FALSE(store->has_key(fmt::format("gone/{}", i)));
    }
    EXPECT_EQ(query(dir.file(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

// A store with enough keys to span several pages of the file.
void write_full_store(const fs::path& dir) {
    Log log(false);
    auto store = open_store(dir, log);
    for (int i = 0; i < 200; ++i) {
        // 200 values of 200 bytes are 40000 bytes, about ten pages of 4096. The store is closed on
        // return, which moves them from the WAL into the main file.
        store->set_string(fmt::format("key/{}", i),
                          std::string(200, static_cast<char>('a' + i % 26)));
    }
}

// A sound store whose last change is still only in its WAL, as after a crash.
void write_store_with_wal(const fs::path& dir) {
    write_full_store(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / kFileName).c_str(), &db), SQLITE_OK);
    // By default the last connection to close copies the WAL into the database and deletes it, and
    // nothing would be left of the state this helper is to produce.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint = 0;"
                           "INSERT INTO prefs VALUES ('TotalCoins', 750, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Makes sure that the change really stayed behind in the WAL.
    ASSERT_GT(fs::file_size(dir / "prefs.db-wal"), 0u);
}

// Noise over every page of the file but the first, which keeps the header.
void scramble_pages(const fs::path& file, unsigned seed) {
    std::string bytes = read_bytes(file);
    // The file has to be longer than 4096 bytes, because the subtraction is unsigned and would
    // wrap around to a huge count. The callers pass a store of about ten pages.
    const std::string noise = random_bytes(bytes.size() - 4096, seed);
    bytes.replace(4096, noise.size(), noise);
    write_bytes(file, bytes);
}

// `make` starts from an empty directory and leaves behind a store file in the state that the name
// describes.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& dir)> make;
};

// Three kinds of trouble: bytes that are no database, databases cut short or overwritten in part,
// and sound databases whose tables, version or values are not what the store expects. All of them
// must end the same way, with the original kept and a fresh store in its place.
std::vector<DamageCase> damage_cases() {
    return {
        {"garbage bytes",
         [](const fs::path& dir) { write_bytes(dir / kFileName, random_bytes(12288, 1)); }},
        {"a single byte", [](const fs::path& dir) { write_bytes(dir / kFileName, "x"); }},
        {"a text file",
         [](const fs::path& dir) { write_bytes(dir / kFileName, "coins=500\nlevel=3\n"); }},
        {"database cut in half",
         [](const fs::path& dir) {
             write_full_store(dir);
             // The header is intact but counts more pages than the file still has.
             fs::resize_file(dir / kFileName, fs::file_size(dir / kFileName) / 2);
         }},
        {"header cut short",
         [](const fs::path& dir) {
             write_full_store(dir);
             // An SQLite header is 100 bytes long, so at 60 even that is incomplete.
             fs::resize_file(dir / kFileName, 60);
         }},
        {"garbage over the pages after the header",
         [](const fs::path& dir) {
             write_full_store(dir);
             scramble_pages(dir / kFileName, 2);
         }},
        {"damaged database whose WAL holds changes",
         [](const fs::path& dir) {
             write_store_with_wal(dir);
             // Only the main file is overwritten. The WAL with its 'TotalCoins' row stays whole
             // and has to be kept together with the damaged database.
             scramble_pages(dir / kFileName, 6);
         }},
        {"another program's database",
         [](const fs::path& dir) {
             // A sound SQLite file, but without the `prefs` table.
             run_sql(dir / kFileName,
                     "CREATE TABLE settings (name TEXT, value TEXT);"
                     "INSERT INTO settings VALUES ('volume', '11');");
         }},
        {"a newer layout version",
         [](const fs::path& dir) {
             write_full_store(dir);
             // The rows are untouched; the number alone says that the file is of another layout
             // than version 1, the one the store writes.
             run_sql(dir / kFileName, "PRAGMA user_version = 2");
         }},
        {"table laid out differently",
         [](const fs::path& dir) {
             // The version number is the expected 1, so only the shape of the table gives the file
             // away: it has a single `value` column where the store has int_value and text_value.
             run_sql(dir / kFileName,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY, value);"
                     "INSERT INTO prefs VALUES ('TotalCoins', 5);"
                     "PRAGMA user_version = 1;");
         }},
        {"a value beyond 32 bits",
         [](const fs::path& dir) {
             write_full_store(dir);
             run_sql(dir / kFileName,
                     "PRAGMA ignore_check_constraints = ON;"
                     "INSERT INTO prefs VALUES ('TotalCoins', 4294967296, NULL);");
         }},
        {"damaged file with a WAL beside it",
         [](const fs::path& dir) {
             write_bytes(dir / kFileName, random_bytes(8192, 3));
             write_bytes(dir / "prefs.db-wal", random_bytes(5000, 4));
         }},
        {"empty file with a WAL beside it",
         [](const fs::path& dir) {
             // An empty store file by itself counts as a fresh store. With a WAL beside it there
             // is something to keep, so it has to be treated as damage.
             write_bytes(dir / kFileName, "");
             write_bytes(dir / "prefs.db-wal", random_bytes(5000, 5));
         }},
    };
}

// The store file and the siblings that hold data (not the -shm index SQLite rebuilds):
// suffix, size and a hash of the bytes of each, short enough to print when they differ.
std::vector<std::string> snapshot(const fs::path& file) {
    std::vector<std::string> files;
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const fs::path path = file.string() + suffix;
        // A missing sibling is left out of the list, so comparing two snapshots also compares
        // which files exist.
        if (!fs::exists(path)) continue;
        const std::string bytes = read_bytes(path);
        // Records the suffix and not the full name, so the snapshot of a copy under its new name
        // can equal that of the original.
        files.push_back(fmt::format("'{}' {} bytes, hash {:016x}", suffix, bytes.size(),
                                    std::hash<std::string>{}(bytes)));
    }
    return files;
}

TEST(StoreDamage, DamagedFileIsKeptAsideAndAFreshStoreUsed) {
    for (const DamageCase& c : damage_cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.path());
        // Has to be taken before the store is opened, because opening moves these files away.
        const auto before = snapshot(dir.file());

        Log log(false);
        {
            auto store = open_store(dir.path(), log);
            const auto logged = errors(log);
            ASSERT_EQ(logged.size(), 1u) << all_lines(log);
            EXPECT_NE(logged[0]->text.find("is damaged"), std::string::npos) << logged[0]->text;
            EXPECT_NE(logged[0]->text.find("started a fresh store"), std::string::npos);

            const auto copies = damaged_copies(dir.path());
            ASSERT_EQ(copies.size(), 1u);
            // The log line must name the copy, so that whoever reads it can find the old data.
            EXPECT_NE(logged[0]->text.find(copies[0].filename().string()), std::string::npos);
            EXPECT_EQ(snapshot(copies[0]), before) << "the copy must hold the original bytes";

            // Some of the cases had stored these very keys. None of the old content may turn up in
            // the fresh store, not even the part that was still readable.
            EXPECT_FALSE(store->has_key("TotalCoins"));
            EXPECT_FALSE(store->has_key("key/1"));
            store->set_int("TotalCoins", 42);
        }
        // Drops the error of the first open, so the check below covers the second one alone. That
        // open must find nothing to complain about.
        log.clear();
        auto reopened = open_store(dir.path(), log);
        EXPECT_TRUE(errors(log).empty()) << all_lines(log);
        EXPECT_EQ(reopened->get_int("TotalCoins"), 42);
    }
}

TEST(StoreDamage, SecondDamageKeepsBothCopies) {
    TempDir dir;
    Log log(false);
    const std::string first = random_bytes(5000, 10);
    const std::string second = random_bytes(7000, 11);
    write_bytes(dir.file(), first);
    // Opening moves the first damaged file aside, and the temporary store is closed at the end of
    // the statement. The second batch of noise is thus written over a closed file.
    open_store(dir.path(), log)->set_int("TotalCoins", 1);
    write_bytes(dir.file(), second);
    auto store = open_store(dir.path(), log);

    EXPECT_EQ(errors(log).size(), 2u) << all_lines(log);
    const auto copies = damaged_copies(dir.path());
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> kept = {read_bytes(copies[0]), read_bytes(copies[1])};
    // The names of the copies need not follow the order in which they were made, so the contents
    // are compared as sorted lists.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print thousands of raw bytes on a
    // mismatch.
    EXPECT_TRUE(kept == expected) << "the copies must hold the bytes of both damaged files";
    EXPECT_FALSE(store->has_key("TotalCoins"));
}

// Nothing to keep in a zero-length file; it is also what a second game process sees while
// the first is still creating the file, so it must not be moved away.
TEST(StoreDamage, ZeroLengthFileIsAFreshStore) {
    TempDir dir;
    write_bytes(dir.file(), "");
    Log log(false);
    open_store(dir.path(), log)->set_int("UnlockedLevels", 2);
    EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    // The empty file is mentioned in the log, but not as an error.
    EXPECT_TRUE(log.contains("was empty"));
    EXPECT_TRUE(damaged_copies(dir.path()).empty());
    EXPECT_EQ(open_store(dir.path(), log)->get_int("UnlockedLevels"), 2);
}

TEST(StoreDamage, StorePathThatCannotBeOpenedIsMovedAside) {
    TempDir dir;
    // SQLite cannot open a directory as a database, whatever rights the user has, so this fails
    // for root as well.
    fs::create_directory(dir.file());
    write_bytes(dir.file() / "inside", "kept");
    Log log(false);
    auto store = open_store(dir.path(), log);
    ASSERT_EQ(errors(log).size(), 1u) << all_lines(log);
    const auto copies = damaged_copies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    // The directory was moved as a whole, with its content.
    EXPECT_EQ(read_bytes(copies[0] / "inside"), "kept");
    store->set_int("SelectedBusNo", 3);
    EXPECT_EQ(open_store(dir.path(), log)->get_int("SelectedBusNo"), 3);
}

TEST(StoreDamage, UnusableDataDirFallsBackToMemory) {
    TempDir dir;
    write_bytes(dir.path() / "a-file", "not a directory");
    // The parent of this path is a regular file, so the directory cannot be created, not even by
    // root.
    const fs::path data_dir = dir.path() / "a-file" / "save";
    Log log(false);
    auto store = open_store(data_dir, log);
    ASSERT_EQ(errors(log).size(), 1u) << all_lines(log);
    EXPECT_NE(errors(log)[0]->text.find("memory store"), std::string::npos);
    store->set_string("music", "False");
    EXPECT_EQ(store->get_string("music"), "False");
    // The file that stands in the way belongs to someone else and must stay as it was; moving
    // things aside stops at the store's own path.
    EXPECT_EQ(read_bytes(dir.path() / "a-file"), "not a directory");
}

// ---------------------------------------------------------------------------------------
// Failing writes and a second game process.

// A connection of the test's own that holds the write lock.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        // EXCLUSIVE takes the lock at once and not at the first write. In WAL mode others can
        // still read, while their writes fail when the busy time-out runs out.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() { release(); }
    // May be called early by a test. Setting the handle to null turns the later call from the
    // destructor into a no-op.
    void release() {
        if (db_ == nullptr) return;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// The time-out only shortens the wait; the handling of the failure is what is tested.
StoreTuning short_wait() {
    StoreTuning tuning;
    tuning.busy_timeout = 100ms;
    return tuning;
}

TEST(StoreWriteFailure, LockedFileLogsKeepsValueAndSavesItLater) {
    TempDir dir;
    Log log(false);
    {
        // Opened as an SqliteStore directly, since the test needs the short time-out and a look at
        // unsaved().
        auto opened = SqliteStore::open(dir.file(), log, short_wait());
        ASSERT_TRUE(opened.store) << opened.reason;
        SqliteStore& store = *opened.store;
        int heard = 0;
        const Subscription listening = store.subscribe([&](const StoreChange&) { ++heard; });

        // Taken after the open, so the opening succeeds and the lock is met by the write.
        WriteLock lock(dir.file());
        store.set_int("TotalCoins", 500);
        const auto logged = errors(log);
        ASSERT_EQ(logged.size(), 1u) << all_lines(log);
        EXPECT_NE(logged[0]->text.find("\"TotalCoins\""), std::string::npos);
        // A failed save does not take the change back: reads return the new value and the listener
        // heard it once. What is missing from the file is remembered in unsaved().
        EXPECT_EQ(store.get_int("TotalCoins"), 500);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(store.unsaved().count("TotalCoins"), 1u);

        lock.release();
        // The next write that gets through takes the earlier failed one along, although it is for
        // a different key.
        store.set_int("SelectedLevel", 2);
        EXPECT_TRUE(store.unsaved().empty());
        EXPECT_TRUE(log.contains("had failed to save earlier"));
    }
    Log reopen_log(false);
    auto store = open_store(dir.path(), reopen_log);
    // Read through a new handle, so both values come from the file and not from the memory of the
    // first store.
    EXPECT_EQ(store->get_int("TotalCoins"), 500);
    EXPECT_EQ(store->get_int("SelectedLevel"), 2);
}

TEST(StoreWriteFailure, ChangesStillUnsavedAtCloseAreLoggedAsLost) {
    TempDir dir;
    Log log(false);
    {
        auto opened = SqliteStore::open(dir.file(), log, short_wait());
        ASSERT_TRUE(opened.store) << opened.reason;
        opened.store->set_int("Kept", 1);
        WriteLock lock(dir.file());
        opened.store->delete_key("Kept");
        opened.store->set_string("player_name", "Ada");
        // Closes the store while the lock is still held. Locals are destroyed in reverse order, so
        // without this line the lock would go first and the store would close on a file open to
        // writes.
        opened.store.reset();
    }
    const auto logged = errors(log);
    // One error for each of the two failed writes and a third at closing, which names both keys.
    ASSERT_EQ(logged.size(), 3u) << all_lines(log);
    EXPECT_NE(logged[2]->text.find("are lost"), std::string::npos);
    EXPECT_NE(logged[2]->text.find("\"Kept\""), std::string::npos);
    EXPECT_NE(logged[2]->text.find("\"player_name\""), std::string::npos);
    Log reopen_log(false);
    // The delete never reached the file, so the value saved before the lock is back.
    EXPECT_EQ(open_store(dir.path(), reopen_log)->get_int("Kept"), 1);
}

// A full disk, made by capping the size of files this process may write.
TEST(StoreWriteFailure, FullDiskLogsKeepsValueAndLeavesFileSound) {
    TempDir dir;
    // The size limit applies to a whole process. Set in a child, it does not touch the tests that
    // follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log log(false);
        auto store = open_store(dir.path(), log);
        store->set_string("before", "fits");
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over the limit raises SIGXFSZ, which ends a process by default. As the signal is
        // ignored, the write call fails with an error instead, and the store gets to handle it.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers only the soft limit and keeps the hard one, because a process without privileges
        // could not raise that again. At 64 KiB the cap is a quarter of the value written next,
        // which therefore cannot fit.
        const rlimit full{64 * 1024, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &full);
        const std::string big(256 * 1024, 'x');
        store->set_string("big", big);
        // Each check has an exit code of its own, 10 to 13, which the parent's assertion prints on
        // failure and so tells which one it was.
        if (errors(log).size() != 1) ::_exit(10);
        if (errors(log)[0]->text.find("\"big\"") == std::string::npos) ::_exit(11);
        if (store->get_string("big") != big) ::_exit(12);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // With the limit lifted, this write must succeed and bring the unsaved "big" along; the
        // error count stays at 1.
        store->set_int("after", 1);
        if (errors(log).size() != 1) ::_exit(13);
        ::_exit(0);
    }
    ASSERT_EQ(wait_for(child), 0);
    Log log(false);
    auto store = open_store(dir.path(), log);
    // The child left through _exit without closing its store. What is read here had reached the
    // files through the writes themselves.
    EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    EXPECT_EQ(store->get_string("before"), "fits");
    EXPECT_EQ(store->get_string("big").size(), 256u * 1024u);
    EXPECT_EQ(store->get_int("after"), 1);
}

TEST(StoreConcurrency, TwoHandlesInOneProcess) {
    TempDir dir;
    Log log(false);
    {
        auto first = open_store(dir.path(), log);
        auto second = open_store(dir.path(), log);
        first->set_int("TotalCoins", 100);
        // This handle was opened before the other wrote "TotalCoins" and does not know about it.
        // It must save just its own change, not its whole outdated view; otherwise the 100 would
        // be lost.
        second->set_int("SelectedBusNo", 4);
        first->set_int("SelectedLevel", 1);
        second->set_int("SelectedLevel", 2);
        // Each handle reads its own copy, loaded at open.
        EXPECT_FALSE(second->has_key("TotalCoins"));
    }
    EXPECT_TRUE(errors(log).empty()) << all_lines(log);
    auto store = open_store(dir.path(), log);
    EXPECT_EQ(store->get_int("TotalCoins"), 100);
    EXPECT_EQ(store->get_int("SelectedBusNo"), 4);
    EXPECT_EQ(store->get_int("SelectedLevel"), 2) << "the last write wins";
}

// Two game processes writing at the same time: the file stays sound and every write either
// landed or was logged by the process that made it.
TEST(StoreConcurrency, TwoProcessesWritingAtOnce) {
    TempDir dir;
    constexpr int kCount = 400;
    // `ready` tells the parent that the child has its store open, `report` carries the child's
    // error lines back.
    int ready[2];
    int report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(report[0]);
        Log log(false);
        auto store = open_store(dir.path(), log);
        const char go = 'g';
        if (::write(ready[1], &go, 1) != 1) ::_exit(2);
        for (int i = 0; i < kCount; ++i) {
            store->set_int(fmt::format("child/{}", i), i);
            store->set_string("shared", fmt::format("child {}", i));
        }
        std::string text;
        for (const LogLine* line : errors(log)) text += line->text + "\n";
        // _exit() runs no destructors, so the store has to be closed by hand.
        store.reset();
        if (!text.empty() && ::write(report[1], text.data(), text.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char go = 0;
    // Holds the parent until the child is about to write, so that the two loops overlap.
    ASSERT_EQ(::read(ready[0], &go, 1), 1);

    Log log(false);
    auto store = open_store(dir.path(), log);
    for (int i = 0; i < kCount; ++i) {
        store->set_int(fmt::format("parent/{}", i), i);
        store->set_string("shared", fmt::format("parent {}", i));
    }
    std::string child_errors;
    char buffer[4096];
    // Reads up to the end of file, which comes once the child has exited and needs the parent's
    // own write end closed. This has to happen before the wait: a child with more text than the
    // pipe holds would block in write() and never exit.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        child_errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    ::close(report[0]);
    ASSERT_EQ(wait_for(child), 0);
    // Closed before the errors are collected, so that those logged at closing are among them.
    store.reset();
    std::string parent_errors;
    for (const LogLine* line : errors(log)) parent_errors += line->text + "\n";

    EXPECT_EQ(query(dir.file(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    Log reopen_log(false);
    auto reopened = open_store(dir.path(), reopen_log);
    EXPECT_TRUE(errors(reopen_log).empty()) << all_lines(reopen_log);
    for (int i = 0; i < kCount; ++i) {
        for (const auto& [side, logged] :
             {std::pair{"child", &child_errors}, std::pair{"parent", &parent_errors}}) {
            const std::string key = fmt::format("{}/{}", side, i);
            // The default -1 equals no i, so a missing key never counts as landed.
            const bool landed = reopened->get_int(key, -1) == i;
            // The quotes belong to the search: without them "child/1" would also be found in a
            // line about "child/10".
            const bool reported = logged->find("\"" + key + "\"") != std::string::npos;
            EXPECT_TRUE(landed || reported) << key << " was lost without a word";
        }
    }
    // Each process writes "shared" in rising order, so the last write to reach the file is the
    // final one of either side. A value from the middle would mean that an older write had
    // replaced a newer one.
    const std::string shared = reopened->get_string("shared");
    EXPECT_TRUE(shared == fmt::format("child {}", kCount - 1) ||
                shared == fmt::format("parent {}", kCount - 1))
        << shared;
}

// Two first launches at once on an empty data folder: neither may take the other's new
// store for damage, nor give up on a lock and run without saving. The window in which the
// two openings meet is short, so it is tried many times.
TEST(StoreConcurrency, TwoFirstLaunchesAtOnceBothKeepTheirProgress) {
    constexpr int kRounds = 150;
    int failed_rounds = 0;
    std::string first_failure;
    // Gives up after three failed rounds; the description of the first is enough to go on.
    for (int round = 0; round < kRounds && failed_rounds < 3; ++round) {
        TempDir dir;
        // A starting gate. Both children block reading from this pipe until the parent closes the
        // write end, and the end of file then releases both together. A single byte would wake
        // only one of them.
        int start[2];
        int report[2];
        ASSERT_EQ(::pipe(start), 0);
        ASSERT_EQ(::pipe(report), 0);
        pid_t children[2];
        for (int side = 0; side < 2; ++side) {
            children[side] = ::fork();
            ASSERT_GE(children[side], 0);
            if (children[side] == 0) {
                ::close(start[1]);
                ::close(report[0]);
                // The child closed its own copy of the write end above. If it kept it, the pipe
                // would never reach its end and the child would wait for itself.
                char go = 0;
                if (::read(start[0], &go, 1) < 0) ::_exit(2);  // returns 0 once the test lets go
                Log log(false);
                auto store = open_store(dir.path(), log);
                // Each side writes a key of its own, so a store that was moved aside or never
                // saved shows up as a missing 50.
                store->set_int(fmt::format("launch/{}", side), 50);
                store.reset();
                std::string text;
                for (const LogLine& line : log.lines()) {
                    if (line.level == LogLevel::error) text += line.text + "\n";
                }
                if (!text.empty() && ::write(report[1], text.data(), text.size()) < 0) ::_exit(3);
                ::_exit(text.empty() ? 0 : 1);
            }
        }
        ::close(start[0]);
        ::close(report[1]);
        ::close(start[1]);  // both children start opening now
        std::string logged;
        char buffer[4096];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
            logged.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(report[0]);
        const int first = wait_for(children[0]);
        const int second = wait_for(children[1]);

        Log log(false);
        auto store = open_store(dir.path(), log);
        // A round is sound only if both exit codes are 0, no error was logged by the children or
        // by this open, no copy was set aside and both values are there.
        const bool sound = first == 0 && second == 0 && logged.empty() &&
                           damaged_copies(dir.path()).empty() && errors(log).empty() &&
                           store->get_int("launch/0") == 50 && store->get_int("launch/1") == 50;
        if (!sound) {
            ++failed_rounds;
            // The text is put together inside the round, because the directory with its evidence
            // is removed when the round ends.
            if (first_failure.empty()) {
                first_failure = fmt::format(
                    "round {}: exit codes {} and {}, {} damaged copies, launch/0 = {}, "
                    "launch/1 = {}, logged:\n{}{}",
                    round, first, second, damaged_copies(dir.path()).size(),
                    store->get_int("launch/0"), store->get_int("launch/1"), logged, all_lines(log));
            }
        }
    }
    EXPECT_EQ(failed_rounds, 0) << first_failure;
}

// ---------------------------------------------------------------------------------------
// Read-only files and folders.

// Runs `body` in a child process that is held to file rights. Root reads and writes
// read-only files regardless, so as root the child first becomes the unprivileged user
// "nobody" and `dir` is handed to it. Returns what `body` found wrong (empty: nothing).
// `after_handover` runs first, still with the test's own rights.
std::string run_held_to_rights(const fs::path& dir, const std::function<std::string()>& body,
                               const std::function<void()>& after_handover = {}) {
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            // lchown() changes a symbolic link itself and not the file it points to.
            if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "chown failed";
        }
        // The iterator does not visit `dir` itself. Without this call the child could not create,
        // rename or remove anything in it.
        if (::chown(dir.c_str(), kNobody, kNobody) != 0) return "chown failed";
    }
    // Files made here come after the change of owner, so they stay with the user who runs the
    // tests.
    if (after_handover) after_handover();
    int report[2];
    if (::pipe(report) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        ::close(report[0]);
        // The order is binding: after setuid() the process has lost the right to change its
        // groups, so these go first.
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(20);
        }
        const std::string found = body();
        if (!found.empty() && ::write(report[1], found.data(), found.size()) < 0) ::_exit(21);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string found;
    char buffer[4096];
    // Drains the pipe before waiting, so a long report cannot block the child.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        found.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    const int code = wait_for(child);
    // A child that crashes or exits early may have written nothing. Adding its code keeps the
    // result from being empty, which would count as success.
    if (code != 0) found += fmt::format("\nthe child ended with {}", code);
    return found;
}

struct ReadOnlyCase {
    const char* name;
    bool file_read_only;
    bool folder_read_only;
    const char* logged_at_open;  ///< part of the one error line logged at open
};

// A player's saved progress on a read-only file or in a read-only folder is shown, the run
// says that nothing is saved, nothing is moved or changed, and once the rights are back the
// next run saves as usual.
TEST(StoreReadOnly, ProgressStaysVisibleAndSavingWorksOnceWritableAgain) {
    const ReadOnlyCase cases[] = {
        {"read-only file", true, false, "can only be read"},
        {"read-only folder", false, true, "nothing is saved this run"},
        {"read-only file in a read-only folder", true, true, "nothing is saved this run"},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The body runs in a forked child, so it gathers its complaints as text for the parent to
        // check.
        const std::string found = run_held_to_rights(dir.path(), [&]() -> std::string {
            std::string wrong;
            const auto check = [&](bool ok, std::string what) {
                if (!ok) wrong += what + "\n";
            };
            {
                Log log(false);
                auto store = open_store(dir.path(), log);
                store->set_int("TotalCoins", 500);
                store->set_string("player_name", "Ada");
            }
            // The store has been closed, so the main file holds all of the progress and can serve
            // for comparison.
            const std::string saved = read_bytes(dir.file());
            // 0444 lets everyone read the file and nobody write it. 0555 lets the folder be listed
            // and entered, but nothing in it created, renamed or removed; there even a writable
            // store file is of no use, as SQLite cannot create its side files.
            if (c.file_read_only) fs::permissions(dir.file(), fs::perms(0444));
            if (c.folder_read_only) fs::permissions(dir.path(), fs::perms(0555));
            {
                Log log(false);
                auto store = open_store(dir.path(), log);
                const auto logged = errors(log);
                check(logged.size() == 1 &&
                          logged[0]->text.find(c.logged_at_open) != std::string::npos,
                      "open logged:\n" + all_lines(log));
                check(store->get_int("TotalCoins") == 500, "the coins are not shown");
                check(store->get_string("player_name") == "Ada", "the name is not shown");
                store->set_int("TotalCoins", 550);
                check(store->get_int("TotalCoins") == 550, "the run does not see its own write");
                // One line from the open and one from the write that failed.
                check(errors(log).size() == 2, "a failing write is not logged:\n" + all_lines(log));
            }
            // The 550 must have stayed in memory.
            check(read_bytes(dir.file()) == saved, "the read-only store was changed");
            fs::permissions(dir.path(), fs::perms(0755));
            fs::permissions(dir.file(), fs::perms(0644));
            check(damaged_copies(dir.path()).empty(), "the store was moved aside");
            {
                Log log(false);
                auto store = open_store(dir.path(), log);
                // Back to 500: the write of the read-only run was shown in that run but never
                // saved.
                check(store->get_int("TotalCoins") == 500, "the saved coins are gone");
                store->set_int("TotalCoins", 600);
                check(errors(log).empty(), "writable again, but:\n" + all_lines(log));
            }
            Log log(false);
            check(open_store(dir.path(), log)->get_int("TotalCoins") == 600,
                  "a write after the rights came back was lost");
            return wrong;
        });
        EXPECT_EQ(found, "");
    }
}

// Side files of another user (a run as root) cannot be given back their rights; holding no
// changes and used by no one, they are removed and SQLite makes them anew.
TEST(StoreReadOnly, AnotherUsersEmptySideFilesAreReplaced) {
    // Only root can leave files behind that belong to someone other than the unprivileged user the
    // child becomes.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave side files of another user";
    TempDir dir;
    {
        Log log(false);
        // Closed again within the statement, so the 500 is in the main file and no side file holds
        // a change when the empty ones are put in place.
        open_store(dir.path(), log)->set_int("TotalCoins", 500);
    }
    const std::string found = run_held_to_rights(
        dir.path(),
        [&]() -> std::string {
            Log log(false);
            {
                auto store = open_store(dir.path(), log);
                if (store->get_int("TotalCoins") != 500) return "the coins are not shown";
                store->set_int("TotalCoins", 550);
            }
            if (!errors(log).empty()) return "logged:\n" + all_lines(log);
            // The removal is no error, as the check above demands, but it must be mentioned in the
            // log.
            if (!log.contains("removed them")) return "no word of the removal:\n" + all_lines(log);
            Log reopen_log(false);
            if (open_store(dir.path(), reopen_log)->get_int("TotalCoins") != 550) {
                return "the write was lost";
            }
            return "";
        },
        [&] {
            // Left behind by a run of root's: empty, read-only, root's.
            for (const char* suffix : {"-wal", "-shm"}) {
                // These files are root's, while the folder already belongs to "nobody". The child
                // can neither write to them nor change their rights, but it can delete them, since
                // deleting takes the write right on the folder and not on the file.
                const fs::path side = dir.file().string() + suffix;
                write_bytes(side, "");
                fs::permissions(side, fs::perms(0444));
            }
        });
    EXPECT_EQ(found, "");
}

}  // namespace
}  // namespace mr
