#pragma once
// The headless runner: runs the game without a window on a fixed 1/60 s frame, driven by
// a script (see README "Headless runner"), and writes an optional JSON-lines trace.
//
// Exit codes: 0 every expectation held; 1 an expectation failed (line, expectation and
// what was found are printed); 2 bad usage, a malformed script, or a trace that could
// not be written completely; 3 the data folder cannot be used: another running copy of the
// game holds it, or no safe folder could be found.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/headless/script.h"
#include "platform/data_folder.h"
#include "platform/listeners.h"
#include "platform/object.h"

namespace mr {
class AudioSource;
class Game;
class GameObject;
class LocalAppServices;
struct SoundEvent;
}  // namespace mr

namespace mr::headless {

/// Options of one headless run.
struct RunOptions {
    std::filesystem::path data_dir;  ///< empty: the user's data directory
    std::string scene;               ///< start scene; empty: build index 0
    std::filesystem::path script;    ///< empty: run until the game quits or `seconds` pass
    std::filesystem::path trace;     ///< empty: no trace
    std::uint64_t seed = 1;
    double seconds = 30;  ///< run length without a script
    bool echo_log = true;
    /// The game's calendar clock at start, in seconds since 1970-01-01 UTC; unset: the
    /// computer's clock.
    std::optional<std::int64_t> date;
    /// Where the online services are (--service-url); empty: none, the game starts
    /// offline. Headless runs accept only loopback addresses (is_loopback_service_url).
    std::string service_url;
    /// The folder the desktop's games service keeps saved games in, which the player keeps
    /// in sync (--cloud-folder); empty: the settings file's, else cloud saves are off.
    std::filesystem::path cloud_folder;
    /// --ads-demo: the ad networks' stand-ins fill every request and show the demonstration
    /// panel (services/ads/ad_demo.h); ads need the game online (--service-url).
    bool ads_demo = false;
};

/// True for an http or https address on 127.0.0.1 or localhost (any port and path).
bool is_loopback_service_url(std::string_view url);

/// What a command did.
struct Outcome {
    enum class Kind { ok, failed, unavailable } kind = Kind::ok;
    std::string message;
    static Outcome ok() { return {}; }
    static Outcome fail(std::string m) { return {Kind::failed, std::move(m)}; }
    static Outcome unavailable(std::string m) { return {Kind::unavailable, std::move(m)}; }
};

class Runner;
/// A command handler: runs frames on the runner's game as needed.
using CommandHandler = std::function<Outcome(Runner&, const Command&)>;

class Runner {
public:
    static constexpr double kFrameTime = 1.0 / 60.0;
    /// Exit code of a run refused because its data folder cannot be used.
    static constexpr int kExitDataFolder = 3;

    /// Sets up a game for `options` (its data directory, seed, trace). The game's
    /// scenes and components are registered by `setup`.
    Runner(RunOptions options, const std::function<void(Game&)>& setup);
    ~Runner();

    /// Adds or replaces a command (later subsystems add theirs, e.g. driving).
    void add_command(std::string name, CommandShape shape, CommandHandler handler);
    /// The commands this runner understands, as the script parser needs them.
    CommandShapes command_shapes() const;
    /// Runs a script text; returns the exit code. Messages go to `out`/`err`.
    int run_script(std::string_view source, std::ostream& out, std::ostream& err);
    /// Runs a script read line by line: every line is checked first, then run.
    int run_lines(ScriptLines& lines, std::ostream& out, std::ostream& err);
    /// Runs `options.script`, or the game on its own when there is none.
    int run(std::ostream& out, std::ostream& err);

    Game& game() { return *game_; }
    const RunOptions& options() const { return options_; }
    /// Why this run is refused (its data folder is held by another running copy, or no safe
    /// folder was found); empty when it may go ahead. A refused run() prints it and ends.
    const std::string& startup_error() const { return startup_error_; }
    LocalAppServices* app_services() { return app_; }
    /// Runs one frame; false once the game has quit.
    bool step();
    /// Runs `n` frames (stops early when the game quits).
    void frames(std::int64_t n);
    /// True once the game asked to quit.
    bool quit() const;
    /// False once a trace line could not be written whole (a full disk, a closed file).
    bool trace_complete() const { return !trace_write_failed_; }
    /// Writes a trace line of `kind` (when tracing); `fields` appends ",\"key\":value" parts.
    void trace_event(const std::string& kind, const std::function<void(std::string&)>& fields) {
        trace(kind, fields);
    }
    /// Keeps `s` (a listener of a subsystem that feeds the trace or a command) while the
    /// runner lives.
    void keep(Subscription s) { kept_subscriptions_.push_back(std::move(s)); }

private:
    void install_builtin_commands();
    void install_inspection_commands();
    void open_trace();
    void trace(const std::string& kind, const std::function<void(std::string&)>& fields);
    void trace_sound(const SoundEvent& e);
    /// Reports, as stopped, the sources heard starting that have fallen silent since.
    void check_sounds();
    /// Marks the log as looked at up to now (log checks look only at what comes later).
    void mark_log();
    bool booted_ = false;

    RunOptions options_;
    std::optional<DataFolderLock> lock_;  // held while the game runs; taken before the store opens
    std::string startup_error_;           // why the run is refused (data folder); empty: it is not
    std::unique_ptr<Game> game_;
    LocalAppServices* app_ = nullptr;
    std::unordered_map<std::string, std::pair<CommandShape, CommandHandler>> commands_;
    std::ofstream trace_;
    // The trace's subscriptions to the log and the store (ended before the game goes).
    Subscription log_subscription_, store_subscription_;
    std::vector<Subscription> kept_subscriptions_;
    std::size_t log_mark_ = 0;  // expect-log looks at lines from here on
    bool quit_traced_ = false;
    bool trace_failed_ = false;        // --trace named a file that cannot be written
    bool trace_write_failed_ = false;  // a trace line could not be written whole
    struct Sounding {
        Ref<AudioSource> source;
        std::string clip;
        std::string object;
    };
    std::vector<Sounding> sounding_;  // sources heard starting, until they fall silent
};

/// The default data directory: $XDG_DATA_HOME/morning-route or ~/.local/share/morning-route
/// (see choose_data_folder); empty when there is no safe one.
std::filesystem::path default_data_dir();

}  // namespace mr::headless
