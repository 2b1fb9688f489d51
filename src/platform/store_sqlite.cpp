#include "platform/store_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/log.h"

namespace mr {

namespace {

// Layout version kept in PRAGMA user_version; raise it (and migrate) when the table changes.
constexpr int kSchemaVersion = 1;

// One row per key. Exactly one of the two value columns is set, so an integer and a text
// are told apart by the column they are in. STRICT keeps SQLite from converting between
// them.
constexpr const char* kCreateSchema = R"sql(
CREATE TABLE prefs (
    key TEXT PRIMARY KEY NOT NULL,
    int_value INTEGER CHECK (int_value BETWEEN -2147483648 AND 2147483647),
    text_value TEXT,
    CHECK ((int_value IS NULL) <> (text_value IS NULL))
) STRICT, WITHOUT ROWID;
)sql";

constexpr const char* kLoad = "SELECT key, int_value, text_value FROM prefs";
constexpr const char* kSetInt =
    "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, ?2, NULL) "
    "ON CONFLICT (key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL";
constexpr const char* kSetText =
    "INSERT INTO prefs (key, int_value, text_value) VALUES (?1, NULL, ?2) "
    "ON CONFLICT (key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

struct Failure {
    StoreFileState state;
    std::string reason;
};

std::string describe(sqlite3* db, int rc) {
    const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fmt::format("{} (SQLite code {})", text, rc);
}

// Which failures mean the file itself is bad. Locks, a full disk, missing permissions or
// memory say nothing about the file, and moving a sound file aside for them would hide the
// player's progress at the next launch.
StoreFileState classify(int rc, bool file_existed) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // the schema is not ours: no such table or column
        case SQLITE_MISMATCH:
            return StoreFileState::damaged;
        case SQLITE_CANTOPEN:
            return file_existed ? StoreFileState::damaged : StoreFileState::unavailable;
        case SQLITE_IOERR:
            switch (rc) {
                case SQLITE_IOERR_READ:
                case SQLITE_IOERR_SHORT_READ:
                case SQLITE_IOERR_CORRUPTFS:
                    return StoreFileState::damaged;
                default:
                    return StoreFileState::unavailable;
            }
        default:
            return StoreFileState::unavailable;
    }
}

Failure sqlite_failure(sqlite3* db, int rc, bool file_existed) {
    return Failure{classify(rc, file_existed), describe(db, rc)};
}

Failure damage(std::string reason) {
    return Failure{StoreFileState::damaged, std::move(reason)};
}

// What every statement run while a store is opened needs: the connection, whether the file
// was there before, and until when a lock held by another game process is waited out.
struct Opening {
    sqlite3* db = nullptr;
    bool file_existed = false;
    std::chrono::steady_clock::time_point deadline;
};

// SQLite does not call the busy handler for every lock it meets while a store is opened
// (switching the journal mode, reading a WAL another process is recovering), so a busy or
// locked answer is waited out here, up to the same time-out. True: try the statement again.
bool wait_if_busy(const Opening& o, int rc) {
    const int primary = rc & 0xff;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return false;
    if (std::chrono::steady_clock::now() >= o.deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// Runs one statement that yields at most one interesting row and hands back the columns of
// its first row as texts (none when there is no row). The statement is read as a whole in
// one read transaction, so its columns agree with each other.
std::optional<Failure> query_row(const Opening& o, const char* sql, std::vector<std::string>& row) {
    for (;;) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(o.db, sql, -1, &raw, nullptr);
        if (rc != SQLITE_OK) {
            if (wait_if_busy(o, rc)) continue;
            return sqlite_failure(o.db, rc, o.file_existed);
        }
        row.clear();
        bool first = true;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            for (int column = 0; first && column < sqlite3_column_count(raw); ++column) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                row.emplace_back(text != nullptr ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(raw, column)));
            }
            first = false;
        }
        std::optional<Failure> failure;
        if (rc != SQLITE_DONE) failure = sqlite_failure(o.db, rc, o.file_existed);
        sqlite3_finalize(raw);
        if (failure && wait_if_busy(o, rc)) continue;
        return failure;
    }
}

std::optional<Failure> query_text(const Opening& o, const char* sql, std::string& result) {
    std::vector<std::string> row;
    if (auto failure = query_row(o, sql, row)) return failure;
    result = row.empty() ? std::string() : row[0];
    return std::nullopt;
}

