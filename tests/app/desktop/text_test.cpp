// Text tests without a window: script detection, run order, font coverage and the shaped
// coverage bitmaps themselves (SDL2_ttf + HarfBuzz).

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/text.h"
#include "platform/log.h"

namespace mr::desktop {
namespace {

TEST(Utf8, RoundTripsAndReplacesMalformedBytes) {
    const std::string text = "Läser 設定 إعدادات 🚌";
    EXPECT_EQ(encode_utf8(decode_utf8(text)), text);
    const std::u32string bad = decode_utf8(std::string("a\xC3(b\xE0\x80\x80", 7));
    EXPECT_EQ(bad, (std::u32string{U'a', U'\uFFFD', U'(', U'b', U'\uFFFD', U'\uFFFD', U'\uFFFD'}));
}

struct DirectionCase {
    const char* text;
    TextDirection direction;
    bool rtl;
};
// Test output names the case.
void PrintTo(const DirectionCase& c, std::ostream* os) {
    constexpr const char* kDirections[] = {"automatic", "left_to_right", "right_to_left"};
    *os << "\"" << c.text << "\" " << kDirections[static_cast<int>(c.direction)];
}

class DirectionTest : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionTest, FirstStrongLetterDecides) {
    const DirectionCase& c = GetParam();
    EXPECT_EQ(is_right_to_left(decode_utf8(c.text), c.direction), c.rtl) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DirectionTest,
    ::testing::Values(DirectionCase{"إعدادات", TextDirection::automatic, true},
                      DirectionCase{"123 جار التحميل", TextDirection::automatic, true},
                      DirectionCase{"Paramètres", TextDirection::automatic, false},
                      DirectionCase{"読み込んでいます", TextDirection::automatic, false},
                      DirectionCase{"Level إعدادات", TextDirection::automatic, false},
                      DirectionCase{"שלום", TextDirection::automatic, true},
                      DirectionCase{"12:30", TextDirection::automatic, false},
                      DirectionCase{"Paramètres", TextDirection::right_to_left, true},
                      DirectionCase{"إعدادات", TextDirection::left_to_right, false}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

struct RunCase {
    const char* name;
    const char* line;
    bool rtl_paragraph;
    std::vector<std::pair<std::string, bool>> runs;  // visual order: text, right-to-left
};
// Test output names the case.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, RunsComeInVisualOrder) {
    const RunCase& c = GetParam();
    const std::vector<TextRun> runs = visual_runs(decode_utf8(c.line), c.rtl_paragraph);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(encode_utf8(runs[i].text), c.runs[i].first) << c.name << " run " << i;
        EXPECT_EQ(runs[i].right_to_left, c.runs[i].second) << c.name << " run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunTest,
    ::testing::Values(
        RunCase{"latin", "Paramètres", false, {{"Paramètres", false}}},
        RunCase{"arabic_words_stay_one_run", "جار التحميل", true, {{"جار التحميل", true}}},
        RunCase{"number_left_of_arabic", "المرحلة 12", true, {{"12", false}, {"المرحلة ", true}}},
        RunCase{"arabic_after_latin",
                "Level 5 إعدادات",
                false,
                {{"Level 5 ", false}, {"إعدادات", true}}},
        RunCase{"latin_inside_arabic",
                "إعدادات Bus إعدادات",
                true,
                {{"إعدادات", true}, {" ", true}, {"Bus", false}, {"إعدادات ", true}}},
        RunCase{
            "japanese_then_latin", "設定 Settings", false, {{"設定 ", false}, {"Settings", false}}},
        // The maker line: the studio's name reads after the Arabic caption, so it is drawn
        // to its left.
        RunCase{"studio_name_after_arabic_caption",
                "لعبة بواسطة Morning Route Studio",
                true,
                {{"Morning Route Studio", false}, {"لعبة بواسطة ", true}}},
        // Both brackets take the Arabic direction (HarfBuzz mirrors them in their runs).
        RunCase{"brackets_pair_in_arabic",
                "الحافلة (Bus 3)",
                true,
                {{")", true}, {"Bus 3", false}, {"الحافلة (", true}}},
        RunCase{"forced_rtl_latin", "abc def", true, {{"abc def", false}}},
        RunCase{"forced_rtl_punctuation", "Hi!", true, {{"!", true}, {"Hi", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- shaping ----------------------------------------------------------------------------

class ShapingTest : public ::testing::Test {
protected:
    Log log_{false};
    TextRasteriser text_{&log_};
};

// Mean x of ink in the rows above `top_fraction` of the bitmap (tall strokes only).
double tall_ink_centre(const TextBitmap& b, double top_fraction) {
    double sum = 0;
    double count = 0;
    for (int y = 0; y < static_cast<int>(b.height * top_fraction); ++y) {
        for (int x = 0; x < b.width; ++x) {
            const int c = b.coverage[static_cast<std::size_t>(y) * b.width + x];
            sum += x * c;
            count += c;
        }
    }
    return count > 0 ? sum / count / b.width : -1.0;
}

TEST_F(ShapingTest, HarfBuzzIsAvailable) {
    EXPECT_TRUE(text_.has_shaping());
}

TEST_F(ShapingTest, FirstArabicLetterIsDrawnAtTheRightEnd) {
    // Alef (tall) then tatweel strokes (flat on the baseline): only the alef reaches the top
    // part of the block, so its ink shows which end the text starts from. The Latin pair
    // "l" + underscores shows the measure itself reads left-to-right text at the left.
    const TextBitmap arabic = text_.render(
        "ا"
        "ـــــــــ",
        48, TextDirection::automatic, false);
    const TextBitmap latin = text_.render("l________", 48, TextDirection::automatic, false);
    ASSERT_GT(arabic.width, 0);
    EXPECT_GT(tall_ink_centre(arabic, 0.45), 0.8) << "alef should sit at the right";
    EXPECT_LT(tall_ink_centre(latin, 0.45), 0.2) << "l should sit at the left";
    // A left-to-right paragraph does not turn Arabic letters around.
    const TextBitmap in_ltr = text_.render(
        "ا"
        "ـــــــــ",
        48, TextDirection::left_to_right, false);
    EXPECT_GT(tall_ink_centre(in_ltr, 0.45), 0.8);
}

TEST_F(ShapingTest, ArabicLettersJoin) {
    // Five behs joined take their narrow initial, medial and final forms; drawn without
    // joining they would be five wide isolated forms side by side.
    const TextBitmap one = text_.render("ب", 48, TextDirection::automatic, false);
    const TextBitmap joined = text_.render("ببببب", 48, TextDirection::automatic, false);
    ASSERT_GT(one.width, 0);
    EXPECT_LT(joined.width, one.width * 5 * 0.7) << joined.width << " vs isolated " << one.width;
}

struct CoverageCase {
    const char* text;
    Script script;
    const char* family_prefix;
};
// Test output names the case.
void PrintTo(const CoverageCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\"";
}

class FontChoiceTest : public ShapingTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(FontChoiceTest, PicksAFontThatHasEveryLetter) {
    const CoverageCase& c = GetParam();
    const FontFace face = text_.fonts().face_covering(decode_utf8(c.text), c.script, false, 32);
    EXPECT_EQ(face.family.rfind(c.family_prefix, 0), 0u) << c.text << " got " << face.family;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, FontChoiceTest,
    ::testing::Values(CoverageCase{"Läser in", Script::latin, "Noto Sans"},
                      CoverageCase{"إعدادات", Script::arabic, "Noto Sans Arabic"},
                      CoverageCase{"読み込んでいます", Script::japanese, "Noto Sans CJK"},
                      // Japanese letters asked for as Latin: the
                      // fallback chain still finds the CJK font.
                      CoverageCase{"設定", Script::latin, "Noto Sans CJK"}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(ShapingTest, LinesStackAndSizeFollowsPixelSize) {
    const TextBitmap one = text_.render("Laden", 40, TextDirection::automatic, false);
    const TextBitmap two =
        text_.render("Laden\nWarten Sie mal", 40, TextDirection::automatic, false);
    const TextBitmap big = text_.render("Laden", 80, TextDirection::automatic, false);
    EXPECT_GT(two.height, one.height * 1.8);
    EXPECT_GT(two.width, one.width);
    EXPECT_NEAR(static_cast<double>(big.width) / one.width, 2.0, 0.15);
}

TEST_F(ShapingTest, ForceRightToLeftMovesTrailingPunctuation) {
    // In a right-to-left paragraph the closing "!" of "Hi!" belongs to the paragraph and
    // is drawn at the left: same ink, other place.
    const TextBitmap normal = text_.render("Hi!", 48, TextDirection::automatic, false);
    text_.set_force_right_to_left(true);
    const TextBitmap forced = text_.render("Hi!", 48, TextDirection::automatic, false);
    text_.set_force_right_to_left(false);
    ASSERT_EQ(forced.height, normal.height);
    EXPECT_NEAR(forced.width, normal.width, 2);
    EXPECT_NE(forced.coverage, normal.coverage);
}

// ---- fonts ------------------------------------------------------------------------------

TEST_F(ShapingTest, OpenFontsStayBoundedAcrossManyPixelSizes) {
    // Every window height rasterises labels at new sizes; each size opens fonts.
    for (int size = 6; size < 206; ++size) {
        const TextBitmap b =
            text_.render("Paramètres إعدادات 設定", size, TextDirection::automatic, size % 2 == 0);
        ASSERT_GT(b.width, 0) << "size " << size;
        ASSERT_LE(text_.fonts().open_count(), FontLibrary::kMaxOpenFonts) << "size " << size;
    }
    // Sizes whose fonts were closed open again.
    EXPECT_GT(text_.render("Paramètres", 6, TextDirection::automatic, false).width, 0);
}

TEST_F(ShapingTest, FontThatFailedToOpenIsTriedAgain) {
    const auto& latin = text_.fonts().faces_for(Script::latin, false);
    ASSERT_FALSE(latin.empty());
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "mr-font-retry";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const FontFace later{(dir / "later.ttf").string(), latin.front().index, "Later"};
    EXPECT_EQ(text_.fonts().open(later, 20), nullptr);  // not there (yet)
    std::filesystem::copy_file(latin.front().file, later.file);
    EXPECT_NE(text_.fonts().open(later, 20), nullptr);
    std::filesystem::remove_all(dir);
}

// ---- cache ------------------------------------------------------------------------------

TEST(LruCacheTest, EvictsLeastRecentlyUsedWithinBudget) {
    std::vector<int> evicted;
    LruCache<int, int> cache(300, [&](int& v) { evicted.push_back(v); });
    cache.insert(1, 10, 100);
    cache.insert(2, 20, 100);
    cache.insert(3, 30, 100);
    ASSERT_NE(cache.find(1), nullptr);  // 1 becomes the most recent
    cache.insert(4, 40, 100);           // over budget: 2 is the oldest now
    EXPECT_EQ(evicted, std::vector<int>{20});
    EXPECT_EQ(cache.find(2), nullptr);
    EXPECT_EQ(*cache.find(1), 10);
    EXPECT_EQ(cache.bytes(), 300u);
    cache.insert(1, 11, 100);  // replacing evicts the old value
    EXPECT_EQ(evicted.back(), 10);
    EXPECT_EQ(*cache.find(1), 11);
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(evicted.size(), 5u);
}

}  // namespace
}  // namespace mr::desktop

// ---- line breaks and wrapping -----------------------------------------------------------

namespace mr::desktop {
namespace {

struct BreakCase {
    const char* name;
    const char* line;
    std::vector<std::size_t> breaks;  // code-point positions a line may start at
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class BreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakTest, LinesBreakAfterSpacesAndBetweenJapaneseCharacters) {
    const BreakCase& c = GetParam();
    EXPECT_EQ(break_opportunities(decode_utf8(c.line)), c.breaks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BreakTest,
    ::testing::Values(BreakCase{"one_word", "Paramètres", {}},
                      BreakCase{"words", "Tap a switch", {4, 6}},
                      BreakCase{"runs_of_spaces_break_once", "a  b", {3}},
                      BreakCase{"arabic_words", "لعبة بواسطة", {5}},
                      // Not before the small kana ょ, the long mark ー or the full stop.
                      BreakCase{"japanese", "ちょっとー。", {3}},
                      BreakCase{"japanese_and_latin", "音楽 Music", {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapingTest, WrappingKeepsEveryLineWithinTheWidth) {
    const char* text = "Touchez un interrupteur pour activer ou couper la musique ou le son";
    const TextBitmap one = text_.render(text, 20, TextDirection::automatic, false);
    const int width = one.width / 2;
    const TextBitmap wrapped =
        text_.render(text, 20, TextDirection::automatic, false, HorizontalAlign::center, width);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GE(wrapped.lines, 2);
    EXPECT_LE(wrapped.width, width);
    // A width wider than the text changes nothing.
    const TextBitmap wide = text_.render(text, 20, TextDirection::automatic, false,
                                         HorizontalAlign::center, one.width + 10);
    EXPECT_EQ(wide.lines, 1);
    EXPECT_EQ(wide.coverage, one.coverage);
    // A word longer than the width stays whole on its own line.
    const TextBitmap narrow = text_.render("Einstellungen Musik", 20, TextDirection::automatic,
                                           false, HorizontalAlign::center, 10);
    EXPECT_EQ(narrow.lines, 2);
}

TEST_F(ShapingTest, JapaneseWrapsWithoutSpaces) {
    const char* text = "スイッチをタップして音楽や音をオン・オフします";
    const TextBitmap one = text_.render(text, 24, TextDirection::automatic, false);
    const TextBitmap wrapped = text_.render(text, 24, TextDirection::automatic, false,
                                            HorizontalAlign::center, one.width / 3);
    EXPECT_GE(wrapped.lines, 3);
    EXPECT_LE(wrapped.width, one.width / 3);
}

TEST_F(ShapingTest, CharactersNoFontHasAreCounted) {
    EXPECT_EQ(
        text_.render("Paramètres إعدادات 設定", 24, TextDirection::automatic, false).missing_glyphs,
        0);
    // Private-use code points are in no font.
    EXPECT_EQ(text_.render("A\xEE\x80\x80\xEE\x80\x81", 24, TextDirection::automatic, false)
                  .missing_glyphs,
              2);
}

TEST(InkBoxTest, SmallestRectangleWithInk) {
    TextBitmap b;
    b.width = 4;
    b.height = 3;
    b.coverage = {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 7, 0};
    const InkBox ink = ink_box(b);
    EXPECT_EQ(ink.x, 1);
    EXPECT_EQ(ink.y, 1);
    EXPECT_EQ(ink.width, 2);
    EXPECT_EQ(ink.height, 2);
    b.coverage.assign(12, 0);
    EXPECT_EQ(ink_box(b).width, 0);
}

}  // namespace
}  // namespace mr::desktop
