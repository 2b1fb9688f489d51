// The level failed screen: the reason's panel and one of its two messages in the player's
// language (the same for a seed), the title, the buttons growing in, Home, Retry half a
// second after the press (the tutorial while it is not done, a stand-in level for one the
// game does not have), the back key, and the service object's calls.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "platform/component_types.h"
#include "results/level_failed.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using frontend_test::FrontEnd;

/// Stands in for the service object: records the operations called on it.
class ServiceStandIn final : public Component {
public:
    ServiceStandIn() {
        for (const char* op : {"ShowInterstialAd", "MoreGames"})
            bind(op, [this, op] { calls.emplace_back(op); });
    }
    std::vector<std::string> calls;
};

struct Page {
    explicit Page(std::uint64_t seed = 1) : fe(std::make_unique<FrontEnd>()) {
        if (seed != 1) fe->game().random().reseed(seed);
    }
    /// Opens the page with these keys (a value below 0 leaves the key missing).
    void open(int reason, int language = language::kEnglish, int intro_done = 1, int level = 1) {
        auto set = [&](const IntKey& k, int v) {
            if (v >= 0) fe->prefs().set_int(k, v);
        };
        set(keys::kLevelFailCond, reason);
        set(keys::kSelectedLanguage, language);
        set(keys::kIntroLevelIsDone, intro_done);
        set(keys::kSelectedLevel, level);
        fe->boot(scene_names::kLevelFailed);
        fe->frames(1);
    }
    LevelFailed& screen() { return *fe->game().find_object_of_type<LevelFailed>(); }
    /// The message objects shown.
    std::vector<std::string> shown_messages() {
        std::vector<std::string> out;
        for (int l = 1; l <= language::kCount; ++l)
            for (int v = 1; v <= 2; ++v)
                for (int r = 1; r <= 2; ++r)
                    if (fe->shown(LevelFailed::message_name(l, v, r)))
                        out.push_back(LevelFailed::message_name(l, v, r));
        return out;
    }
    bool logged(std::string_view text) {
        for (const LogLine& l : fe->game().log().lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<FrontEnd> fe;
};

TEST(LevelFailedTest, EachReasonShowsItsPanelAndOneOfItsMessagesInThePlayersLanguage) {
    struct Case {
        int reason, language;
        const char* panel;   // "" for none
        const char* prefix;  // message object prefix, "" for none
        const char* title;   // the title afterwards
        int title_size;
        const char* log;  // what the page logs
    };
    const Case cases[] = {
        {1, 1, "ForTime", "Eng", "Level Failed", 45, "Time"},
        {2, 1, "ForCrash", "Eng", "Level Failed", 45, "Crash"},
        {1, 2, "ForTime", "Arb", "مستوى فشل", 45, "Time"},
        {2, 3, "ForCrash", "Jpn", "レベル失敗", 45, "Crash"},
        {2, 5, "ForCrash", "Fin", "Taso  epäonnistua", 30, "Crash"},
        {1, 10, "ForTime", "Dut", "Niveau  mislukken", 30, "Time"},
        // A reason the game does not know: no panel, logged; the page still works.
        {7, 1, "", "", "Level Failed", 45, "LevelFailCond"},
        // No reason stored at all (the page opened on its own).
        {-1, 4, "", "", "Niveau Fail", 40, "no \"LevelFailCond\""},
        // A language the game does not have: the scene's texts, no message.
        {1, 42, "ForTime", "", "Level Failed", 45, "SelectedLanguage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reason) + " in language " + std::to_string(c.language));
        Page p;
        p.open(c.reason, c.language);
        EXPECT_EQ(p.fe->shown("ForTime"), std::string_view(c.panel) == "ForTime");
        EXPECT_EQ(p.fe->shown("ForCrash"), std::string_view(c.panel) == "ForCrash");
        const auto shown = p.shown_messages();
        if (*c.prefix) {
            ASSERT_EQ(shown.size(), 1u);
            const std::string type = c.reason == 1 ? "Type1" : "Type2";
            EXPECT_EQ(shown[0], c.prefix + std::to_string(p.screen().RandomNum + 1) + type);
            EXPECT_FALSE(p.fe->text(shown[0]).empty());
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_EQ(p.fe->text("StoreText"), c.title);
        EXPECT_EQ(p.fe->component<Label>("StoreText")->font_size, c.title_size);
        EXPECT_EQ(p.fe->shown("StoreHeaderForLang"), c.language != language::kEnglish);
        EXPECT_TRUE(p.logged(c.log)) << c.log;
        // Whatever the page shows, Home still leads away.
        p.fe->run_for(0.95);
        p.fe->press("Home");
        p.fe->run_for(0.6);
        EXPECT_EQ(p.fe->scene(), "Menu");
    }
}

TEST(LevelFailedTest, TheMessageVariantRepeatsForASeedAndBothComeUp) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Page a(seed), b(seed);
        a.open(2);
        b.open(2);
        EXPECT_EQ(a.shown_messages(), b.shown_messages()) << "seed " << seed;
        seen.insert(a.screen().RandomNum);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(LevelFailedTest, RetryLoadsTheLevelHalfASecondAfterThePress) {
    struct Case {
        int intro_done, level;
        const char* scene;
        const char* error;  // an error logged, "" for none
    };
    const Case cases[] = {
        // The tutorial lost before any level was chosen: the tutorial again.
        {0, -1, "IntroLevel", ""},
        {0, 3, "IntroLevel", ""},
        // A numbered level; a stored number out of range plays level 1, logged.
        {1, 2, "Level2", ""},
        {1, 0, "Level1", "SelectedLevel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intro_done) + "/" + std::to_string(c.level));
        Page p;
        p.open(1, 1, c.intro_done, c.level);
        p.fe->run_for(0.95);  // the retry button has grown in
        p.fe->press("Retry");
        EXPECT_FALSE(p.fe->component<Button>("Retry")->interactable);
        EXPECT_TRUE(p.fe->component<AudioSource>("LevelFailed")->one_shots().size() > 0);
        p.fe->run_for(0.4);
        EXPECT_EQ(p.fe->scene(), "LevelFailed");
        EXPECT_TRUE(p.fe->run_until_scene(c.scene, 0.2)) << p.fe->scene();
        if (*c.error) {
            EXPECT_TRUE(p.logged(c.error)) << p.fe->error_lines();
        }
    }
}

TEST(LevelFailedTest, HomeLeadsToTheMenuAndTheBackKeyToTheLevelList) {
    {
        Page p;
        p.fe->prefs().set_int(keys::kSoundOn, 1);
        p.open(2);
        p.fe->run_for(0.95);
        p.fe->press("Home");
        EXPECT_TRUE(p.logged("Home"));
        EXPECT_FALSE(p.fe->component<Button>("Home")->interactable);
        EXPECT_TRUE(p.fe->component<AudioSource>("LevelFailed")->one_shots().empty())
            << "no click with the sounds off";
        p.fe->run_for(0.4);
        EXPECT_EQ(p.fe->scene(), "LevelFailed");
        EXPECT_TRUE(p.fe->run_until_scene("Menu", 0.2));
    }
    {
        Page p;
        // The level list is another screen; a stand-in with its name.
        p.fe->game().scenes().registry().add("LevelSelection",
                                             [](Game& g) { g.create_object("LevelList"); });
        p.open(1);
        p.fe->frames(5);  // during the buttons' entry
        p.fe->back();
        EXPECT_EQ(p.fe->scene(), "LevelSelection");
    }
}

TEST(LevelFailedTest, ButtonsGrowInAndRetryComesLast) {
    Page p;
    p.open(1);
    auto scale = [&](const char* name) {
        return p.fe->game().find_any(name)->transform().local_scale().x;
    };
    EXPECT_FALSE(p.fe->shown("Retry"));
    p.fe->run_for(0.31);
    EXPECT_NEAR(scale("Home"), 1.0f, 0.02f);
    EXPECT_LT(scale("moregames"), 0.2f);
    p.fe->run_for(0.25);
    EXPECT_FALSE(p.fe->shown("Retry"));
    p.fe->run_for(0.1);  // 0.66 s
    EXPECT_TRUE(p.fe->shown("Retry"));
    EXPECT_GT(scale("Retry"), 2.0f);
    EXPECT_NEAR(scale("moregames"), 1.0f, 0.02f);
    p.fe->run_for(0.35);
    EXPECT_NEAR(scale("Retry"), 1.0f, 0.02f);
}

TEST(LevelFailedTest, TheAdAndMoreGamesGoThroughTheServiceObjectWhenThereIsOne) {
    {
        Page p;
        p.fe->game().component_types().add<ServiceStandIn>("ServiceStandIn");
        p.open(1);
        GameObject& service = p.fe->game().create_object("PluginManager");
        auto& stand_in = service.add_component<ServiceStandIn>();
        p.fe->run_for(0.25);
        EXPECT_EQ(stand_in.calls, std::vector<std::string>{"ShowInterstialAd"});
        p.fe->run_for(0.75);
        p.fe->press("moregames");
        EXPECT_EQ(stand_in.calls, (std::vector<std::string>{"ShowInterstialAd", "MoreGames"}));
    }
    {
        Page p;
        p.open(1);
        p.fe->run_for(0.95);
        p.fe->press("moregames");
        EXPECT_TRUE(p.logged("No service object; ShowInterstialAd skipped"));
        EXPECT_TRUE(p.logged("No service object; MoreGames skipped"));
        EXPECT_EQ(p.fe->scene(), "LevelFailed");
        EXPECT_EQ(p.fe->errors(), 0u) << p.fe->error_lines();
    }
}

}  // namespace
}  // namespace mr::game
