/*
 * Runs a game without a window from a script of text commands, one per line, and turns the outcome
 * into an exit code. The constructor picks and locks the data folder, builds the game, opens the
 * trace and fills one table of commands. Running checks the whole script against that table first,
 * then boots the start scene and carries out the lines in order until one fails or the game quits.
 * Handlers move game time only through step(), which also finishes web requests, follows playing
 * sounds and reports the quit. Set-up errors are kept in members and come out when a script is
 * run, not from the constructor.
 */
#include "app/headless/runner.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/ad_commands.h"
#include "app/headless/analytics_trace.h"
#include "app/headless/games_service_commands.h"
#include "app/headless/native_commands.h"
#include "platform/app_services.h"
#include "platform/data_folder.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace mr::headless {

bool is_loopback_service_url(std::string_view url) {
    std::string_view rest;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.size() > scheme.size() && iequals(url.substr(0, scheme.size()), scheme))
            rest = url.substr(scheme.size());
    }
    if (rest.empty()) return false;
    // host[:port], nothing else: no user part ("127.0.0.1:80@elsewhere" is elsewhere).
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::string_view host = authority.substr(0, authority.find(':'));
    const std::string_view port =
        host.size() < authority.size() ? authority.substr(host.size() + 1) : std::string_view();
    // A colon with nothing after it, as in "localhost:", is refused. Only an address with no colon
    // at all may leave the port out.
    if (host.size() < authority.size() && port.empty()) return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return host == "127.0.0.1" || iequals(host, "localhost");
}

// Gives the folder a run uses when no data_dir is set. The constructor makes the same choice
// itself because it also needs the error text, which is dropped here.
std::filesystem::path default_data_dir() {
    return choose_data_folder(data_folder_sources()).folder;
}

namespace {
// Texts from the game or a script may hold any bytes; bad UTF-8 is replaced, never fatal.
std::string json_text(const std::string& text) {
    // dump() both quotes and escapes the text, so callers append the result to a trace line as it
    // is, without adding quotes.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Whole numbers are written bare and texts quoted, so a reader of the trace can tell the stored
// number 5 from the stored text "5".
std::string json_value(const StoreValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    return json_text(std::get<std::string>(v));
}
}  // namespace

// ---------------------------------------------------------------------------
// set-up and trace
// ---------------------------------------------------------------------------

Runner::Runner(RunOptions options, const std::function<void(Game&)>& setup)
    : options_(std::move(options)) {
    if (options_.data_dir.empty()) {
        DataFolderChoice chosen = choose_data_folder(data_folder_sources());
        options_.data_dir = std::move(chosen.folder);
        startup_error_ = std::move(chosen.error);
    }
    // The error_code form keeps a folder that cannot be created from throwing out of the
    // constructor.
    std::error_code ec;
    if (!options_.data_dir.empty()) {
        std::filesystem::create_directories(options_.data_dir, ec);
        // A second running copy on this folder is refused before it opens the store.
        lock_ = DataFolderLock::take(options_.data_dir, startup_error_);
    }
    GameConfig config;
    // A refused run keeps its store in memory and never touches the folder's files.
    if (startup_error_.empty()) config.data_dir = options_.data_dir;
    config.seed = options_.seed;
    config.echo_log = options_.echo_log;
    config.service_url = options_.service_url;
    // Takes config.data_dir, not options_.data_dir, so on a refused run the application services
    // get an empty path too.
    auto app = std::make_unique<LocalAppServices>(config.data_dir);
    // The system language, as the locale names it (the first of these that is set).
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* locale = std::getenv(var);
        // A variable that is set but empty counts as not set, and the search goes on to the next
        // one.
        if (locale && *locale) {
            app->set_system_language(language_of_locale(locale));
            break;
        }
    }
    // The game takes ownership two lines down. This plain pointer is kept for the runner's own use
    // and is valid only as long as game_ lives.
    app_ = app.get();
    config.app = std::move(app);
    game_ = std::make_unique<Game>(std::move(config));
    if (options_.date) game_->time().set_utc_seconds(static_cast<double>(*options_.date));
    // Runs before the trace is opened, so what setup logs, stores or loads leaves no trace lines.
    // The date is already set by then.
    if (setup) setup(*game_);
    open_trace();
    // Order matters here: add_command overwrites an entry of the same name, so a command
    // registered later replaces a built-in one.
    install_builtin_commands();
    install_inspection_commands();
    register_native_commands(*this);
    register_ad_commands(*this);
    register_analytics_trace(*this);
    register_games_service_commands(*this);
}

