// The writer and checker of scripts/crash_test.sh: a process that opens the data folder as
// the game does (its lock, then its store) and commits counters until it is killed, and
// the check run after each kill.
//
//   store_crash_writer write DATA_DIR ACK_FILE
//       Takes the folder's lock, opens the store and writes forever: write n (from where
//       the store stands, plus one) sets "counter/<n % 8>" to n, and once set_int has
//       returned (the write is committed) appends "n" to ACK_FILE with one write call.
//   store_crash_writer check DATA_DIR ACK_FILE
//       After a kill: every acknowledged write (of this cycle and all before) must be in the
//       store, and the file must pass PRAGMA integrity_check. Prints
//       "acknowledged=A lost=L integrity=ok|<error> log_errors=E" and exits 0 when L and E
//       are 0 and integrity is ok, else 1.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

constexpr int kKeys = 8;

std::string key(std::int64_t n) {
    return "counter/" + std::to_string(n % kKeys);
}

// The highest counter in the store: where the next write continues.
std::int64_t highest(const mr::KeyValueStore& store) {
    std::int64_t top = 0;
    for (int k = 0; k < kKeys; ++k) top = std::max<std::int64_t>(top, store.get_int(key(k), 0));
    return top;
}

int write_forever(const std::filesystem::path& dir, const std::filesystem::path& ack_file) {
    std::filesystem::create_directories(dir);
    std::string error;
    auto lock = mr::DataFolderLock::take(dir, error);
    if (!lock) {
        std::cerr << "store_crash_writer: " << error << "\n";
        return 3;
    }
    mr::Log log(false);
    auto store = mr::open_store(dir, log);
    for (const mr::LogLine& line : log.lines()) {
        if (line.level == mr::LogLevel::error)
            std::cerr << "store_crash_writer: " << line.text << "\n";
    }
    const int ack = ::open(ack_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (ack < 0) return 4;
    for (std::int64_t n = highest(*store) + 1; n < INT32_MAX; ++n) {
        store->set_int(key(n), static_cast<std::int32_t>(n));
        const std::string line = std::to_string(n) + "\n";
        if (::write(ack, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
    }
    return 0;
}

std::string integrity(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        } else {
            verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return verdict;
}

int check(const std::filesystem::path& dir, const std::filesystem::path& ack_file) {
    // The newest acknowledged value of each key; a line cut short by the kill is ignored.
    // Lines starting with '#' carry the newest values of earlier cycles (see below).
    std::int64_t newest[kKeys] = {};
    std::int64_t acknowledged = 0;
    {
        std::ifstream in(ack_file);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // no newline: the kill came in the middle of the line
            const bool earlier = !line.empty() && line[0] == '#';
            const std::int64_t n = std::stoll(earlier ? line.substr(1) : line);
            newest[n % kKeys] = std::max(newest[n % kKeys], n);
            if (!earlier) ++acknowledged;
        }
    }
    // The file is cut down to those newest values, so the next cycle appends to a short file
    // and is still checked against everything acknowledged before.
    {
        std::ofstream out(ack_file, std::ios::trunc);
        for (const std::int64_t n : newest) {
            if (n > 0) out << '#' << n << '\n';
        }
    }
    // Integrity first, on the file as the kill left it (the store's open may recover it).
    const std::string verdict = integrity(dir / "prefs.db");
    mr::Log log(false);
    std::int64_t lost = 0;
    int log_errors = 0;
    {
        auto store = mr::open_store(dir, log);
        for (int k = 0; k < kKeys; ++k) {
            const std::int64_t stored = store->get_int(key(k), 0);
            // Each missing acknowledged write of this key is one write lost.
            if (stored < newest[k]) lost += (newest[k] - stored + kKeys - 1) / kKeys;
        }
    }
    for (const mr::LogLine& entry : log.lines()) {
        if (entry.level != mr::LogLevel::error) continue;
        ++log_errors;
        std::cerr << "store_crash_writer: " << entry.text << "\n";
    }
    std::cout << "acknowledged=" << acknowledged << " lost=" << lost << " integrity=" << verdict
              << " log_errors=" << log_errors << "\n";
    return lost == 0 && log_errors == 0 && verdict == "ok" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::cerr << "usage: store_crash_writer write|check DATA_DIR ACK_FILE\n";
        return 2;
    }
    return std::strcmp(argv[1], "write") == 0 ? write_forever(argv[2], argv[3])
                                              : check(argv[2], argv[3]);
}
