#pragma once
// The store kept in an SQLite database file. Reads come from the in-memory copy loaded at
// open; every change is committed to the file before the call returns.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/store_memory.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mr {

class Log;

/// How SQLite keeps its journal: a write-ahead log, or a rollback journal deleted after each
/// commit.
enum class StoreJournal { wal, rollback };

/// When SQLite waits for the disk: `full` at every commit, `normal` at WAL checkpoints only.
enum class StoreSync { normal, full };

/// The SQLite settings of a store file.
struct StoreTuning {
    StoreJournal journal = StoreJournal::wal;      ///< the game's choice, see docs/store.md
    StoreSync sync = StoreSync::normal;            ///< the game's choice, see docs/store.md
    std::chrono::milliseconds busy_timeout{2000};  ///< wait for another process's lock, ms
};

/// How an attempt to open a store file ended.
enum class StoreFileState {
    ok,          ///< opened; the store is ready
    damaged,     ///< the file is not a sound store of this game and should be moved aside
    unavailable  ///< the file could not be used right now (locked, disk full, ...); leave it be
};

class SqliteStore;

/// The outcome of SqliteStore::open.
struct SqliteOpenResult {
    std::unique_ptr<SqliteStore> store;         ///< set when `state` is ok
    StoreFileState state = StoreFileState::ok;  ///< how the attempt ended
    std::string reason;                         ///< what went wrong, when `state` is not ok
    bool created = false;  ///< the file held no store and a new empty one was set up in it
};

/// A store backed by one SQLite file; write failures are logged to the log given at open,
/// which must outlive the store.
class SqliteStore final : public MemoryStore {
public:
    /// Opens (or creates) the store in `file`, checks it and loads every key. Logs nothing
    /// about failures itself: the caller decides what a damaged file means.
    static SqliteOpenResult open(const std::filesystem::path& file, Log& log,
                                 const StoreTuning& tuning = {});
    /// Retries unsaved changes, logs any still failing as lost, and closes the file.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    /// Keys whose last change is not in the file yet (a write failed); retried on the next
    /// successful write and at close.
    const std::set<std::string, std::less<>>& unsaved() const { return unsaved_; }

protected:
    /// Commits one change to the file; a failure is logged and the key kept for a retry.
    void persist(std::string_view key, const StoreValue* value) override;

private:
    struct DbCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Db = std::unique_ptr<sqlite3, DbCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    SqliteStore(std::filesystem::path file, Log& log, Db db, Statement set_int, Statement set_text,
                Statement remove, StoreValues values);

    /// Commits one change; returns the SQLite result and sets `error` when it failed.
    int write(std::string_view key, const StoreValue* value, std::string& error);
    void retry_unsaved();

    std::filesystem::path file_;
    Log& log_;
    Db db_;  // declared before the statements: they are finalized before it closes
    Statement set_int_;
    Statement set_text_;
    Statement delete_;
    std::set<std::string, std::less<>> unsaved_;
};

}  // namespace mr
