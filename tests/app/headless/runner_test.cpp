// The headless runner: scripts that pass, fail and are malformed; traces; determinism.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless/runner.h"
#include "platform/game.h"
#include "platform/ui.h"

namespace mr::headless {
namespace {

namespace fs = std::filesystem;

// A tiny two-screen game: a title screen with a button that stores a number and
// moves on, and a second screen.
struct Title : Component {
    // The button in `setup` reaches this handler by the name "Pressed", so the two strings must
    // stay equal. The handler leaves three traces that the tests look for: a stored 1, a log line
    // and a scene change. Pressing Play logs "Pressed Play", so the value passed in reads as the
    // button's object name.
    Title() {
        bind("Pressed", [this](const Value& v) {
            prefs().set_int("Pressed", 1);
            log().info("Pressed " + value_text(v));
            game().scenes().load("Second");
        });
    }
};

// No test here sets a start scene in its options, so scripts begin in Title, the first one
// registered. Caption's text and the object names are quoted in the scripts and must change
// together with them.
void setup(Game& g) {
    g.scenes().registry().add("Title", [](Game& game) {
        auto& canvas = game.create_object("Canvas");
        canvas.add_component<Canvas>();
        auto& logic = game.create_object("Logic");
        logic.add_component<Title>();
        auto& play = game.create_object("Play", &canvas);
        play.add_component<Image>().size = {200, 80};
        auto& b = play.add_component<Button>();
        b.target_object = &logic;
        b.operation = "Pressed";
        auto& label = game.create_object("Caption", &canvas);
        label.add_component<Label>().text = "Morning Route";
    });
    g.scenes().registry().add("Second", [](Game& game) {
        game.create_object("Marker");
        // An existing but inactive object lets `expect-inactive` succeed, as opposed to a name
        // that does not exist, which must fail.
        game.create_object("Hidden").set_active(false);
    });
}

// Each `run` builds a new game, but the data folder lasts for the whole test, so what one run
// stores is there for the next unless the test deletes it.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        dir = fs::temp_directory_path() /
              ("mr-runner-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left, since stored values would change the
        // results.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~RunnerTest() override { fs::remove_all(dir); }

    // The runner is local, so it is destroyed before the caller opens the trace file or deletes
    // the data folder. Both streams are emptied first, so messages belong to the latest run only.
    int run(const std::string& script, fs::path trace = {}) {
        RunOptions o;
        o.data_dir = dir / "data";
        o.trace = std::move(trace);
        o.echo_log = false;
        Runner r(o, setup);
        out.str("");
        err.str("");
        return r.run_script(script, out, err);
    }
    fs::path dir;
    std::ostringstream out, err;
};

// Covers the passing side of the checks. "title" matches the scene Title, so case is ignored, and
// words after the key are joined, so `Ada Lovelace` needs no quotes in `expect-text`. 2147483647
// is the largest 32-bit int; one more is refused as malformed in a later test.
TEST_F(RunnerTest, PassingScript) {
    EXPECT_EQ(run("# a comment\n"
                  "expect-scene title\n"
                  "expect-label Caption Morning Route\n"
                  "expect-missing Pressed\n"
                  "press Play\n"
                  "until-scene Second 2\n"
                  "expect-int Pressed 1\n"
                  "expect-log Pressed Play\n"
                  "set-text name \"Ada Lovelace\"\n"
                  "expect-text name Ada Lovelace\n"
                  "set Coins 2147483647\n"
                  "expect-int Coins 2147483647\n"
                  "delete Coins\n"
                  "expect-missing Coins\n"
                  "expect-time-scale 1\n"
                  "expect-active Marker\n"
                  "expect-inactive Hidden\n"),
              0)
        << err.str();
}

// A script and a fragment that its error output must contain. The expected exit code is not stored
// here, as it is the same for a whole table.
struct FailCase {
    const char* script;
    const char* message;
};

// Exit code 1 means that the script was valid and an expectation failed. The first case also fixes
// the layout: line number, the command as written, then what was found instead.
TEST_F(RunnerTest, FailedExpectationsExitOneWithLineAndFinding) {
    const FailCase cases[] = {
        {"frames 1\nexpect-scene Second\n",
         "line 2: expect-scene Second\n  the scene is \"Title\""},
        {"set Level 3\nexpect-int Level 4\n", "found int 3"},
        {"set-text Level x\nexpect-int Level 4\n", "found text \"x\""},
        {"expect-label Caption Other\n", "the label reads \"Morning Route\""},
        {"press Nothing\n", "no active button"},
        {"until-scene Second 0.5\n", "not reached within 0.5 s"},
        {"expect-log Pressed\n", "no log line containing"},
        {"expect-active Nowhere\n", "no such object"},
        {"expect-inactive Nowhere\n", "no such object"},  // a misspelt name never passes
        {"until-scene Nowhere\n", "not reached within 60 s"},
        // Each expect-log looks only at what came after the previous one.
        {"say beta\nsay alpha\nexpect-log beta\nexpect-log alpha\n", "line 4: expect-log alpha"},
    };
    // The cases share one data folder, so each sets the values it relies on: `set-text Level x`
    // replaces the number 3 stored by the case before it.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos)
            << c.script << " gave: " << err.str();
    }
}

// Exit code 2 marks a script refused as a whole, even when valid lines come before the bad one.
// Numbers are strict because lenient parsing would change their meaning: C's strtod accepts "nan",
// "inf" and "0x10" (as 16), and cutting 1.9 down to 1 would let `expect-int Coins 1.9` pass for a
// stored 1.
TEST_F(RunnerTest, MalformedScriptsExitTwoBeforeAnythingRuns) {
    const FailCase cases[] = {
        {"frames 1\njump 3\n", "script line 2: unknown command \"jump\""},
        {"frames\n", "\"frames\" takes 1 argument(s), got 0"},
        {"frames ten\n", "number, got \"ten\""},
        {"tap 1\n", "takes 2 argument(s)"},
        {"press \"Play\n", "unclosed quote"},
        {"set Coins 5 6\n", "takes 2 argument(s), got 3"},
        // Numbers that would turn into something else on the way in.
        {"wait nan\n", "needs a number, got \"nan\""},
        {"wait 0x10\n", "needs a number, got \"0x10\""},
        {"until-scene Second inf\n", "needs a number, got \"inf\""},
        {"frames 1e20\n", "needs a whole number, got \"1e20\""},
        {"set Coins 2147483648\n", "needs a whole number, got \"2147483648\""},
        {"set Coins 1.5\n", "needs a whole number, got \"1.5\""},
        {"expect-int Coins 1.9\n", "needs a whole number, got \"1.9\""},
        {"touch-down 1.5 10 10\n", "needs a whole number"},
        // One sign at most.
        {"set Coins +-5\n", "needs a whole number, got \"+-5\""},
        {"set Coins -+5\n", "needs a whole number, got \"-+5\""},
        {"frames ++5\n", "needs a whole number, got \"++5\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.script), 2) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos)
            << c.script << " gave: " << err.str();
    }
}

// `setup` registers no driving commands, yet the message must name the subsystem that is needed,
// so a script for the full game is not mistaken for one with a typing error.
TEST_F(RunnerTest, CommandsOfMissingSubsystemsExitTwoAndSaySo) {
    EXPECT_EQ(run("drive-to Stop1 30\n"), 2);
    EXPECT_NE(err.str().find("needs the driving subsystem"), std::string::npos);
}

// The two traces are compared byte for byte, so nothing that differs between runs, such as the
// wall clock or a file path, may be written to a trace.
TEST_F(RunnerTest, TraceRecordsScenesPrefsAndLogAndRepeatsExactly) {
    const std::string script =
        "press Play\nuntil-scene Second\nset-text note hi\ndelete note\nframes 3\nquit\n";
    ASSERT_EQ(run(script, dir / "a.jsonl"), 0) << err.str();
    // The first run stored `Pressed`; without this the second would start from different data and
    // its trace could differ for that reason alone.
    fs::remove_all(dir / "data");
    ASSERT_EQ(run(script, dir / "b.jsonl"), 0) << err.str();
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string a = read(dir / "a.jsonl");
    EXPECT_EQ(a, read(dir / "b.jsonl"));
    // Each fragment spans neighbouring keys, so the order of keys within a trace line is fixed
    // here as well as the values.
    for (const char* needle :
         {"\"kind\":\"scene\",\"name\":\"Title\"", "\"kind\":\"scene\",\"name\":\"Second\"",
          "\"kind\":\"pref\",\"key\":\"Pressed\",\"value\":1",
          "\"kind\":\"pref\",\"key\":\"note\",\"value\":\"hi\"",
          "\"kind\":\"pref\",\"key\":\"note\",\"deleted\":true",
          "\"kind\":\"log\",\"level\":\"info\",\"text\":\"Pressed Play\"", "\"kind\":\"quit\""}) {
        EXPECT_NE(a.find(needle), std::string::npos) << needle << "\n" << a;
    }
    // Searching backwards from position 0 can match only at position 0, so this tests that the
    // trace starts with the time field.
    EXPECT_EQ(a.rfind("{\"t\":", 0), 0u);
}

// A lone 0xE9 byte is not valid UTF-8, and JSON forbids a raw 0x01 inside a string, so copying
// either into the trace unchanged would break the line.
TEST_F(RunnerTest, TraceStaysValidJsonForAnyBytes) {
    ASSERT_EQ(run("set-text k caf\xe9\nsay \"quote\" and \x01\n", dir / "t.jsonl"), 0) << err.str();
    std::ifstream in(dir / "t.jsonl");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
    // Guards against an empty trace, for which the loop would check nothing.
    EXPECT_GT(lines, 2);
}

// The folder is deliberately not created, so opening the trace fails, and that counts as bad
// usage, not as a failed script.
TEST_F(RunnerTest, ATraceThatCannotBeWrittenIsBadUsage) {
    EXPECT_EQ(run("frames 1\n", dir / "no-such-dir" / "t.jsonl"), 2);
    EXPECT_NE(err.str().find("cannot write the trace file"), std::string::npos);
}

TEST_F(RunnerTest, ATraceCutOffByAFullDiskExitsTwo) {
    // Opening works; the writes fail. The run must not pass with half a trace.
    EXPECT_EQ(run("frames 3\nsay hello\n", "/dev/full"), 2);
    EXPECT_NE(err.str().find("could not be written completely"), std::string::npos) << err.str();
}

// A script far longer than anything kept in memory, made a line at a time.
class GeneratedLines : public ScriptLines {
public:
    GeneratedLines(int count, std::string last) : count_(count), last_(std::move(last)) {}
    // The view points into `line_`, so it is valid only until the next call.
    bool next(std::string_view& line) override {
        if (at_ >= count_) return false;
        line_ = ++at_ == count_ ? last_ : "frames 0";
        line = line_;
        return true;
    }
    bool rewind() override {
        at_ = 0;
        ++rewinds;
        return true;
    }
    int rewinds = 0;

private:
    int count_, at_ = 0;
    std::string last_, line_;
};

// The line that matters is the last of a million, so it is found only if the check reads to the
// end, and it has an effect only if the run does.
TEST_F(RunnerTest, ScriptsAreCheckedWholeThenRunALineAtATime) {
    RunOptions o;
    o.data_dir = dir / "data";
    o.echo_log = false;
    {
        Runner r(o, setup);
        GeneratedLines bad(1'000'000, "jump 3");
        EXPECT_EQ(r.run_lines(bad, out, err), 2);
        EXPECT_NE(err.str().find("script line 1000000: unknown command"), std::string::npos)
            << err.str();
        EXPECT_EQ(r.game().scenes().active_scene_name(), "") << "nothing runs before the check";
    }
    Runner r(o, setup);
    GeneratedLines good(1'000'000, "press Play");
    EXPECT_EQ(r.run_lines(good, out, err), 0) << err.str();
    // One rewind: the check reads all lines, then the run starts again from the first. A source
    // that cannot restart would not fit this scheme.
    EXPECT_EQ(good.rewinds, 1);
    EXPECT_EQ(r.game().prefs().get_int("Pressed"), 1);
}

TEST_F(RunnerTest, ScriptFilesRunFromTheFile) {
    const fs::path file = dir / "script.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // runner opens it. It mixes a CRLF ending, a blank line, a comment and a last line without a
    // newline; blank and comment lines are counted, which makes the failing line number 5.
    std::ofstream(file) << "set Coins 5\r\nexpect-int Coins 5\n\n# done\nexpect-int Coins 6";
    RunOptions o;
    o.data_dir = dir / "data";
    o.script = file;
    o.echo_log = false;
    {
        Runner r(o, setup);
        EXPECT_EQ(r.run(out, err), 1);
        EXPECT_NE(err.str().find("line 5: expect-int Coins 6"), std::string::npos) << err.str();
    }
    // Removes the Coins stored by the first script. Otherwise the `has_key` check at the end could
    // not show that the second script's `set` never ran.
    fs::remove_all(dir / "data");
    std::ofstream(file) << "set Coins 5\njump\n";
    Runner r(o, setup);
    EXPECT_EQ(r.run(out, err), 2);
    EXPECT_FALSE(r.game().prefs().has_key("Coins"));
}

// The second line would fail if it ran, so exit code 0 shows that the lines after a quit are
// skipped.
TEST_F(RunnerTest, ScriptStopsWhenTheGameQuits) {
    EXPECT_EQ(run("quit\nexpect-scene Nowhere\n"), 0);
    EXPECT_NE(out.str().find("the game has quit"), std::string::npos);
}

TEST_F(RunnerTest, ExecutableReportsBadUsage) {
    const std::string bin = MR_BINARY_PATH;
    // The last value is 2 to the power 64, one more than an unsigned 64-bit number can hold. The
    // quoted pair passes through the shell as an empty argument.
    for (const char* seed : {"x", "\"\"", "-1", "nan", "1e30", "1.7", "18446744073709551616"}) {
        EXPECT_EQ(WEXITSTATUS(std::system(
                      (bin + " --headless --seed " + seed + " >/dev/null 2>&1").c_str())),
                  2)
            << seed;
    }
    // Malformed values, and empty paths (an empty --data-dir would mean the player's own
    // store: the variables point elsewhere so a regression cannot touch it).
    const std::string env = "HOME=" + dir.string() + " XDG_DATA_HOME=" + dir.string() + " ";
    const std::string data = " --data-dir " + (dir / "d").string();
    for (const std::string& options : std::vector<std::string>{
             "--seconds nan", "--seconds 0x10", "--seconds 1e10", "--seconds -1", "--frames 0x10",
             "--data-dir ''", "--script ''", "--trace ''", "--date 2026-13-01", "--date 26-01-01",
             "--date", "--trace /dev/full --seconds 1" + data}) {
        EXPECT_EQ(WEXITSTATUS(std::system(
                      (env + bin + " --headless " + options + " >/dev/null 2>&1").c_str())),
                  2)
            << options;
    }
    EXPECT_FALSE(fs::exists(dir / "morning-route")) << "an empty --data-dir used the default";
    // The same environment with valid options must succeed, which shows that the refusals above
    // come from the options themselves.
    EXPECT_EQ(WEXITSTATUS(std::system((env + bin + " --headless --seconds 0.5 --date 2026-12-24" +
                                       data + " >/dev/null 2>&1")
                                          .c_str())),
              0);
    EXPECT_EQ(WEXITSTATUS(std::system((bin + " --no-such-option >/dev/null 2>&1").c_str())), 2);
    for (const char* scale : {"0", "0.2", "1.5", "x", "\"\"", "nan"}) {
        EXPECT_EQ(WEXITSTATUS(std::system(
                      (bin + " --render-scale " + scale + " --headless >/dev/null 2>&1").c_str())),
                  2)
            << scale;
    }
    EXPECT_EQ(WEXITSTATUS(std::system(
                  (bin + " --headless --script /nonexistent/script >/dev/null 2>&1").c_str())),
              2);
    // On Linux a directory can be opened for reading and only the reads fail, so checking the
    // opening alone would not catch this case.
    EXPECT_EQ(WEXITSTATUS(std::system(
                  (bin + " --headless --script " + dir.string() + " >/dev/null 2>&1").c_str())),
              2);
}

}  // namespace
}  // namespace mr::headless
