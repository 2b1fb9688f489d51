#pragma once
// The game in a window: SDL2 + OpenGL drawing, mouse/touch/keyboard/controller input,
// sound, and screenshots for render tests.

#include <optional>
#include <string>

#include "app/desktop/window.h"
#include "app/headless/runner.h"

namespace mr::desktop {

/// Runs the game in a window until it quits. With `screenshot`, renders `frames` frames
/// (after `options.script`, if any, which runs first without drawing) on a fixed 1/60 s
/// frame, writes the window's contents as PNG and exits. Without `screenshot`, a `frames`
/// above 0 closes the window after that many frames are shown (start-up timing). Returns
/// the process exit code.
/// `render_scale`: the 3D view's scale for this run (0.25 to 1), 0 to choose it from the
/// frame time; without it the stored "RenderScale" setting decides.
int run_window(const headless::RunOptions& options, const std::string& screenshot, int frames,
               std::optional<float> render_scale = std::nullopt);

}  // namespace mr::desktop
