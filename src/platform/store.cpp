#include "platform/store.h"

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/store_memory.h"
#include "platform/store_sqlite.h"

namespace mr {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStoreFileName = "prefs.db";
constexpr const char* kMemoryFallback =
    "the game runs on a memory store and nothing is saved this run";

// Files SQLite keeps beside the database; they belong to it and move with it.
constexpr std::array<const char*, 3> kSiblingSuffixes = {"-wal", "-shm", "-journal"};

bool path_taken(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

std::string local_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, length);
}

// A name beside `file` that neither the file nor any of its siblings would overwrite:
// prefs.db.damaged-<timestamp>, then -2, -3, ... within the same second.
fs::path unused_damaged_name(const fs::path& file) {
    const std::string stem = file.filename().string() + ".damaged-" + local_timestamp();
    for (int n = 1;; ++n) {
        const fs::path candidate =
            file.parent_path() / (n == 1 ? stem : stem + "-" + std::to_string(n));
        bool taken = path_taken(candidate);
        for (const char* suffix : kSiblingSuffixes) {
            taken = taken || path_taken(candidate.string() + suffix);
        }
        if (!taken) return candidate;
    }
}

// Moves a damaged store file and its siblings aside, keeping every byte. The siblings go
// first: a stale WAL left beside a fresh database would be replayed into it.
std::optional<fs::path> keep_damaged(const fs::path& file, std::string& error) {
    const fs::path kept = unused_damaged_name(file);
    std::vector<std::pair<fs::path, fs::path>> moved;
    std::error_code ec;
    for (const char* suffix : kSiblingSuffixes) {
        const fs::path from = file.string() + suffix;
        if (!path_taken(from)) continue;
        const fs::path to = kept.string() + suffix;
        fs::rename(from, to, ec);
        if (ec) break;
        moved.emplace_back(from, to);
    }
    if (!ec) fs::rename(file, kept, ec);
    if (!ec) return kept;
    error = ec.message();
    // Put back what was moved so the file stays whole where it was.
    for (const auto& [from, to] : moved) {
        std::error_code ignored;
        fs::rename(to, from, ignored);
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<KeyValueStore> open_store(const fs::path& data_dir, Log& log) {
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) {
        log.errorf("Could not create the data directory \"{}\" ({}); {}", data_dir.string(),
                   ec.message(), kMemoryFallback);
        return make_memory_store();
    }
    const fs::path file = data_dir / kStoreFileName;
    const bool was_empty_file = fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0;

    SqliteOpenResult opened = SqliteStore::open(file, log);
    if (opened.store) {
        // An empty file holds nothing to keep: SQLite reads it as an empty database. It is
        // also what a second game process sees while the first is still creating the file.
        if (was_empty_file && opened.created) {
            log.infof("Store file \"{}\" was empty; started a fresh store in it", file.string());
        }
        return std::move(opened.store);
    }
    if (opened.state == StoreFileState::unavailable) {
        log.errorf("Could not open the store file \"{}\": {}; {}", file.string(), opened.reason,
                   kMemoryFallback);
        return make_memory_store();
    }

    std::string move_error;
    const std::optional<fs::path> kept = keep_damaged(file, move_error);
    if (!kept) {
        log.errorf(
            "Store file \"{}\" is damaged ({}) and could not be moved aside ({}); it is left as "
            "it is and {}",
            file.string(), opened.reason, move_error, kMemoryFallback);
        return make_memory_store();
    }
    SqliteOpenResult fresh = SqliteStore::open(file, log);
    if (!fresh.store) {
        log.errorf(
            "Store file \"{}\" is damaged ({}); kept it as \"{}\" but could not start a fresh "
            "store: {}; {}",
            file.string(), opened.reason, kept->filename().string(), fresh.reason, kMemoryFallback);
        return make_memory_store();
    }
    log.errorf("Store file \"{}\" is damaged ({}); kept it as \"{}\" and started a fresh store",
               file.string(), opened.reason, kept->filename().string());
    return std::move(fresh.store);
}

std::unique_ptr<KeyValueStore> make_memory_store() {
    return std::make_unique<MemoryStore>();
}

}  // namespace mr