Runner::~Runner() = default;

void Runner::open_trace() {
    // With no trace path the stream stays closed and nothing is subscribed. trace() then returns
    // at once, so its callers need no check of their own.
    if (options_.trace.empty()) return;
    trace_.open(options_.trace, std::ios::trunc);
    if (!trace_) {
        game_->log().errorf("Trace file {} could not be written", options_.trace.string());
        // The run is not stopped here. run_lines() sees this flag and ends with code 2 before any
        // script line is read.
        trace_failed_ = true;
        return;
    }
    log_subscription_ = game_->log().subscribe([this](const LogLine& l) {
        trace("log", [&](std::string& s) {
            s += ",\"level\":\"";
            s += l.level == LogLevel::info ? "info" : "error";
            s += "\",\"text\":" + json_text(l.text);
        });
    });
    store_subscription_ = game_->prefs().subscribe([this](const StoreChange& c) {
        trace("pref", [&](std::string& s) {
            s += ",\"key\":" + json_text(c.key);
            if (c.value)
                s += ",\"value\":" + json_value(*c.value);
            else
                s += ",\"deleted\":true";
        });
    });
    app_->set_url_listener([this](const std::string& address) {
        trace("url", [&](std::string& s) { s += ",\"address\":" + json_text(address); });
    });
    game_->scenes().on_scene_loaded([this](const std::string& name) {
        trace("scene", [&](std::string& s) { s += ",\"name\":" + json_text(name); });
    });
    game_->sound_events().add_listener([this](const SoundEvent& e) { trace_sound(e); });
}

// Writes the start or stop of a sound, and remembers sources that are playing so that
// check_sounds() can later report an end for which no event came.
void Runner::trace_sound(const SoundEvent& e) {
    const bool started = e.kind == SoundEvent::Kind::started;
    const std::string object = e.object ? e.object->name() : std::string();
    trace("sound", [&](std::string& s) {
        s += started ? ",\"event\":\"started\"" : ",\"event\":\"stopped\"";
        s += ",\"clip\":" + json_text(e.clip) + ",\"object\":" + json_text(object);
        if (e.one_shot) s += ",\"one_shot\":true";
    });
    // One-shot sounds and events without a source are written but not tracked, so check_sounds()
    // adds no "stopped" line for them.
    if (e.one_shot || !e.source) return;
    // A source is tracked from its start until it falls silent; a restart keeps one entry.
    std::erase_if(sounding_, [&](const Sounding& s) { return s.source.get() == e.source; });
    // The names are copied into the entry because the object may be gone by the time its "stopped"
    // line is written. A stop event has just removed the entry, so the same end is not reported
    // twice.
    if (started) sounding_.push_back({Ref<AudioSource>(e.source), e.clip, object});
}

void Runner::check_sounds() {
    // Clips that ran out, and sources hidden, disabled or destroyed while playing.
    if (sounding_.empty()) return;
    std::vector<Sounding> silent;
    std::erase_if(sounding_, [&](Sounding& s) {
        // A source that no longer exists gives null here and counts as silent, just like one that
        // has stopped playing.
        AudioSource* a = s.source.get();
        if (a && a->is_playing()) return false;
        silent.push_back(std::move(s));
        return true;
    });
    for (const Sounding& s : silent) {
        trace("sound", [&](std::string& line) {
            line += ",\"event\":\"stopped\",\"clip\":" + json_text(s.clip) +
                    ",\"object\":" + json_text(s.object);
        });
    }
}

