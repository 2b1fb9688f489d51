#pragma once
// The game in a window: SDL2 + OpenGL drawing, mouse/touch/keyboard/controller input,
// sound, and screenshots for render tests.

#include <string>

#include "app/desktop/window.h"
#include "app/headless/runner.h"

namespace mr::desktop {

/// Runs the game in a window until it quits. With `screenshot`, renders `frames` frames
/// (after `options.script`, if any, which runs first without drawing) on a fixed 1/60 s
/// frame, writes the window's contents as PNG and exits. Without `screenshot`, a `frames`
/// above 0 closes the window after that many frames are shown (start-up timing). Returns
/// the process exit code.
int run_window(const headless::RunOptions& options, const std::string& screenshot, int frames);

}  // namespace mr::desktop