std::optional<Failure> exec(const Opening& o, const char* sql) {
    for (;;) {
        const int rc = sqlite3_exec(o.db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return std::nullopt;
        if (!wait_if_busy(o, rc)) return sqlite_failure(o.db, rc, o.file_existed);
    }
}

// Layout version and number of schema objects, read in one statement: read apart, another
// game process could create the store in between, and its brand-new table would look like
// someone else's in a file of layout 0. A file with neither holds no store yet.
std::optional<Failure> read_layout(const Opening& o, std::int64_t& version, std::int64_t& objects) {
    std::vector<std::string> row;
    if (auto failure = query_row(o,
                                 "SELECT (SELECT user_version FROM pragma_user_version), "
                                 "(SELECT count(*) FROM sqlite_schema)",
                                 row)) {
        return failure;
    }
    if (row.size() != 2) return damage("its layout cannot be read");
    version = row[0].empty() ? 0 : std::stoll(row[0]);
    objects = row[1].empty() ? 0 : std::stoll(row[1]);
    return std::nullopt;
}

std::optional<Failure> check_layout(std::int64_t version, std::int64_t objects) {
    if (version == kSchemaVersion) return std::nullopt;
    if (version > kSchemaVersion) {
        return damage(fmt::format("it has layout version {}, newer than this game's {}", version,
                                  kSchemaVersion));
    }
    if (version == 0 && objects > 0) return damage("it holds tables that are not the game's");
    return damage(fmt::format("it has unknown layout version {}", version));
}

// Sets up the table in a file that holds no store. Another game process may be doing the
// same right now, so the check is repeated under the write lock.
std::optional<Failure> create_schema(const Opening& o, bool& created) {
    if (auto failure = exec(o, "BEGIN IMMEDIATE")) return failure;
    std::int64_t version = 0;
    std::int64_t objects = 0;
    std::optional<Failure> failure = read_layout(o, version, objects);
    created = !failure && version == 0 && objects == 0;
    if (created) {
        failure = exec(o, kCreateSchema);
        const std::string version_sql = fmt::format("PRAGMA user_version = {}", kSchemaVersion);
        if (!failure) failure = exec(o, version_sql.c_str());
    } else if (!failure) {
        failure = check_layout(version, objects);
    }
    if (failure) {
        sqlite3_exec(o.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failure;
    }
    return exec(o, "COMMIT");
}

std::optional<Failure> check_integrity(const Opening& o) {
    std::string verdict;
    if (auto failure = query_text(o, "PRAGMA integrity_check(1)", verdict)) return failure;
    if (verdict != "ok") return damage(fmt::format("integrity check failed: {}", verdict));
    return std::nullopt;
}

std::optional<Failure> set_modes(const Opening& o, const StoreTuning& tuning,
                                 const std::filesystem::path& file, Log& log) {
    const char* wanted = tuning.journal == StoreJournal::wal ? "wal" : "delete";
    std::string mode;
    const std::string journal_sql = fmt::format("PRAGMA journal_mode = {}", wanted);
    if (auto failure = query_text(o, journal_sql.c_str(), mode)) return failure;
    if (mode != wanted) {
        // Some file systems cannot share the WAL index; SQLite then keeps the old mode,
        // which is still safe, only slower.
        log.infof("Store file \"{}\" uses journal mode {} instead of {}", file.string(), mode,
                  wanted);
    }
    const char* sync = tuning.sync == StoreSync::full ? "PRAGMA synchronous = FULL"
                                                      : "PRAGMA synchronous = NORMAL";
    return exec(o, sync);
}

std::optional<Failure> load_once(const Opening& o, StoreValues& values, int& rc) {
    sqlite3* db = o.db;
    const bool file_existed = o.file_existed;
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, kLoad, -1, &raw, nullptr);
    if (rc != SQLITE_OK) return sqlite_failure(db, rc, file_existed);
    std::optional<Failure> failure;
    while (!failure && (rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (sqlite3_column_type(raw, 0) != SQLITE_TEXT) {
            failure = damage("it holds a key that is not a text");
            break;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
        const int int_type = sqlite3_column_type(raw, 1);
        const int text_type = sqlite3_column_type(raw, 2);
        if (int_type == SQLITE_INTEGER && text_type == SQLITE_NULL) {
            const sqlite3_int64 number = sqlite3_column_int64(raw, 1);
            if (number < std::numeric_limits<std::int32_t>::min() ||
                number > std::numeric_limits<std::int32_t>::max()) {
                failure = damage(fmt::format("key \"{}\" holds {}, beyond 32 bits", key, number));
                break;
            }
            values.emplace(std::move(key), static_cast<std::int32_t>(number));
        } else if (int_type == SQLITE_NULL && text_type == SQLITE_TEXT) {
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(raw, 2)),
                             static_cast<std::size_t>(sqlite3_column_bytes(raw, 2)));
            values.emplace(std::move(key), std::move(text));
        } else {
            failure = damage(fmt::format("key \"{}\" holds no single integer or text", key));
        }
    }
    if (!failure && rc != SQLITE_DONE) failure = sqlite_failure(db, rc, file_existed);
    sqlite3_finalize(raw);
    return failure;
}

std::optional<Failure> load(const Opening& o, StoreValues& values) {
    for (;;) {
        values.clear();
        int rc = SQLITE_OK;
        std::optional<Failure> failure = load_once(o, values, rc);
        if (!failure || !wait_if_busy(o, rc)) return failure;
    }
}

// Looks at the file before SQLite does. SQLite reads a one-byte file as an empty database
// and would write a fresh one over it, so anything shorter than a header is damage here.
std::optional<Failure> check_header(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) return std::nullopt;
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    constexpr std::uintmax_t kHeaderSize = 100;
    if (size < kHeaderSize) {
        return damage(fmt::format("it is {} bytes long, too short for a database", size));
    }
    std::ifstream in(file, std::ios::binary);
    char magic[16] = {};
    // An unreadable file is left to SQLite, which tells why it cannot open it.
    if (!in.read(magic, sizeof magic)) return std::nullopt;
    if (std::string_view(magic, sizeof magic) != kMagic) {
        return damage("it is not an SQLite database");
    }
    return std::nullopt;
}