// Writes one JSON object per line. The head is fixed and `fields` appends the rest, so each field
// it adds must begin with a comma. At 1.5 s in frame 90, a scene line starts
// {"t":1.500000,"frame":90,"kind":"scene" and goes on with ,"name":... The kind is not escaped and
// must be a plain word.
void Runner::trace(const std::string& kind, const std::function<void(std::string&)>& fields) {
    if (!trace_.is_open()) return;
    std::ostringstream t;
    t.precision(6);
    // Unscaled time keeps running when the game sets its time scale to 0, so lines written during
    // such a halt still have rising times.
    t << std::fixed << game_->time().unscaled_time();
    std::string line = "{\"t\":" + t.str() +
                       ",\"frame\":" + std::to_string(game_->time().frame_count()) +
                       ",\"kind\":\"" + kind + "\"";
    fields(line);
    line += "}\n";
    if (trace_write_failed_) return;
    trace_ << line;
    // Flushing each line makes a failed write show up at that line, and keeps the earlier lines if
    // the process dies.
    trace_.flush();
    // A trace cut off mid-line (a full disk) is worse than none: the run fails with exit 2.
    if (!trace_) trace_write_failed_ = true;
}

// ---------------------------------------------------------------------------
// running
// ---------------------------------------------------------------------------

bool Runner::quit() const {
    return game_->quit_requested();
}

// Advances the game by one frame of fixed length and returns false once it has quit. After a quit
// no more frames run, but pending requests, sounds and the quit report are still dealt with, so a
// call made just after the quit is what reports it.
bool Runner::step() {
    if (!quit()) game_->frame(kFrameTime);
    // Web requests started in this frame end (finished, failed or timed out) before the
    // next one: a run does not depend on how fast the computer or the server is. Their
    // results reach the game in the next frame, as in a window.
    if (game_->has_http()) game_->http().finish_all();
    if (trace_.is_open()) check_sounds();
    if (quit() && !quit_traced_) {
        // However the quit came (the game's own "Yes", or the script), components hear
        // of it once and the trace records it once.
        quit_traced_ = true;
        game_->notify_quit();
        trace("quit", [](std::string&) {});
    }
    return !quit();
}

// Runs at most n frames and ends early when the game quits. Zero or a negative n runs none.
void Runner::frames(std::int64_t n) {
    for (std::int64_t i = 0; i < n && step(); ++i) {
    }
}

// Adds the command, or replaces one of the same name. run_lines() takes the shapes once at its
// start, so a command added while a script runs is not known to that script's parser.
void Runner::add_command(std::string name, CommandShape shape, CommandHandler handler) {
    commands_[std::move(name)] = {std::move(shape), std::move(handler)};
}

int Runner::run(std::ostream& out, std::ostream& err) {
    if (options_.script.empty()) {
        // A run without a script becomes a one-line script, so it goes through the same start-up
        // checks, boot and exit codes as any other.
        return run_script("wait " + std::to_string(options_.seconds) + "\n", out, err);
    }
    std::error_code ec;
    std::ifstream in;
    // A folder can be opened as a stream on some systems and fails only on reading, so anything
    // but a regular file is turned down first. The error_code form makes a missing path give false
    // instead of throwing.
    if (std::filesystem::is_regular_file(options_.script, ec)) in.open(options_.script);
    if (!in.is_open()) {
        err << "morning-route: cannot read script " << options_.script.string() << "\n";
        return 2;
    }
    StreamLines lines(in);
    return run_lines(lines, out, err);
}

CommandShapes Runner::command_shapes() const {
    CommandShapes shapes;
    for (const auto& [name, entry] : commands_) shapes[name] = entry.first;
    return shapes;
}

int Runner::run_script(std::string_view source, std::ostream& out, std::ostream& err) {
    TextLines lines(source);
    return run_lines(lines, out, err);
}

