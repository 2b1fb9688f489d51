// Input: where pointer edges happen, extra fingers between frames, hit rectangles, and
// what a pause lets go of.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/game.h"

namespace mr {
namespace {

// What one frame shows of the pointer.
struct PointerFrame {
    bool down, up, held;
    Vec2 pos;
};

struct PointerCase {
    std::string name;
    std::function<void(Input&)> feed;  // everything fed before the first frame
    std::vector<PointerFrame> frames;
};

TEST(Input, EachPointerEdgeIsSeenWhereItHappened) {
    const Vec2 a{100, 100}, b{900, 500};
    const std::vector<PointerCase> cases = {
        {"down on A, drag to B and up, all at once",
         [&](Input& in) {
             in.feed_pointer_down(a);
             in.feed_pointer_move(b);
             in.feed_pointer_move(b);  // the window sends a release as move then up
             in.feed_pointer_up();
         },
         {{true, false, true, a}, {false, true, false, b}}},
        {"a click on A, then the pointer leaves, all at once",
         [&](Input& in) {
             in.feed_pointer_down(a);
             in.feed_pointer_move(a);
             in.feed_pointer_up();
             in.feed_pointer_move(b);
         },
         {{true, false, true, a}, {false, true, false, a}, {false, false, false, b}}},
        {"moves while held go through in one frame",
         [&](Input& in) {
             in.feed_pointer_move(a);
             in.feed_pointer_move(b);
         },
         {{false, false, false, b}}},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        c.feed(in);
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            in.begin_frame();
            const PointerFrame& want = c.frames[f];
            EXPECT_EQ(in.pointer_down(), want.down);
            EXPECT_EQ(in.pointer_up(), want.up);
            EXPECT_EQ(in.pointer_held(), want.held);
            EXPECT_EQ(in.pointer_position(), want.pos);
        }
    }
}

TEST(Input, AFingerTappedBetweenFramesIsHeldForOneFrame) {
    Input in;
    const Rect pedal{1100, 600, 150, 150};
    in.feed_touch(1, {1150, 650});
    in.feed_touch_up(1);
    in.begin_frame();
    EXPECT_EQ(in.extra_touches(), std::vector<Vec2>{Vec2(1150, 650)});
    EXPECT_TRUE(in.held_inside(pedal));
    in.begin_frame();
    EXPECT_TRUE(in.extra_touches().empty());
    EXPECT_FALSE(in.held_inside(pedal));

    // The window lists its fingers afresh every frame (lift all, put down the current
    // ones): a finger that stays down is held throughout, where it is now.
    in.feed_touch(2, {1150, 650});
    in.begin_frame();
    in.feed_touch_up(2);
    in.feed_touch(2, {1160, 660});
    in.begin_frame();
    EXPECT_EQ(in.extra_touches(), std::vector<Vec2>{Vec2(1160, 660)});
}

// The back key a screen took is gone for the last-resort listener of the next frame; one
// nobody took is left over for exactly one frame.
TEST(Input, ABackKeyNoScreenTookIsLeftOverForOneFrame) {
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        Input in;
        in.feed_key_down("back");
        in.begin_frame();
        EXPECT_TRUE(in.back_pressed());
        EXPECT_FALSE(in.back_left_over());
        if (taken) in.take_back();
        EXPECT_EQ(in.back_taken(), taken);
        in.feed_key_up("back");
        in.begin_frame();
        EXPECT_FALSE(in.back_taken());
        EXPECT_EQ(in.back_left_over(), !taken);
        in.begin_frame();
        EXPECT_FALSE(in.back_left_over());
    }
    // Taking a back key that was not pressed takes nothing.
    Input in;
    in.begin_frame();
    in.take_back();
    EXPECT_FALSE(in.back_taken());
}

TEST(Rect, EmptyRectanglesHoldNothingAndMirroredOnesHoldTheirArea) {
    struct Case {
        const char* name;
        Rect r;
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {"plain, inside", {10, 10, 20, 20}, {15, 25}, true},
        {"plain, on the edge", {10, 10, 20, 20}, {30, 30}, true},
        {"plain, outside", {10, 10, 20, 20}, {31, 15}, false},
        {"no size, at its point", {10, 10, 0, 0}, {10, 10}, false},
        {"no width", {10, 10, 0, 20}, {10, 15}, false},
        {"no height", {10, 10, 20, 0}, {15, 10}, false},
        {"mirrored across", {30, 10, -20, 20}, {15, 25}, true},
        {"mirrored across, outside", {30, 10, -20, 20}, {35, 25}, false},
        {"mirrored both ways", {30, 30, -20, -20}, {15, 25}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.r.contains(c.p), c.inside);
        // A finger on an on-screen control counts the same way.
        Input in;
        in.feed_touch(1, c.p);
        in.begin_frame();
        EXPECT_EQ(in.held_inside(c.r), c.inside);
    }
}

TEST(Input, PausingLetsGoOfEverythingHeld) {
    GameConfig config;
    config.echo_log = false;
    Game game(std::move(config));
    game.scenes().registry().add("Empty", [](Game&) {});
    game.boot("Empty");
    Input& in = game.input();
    in.feed_key_down("up");
    in.feed_pointer_down({1200, 700});
    in.feed_touch(1, {100, 700});
    in.set_axis("throttle", 1.0f);
    game.frame(1.0 / 60);
    ASSERT_TRUE(in.key("up"));
    ASSERT_TRUE(in.pointer_held());

    game.set_paused(true);
    game.frame(1.0 / 60);
    EXPECT_TRUE(in.key_up("up"));
    EXPECT_FALSE(in.key("up"));
    EXPECT_TRUE(in.pointer_up());
    EXPECT_FALSE(in.pointer_held());
    EXPECT_TRUE(in.extra_touches().empty());
    EXPECT_EQ(in.axis("throttle"), 0.0f);

    game.set_paused(false);
    game.frame(1.0 / 60);
    EXPECT_FALSE(in.key("up"));
    EXPECT_FALSE(in.pointer_held());
}

}  // namespace
}  // namespace mr
