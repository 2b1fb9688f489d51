// Labels that fit their boxes: a text too wide is drawn smaller down to its floor; one that
// does not fit on one line even then goes on more lines where it may wrap, at the largest
// size whose lines fit; one that fits nowhere is drawn at the floor and logged.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/display_fixture.h"

namespace mr::desktop {
namespace {

using testing::DisplayTest;

struct FitCase {
    const char* name;
    const char* text;
    float box_width, box_height;
    float min_font_size;
    bool wrap;
    int pixel_size, lines;  // what is drawn
    bool logged;            // "does not fit"
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class TextFitTest : public DisplayTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(TextFitTest, TextShrinksThenWrapsToStayInItsBox) {
    const FitCase& c = GetParam();
    FrameDescription frame;
    TextItem item;
    item.text = c.text;
    item.font_size = 30;
    item.rect = {100, 100, c.box_width, c.box_height};
    item.fit = true;
    item.min_font_size = c.min_font_size;
    item.wrap = c.wrap;
    frame.ui.emplace_back(item);
    draw_and_capture(frame, c.name);
    ASSERT_EQ(renderer_->drawn_texts().size(), 1u);
    const DrawnText& t = renderer_->drawn_texts()[0];
    EXPECT_EQ(t.asked_pixel_size, 30);
    if (c.pixel_size > 0) {
        EXPECT_EQ(t.pixel_size, c.pixel_size);
    } else {
        // Somewhere between the floor and the asked size.
        EXPECT_LT(t.pixel_size, 30);
        EXPECT_GE(t.pixel_size, static_cast<int>(c.min_font_size));
    }
    EXPECT_EQ(t.lines, c.lines);
    EXPECT_EQ(log_.contains("does not fit"), c.logged);
    if (!c.logged) {
        EXPECT_GE(t.ink.x, t.box.x - 1);
        EXPECT_LE(t.ink.x + t.ink.width, t.box.x + t.box.width + 1);
        EXPECT_GE(t.ink.y, t.box.y - 1);
        EXPECT_LE(t.ink.y + t.ink.height, t.box.y + t.box.height + 1);
    }
}

const char* const kLong = "Tippe auf einen Schalter, um Musik oder Ton ein- oder auszuschalten";

INSTANTIATE_TEST_SUITE_P(
    Boxes, TextFitTest,
    ::testing::Values(FitCase{"fits_as_asked", "Musik", 300, 50, 18, false, 30, 1, false},
                      FitCase{"shrinks", "Einstellungen", 150, 50, 12, false, 0, 1, false},
                      FitCase{"wraps_below_the_floor", kLong, 400, 120, 24, true, 30, 3, false},
                      FitCase{"fits_nowhere", kLong, 200, 30, 24, false, 24, 1, true},
                      FitCase{"arabic_shrinks", "لعبة بواسطة Morning Route Studio", 250, 40, 12,
                              false, 0, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mr::desktop