// Returns 0 when the script went through, 1 when a command failed, 2 when the script, scene or
// trace could not be used or a command is unavailable, and kExitDataFolder when the data folder
// was refused. The folder is tested first, so its error wins over a trace error.
int Runner::run_lines(ScriptLines& lines, std::ostream& out, std::ostream& err) {
    if (!startup_error_.empty()) {
        err << "morning-route: " << startup_error_ << "\n";
        return kExitDataFolder;
    }
    if (trace_failed_) {
        err << "morning-route: cannot write the trace file " << options_.trace.string() << "\n";
        return 2;
    }
    const CommandShapes shapes = command_shapes();
    auto read_error = [&] {
        err << "morning-route: cannot read script " << options_.script.string() << "\n";
        return 2;
    };
    // First every line is checked, holding one line at a time ...
    std::string_view line;
    int number = 0;
    while (lines.next(line)) {
        auto parsed = parse_line(line, ++number, shapes);
        if (auto* e = std::get_if<ParseError>(&parsed)) {
            err << "script line " << e->line << ": " << e->reason << "\n";
            return 2;
        }
    }
    // next() returns false both at the end and on a read error, and failed() tells them apart. The
    // second pass needs the source back at its start.
    if (lines.failed() || !lines.rewind()) return read_error();

    // A second script on the same Runner goes on with the game as it stands and does not boot it
    // again.
    if (!booted_) {
        booted_ = true;
        if (!game_->boot(options_.scene)) {
            err << "morning-route: no scene \"" << options_.scene << "\" to start in\n";
            return 2;
        }
    }
    auto trace_error = [&] {
        err << "morning-route: the trace file " << options_.trace.string()
            << " could not be written completely\n";
        return 2;
    };
    // ... then run, line by line.
    int code = 0;
    number = 0;
    while (code == 0 && lines.next(line)) {
        auto parsed = parse_line(line, ++number, shapes);
        if (auto* e = std::get_if<ParseError>(&parsed)) {
            // The file changed between the check and the run.
            err << "script line " << e->line << ": " << e->reason << "\n";
            return 2;
        }
        const auto* c = std::get_if<Command>(&parsed);
        // Lines that parse to neither an error nor a command have nothing to run.
        if (!c) continue;
        // Tested before each command, so lines left over after a quit are a notice on `out` and
        // not a failure: the code stays 0. The command during which the game quit is still judged
        // by its own outcome.
        if (quit()) {
            out << "line " << c->line << ": the game has quit; the rest of the script is not run\n";
            break;
        }
        Outcome o = commands_.at(c->name).second(*this, *c);
        // Comes before the outcome is looked at, so a broken trace gives 2 even when the same
        // command also failed.
        if (trace_write_failed_) return trace_error();
        if (o.kind == Outcome::Kind::failed) {
            err << "line " << c->line << ": " << c->text << "\n  " << o.message << "\n";
            code = 1;
        } else if (o.kind == Outcome::Kind::unavailable) {
            err << "line " << c->line << ": " << c->text << "\n  " << o.message << "\n";
            code = 2;
        }
    }
    // Read only when no command failed, so that a failure already reported keeps its own code.
    if (code == 0 && lines.failed()) return read_error();
    // Catches a trace line lost during boot when the script holds no commands.
    if (trace_write_failed_) return trace_error();
    return code;
}

// ---------------------------------------------------------------------------
// built-in commands
// ---------------------------------------------------------------------------

