/*
 * Checks how one page report fans out to the analytics sinks and what form each sink gives it.
 * start() builds a new game with a chosen set of sinks and must run before a test uses the
 * handler, which is null until then. A report can be read back in two ways, as lines of a file in
 * a scratch folder and through a subscription to the same lines, and both are parsed as JSON
 * before comparing. The folder belongs to the fixture and outlives a restart of the game, so a
 * test that calls start() repeatedly removes the file in between.
 */
#include "services/analytics_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/game.h"
#include "services/services_fixture.h"

namespace mr::game {
namespace {

using services_test::ScratchDir;
using Page = AnalyticsHandler_Quillon::Page;
using nlohmann::json;

// The order counts: start() picks components by position, and the tests expect a report's lines in
// this order.
constexpr const char* kSinks[] = {"CrashlyticsHandler_Quillon", "FacebookHandler_Quillon",
                                  "PlatformAnalyticsHandler_Quillon",
                                  "GameAnalytics_Handler_Quillon"};

// A service object with the fan-out and the sinks named in `sinks`, the social library
// initialised unless told otherwise.
class AnalyticsTest : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& sinks = {std::begin(kSinks), std::end(kSinks)},
               bool social_ready = true) {
        // The old game is destroyed before the new one is built, so that two games never use the
        // same data folder at once.
        game_.reset();
        GameConfig c = services_test::quiet_config();
        c.data_dir = dir_.path();
        game_ = std::make_unique<Game>(std::move(c));
        game_->scenes().registry().add("Street", [](Game&) {});
        ASSERT_TRUE(game_->boot("Street"));
        GameObject& pm = game_->create_object("PluginManager");
        handler_ = &pm.add_component<AnalyticsHandler_Quillon>();
        for (const std::string& s : sinks) {
            // One side is a std::string, so this compares the text and not the pointers. A name
            // that matches none of the four adds nothing.
            if (s == kSinks[0]) pm.add_component<CrashlyticsHandler_Quillon>();
            if (s == kSinks[1]) {
                auto& social = pm.add_component<FacebookHandler_Quillon>();
                // Without this call the component is present but not initialised, a different case
                // from a missing sink.
                if (social_ready) social.Initialize();
            }
            if (s == kSinks[2]) pm.add_component<PlatformAnalyticsHandler_Quillon>();
            if (s == kSinks[3]) pm.add_component<GameAnalytics_Handler_Quillon>();
        }
        traced_ = on_analytics_line(
            *game_, [this](const std::string& l) { traced_lines_.push_back(json::parse(l)); });
        game_->frame(1.0 / 60);
    }
    // The lines of the file in the data folder.
    std::vector<json> lines() const {
        // If nothing was reported and the file does not exist, the loop does not run and the
        // result is empty. A line that is not valid JSON throws and fails the test.
        std::vector<json> out;
        std::ifstream in(dir_.path() / "analytics.jsonl");
        for (std::string l; std::getline(in, l);) out.push_back(json::parse(l));
        return out;
    }
    static std::vector<std::string> sinks_of(const std::vector<json>& lines) {
        std::vector<std::string> out;
        for (const json& l : lines) out.push_back(l.at("sink").get<std::string>());
        return out;
    }

    ScratchDir dir_;
    std::unique_ptr<Game> game_;
    AnalyticsHandler_Quillon* handler_ = nullptr;
    Subscription traced_;
    std::vector<json> traced_lines_;
};

TEST_F(AnalyticsTest, TextPageWithLevelReachesTheFourSinksInOrderWithTheirTypes) {
    start();
    handler_->SetReachedPage(std::string("Star_Rating"), 12);
    // The same level 12 arrives in three forms: the text "12" in the first sink, an integer in the
    // next two and a floating-point value in the last.
    const std::vector<json> expected = {
        {{"sink", kSinks[0]},
         {"type", "custom_event"},
         {"name", "Star_Rating"},
         {"attributes", {{"Star_Rating", "12"}}}},
        {{"sink", kSinks[1]},
         {"type", "app_event"},
         {"name", "Star_Rating"},
         {"value_to_sum", 1},
         {"parameters", {{"Star_Rating", 12}}}},
        {{"sink", kSinks[2]},
         {"type", "custom_event"},
         {"name", "Star_Rating"},
         {"parameters", {{"Star_Rating", 12}}}},
        {{"sink", kSinks[3]}, {"type", "design_event"}, {"name", "Star_Rating"}, {"value", 12.0}},
    };
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(traced_lines_, expected);
    // The JSON library treats 12 and 12.0 as equal, so the comparisons above cannot tell the
    // number types apart; these two checks do.
    EXPECT_TRUE(lines()[3].at("value").is_number_float());
    EXPECT_TRUE(lines()[1].at("parameters").at("Star_Rating").is_number_integer());
}

