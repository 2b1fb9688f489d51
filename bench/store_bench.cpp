// Speed of the key-value store: a read from the in-memory copy, and a write committed to
// the file, under each journal and sync mode the store could use.
//
// The data directory is made under the system temp dir; set MR_STORE_BENCH_DIR to measure
// on another disk (the one the game's data directory lives on).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/store_sqlite.h"

namespace {

namespace fs = std::filesystem;
using mr::StoreJournal;
using mr::StoreSync;
using mr::StoreTuning;

// Times reads, writes and opening of the SQLite-backed store in a throwaway directory. The read
// and write benchmarks each make a BenchDir and a log, open a store with one StoreTuning through
// open_for, fill it with sample keys and only then enter the timed loop; BM_OpenStore goes through
// mr::open_store without passing a tuning. The directory is declared before the store, so the
// store is destroyed first and its files are removed afterwards. The registrations at the end pair
// the functions with the tunings.
class BenchDir {
public:
    BenchDir() {
        const char* base = std::getenv("MR_STORE_BENCH_DIR");
        std::random_device random;
        // Process id plus a random number of at least eight hex digits, so runs at the same time,
        // or one after the other in the same process, get separate directories.
        path_ = (base != nullptr ? fs::path(base) : fs::temp_directory_path()) /
                fmt::format("mr-store-bench-{}-{:08x}", ::getpid(), random());
        fs::create_directories(path_);
    }
    ~BenchDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, which
        // matters because an exception leaving a destructor would end the program.
        fs::remove_all(path_, ec);
    }
    // Not copyable, since two copies would own one directory and the first destroyed would delete
    // it under the other.
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    fs::path file() const { return path_ / "prefs.db"; }

private:
    fs::path path_;
};

// Sets just the journal and sync modes; whatever else StoreTuning holds keeps its default.
StoreTuning tuning(StoreJournal journal, StoreSync sync) {
    StoreTuning t;
    t.journal = journal;
    t.sync = sync;
    return t;
}

const StoreTuning kWalNormal = tuning(StoreJournal::wal, StoreSync::normal);
const StoreTuning kWalFull = tuning(StoreJournal::wal, StoreSync::full);
const StoreTuning kDeleteFull = tuning(StoreJournal::rollback, StoreSync::full);
const StoreTuning kDeleteNormal = tuning(StoreJournal::rollback, StoreSync::normal);

// About what a player's store holds after some hours of play.
void fill_like_a_game(mr::KeyValueStore& store) {
    for (const char* key :
         {"SelectedLanguage", "MusicOn", "SoundOn", "InitialPrefs", "ControltypeSelected",
          "IntroLevelIsDone", "UnlockedLevels", "SelectedLevel", "SelectedBusNo", "TotalCoins",
          "TotalDays", "DifferentDate", "Previousvalue", "CurrentDayCount", "CallTheDailyBonus",
          "CountForPuzzle", "DeerPuzzleCount"}) {
        store.set_int(key, 3);
    }
    // Six keys for each of eight buses: Bus1, Bus1Color and Bus1Color2 to Bus1Color5, and so on.
    // With the 17 integers above and the three strings below, the store holds 68 keys.
    for (int bus = 1; bus <= 8; ++bus) {
        store.set_int(fmt::format("Bus{}", bus), 1);
        store.set_int(fmt::format("Bus{}Color", bus), 2);
        for (int colour = 2; colour <= 5; ++colour) {
            store.set_int(fmt::format("Bus{}Color{}", bus, colour), 1);
        }
    }
    store.set_string("music", "True");
    store.set_string("sound", "True");
    store.set_string("NotificationIds", "1#2#3#");
}