namespace {

// Turns seconds into whole frames, rounding up so that a wait is never cut short by part of a
// frame. The small subtraction absorbs rounding in the division: a quotient of 60.0000001 gives 60
// frames and not 61, while 60.5 still gives 61.
std::int64_t frames_for(double seconds) {
    return static_cast<std::int64_t>(std::ceil(seconds / Runner::kFrameTime - 1e-6));
}

std::string found_text(const std::optional<StoreValue>& v) {
    if (!v) return "missing";
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return "int " + std::to_string(*i);
    return "text \"" + std::get<std::string>(*v) + "\"";
}

// Reads a key without knowing its kind. For a key holding the number 5, get_string falls back to
// the marker and the number is read; for one holding the text "5", the text comes back. has_key is
// asked first because a missing key would also give the marker.
std::optional<StoreValue> stored(KeyValueStore& prefs, const std::string& key) {
    if (!prefs.has_key(key)) return std::nullopt;
    // A key holds one kind: the text default tells which.
    const std::string marker = "\x01missing";
    const std::string text = prefs.get_string(key, marker);
    if (text != marker) return StoreValue(text);
    return StoreValue(prefs.get_int(key));
}

// Down and up go into separate frames, so the game sees the press in one frame and the release in
// the next. It reports success whatever lies at the point; a script has to check the effect with
// an expect command.
Outcome press_at(Runner& r, Vec2 p) {
    r.game().input().feed_pointer_down(p);
    r.step();
    r.game().input().feed_pointer_up();
    r.step();
    return Outcome::ok();
}
}  // namespace