// True when new files can be made in `dir` (SQLite needs that for the WAL and its index).
bool folder_writable(const std::filesystem::path& dir) {
    return ::access(dir.empty() ? "." : dir.c_str(), W_OK | X_OK) == 0;
}

// True when some other process has the store open: each connection holds a shared lock on
// one byte of the WAL index (-shm) for as long as it uses it ("DMS", byte 128; see SQLite's
// WAL file format). Locks of this process are not seen, which is fine for the one store a
// game opens.
bool store_in_use(const std::filesystem::path& shm) {
    const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;
    probe.l_len = 1;
    const bool in_use = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return in_use;
}

// A run on a read-only store file leaves its -wal and -shm read-only too: SQLite gives them
// the rights of the file. Once the file is writable again SQLite would open them read-only
// and every later write would fail, so they get the file's rights back; side files that
// cannot be changed (another user's) are removed when they hold nothing and no other
// process uses the store, since SQLite makes them anew.
void repair_side_files(const std::filesystem::path& file, Log& log) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (::access(file.c_str(), R_OK | W_OK) != 0) return;  // read-only: nothing to write anyway
    const std::filesystem::path wal = file.string() + "-wal";
    const std::filesystem::path shm = file.string() + "-shm";
    std::vector<std::filesystem::path> stuck;
    for (const auto& side : {wal, shm}) {
        struct stat side_info {};
        if (::lstat(side.c_str(), &side_info) != 0 || !S_ISREG(side_info.st_mode)) continue;
        if (::access(side.c_str(), R_OK | W_OK) == 0) continue;
        if (::chmod(side.c_str(), info.st_mode & 0666) == 0 &&
            ::access(side.c_str(), R_OK | W_OK) == 0) {
            log.infof(
                "Store file \"{}\" had a read-only \"{}\" beside it (left by a run on a "
                "read-only store); made it writable again",
                file.string(), side.filename().string());
        } else {
            stuck.push_back(side);
        }
    }
    if (stuck.empty()) return;
    struct stat wal_info {};
    const bool wal_empty = ::stat(wal.c_str(), &wal_info) != 0 || wal_info.st_size == 0;
    std::string names;
    for (const auto& side : stuck)
        names += (names.empty() ? "\"" : ", \"") + side.filename().string() + "\"";
    if (wal_empty && !store_in_use(shm)) {
        bool removed = true;
        for (const auto& side : stuck) removed = ::unlink(side.c_str()) == 0 && removed;
        if (removed) {
            log.infof(
                "Store file \"{}\" had read-only side files {} that could not be made "
                "writable; removed them (they held no changes)",
                file.string(), names);
            return;
        }
    }
    log.errorf(
        "Store file \"{}\" has side files {} that cannot be written ({}); changes made "
        "in this run will not be kept",
        file.string(), names,
        wal_empty ? "another game process may be using them" : "the WAL holds changes");
}