// Returns null when the open fails, after marking the benchmark as skipped with the reason.
// SkipWithError does not leave the calling function, so callers must test the pointer and return
// before using it.
std::unique_ptr<mr::SqliteStore> open_for(benchmark::State& state, const BenchDir& dir,
                                          mr::Log& log, const StoreTuning& t) {
    mr::SqliteOpenResult opened = mr::SqliteStore::open(dir.file(), log, t);
    if (!opened.store) state.SkipWithError(opened.reason.c_str());
    // The explicit move is needed because a member of a local is not moved implicitly on return,
    // and a unique_ptr cannot be copied.
    return std::move(opened.store);
}

void BM_GetInt(benchmark::State& state, StoreTuning t) {
    BenchDir dir;
    mr::Log log(false);
    auto store = open_for(state, dir, log, t);
    if (!store) return;
    fill_like_a_game(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->get_int("SelectedLevel"));
}

// Each call is timed on its own so the median and the tail (WAL checkpoints, disk
// flushes) show beside the mean.
void BM_SetInt(benchmark::State& state, StoreTuning t) {
    BenchDir dir;
    mr::Log log(false);
    auto store = open_for(state, dir, log, t);
    if (!store) return;
    fill_like_a_game(*store);
    std::vector<double> micros;
    // Room for 1,048,576 samples up front, so that growing the vector does not add to the loop's
    // mean time below that count.
    micros.reserve(1 << 20);
    std::int32_t coins = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Counts 1, 2, 3 and so on over the filled-in value 3, so each write differs from the
        // value stored before it.
        store->set_int("TotalCoins", ++coins);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    // A line in the log, from the opening, the filling or the loop, turns the result into an
    // error, so timings of writes that logged a problem do not pass as good ones.
    if (!log.lines().empty()) state.SkipWithError(log.lines().front().text.c_str());
    std::sort(micros.begin(), micros.end());
    // Picks the sample at a share of the sorted list, so it must run after the sort. With 1,000
    // samples, 0.5 gives index 500 and 0.99 gives 990; the min keeps a share of 1 on the last
    // element.
    const auto at = [&](double share) {
        return micros[std::min(micros.size() - 1, static_cast<std::size_t>(share * micros.size()))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

void BM_SetString(benchmark::State& state, StoreTuning t) {
    BenchDir dir;
    mr::Log log(false);
    auto store = open_for(state, dir, log, t);
    if (!store) return;
    fill_like_a_game(*store);
    const std::string values[2] = {"True", "False"};
    std::size_t i = 0;
    // The index is raised before use, so the first write is "False" over the filled-in "True" and
    // each later one flips the value again.
    for (auto _ : state) store->set_string("music", values[++i % 2]);
}

// Launch cost: open, integrity check and loading every key of a played store.
void BM_OpenStore(benchmark::State& state) {
    BenchDir dir;
    mr::Log log(false);
    // The temporary store is destroyed at the end of this statement, so it is closed before the
    // loop opens the same directory.
    fill_like_a_game(*mr::open_store(dir.file().parent_path(), log));
    for (auto _ : state) {
        // The store goes out of scope at the end of each pass, so closing it is part of the
        // measured time.
        auto store = mr::open_store(dir.file().parent_path(), log);
        benchmark::DoNotOptimize(store->get_int("TotalCoins"));
    }
    if (!log.lines().empty()) state.SkipWithError(log.lines().front().text.c_str());
}

}  // namespace

BENCHMARK_CAPTURE(BM_GetInt, wal_normal, kWalNormal);
BENCHMARK_CAPTURE(BM_GetInt, wal_full, kWalFull);
BENCHMARK_CAPTURE(BM_GetInt, delete_full, kDeleteFull);
// Wall time is used for the writes because waiting for the disk takes hardly any CPU time, and the
// default CPU clock would miss it.
BENCHMARK_CAPTURE(BM_SetInt, wal_normal, kWalNormal)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetInt, wal_full, kWalFull)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetInt, delete_full, kDeleteFull)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetInt, delete_normal, kDeleteNormal)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SetString, wal_normal, kWalNormal)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenStore)->UseRealTime()->Unit(benchmark::kMicrosecond);