void Runner::install_builtin_commands() {
    // --- time ---------------------------------------------------------------
    add_command("frames", shape(1, 1, {0}, false, {0}), [](Runner& r, const Command& c) {
        r.frames(static_cast<std::int64_t>(number_arg(c.args[0])));
        return Outcome::ok();
    });
    add_command("wait", shape(1, 1, {0}), [](Runner& r, const Command& c) {
        r.frames(frames_for(number_arg(c.args[0])));
        return Outcome::ok();
    });
    add_command("until-scene", shape(1, 2, {1}), [](Runner& r, const Command& c) {
        const double timeout = c.args.size() > 1 ? number_arg(c.args[1]) : 60.0;
        // Measured in unscaled time, so the wait still ends when the game has set its time scale
        // to 0.
        const double end = r.game().time().unscaled_time() + timeout;
        // The scene is tested before any frame runs, so being there already costs no time, and a
        // timeout of 0 means a single test. After the last frame it is tested once more before the
        // timeout counts.
        while (!iequals(r.game().scenes().active_scene_name(), c.args[0])) {
            // The tolerance keeps rounding in the summed frame times from adding one more frame.
            if (r.game().time().unscaled_time() >= end - 1e-9)
                return Outcome::fail("scene \"" + c.args[0] + "\" not reached within " +
                                     number_text(timeout) + " s; the scene is \"" +
                                     r.game().scenes().active_scene_name() + "\"");
            if (!r.step()) return Outcome::fail("the game quit before scene \"" + c.args[0] + "\"");
        }
        return Outcome::ok();
    });
    // --- pointer and keys -------------------------------------------------------
    add_command("press", shape(1, 1), [](Runner& r, const Command& c) {
        // The name serves only to find a point. The press itself goes through the pointer input at
        // the centre of the rectangle, the same way as tap.
        auto target = r.game().ui().find_pressable(c.args[0]);
        if (!target)
            return Outcome::fail("no active button, screen texture or clickable object \"" +
                                 c.args[0] + "\"");
        return press_at(r, target->rect.center());
    });
    add_command("tap", shape(2, 2, {0, 1}), [](Runner& r, const Command& c) {
        return press_at(r, {number_arg(c.args[0]), number_arg(c.args[1])});
    });
    // The pointer stays down after this command. A drag is pointer-down, one or more pointer-move
    // lines and pointer-up, each taking one frame.
    add_command("pointer-down", shape(2, 2, {0, 1}), [](Runner& r, const Command& c) {
        r.game().input().feed_pointer_down({number_arg(c.args[0]), number_arg(c.args[1])});
        r.step();
        return Outcome::ok();
    });
    add_command("pointer-move", shape(2, 2, {0, 1}), [](Runner& r, const Command& c) {
        r.game().input().feed_pointer_move({number_arg(c.args[0]), number_arg(c.args[1])});
        r.step();
        return Outcome::ok();
    });
    add_command("pointer-up", shape(0, 0), [](Runner& r, const Command&) {
        r.game().input().feed_pointer_up();
        r.step();
        return Outcome::ok();
    });
    // The first argument is the touch's number, and touch-up must name the same one to end it.
    // Different numbers allow several touches at once.
    add_command("touch-down", shape(3, 3, {0, 1, 2}, false, {0}), [](Runner& r, const Command& c) {
        r.game().input().feed_touch(static_cast<int>(number_arg(c.args[0])),
                                    {number_arg(c.args[1]), number_arg(c.args[2])});
        r.step();
        return Outcome::ok();
    });
    add_command("touch-up", shape(1, 1, {0}, false, {0}), [](Runner& r, const Command& c) {
        r.game().input().feed_touch_up(static_cast<int>(number_arg(c.args[0])));
        r.step();
        return Outcome::ok();
    });
    add_command("key", shape(1, 1), [](Runner& r, const Command& c) {
        r.game().input().feed_key_down(c.args[0]);
        r.step();
        r.game().input().feed_key_up(c.args[0]);
        r.step();
        return Outcome::ok();
    });
    // The key stays down through the commands that follow until release names it, unlike key,
    // which lets go after one frame.
    add_command("hold", shape(1, 1), [](Runner& r, const Command& c) {
        r.game().input().feed_key_down(c.args[0]);
        r.step();
        return Outcome::ok();
    });
    add_command("release", shape(1, 1), [](Runner& r, const Command& c) {
        r.game().input().feed_key_up(c.args[0]);
        r.step();
        return Outcome::ok();
    });
    // --- store ------------------------------------------------------------------
    add_command("set", shape(2, 2, {1}, false, {1}), [](Runner& r, const Command& c) {
        r.game().prefs().set_int(c.args[0], static_cast<std::int32_t>(number_arg(c.args[1])));
        return Outcome::ok();
    });
    add_command("set-text", shape(2, 2, {}, true), [](Runner& r, const Command& c) {
        r.game().prefs().set_string(c.args[0], c.args[1]);
        return Outcome::ok();
    });
    add_command("delete", shape(1, 1), [](Runner& r, const Command& c) {
        r.game().prefs().delete_key(c.args[0]);
        return Outcome::ok();
    });
    // --- the game and the application --------------------------------------------
    add_command("load", shape(1, 1), [](Runner& r, const Command& c) {
        r.game().scenes().load(c.args[0]);
        // One frame runs after the request, before the next script line. Use until-scene where the
        // load may take longer.
        r.step();
        return Outcome::ok();
    });
    add_command("online", shape(0, 0), [](Runner& r, const Command&) {
        r.app_services()->set_online(true);
        return Outcome::ok();
    });
    add_command("offline", shape(0, 0), [](Runner& r, const Command&) {
        r.app_services()->set_online(false);
        return Outcome::ok();
    });
    add_command("pause", shape(0, 0), [](Runner& r, const Command&) {
        r.game().set_paused(true);
        r.step();
        return Outcome::ok();
    });
    add_command("resume", shape(0, 0), [](Runner& r, const Command&) {
        r.game().set_paused(false);
        r.step();
        return Outcome::ok();
    });
    add_command("quit", shape(0, 0), [](Runner& r, const Command&) {
        r.game().app().quit();
        // The step reports the quit to the components and the trace right away, before the next
        // script line is looked at.
        r.step();
        return Outcome::ok();
    });
    // The text goes into the game's own log, so it shows in the trace and a later expect-log can
    // match it.
    add_command("say", shape(1, 1, {}, true), [](Runner& r, const Command& c) {
        r.game().log().info(c.args[0]);
        return Outcome::ok();
    });
    // --- expectations --------------------------------------------------------------
    add_command("expect-scene", shape(1, 1), [](Runner& r, const Command& c) {
        const auto& now = r.game().scenes().active_scene_name();
        if (iequals(now, c.args[0])) return Outcome::ok();
        return Outcome::fail("the scene is \"" + now + "\"");
    });
    // The kind must match as well as the value: a key holding the text "5" does not satisfy
    // expect-int with 5, and the message then shows it as text.
    add_command("expect-int", shape(2, 2, {1}, false, {1}), [](Runner& r, const Command& c) {
        auto v = stored(r.game().prefs(), c.args[0]);
        const auto want = static_cast<std::int32_t>(number_arg(c.args[1]));
        if (v && std::holds_alternative<std::int32_t>(*v) && std::get<std::int32_t>(*v) == want)
            return Outcome::ok();
        return Outcome::fail("found " + found_text(v));
    });
    add_command("expect-text", shape(2, 2, {}, true), [](Runner& r, const Command& c) {
        auto v = stored(r.game().prefs(), c.args[0]);
        if (v && std::holds_alternative<std::string>(*v) && std::get<std::string>(*v) == c.args[1])
            return Outcome::ok();
        return Outcome::fail("found " + found_text(v));
    });
    // Only an absent key passes. One that holds 0 or an empty text exists and makes this fail.
    add_command("expect-missing", shape(1, 1), [](Runner& r, const Command& c) {
        auto v = stored(r.game().prefs(), c.args[0]);
        if (!v) return Outcome::ok();
        return Outcome::fail("found " + found_text(v));
    });
    add_command("expect-active", shape(1, 1), [](Runner& r, const Command& c) {
        // find sees active objects only, while find_any sees inactive ones too. Comparing the two
        // tells a hidden object from a name that does not exist.
        if (r.game().find(c.args[0])) return Outcome::ok();
        return Outcome::fail(r.game().find_any(c.args[0]) ? "it exists but is inactive"
                                                          : "no such object");
    });
    add_command("expect-inactive", shape(1, 1), [](Runner& r, const Command& c) {
        // A misspelt name must not pass as "inactive".
        if (!r.game().find_any(c.args[0])) return Outcome::fail("no such object");
        if (!r.game().find(c.args[0])) return Outcome::ok();
        return Outcome::fail("it is active");
    });
    add_command("expect-label", shape(2, 2, {}, true), [](Runner& r, const Command& c) {
        GameObject* o = r.game().find(c.args[0]);
        if (!o) return Outcome::fail("no active object \"" + c.args[0] + "\"");
        std::string text;
        // An object with both kinds of text is judged by its Label. The comparison is exact,
        // including letter case, and an inactive object fails above before its text is read.
        if (auto* l = o->get_component<Label>())
            text = l->text;
        else if (auto* t = o->get_component<ScreenText>())
            text = t->text;
        else
            return Outcome::fail("\"" + c.args[0] + "\" has no label");
        if (text == c.args[1]) return Outcome::ok();
        return Outcome::fail("the label reads \"" + text + "\"");
    });
    add_command("expect-log", shape(1, 1, {}, true), [](Runner& r, const Command& c) {
        // A match also uses up everything logged before this check, including lines after the
        // matching one. With "A" then "B" logged, expecting "B" and then "A" fails at the second
        // check, so expectations must follow the order of the log.
        if (r.game().log().contains_since(r.log_mark_, c.args[0])) {
            // The next log check looks only at what is logged from now on.
            r.mark_log();
            return Outcome::ok();
        }
        return Outcome::fail("no log line containing \"" + c.args[0] +
                             "\" since the previous log check");
    });
    add_command("expect-time-scale", shape(1, 1, {0}), [](Runner& r, const Command& c) {
        const double want = number_arg(c.args[0]);
        const double now = r.game().time().time_scale();
        if (std::abs(now - want) < 1e-6) return Outcome::ok();
        return Outcome::fail("the time scale is " + std::to_string(now));
    });
    // --- subsystems that later parts of the game provide ---------------------------
    for (const char* name : {"drive-to", "expect-near"}) {
        // The shape is still registered, so a script with these names passes the syntax check.
        // Reaching such a line ends the run with code 2, which sets it apart from a failed
        // expectation with code 1.
        add_command(name, shape(1, 2, {1}), [](Runner&, const Command& c) {
            return Outcome::unavailable(
                "\"" + c.name +
                "\" needs the driving subsystem, which this build does not have yet");
        });
    }
}

}  // namespace mr::headless
