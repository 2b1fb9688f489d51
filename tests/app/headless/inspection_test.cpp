// The runner's inspection commands: operations by name, positions and headings, interface
// elements, sound (and its trace), the log, the time scale, the calendar clock, cameras.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/media.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// Operations a script calls by name: they store, log, and change the time scale.
struct Probe : Component {
    // Each bound name can be used in a script as "call Logic <name>", with the optional third
    // argument arriving as the Value. The effects are ones that other commands can check: a stored
    // number, a log line, the time scale.
    Probe() {
        bind("Count", [this](const Value& v) { prefs().set_int("Count", value_int(v)); });
        bind("Say", [this](const Value& v) { log().info("Said " + value_text(v)); });
        bind("Scale", [this](const Value& v) { game().time().set_time_scale(value_float(v)); });
        // Announce is invoked by name one second later, which gives until-log a line that is not
        // there yet when the wait begins.
        bind("Later", [this] { invoke("Announce", 1.0); });
        bind("Announce", [this] { log().info("Announced"); });
    }
};

// Plays, stops and hides the sources of its object and of its child "Clicker".
struct Deck : Component {
    Deck() {
        bind("Play", [this] { game_object().get_component<AudioSource>()->play(); });
        bind("Stop", [this] { game_object().get_component<AudioSource>()->stop(); });
        // A one-shot names its own clip, so the source's clip stays "music_level" and a later Play
        // starts the music again.
        bind("Chime",
             [this] { game_object().get_component<AudioSource>()->play_one_shot("coin"); });
        bind("Click", [this] { game().find("Clicker")->get_component<AudioSource>()->play(); });
        bind("Hide", [this] { game_object().set_active(false); });
    }
};

// Registers the one scene that run() uses by default. The numbers set here are the ones the tests
// expect, so a change to an object's position, size, fill or clip must be carried over to the
// scripts and messages below.
void setup(Game& g) {
    g.scenes().registry().add("Probe", [](Game& game) {
        auto& canvas = game.create_object("Canvas");
        canvas.add_component<Canvas>();
        auto& bar = game.create_object("Bar", &canvas);
        // The offset is from the screen's centre with y pointing up, while scripts give positions
        // with y pointing down: 640 + 100 = 740 and 400 - 50 = 350.
        bar.transform().set_local_position({100, 50, 0});
        auto& image = bar.add_component<Image>();
        image.size = {200, 40};
        image.picture = "ui/bar";
        image.fill = 0.25f;
        game.create_object("Caption", &canvas).add_component<Label>().font_size = 42;
        for (const char* name : {"Play", "Locked"}) {
            auto& o = game.create_object(name, &canvas);
            o.add_component<Image>();
            // Only "Play" can be pressed; "Locked" has a button too, so the checks on it fail or
            // pass because of its state and not for want of a button.
            o.add_component<Button>().interactable = std::string(name) == "Play";
        }
        game.create_object("Logic").add_component<Probe>();
        auto& jukebox = game.create_object("Jukebox");
        auto& music = jukebox.add_component<AudioSource>();
        music.clip = "music_level";
        // Looping music does not run out, so in the trace it stops only when Stop or Hide is
        // called.
        music.loop = true;
        jukebox.add_component<Deck>();
        // The child has a source of its own, so the trace must name "Clicker" and not its parent
        // for this clip.
        game.create_object("Clicker", &jukebox).add_component<AudioSource>().clip = "click";
        game.create_object("A");
        auto& b = game.create_object("B");
        // A stays at the origin, so on the ground B is 5 m away (3 and 4 are the sides of a 3-4-5
        // triangle). With the height of 7 counted it would be about 8.6 m, outside the range the
        // test allows.
        b.transform().set_position({3, 7, 4});
        b.transform().set_euler_angles({0, 90, 0});
    });
}

