#pragma once
// Test fixture for tests that need a real GL window: uses the current display, or starts a
// private Xvfb when there is none. Without Xvfb the test is skipped, except under CI
// (CI set), where a missing Xvfb is a setup fault and fails the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/desktop/frame_description.h"
#include "app/desktop/image.h"
#include "app/desktop/renderer.h"
#include "app/desktop/virtual_display.h"
#include "app/desktop/window.h"
#include "platform/log.h"

namespace mr::desktop::testing {

/// Opens a 1280 x 800 window (vsync off) and a renderer on it.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Draws `frame`, reads it back and saves it as `<name>.png` in the test's temp folder
    /// and, when MR_SCREENSHOT_DIR is set, in that folder too.
    Image draw_and_capture(const FrameDescription& frame, const std::string& name);
    /// Folder this test writes its screenshots to.
    std::filesystem::path output_dir() const;

    Log log_{false};
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

/// Whether a pixel's colour is close to `rgb` (0..255 per channel, per-channel tolerance).
bool near_colour(const std::uint8_t* pixel, int r, int g, int b, int tolerance);

}  // namespace mr::desktop::testing
