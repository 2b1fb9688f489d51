#pragma once
// Turns the running game's scene into a frame description for the renderer and the mixer.
// The engine's world is left-handed as seen on screen (+X right, +Y up, +Z forward); the
// renderer's is right-handed with cameras looking along -Z. The conversion mirrors the
// world through the z = 0 plane and the models through their own x = 0 plane, which keeps
// every transform a proper rotation (no inside-out meshes) and shows each model's right
// side on the engine's +X.

#include <cstdint>
#include <unordered_map>

#include "app/desktop/frame_description.h"

namespace mr {
class Game;
}

namespace mr::desktop {

/// Builds frame descriptions from a game, remembering which one-shots it already sent.
/// One-shots are sent once each, from the frame they were started in: those a source held
/// before the builder first saw it (a script that ran without drawing, an object that was
/// inactive) count as heard, and so do those of a disabled or muted source.
class SceneFrameBuilder {
public:
    /// The frame for the game's current state.
    FrameDescription build(Game& game);
    /// The same, written over `frame` and reusing its lists' storage: the window keeps
    /// one frame from one drawing to the next, so a frame like the last allocates nothing.
    void build(Game& game, FrameDescription& frame);

private:
    void add_world(Game& game, FrameDescription& f);
    void add_interface(Game& game, FrameDescription& f);
    void add_sound(Game& game, FrameDescription& f);
    std::unordered_map<std::uint64_t, std::uint64_t> one_shots_seen_;  // source -> serial
    // Whether a frame was built before, and the game's unscaled time at that build.
    bool built_ = false;
    double last_build_time_ = 0;
};

/// Engine world matrix to renderer world matrix (see the file comment).
glm::mat4 to_renderer(const glm::mat4& engine_world);

}  // namespace mr::desktop
