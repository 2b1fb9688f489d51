// The scene-to-frame translation without a window: which one-shot sounds a frame sends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/desktop/scene_frame.h"
#include "platform/game.h"
#include "platform/media.h"

namespace mr::desktop {
namespace {

// Steps a game at 60 frames a second and compares the clips that each built frame sends with the
// expected list. The fixture keeps one builder beside the game for the whole test, because what a
// frame sends depends on the frames built before it. A test queues one-shots on a source and then
// calls next_frame(), which steps the game before it builds.
constexpr double kFrame = 1.0 / 60.0;

class SceneFrameSoundTest : public ::testing::Test {
protected:
    // The scene sets up nothing, so the sources a test creates are the only ones it has to account
    // for.
    SceneFrameSoundTest() : game(config()) {
        game.scenes().registry().add("Empty", [](Game&) {});
        game.boot("Empty");
    }
    static GameConfig config() {
        GameConfig c;
        c.echo_log = false;
        return c;
    }
    AudioSource& source(const std::string& name) {
        return game.create_object(name).add_component<AudioSource>();
    }
    // Clips of the one-shots the next frame sends, after one game frame.
    std::vector<std::string> next_frame() {
        game.frame(kFrame);
        std::vector<std::string> clips;
        for (const OneShot& s : builder.build(game).sound.one_shots) clips.push_back(s.clip);
        return clips;
    }

    Game game;
    SceneFrameBuilder builder;
};

using Clips = std::vector<std::string>;

TEST_F(SceneFrameSoundTest, OneShotsOfAnUndrawnRunAreNotReplayed) {
    // A script ran without drawing and left retained one-shots behind.
    AudioSource& menu = source("Menu");
    for (int i = 0; i < 5; ++i) {
        menu.play_one_shot("click");
        game.frame(kFrame);
    }
    // This is the builder's first frame: the five clicks were played before it and must be
    // skipped, while the door played after it goes out once.
    EXPECT_EQ(next_frame(), Clips{});
    menu.play_one_shot("door");
    EXPECT_EQ(next_frame(), Clips{"audio/door.wav"});
    EXPECT_EQ(next_frame(), Clips{});
}

TEST_F(SceneFrameSoundTest, SourceMadeAfterTheFirstFrameSendsItsNewOneShots) {
    EXPECT_EQ(next_frame(), Clips{});
    source("Stop").play_one_shot("bell");
    EXPECT_EQ(next_frame(), Clips{"audio/bell.wav"});
}

TEST_F(SceneFrameSoundTest, DisabledAndMutedSourcesSendNothingAndNothingLater) {
    AudioSource& horn = source("Horn");
    AudioSource& radio = source("Radio");
    // An empty first frame comes before the one-shots, so the silence checked below comes from the
    // disabled and muted states and not from the skipping of sounds older than the first frame.
    EXPECT_EQ(next_frame(), Clips{});
    horn.set_enabled(false);
    radio.mute = true;
    horn.play_one_shot("horn");
    radio.play_one_shot("jingle");
    EXPECT_EQ(next_frame(), Clips{});
    horn.set_enabled(true);
    radio.mute = false;
    EXPECT_EQ(next_frame(), Clips{}) << "held back one-shots played late";
    horn.play_one_shot("horn");
    EXPECT_EQ(next_frame(), Clips{"audio/horn.wav"});
}

}  // namespace
}  // namespace mr::desktop