class Inspection : public ::testing::Test {
protected:
    Inspection() {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("mr-inspect-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so leftovers of an earlier run that ended early are
        // cleared before the directory is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Inspection() override { fs::remove_all(dir); }

    // Runs a script in a new Runner, so no scene, log or clock carries over from one call to the
    // next. The data directory is the same for all calls of a test and is removed only with the
    // fixture. The options are a copy: the caller's scene and trace are kept, the data directory
    // and log echo are overridden. The runner is gone when this returns, so a trace can then be
    // read.
    int run(const std::string& script, RunOptions o = {}) {
        o.data_dir = dir / "data";
        if (o.scene.empty()) o.scene = "Probe";
        o.echo_log = false;
        Runner r(o, setup);
        // Cleared on each call, so that err holds only the messages of the latest script.
        out.str("");
        err.str("");
        return r.run_script(script, out, err);
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::ostringstream out, err;
};

// Headings are compared around the circle: -270 is the same as 90, and 359.8 is only 0.2 from A's
// heading of 0. The second position check is 2 off and passes with its tolerance of 3. The last
// line passes although "Announced" was logged, because until-log has already moved past that line.
TEST_F(Inspection, ChecksThatHoldPass) {
    EXPECT_EQ(run("call Logic Count 7\n"
                  "expect-int Count 7\n"
                  "call Logic Say \"good morning\"\n"
                  "expect-log Said good morning\n"
                  "call Logic Scale 0.5\n"
                  "expect-time-scale 0.5\n"
                  "set-time-scale 0\n"
                  "expect-time-scale 0\n"
                  "set-time-scale 1\n"
                  // Ground-plane distance: the height of B does not count.
                  "expect-distance A B 4.9 5.1\n"
                  "expect-heading B 90 0.5\n"
                  "expect-heading B -270 0.5\n"
                  "expect-heading A 359.8 0.5\n"
                  // The bar's centre: 100 right of and 50 above the screen's centre.
                  "expect-position Bar 740 350\n"
                  "expect-position Bar 742 350 3\n"
                  "expect-font-size Caption 42\n"
                  "expect-interactable Play\n"
                  "expect-not-interactable Locked\n"
                  "expect-picture Bar ui/bar\n"
                  "expect-fill Bar 0.25\n"
                  "expect-not-playing Jukebox\n"
                  "call Jukebox Play\n"
                  "expect-playing Jukebox\n"
                  "call Logic Later\n"
                  "until-log Announced 2\n"
                  "expect-no-log Announced\n"),
              0)
        << err.str();
}

// The message is a fragment to look for in the error text, not the whole text.
struct FailCase {
    const char* script;
    const char* message;
};

// Each script fails at its last line, and any lines before it only prepare the state. Since every
// case gets its own runner, music started or text logged by one cannot affect another, and cases
// can be added in any order.
TEST_F(Inspection, ChecksThatDoNotHoldExitOneAndSayWhatWasFound) {
    const FailCase cases[] = {
        {"call Nobody Count 1\n", "no object \"Nobody\""},
        {"call Logic Jump\n", "\"Logic\" has no operation \"Jump\""},
        {"expect-distance A B 0 4\n", "they are 5 m apart"},
        {"expect-distance A Nobody 0 4\n", "no object \"Nobody\""},
        {"expect-heading B 0 10\n", "it faces 90 degrees"},
        {"expect-position Bar 640 400 5\n", "its centre is at 740 350"},
        {"expect-position A 0 0\n", "is not an interface object"},
        {"expect-font-size Caption 30\n", "the font size is 42"},
        {"expect-font-size Bar 30\n", "has no label"},
        {"expect-interactable Locked\n", "it is not interactable"},
        {"expect-not-interactable Play\n", "it can be pressed"},
        {"expect-interactable Bar\n", "has no button"},
        {"expect-not-interactable Nobody\n", "no object"},  // a misspelt name never passes
        {"expect-picture Bar ui/other\n", "the picture is \"ui/bar\""},
        {"expect-fill Bar 1\n", "the fill is 0.25"},
        {"expect-playing Jukebox\n", "it is silent"},
        {"call Jukebox Play\nexpect-not-playing Jukebox\n", "it is playing"},
        {"expect-not-playing Nobody\n", "no object"},
        {"expect-playing A\n", "has no audio source"},
        {"until-log Never 0.5\n", "no log line containing \"Never\" within 0.5 s"},
        {"say beta\nexpect-no-log beta\n", "logged: \"beta\""},
        // A log check looks only at what came after the previous one, of any kind.
        {"say beta\nexpect-no-log alpha\nexpect-log beta\n", "line 3: expect-log beta"},
        {"call Logic Later\nuntil-log Announced\nexpect-log Announced\n", "line 3"},
        {"expect-view 0\n", "the scene has no camera manager"},
        {"expect-camera Main\n", "no camera draws"},
        {"expect-date 1999-01-01\n", "the game's clock reads"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.script), 1) << c.script;
        // Checked besides the exit code, because a script that failed for some other reason would
        // also return 1.
        EXPECT_NE(err.str().find(c.message), std::string::npos)
            << c.script << " gave: " << err.str();
    }
}

// Covers wrong argument counts, text or fractions where a whole number is needed, and dates that
// do not exist: 2026 is not a leap year, and an hour of 24 is refused.
TEST_F(Inspection, MalformedArgumentsExitTwoBeforeAnythingRuns) {
    const FailCase cases[] = {
        {"call Logic\n", "\"call\" takes 2 to 3 argument(s), got 1"},
        {"expect-distance A B 1\n", "takes 4 argument(s)"},
        {"expect-view cockpit\n", "needs a whole number"},
        {"expect-heading B 90\n", "takes 3 argument(s)"},
        {"expect-font-size Caption 4.5\n", "needs a whole number"},
        {"set-time-scale -1\n", "needs a number of 0 or more"},
        {"set-time-scale fast\n", "needs a number"},
        {"until-log Announced soon\n", "needs a number"},
        {"set-date 2026-02-29\n", "needs a UTC date"},
        {"set-date 2026-12-24T24:00:00\n", "needs a UTC date"},
        {"set-date tomorrow\n", "needs a UTC date"},
    };
    for (const auto& c : cases) {
        // The first line would store a value if anything ran.
        EXPECT_EQ(run(std::string("call Logic Count 1\n") + c.script), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos)
            << c.script << " gave: " << err.str();
        EXPECT_NE(err.str().find("script line 2"), std::string::npos) << err.str();
    }
}

// Two seconds from 23:59:59 lead to 00:00:01 on the next day. The check after the wait gives only
// a date, so the time of day does not matter there. A set-date without a time means midnight, and
// no frame runs before the last check, so the clock still reads exactly 00:00:00.
TEST_F(Inspection, TheCalendarClockStartsAtTheGivenDateAndRunsWithGameTime) {
    RunOptions o;
    o.date = parse_utc_date("2026-12-24T23:59:59");
    // It runs on while the game is frozen: the calendar does not stop for a pause.
    EXPECT_EQ(run("expect-date 2026-12-24T23:59:59\n"
                  "set-time-scale 0\n"
                  "wait 2\n"
                  "expect-date 2026-12-25\n"
                  "set-date 2027-02-28\n"
                  "expect-date 2027-02-28T00:00:00\n",
                  o),
              0)
        << err.str();
}

TEST_F(Inspection, TheTraceSaysWhichObjectStartsAndStopsWhichClip) {
    RunOptions o;
    // The trace lies beside the data directory, and run() leaves this option as it is.
    o.trace = dir / "t.jsonl";
    ASSERT_EQ(run("call Jukebox Play\n"
                  "call Jukebox Stop\n"
                  "call Jukebox Chime\n"
                  "call Jukebox Click\n"
                  "wait 3\n"  // the click runs out
                  "call Jukebox Play\n"
                  "call Jukebox Hide\n"
                  "frames 1\n",
                  o),
              0)
        << err.str();
    const std::string trace = read(dir / "t.jsonl");
    std::vector<std::string> sounds;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // Keeps only the sound records and cuts off whatever stands before "event", so the
        // comparison does not depend on those leading fields.
        if (line.find("\"kind\":\"sound\"") != std::string::npos)
            sounds.push_back(line.substr(line.find("\"event\"")));
    }
    // The whole list is compared, so an extra, missing or reordered event fails the test. The coin
    // has a start but no stop although the script waits 3 seconds after it: a one-shot is traced
    // only when it starts, while the click's end is recorded.
    const std::vector<std::string> want = {
        R"("event":"started","clip":"music_level","object":"Jukebox"})",
        R"("event":"stopped","clip":"music_level","object":"Jukebox"})",
        R"("event":"started","clip":"coin","object":"Jukebox","one_shot":true})",
        R"("event":"started","clip":"click","object":"Clicker"})",
        R"("event":"stopped","clip":"click","object":"Clicker"})",
        R"("event":"started","clip":"music_level","object":"Jukebox"})",
        // Hidden while playing: it falls silent, as the player hears it.
        R"("event":"stopped","clip":"music_level","object":"Jukebox"})",
    };
    EXPECT_EQ(sounds, want) << trace;
}

TEST_F(Inspection, ViewsAndCamerasOfTheTestGround) {
    RunOptions o;
    o.scene = "TestGround";
    o.data_dir = dir / "data";
    o.echo_log = false;
    // This test needs the real game's scenes, which the setup used by run() does not register, so
    // it makes its own runner. Keeping that runner also lets the second script find the scene as
    // the first one left it.
    Runner r(o, [](Game& g) { game::register_game(g); });
    // The frame after SetCameraMode gives the scene a chance to apply the new mode before the view
    // and the drawing camera are checked.
    EXPECT_EQ(r.run_script("set SelectedBusNo 1\n"
                           "load TestGround\n"
                           "frames 5\n"
                           "expect-view 0\n"
                           "expect-camera MainCamera\n"
                           "call CameraManager SetCameraMode 2\n"
                           "frames 1\n"
                           "expect-view 2\n"
                           "expect-camera CockpitCamera\n",
                           out, err),
              0)
        << err.str();
    // The cockpit view is still shown from the first script, so asking for view 1 must fail and
    // name view 2. Calling run_script directly does not clear the streams, so err would also hold
    // anything written earlier in this test.
    EXPECT_EQ(r.run_script("expect-view 1\n", out, err), 1);
    EXPECT_NE(err.str().find("the view shown is 2 (camera mode 2)"), std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace mr::headless
