// The animal puzzles: which board "DeerPuzzleCount" picks (and what a damaged value does),
// dragging and snapping, counting and completion, the squirrel moving the boards on, the
// instruction texts and captions by language, and the close button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "frontend/screen_language.h"
#include "passengers/puzzle_manager.h"
#include "platform/physics_components.h"
#include "platform/render_components.h"
#include "platform/text_table.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

// Turns an object's world position into the pointer's coordinates through the main camera. A
// missing object fails the test and yields an empty point; a missing camera is not caught, so a
// scene with one must be running.
Vec2 on_screen(FrontEnd& fe, std::string_view name) {
    GameObject* o = fe.game().find(name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {};
    return *Camera::main(fe.game())->world_to_reference(o->transform().position());
}

// Takes `piece` with the pointer, moves it onto `place` and lets go there (or not).
void drag(FrontEnd& fe, std::string_view piece, std::string_view place, bool release = true) {
    // Both ends are taken before the press, since the piece's own position changes as it is
    // dragged.
    const Vec2 from = on_screen(fe, piece), to = on_screen(fe, place);
    Input& in = fe.game().input();
    in.feed_pointer_down(from);
    fe.frames(1);
    // Six equal steps, each given a frame: i = 3 is halfway and i = 6 exactly `to`, so the piece
    // has reached the place before any release.
    for (int i = 1; i <= 6; ++i) {
        in.feed_pointer_move(from + (to - from) * (static_cast<float>(i) / 6));
        fe.frames(1);
    }
    // Without the release the pointer stays down, and the caller has to feed the pointer up
    // itself.
    if (!release) return;
    in.feed_pointer_up();
    fe.frames(2);
}

// Places all five pieces, out of number order. The boards share the piece names 1 to 5, so the
// same calls solve whichever board is shown.
void solve(FrontEnd& fe) {
    for (const char* k : {"5", "3", "1", "4", "2"}) drag(fe, k, std::string("Place") + k);
}

// Valid only while a puzzle scene runs: neither lookup is checked, and the scene registered here
// for the level list creates no "Main Camera". Fetch it again after a scene change.
PuzzleMAnager& manager(FrontEnd& fe) {
    return *fe.game().find("Main Camera")->get_component<PuzzleMAnager>();
}

// A game that can leave for the level list: it belongs to another screen, so a stand-in
// shows where the puzzle leads.
void add_level_list_stand_in(FrontEnd& fe) {
    fe.game().scenes().registry().add(std::string(scene_names::kLevelSelection),
                                      [](Game& g) { g.create_object("LevelListStandIn"); });
}

class PuzzleTest : public ::testing::Test {
protected:
    PuzzleTest() { add_level_list_stand_in(fe); }
    // Preferences that choose the board or language must be set before this call, as the frame
    // after the boot already acts on them.
    void open(const char* scene) {
        fe.boot(scene);
        fe.frames(1);
    }
    bool placed(std::string_view piece) {
        return !fe.game().find(piece)->get_component<BoxCollider2D>()->enabled();
    }
    FrontEnd fe;
};

TEST_F(PuzzleTest, TheStoredCountPicksTheBoardAndAnythingOutsideOneToFourPlaysBoardOne) {
    struct Case {
        std::optional<int> stored;
        int board;
    };
    // 5 and 7 are past the last board, 0 and -3 before the first; they all come out as board 1, as
    // does a count never stored.
    for (const Case& c : std::vector<Case>{
             {std::nullopt, 1}, {1, 1}, {3, 3}, {4, 4}, {5, 1}, {7, 1}, {0, 1}, {-3, 1}}) {
        SCOPED_TRACE(c.stored.value_or(-99));
        FrontEnd run;
        if (c.stored) run.prefs().set_int(keys::kDeerPuzzleCount, *c.stored);
        run.boot("FoxPuzzle");
        run.frames(1);
        // The chosen board is written back: with -99 as the default, a key left unset would not
        // match.
        EXPECT_EQ(run.prefs().get_int(keys::kDeerPuzzleCount, -99), c.board);
        for (int b = 1; b <= 4; ++b)
            EXPECT_EQ(run.shown("Board" + std::to_string(b)), b == c.board) << b;
        const auto& m = manager(run);
        ASSERT_GE(m.StoreAnimlsPieces.size(), 5u);
        for (int k = 1; k <= 5; ++k) {
            const auto& piece = m.StoreAnimlsPieces[static_cast<std::size_t>(k - 1)];
            ASSERT_TRUE(piece);
            EXPECT_EQ(piece->name(), std::to_string(k));
            EXPECT_EQ(piece->parent()->name(), "Board" + std::to_string(c.board));
        }
        // Only counts below 1 are reported in the log; 5 and 7 go to board 1 without the message,
        // 5 being what the squirrel leaves after board 4.
        EXPECT_EQ(run.game().log().contains("which is no board"), c.stored && *c.stored < 1);
    }
}

TEST_F(PuzzleTest, APieceSnapsOnlyWhenReleasedOverItsOwnPlace) {
    open("Puzzle");
    const Vec3 start = fe.game().find("2")->transform().position();
    drag(fe, "2", "Place2", false);  // still held over its place
    EXPECT_FALSE(placed("2"));
    fe.game().input().feed_pointer_up();
    fe.frames(2);
    EXPECT_TRUE(placed("2"));
    const auto* check = fe.game().find("2")->get_component<PuzzleCollisionCheck>();
    EXPECT_EQ(fe.game().find("2")->transform().position(), check->TargetPos);
    EXPECT_NE(start, check->TargetPos);
    EXPECT_TRUE(fe.game().log().contains("aaaaa"));

    // Over another piece's place: dropped there, not placed; a placed piece stays put.
    drag(fe, "4", "Place1");
    EXPECT_FALSE(placed("4"));
    const Vec3 placed_at = fe.game().find("2")->transform().position();
    drag(fe, "2", "Place5");
    EXPECT_EQ(fe.game().find("2")->transform().position(), placed_at);
    // Still one: neither the wrong drop nor the second drag of piece 2 changed the count.
    EXPECT_EQ(manager(fe).PuzzleCompleteCount, 1);
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST_F(PuzzleTest, FivePlacedPiecesNameTheAnimalThenLeaveForTheLevelList) {
    for (int board = 1; board <= 4; ++board) {
        SCOPED_TRACE(board);
        FrontEnd run;
        add_level_list_stand_in(run);
        run.prefs().set_int(keys::kDeerPuzzleCount, board);
        run.boot("DuckPuzzle");
        run.frames(1);
        solve(run);
        EXPECT_EQ(manager(run).PuzzleCompleteCount, 5);
        EXPECT_TRUE(run.game().log().contains("LevelComplete"));
        // The checks stand 0.05 s either side of each delay, counted from the end of solve(): the
        // waits add up to the name delay less and plus 0.05, then the leave delay less and plus
        // 0.05.
        run.run_for(kPuzzleNameDelay - 0.05);
        EXPECT_FALSE(run.shown("AnimalText"));
        run.run_for(0.1);
        EXPECT_TRUE(run.shown("AnimalText"));
        EXPECT_TRUE(run.shown("AnimalName"));
        EXPECT_TRUE(run.shown("AlphaImg"));
        run.run_for(kPuzzleLeaveDelay - kPuzzleNameDelay - 0.1);
        EXPECT_EQ(run.scene(), "DuckPuzzle");
        run.run_for(0.1);
        EXPECT_EQ(run.scene(), scene_names::kLevelSelection);
        EXPECT_EQ(run.prefs().get_int(keys::kDeerPuzzleCount), board);  // not the squirrel
        EXPECT_EQ(run.errors(), 0u) << run.error_lines();
    }
}

TEST_F(PuzzleTest, FinishingTheSquirrelMovesTheBoardsOnAndFourComesRoundToOne) {
    fe.prefs().set_int(keys::kDeerPuzzleCount, 4);
    open("SqurrielPuzzle");
    solve(fe);
    fe.run_for(kPuzzleLeaveDelay + 0.1);
    EXPECT_EQ(fe.scene(), scene_names::kLevelSelection);
    // Finishing adds one without wrapping, so 5 is stored; the next puzzle to start turns it into
    // 1.
    EXPECT_EQ(fe.prefs().get_int(keys::kDeerPuzzleCount), 5);
    fe.game().scenes().load("SqurrielPuzzle");
    fe.frames(2);
    EXPECT_EQ(fe.prefs().get_int(keys::kDeerPuzzleCount), 1);
    EXPECT_TRUE(fe.shown("Board1"));
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

TEST_F(PuzzleTest, InstructionAndCaptionSpeakTheChosenLanguage) {
    struct Scene {
        const char* name;
        const char* english;
    };
    for (const Scene& s :
         std::vector<Scene>{{"Puzzle", "It's a Deer"}, {"SqurrielPuzzle", "It's a Squrriel"}}) {
        // 0 and 11 lie just outside the ten languages; for them the scene's own instruction stays
        // and the caption is the English one.
        for (int language = 0; language <= 11; ++language) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(language));
            FrontEnd run;
            run.prefs().set_int(keys::kSelectedLanguage, language);
            run.boot(s.name);
            // Read before the first frame, while the popup still has the scene's text; after it a
            // chosen language has replaced that text.
            const std::string scene_text = run.component<ScreenText>("PopUpText")->text;
            run.frames(1);
            const auto& m = manager(run);
            ASSERT_GE(m.RandomNumber, 0);
            ASSERT_LE(m.RandomNumber, 2);
            const auto* popup = run.component<ScreenText>("PopUpText");
            const auto* caption = run.component<ScreenText>("AnimalText");
            // Integer division: 1280 / 29 gives 44.
            EXPECT_EQ(caption->font_size, 1280 / 29);
            if (language < 1 || language > 10) {
                EXPECT_EQ(popup->text, scene_text);
                EXPECT_EQ(caption->text, s.english);
                continue;
            }
            // RandomNumber tells which of the three hints was picked, so the expected key and size
            // follow it. Languages count from 1 and the table's columns from 0: language 6 reads
            // column 5.
            const PuzzleHint& hint = kPuzzleHints[static_cast<std::size_t>(m.RandomNumber)];
            std::string want = text_table(run.game()).text(hint.key, language - 1);
            ASSERT_FALSE(want.empty());
            // The table's text may hold a line break as a backslash and an n. Each pass turns one
            // such pair into a real break, and the loop ends when no pair is left.
            for (auto at = want.find("\\n"); at != std::string::npos; at = want.find("\\n"))
                want.replace(at, 2, "\n");
            EXPECT_EQ(popup->text, want);
            EXPECT_EQ(popup->text.find("\\n"), std::string::npos);
            EXPECT_EQ(popup->font_size,
                      1280 / hint.divisors[static_cast<std::size_t>(language - 1)]);
            if (language == 1) {
                EXPECT_EQ(caption->text, s.english);
            }
            if (language == 6 && std::string(s.name) == "Puzzle") {
                EXPECT_EQ(caption->text, "Es ist ein Hirsch");
            }
        }
    }
}

TEST_F(PuzzleTest, TheCloseButtonHidesTheInstructionAndTheScreenTexturesFitTheScreen) {
    open("FoxPuzzle");
    // Checked first, so that the popup being hidden at the end is the button's doing and not how
    // the scene starts.
    EXPECT_TRUE(fe.shown("InstructionPopup"));
    EXPECT_EQ(fe.component<ScreenTexture>("Popupbg")->pixel_inset.w, 782);
    EXPECT_EQ(fe.component<ScreenTexture>("CloseBtn")->pixel_inset.h, 105);
    EXPECT_EQ(fe.component<ScreenTexture>("AlphaImg1")->pixel_inset, (Rect{0, 0, 1280, 800}));
    fe.press("CloseBtn");
    EXPECT_FALSE(fe.shown("InstructionPopup"));
    EXPECT_EQ(fe.errors(), 0u) << fe.error_lines();
}

}  // namespace
}  // namespace mr::game