// An SQLite URI for `file`, read-only; `immutable` also tells SQLite that nothing else
// changes the file, so it reads it without the WAL index it could not create.
std::string read_only_uri(const std::filesystem::path& file, bool immutable) {
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            uri += fmt::format("%{:02X}", c);
        }
    }
    uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
    return uri;
}

}  // namespace

void SqliteStore::DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqliteStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteOpenResult SqliteStore::open(const std::filesystem::path& file, Log& log,
                                   const StoreTuning& tuning) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool file_existed = fs::exists(file, ec);
    if (auto failure = check_header(file)) {
        return SqliteOpenResult{nullptr, failure->state, std::move(failure->reason)};
    }
    // SQLite deletes the WAL beside a zero-length database unread. A store file is never
    // empty once it has a WAL, so the pair is damage and the WAL is kept.
    const fs::path wal = file.string() + "-wal";
    if (file_existed && fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0 &&
        fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) {
        return SqliteOpenResult{nullptr, StoreFileState::damaged,
                                "it is empty but has a write-ahead log beside it"};
    }
    repair_side_files(file, log);

    const fs::path shm = file.string() + "-shm";
    const bool wal_existed = fs::exists(wal, ec);
    const bool shm_existed = fs::exists(shm, ec);
    // In a folder that cannot be written SQLite cannot make the WAL and its index, and would
    // not read the file at all; it is read as it stands instead, so the player's progress
    // stays visible, and nothing is saved.
    const bool read_only_folder =
        file_existed && fs::is_regular_file(file, ec) && !folder_writable(file.parent_path());
    const std::string name = read_only_folder ? read_only_uri(file, !wal_existed) : file.string();
    const int flags = read_only_folder ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                       : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw,
                             flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    Db db(raw);               // closed on every path, also when opening failed
    Statement statements[3];  // finalized before the connection closes
    StoreValues values;
    SqliteOpenResult result;
    const auto fail = [&](Failure failure) {
        for (Statement& statement : statements) statement.reset();
        db.reset();
        // A damaged file is kept as found: take away what this attempt added, an empty WAL
        // and the index SQLite made. Never for a file that is merely busy: another game
        // process may be using that index right now.
        if (failure.state == StoreFileState::damaged) {
            if (!wal_existed && fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) == 0) {
                fs::remove(wal, ec);
            }
            if (!shm_existed) fs::remove(shm, ec);
        }
        result.state = failure.state;
        result.reason = std::move(failure.reason);
        return std::move(result);
    };
    if (rc != SQLITE_OK) return fail(sqlite_failure(db.get(), rc, file_existed));
    // Until the file is known to be sound nothing may be written to it, so that a damaged
    // one is kept byte for byte: closing would otherwise checkpoint the WAL into it (or
    // delete a WAL that SQLite cannot read).
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), static_cast<int>(tuning.busy_timeout.count()));
    const Opening opening{db.get(), file_existed,
                          std::chrono::steady_clock::now() + tuning.busy_timeout};

    const auto prepare_and_load = [&]() -> std::optional<Failure> {
        const char* sql[3] = {kSetInt, kSetText, kDelete};
        for (int i = 0; i < 3; ++i) {
            sqlite3_stmt* prepared = nullptr;
            rc = sqlite3_prepare_v3(db.get(), sql[i], -1, SQLITE_PREPARE_PERSISTENT, &prepared,
                                    nullptr);
            statements[i].reset(prepared);
            if (rc != SQLITE_OK && wait_if_busy(opening, rc)) {
                --i;
                continue;
            }
            if (rc != SQLITE_OK) {
                Failure failure = sqlite_failure(db.get(), rc, file_existed);
                if (failure.state == StoreFileState::damaged) {
                    failure.reason = "its table is not laid out as the game's: " + failure.reason;
                }
                return failure;
            }
        }
        return load(opening, values);
    };

    // The whole check reads every page; a store of game settings is a few pages, so this
    // costs well under a millisecond at launch.
    if (auto failure = check_integrity(opening)) return fail(*failure);
    std::int64_t version = 0;
    std::int64_t objects = 0;
    if (auto failure = read_layout(opening, version, objects)) return fail(*failure);
    const bool empty = version == 0 && objects == 0;
    if (read_only_folder && empty) {
        return fail(Failure{StoreFileState::unavailable,
                            "its folder cannot be written and it holds no store yet"});
    }
    if (!empty) {
        if (auto failure = check_layout(version, objects)) return fail(*failure);
        if (auto failure = prepare_and_load()) return fail(*failure);
    }
    if (!read_only_folder) {
        if (auto failure = set_modes(opening, tuning, file, log)) return fail(*failure);
    }
    if (empty) {
        if (auto failure = create_schema(opening, result.created)) return fail(*failure);
        // Another game process may have set the store up and written to it meanwhile.
        if (auto failure = prepare_and_load()) return fail(*failure);
    }

    // Sound: from now on closing folds the WAL back into the file as usual.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (read_only_folder) {
        log.errorf(
            "The data folder \"{}\" cannot be written; the progress kept in \"{}\" is read, but "
            "nothing is saved this run",
            file.parent_path().string(), file.filename().string());
    } else if (sqlite3_db_readonly(db.get(), "main") == 1) {
        log.errorf("Store file \"{}\" can only be read; changes made in this run will not be kept",
                   file.string());
    }
    result.store.reset(new SqliteStore(file, log, std::move(db), std::move(statements[0]),
                                       std::move(statements[1]), std::move(statements[2]),
                                       std::move(values)));
    return result;
}