TEST_F(AnalyticsTest, PageMemberWithoutLevelIsReportedByItsName) {
    start();
    handler_->SetReachedPage(Page::Level_Completed);
    const std::vector<json> got = lines();
    ASSERT_EQ(sinks_of(got), std::vector<std::string>(std::begin(kSinks), std::end(kSinks)));
    for (const json& l : got) EXPECT_EQ(l.at("name"), "Level_Completed") << l;
    const std::string word(CrashlyticsHandler_Quillon::kPlaceholder);
    // Without a level this sink sends the placeholder as both key and value. The second keeps an
    // empty object, while the last two leave their field out altogether.
    EXPECT_EQ(got[0].at("attributes"), (json{{word, word}}));
    EXPECT_EQ(got[1].at("parameters"), json::object());
    EXPECT_FALSE(got[2].contains("parameters"));
    EXPECT_FALSE(got[3].contains("value"));  // a design event without value
}

TEST_F(AnalyticsTest, MissingSinkIsSkippedAndTheOthersStillReport) {
    for (const char* missing : kSinks) {
        SCOPED_TRACE(missing);
        std::vector<std::string> present;
        for (const char* s : kSinks)
            if (std::string(s) != missing) present.emplace_back(s);
        // The scratch folder is the same for all rounds, so lines of the previous round must not
        // be counted in this one.
        std::filesystem::remove(dir_.path() / "analytics.jsonl");
        start(present);
        handler_->SetReachedPage(Page::Pause_To_Home, 3);
        handler_->SetReachedPage(std::string("Star_Rating"));
        // The first report passes through all present sinks before the second begins, so three
        // sinks give six lines: the three names in order, then again.
        std::vector<std::string> twice = present;
        twice.insert(twice.end(), present.begin(), present.end());
        EXPECT_EQ(sinks_of(lines()), twice);
    }
}

TEST_F(AnalyticsTest, SocialLibraryNotYetInitialisedIsSkipped) {
    start({std::begin(kSinks), std::end(kSinks)}, /*social_ready=*/false);
    handler_->SetReachedPage(Page::Menu_Page);
    EXPECT_EQ(sinks_of(lines()), (std::vector<std::string>{kSinks[0], kSinks[2], kSinks[3]}));
}

TEST_F(AnalyticsTest, ByNameReportsTakeANumberATextOrATextWithLevel) {
    // A single sink gives one line per report, so line i belongs to case i. This sink writes the
    // level as `value`, which shows whether one was read from the text.
    start({kSinks[3]});
    struct Case {
        Value arg;
        std::string name;
        std::optional<float> value;
    };
    const std::vector<Case> cases = {
        {2, "Level_Completed", std::nullopt},
        {std::string("Star_Rating:12"), "Star_Rating", 12.0f},
        {std::string("Star_Rating"), "Star_Rating", std::nullopt},
        {std::string("a:b"), "a:b", std::nullopt},  // not a level: the whole text is the page
    };
    for (const Case& c : cases) handler_->call("SetReachedPage", c.arg);
    // 42 adds no line, so the number of lines must still equal the number of cases, and the
    // refusal must appear as exactly one error.
    handler_->call("SetReachedPage", 42);  // not a page: nothing, an error line
    const std::vector<json> got = lines();
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].at("name"), cases[i].name);
        EXPECT_EQ(got[i].contains("value"), cases[i].value.has_value());
        if (cases[i].value) {
            EXPECT_EQ(got[i].at("value").get<float>(), *cases[i].value);
        }
    }
    EXPECT_EQ(services_test::errors_containing(game_->log(), "not a page"), 1);
}

}  // namespace
}  // namespace mr::game
