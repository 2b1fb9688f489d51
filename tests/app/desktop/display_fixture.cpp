#include "app/desktop/display_fixture.h"

#include <cstdlib>

namespace mr::desktop::testing {

// Xlib, D-Bus and the GL driver keep process-lifetime allocations inside libraries that
// SDL unloads at shutdown, which LeakSanitizer then reports without names to suppress.
// Allocations made while a window exists are not leak-checked; the text, audio and geometry
// tests still are. Weak, so builds without the sanitizer link too.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

void DisplayTest::SetUp() {
    if (__lsan_disable) __lsan_disable();
    if (!has_display()) {
        if (!xvfb_available()) {
            if (std::getenv("CI")) FAIL() << "CI has no Xvfb: render tests cannot run";
            GTEST_SKIP() << "no display and no Xvfb installed";
        }
        display_ = VirtualDisplay::start();
        ASSERT_TRUE(display_) << "Xvfb did not start";
    }
    WindowOptions options;
    options.vsync = false;
    window_ = Window::create(options, log_);
    ASSERT_TRUE(window_) << "no GL 3.3 window";
    RendererOptions renderer_options;
    renderer_ = Renderer::create(renderer_options, log_);
    ASSERT_TRUE(renderer_) << "renderer did not build";
}

void DisplayTest::TearDown() {
    renderer_.reset();
    window_.reset();
    display_.reset();
    if (__lsan_enable) __lsan_enable();
}

std::filesystem::path DisplayTest::output_dir() const {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "mr_render" /
                                (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    return dir;
}

Image DisplayTest::draw_and_capture(const FrameDescription& frame, const std::string& name) {
    renderer_->draw(frame, window_->drawable_size());
    Image image = renderer_->read_pixels();
    write_png(output_dir() / (name + ".png"), image);
    if (const char* extra = std::getenv("MR_SCREENSHOT_DIR"); extra && *extra) {
        std::filesystem::create_directories(extra);
        write_png(std::filesystem::path(extra) / (name + ".png"), image);
    }
    window_->swap();
    return image;
}

bool near_colour(const std::uint8_t* pixel, int r, int g, int b, int tolerance) {
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

}  // namespace mr::desktop::testing