SqliteStore::SqliteStore(std::filesystem::path file, Log& log, Db db, Statement set_int,
                         Statement set_text, Statement remove, StoreValues values)
    : MemoryStore(std::move(values)),
      file_(std::move(file)),
      log_(log),
      db_(std::move(db)),
      set_int_(std::move(set_int)),
      set_text_(std::move(set_text)),
      delete_(std::move(remove)) {}

SqliteStore::~SqliteStore() {
    if (!unsaved_.empty()) retry_unsaved();
    if (unsaved_.empty()) return;
    std::string keys;
    for (const std::string& key : unsaved_) {
        keys += keys.empty() ? "\"" : ", \"";
        keys += key;
        keys += '"';
    }
    log_.errorf("{} store change(s) could not be saved to \"{}\" and are lost: {}", unsaved_.size(),
                file_.string(), keys);
}

void SqliteStore::persist(std::string_view key, const StoreValue* value) {
    std::string error;
    if (write(key, value, error) != SQLITE_DONE) {
        unsaved_.emplace(key);
        log_.errorf(
            "Could not save store key \"{}\" to \"{}\": {}; the new value holds for this run "
            "and saving it is tried again with the next change",
            key, file_.string(), error);
        return;
    }
    if (unsaved_.empty()) return;
    if (auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
    retry_unsaved();
}

int SqliteStore::write(std::string_view key, const StoreValue* value, std::string& error) {
    sqlite3_stmt* statement = delete_.get();
    if (value != nullptr) {
        if (const auto* number = std::get_if<std::int32_t>(value)) {
            statement = set_int_.get();
            sqlite3_bind_int(statement, 2, *number);
        } else {
            statement = set_text_.get();
            const std::string& text = std::get<std::string>(*value);
            sqlite3_bind_text64(statement, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
    }
    // An empty view may carry no pointer, which SQLite would bind as NULL, not as "".
    const char* key_bytes = key.data() != nullptr ? key.data() : "";
    sqlite3_bind_text64(statement, 1, key_bytes, key.size(), SQLITE_STATIC, SQLITE_UTF8);
    // Autocommit: the step is a whole transaction, in the file when it returns.
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) error = describe(db_.get(), rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

void SqliteStore::retry_unsaved() {
    std::size_t saved = 0;
    std::string error;
    for (auto it = unsaved_.begin(); it != unsaved_.end();) {
        // Each failure was logged when it happened; stop at the first one still failing.
        if (write(*it, find(*it), error) != SQLITE_DONE) break;
        it = unsaved_.erase(it);
        ++saved;
    }
    if (saved > 0) {
        log_.infof("Saved {} store change(s) to \"{}\" that had failed to save earlier", saved,
                   file_.string());
    }
}

}  // namespace mr
