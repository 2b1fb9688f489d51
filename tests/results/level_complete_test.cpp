// The level complete screen: the reward by the level keys (first clear, replay, the
// tutorial, sums at the top of the store's range), the tutorial marked done on every way
// out, "Next" by progress (tutorial, rate prompt, level list and the puzzle counter),
// "Home", the back key, the star animation with its sounds, the video offer with and
// without the service object, and the results page by language.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/media.h"
#include "platform/ui.h"
#include "results/level_complete.h"
#include "results_fixture.h"

namespace mr::game {
namespace {

using results_test::Progress;
using results_test::ResultScreen;

// Each test builds a fresh ResultScreen per case, so no coins, keys or scene carry over from one
// case to the next. Opening it writes the preset keys, loads the level complete scene and runs the
// frame in which the reward is paid; the tests then press buttons, send the back key or let time
// run. Results are read back from the stored keys, the labels, the log and the name of the current
// scene. A missing key reads as -999, so a value that was not written cannot pass for a real one.
// kMax is the largest value an int key can hold, used to check that sums stop there.
constexpr int kMax = std::numeric_limits<int>::max();

// A first clear means the tutorial is done and the selected level equals the unlocked count: it
// pays 3000 and unlocks one more. Everything else, including the tutorial and a selected level
// above the unlocked count, pays 1500 and unlocks nothing. The bonus is 100 times the unlocked
// count after that step.
TEST(LevelCompleteTest, PaysAndUnlocksByTheLevelKeys) {
    struct Case {
        const char* name;
        Progress progress;
        // Both are the stored values expected after the screen has paid, not the starting ones,
        // which are in progress.
        int unlocked, coins;
        const char *level_score, *bonus;
    };
    // For the first clear of level 5 with 1000 coins, the unlocked count becomes 6, the bonus is 6
    // * 100 = 600, and the balance is 1000 + 3000 + 600 = 4600. The replay pays 1500 + 100 on top
    // of 50, giving 1650. Near the top, kMax - 100 plus 3500 stays at kMax instead of wrapping to
    // a negative number; with kMax levels unlocked, the count and the bonus stop there too.
    const Case cases[] = {
        {"first clear of level 1",
         {.selected = 1, .unlocked = 1, .coins = 0},
         2,
         3200,
         "3000",
         "200"},
        {"first clear of level 5",
         {.selected = 5, .unlocked = 5, .coins = 1000},
         6,
         4600,
         "3000",
         "600"},
        // The level list keeps its preselection within its buttons; the key stays as written.
        {"first clear of level 30",
         {.selected = 30, .unlocked = 30, .coins = 0},
         31,
         6100,
         "3000",
         "3100"},
        {"replay", {.selected = 2, .unlocked = 5, .coins = 50}, 5, 1650, "1500", "100"},
        {"a level past the unlocked ones",
         {.selected = 7, .unlocked = 5, .coins = 0},
         5,
         1600,
         "1500",
         "100"},
        // The tutorial after a visit of the level list, which sets both level keys to 1.
        {"tutorial",
         {.intro_done = 0, .selected = 1, .unlocked = 1, .coins = 10},
         1,
         1610,
         "1500",
         "100"},
        {"tutorial on a fresh store",
         {.intro_done = std::nullopt,
          .selected = std::nullopt,
          .unlocked = 1,
          .coins = std::nullopt},
         1,
         1600,
         "1500",
         "100"},
        {"a balance at the top of the range",
         {.selected = 4, .unlocked = 4, .coins = kMax - 100},
         5,
         kMax,
         "3000",
         "500"},
        {"the last level number there is",
         {.selected = kMax, .unlocked = kMax, .coins = 0},
         kMax,
         kMax,
         "3000",
         "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen rs;
        rs.open(c.progress);
        EXPECT_EQ(rs.get(keys::kUnlockedLevels), c.unlocked);
        EXPECT_EQ(rs.get(keys::kTotalCoins), c.coins);
        EXPECT_EQ(rs.fe().text("LevelScoreAch"), c.level_score);
        EXPECT_EQ(rs.fe().text("BonusScoreAch"), c.bonus);
        // The total labels show the whole balance after the payment, not the sum earned on this
        // visit: the replay shows 1650, not 1600.
        EXPECT_EQ(rs.fe().text("TotalScoreAch"), std::to_string(c.coins));
        EXPECT_EQ(rs.fe().text("TotalScoreAch1"), std::to_string(c.coins));
        // The logged number is the unlocked count after the reward, so this also ties the log line
        // to the new value.
        EXPECT_TRUE(rs.game().log().contains(std::to_string(c.unlocked) +
                                             "  : This is the Locked Level.."));
        // Paid once per visit: nothing more while the screen stays open.
        rs.fe().run_for(2);
        EXPECT_EQ(rs.get(keys::kTotalCoins), c.coins);
        // Missing keys and capped sums are ordinary input here and must not log an error.
        EXPECT_EQ(rs.fe().errors(), 0u) << rs.fe().error_lines();
    }
}

TEST(LevelCompleteTest, TheTutorialIsDoneOnEveryWayOutAndUnlocksNothing) {
    struct Case {
        const char* way;
        std::string_view scene;
    };
    const Case cases[] = {{"Next", scene_names::kLevelSelection},
                          {"Home", scene_names::kMenu},
                          {"back key", scene_names::kLevelSelection}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ResultScreen rs;
        // Selected and unlocked are both 1, just as for a first clear of level 1. The intro key at
        // 0 is the one thing that tells the two apart, so the payment is 1600 rather than 3200 and
        // the count stays at 1.
        rs.open({.intro_done = 0, .selected = 1, .unlocked = 1, .coins = 0, .puzzle_count = 2});
        // Home is inactive when the screen opens and has to appear and grow before it can be
        // pressed; 0.8 s covers that.
        rs.fe().run_for(0.8);
        // The cast makes this compare the text; == on two const char pointers would compare
        // addresses.
        if (std::string_view(c.way) == "Next") {
            rs.to_results_page();
            rs.fe().press("Next");
        } else if (std::string_view(c.way) == "Home") {
            rs.fe().press("Home");
        } else {
            rs.fe().back();
        }
        EXPECT_EQ(rs.fe().scene(), c.scene);
        EXPECT_EQ(rs.get(keys::kIntroLevelIsDone), 1);
        EXPECT_EQ(rs.get(keys::kUnlockedLevels), 1);
        EXPECT_EQ(rs.get(keys::kTotalCoins), 1600);
        // Leaving the tutorial does not move the puzzle counter, not even by "Next", which
        // otherwise advances it on the way to the level list.
        EXPECT_EQ(rs.get(keys::kCountForPuzzle), 2);
    }
}

// "Next" decides by the unlocked count after the reward. At 2 it opens the rate prompt, whether
// the count just rose from 1 or was 2 already; the larger counts here go straight to the level
// list and advance the puzzle counter.
TEST(LevelCompleteTest, NextLeadsOnByProgress) {
    struct Case {
        const char* name;
        Progress progress;
        bool rate_prompt;
        int puzzle_after;
        const char* logged;  // the puzzle counter's word, or ""
    };
    // The counter runs from 1 to 4, and each step logs its word and stores the next number: 3 logs
    // "Third" and stores 4. After 4 the store holds 5, which the next visit treats as 1, so it
    // logs "First" and stores 2. A missing or negative counter starts over in the same way.
    const Case cases[] = {
        {"first clear that unlocks level 2", {.selected = 1, .unlocked = 1}, true, 1, ""},
        {"a replay while two levels are unlocked", {.selected = 1, .unlocked = 2}, true, 1, ""},
        {"three levels unlocked",
         {.selected = 1, .unlocked = 3, .puzzle_count = 1},
         false,
         2,
         "First"},
        {"puzzle counter 3", {.selected = 4, .unlocked = 4, .puzzle_count = 3}, false, 4, "Third"},
        {"puzzle counter 4", {.selected = 4, .unlocked = 9, .puzzle_count = 4}, false, 5, "Fourth"},
        {"puzzle counter past its cycle",
         {.selected = 4, .unlocked = 9, .puzzle_count = 5},
         false,
         2,
         "First"},
        {"no puzzle counter yet", {.selected = 4, .unlocked = 9}, false, 2, "First"},
        {"a damaged puzzle counter",
         {.selected = 4, .unlocked = 9, .puzzle_count = -3},
         false,
         2,
         "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen rs;
        rs.open(c.progress);
        rs.to_results_page();
        rs.fe().press("Next");
        if (c.rate_prompt) {
            // The prompt lies within the same scene and takes the place of the results page, so
            // the scene name alone would not show that "Next" worked.
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelComplete);
            EXPECT_TRUE(rs.fe().shown("RatePop"));
            EXPECT_FALSE(rs.fe().shown("LevelCompletPage"));
        } else {
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelSelection);
            EXPECT_TRUE(rs.game().log().contains(c.logged));
        }
        // In the rate prompt cases no counter was preset, yet 1 is expected: the screen stores the
        // starting value, and the counter does not advance while the prompt is still open.
        EXPECT_EQ(rs.get(keys::kCountForPuzzle), c.puzzle_after);
        EXPECT_EQ(rs.get(keys::kIntroLevelIsDone), 1);
    }
}

TEST(LevelCompleteTest, HomeAndTheBackKeyLeaveWithoutMoreReward) {
    for (const bool home : {true, false}) {
        SCOPED_TRACE(home ? "Home" : "back key");
        ResultScreen rs;
        rs.open({.selected = 3, .unlocked = 3, .coins = 0, .puzzle_count = 2});
        rs.fe().run_for(0.8);
        if (home) {
            rs.fe().press("Home");
            EXPECT_EQ(rs.fe().scene(), scene_names::kMenu);
        } else {
            rs.fe().back();
            EXPECT_EQ(rs.fe().scene(), scene_names::kLevelSelection);
        }
        // The 3400 is 3000 for the first clear plus 4 * 100 for the four levels now unlocked, all
        // paid on opening. Leaving adds nothing, and neither way out touches the puzzle counter.
        EXPECT_EQ(rs.get(keys::kTotalCoins), 3400);
        EXPECT_EQ(rs.get(keys::kUnlockedLevels), 4);
        EXPECT_EQ(rs.get(keys::kCountForPuzzle), 2);
    }
}

TEST(LevelCompleteTest, StarsAndHomeComeInOneAfterAnother) {
    // The sound and music keys are inverted: 0 means on and 1 means off.
    for (const int sound : {0, 1}) {
        SCOPED_TRACE(sound == 0 ? "sound on" : "sound off");
        ResultScreen rs;
        rs.open({.sound = sound, .music = sound});
        Game& g = rs.game();
        // The stars and Home start inactive, so the lookup has to be one that also returns
        // inactive objects.
        GameObject* stars[] = {g.find_any("Star1"), g.find_any("Star2"), g.find_any("Star3")};
        GameObject* home = g.find_any("Home");
        for (GameObject* o : {stars[0], stars[1], stars[2], home}) {
            ASSERT_NE(o, nullptr);
            EXPECT_FALSE(o->active_self());
        }
        auto& audio = *rs.fe().component<AudioSource>("LevelComplete");
        EXPECT_EQ(audio.clip, "music_result");
        // With the music off the clip is still assigned; it just does not play.
        EXPECT_EQ(audio.is_playing(), sound == 0);
        // Star 1 and home at 0.2 s, popping from 5 and from 0 over 0.3 s; star 2 at
        // 0.4 s from 5; star 3 at 0.6 s as it is.
        rs.fe().run_for(0.22);
        EXPECT_TRUE(stars[0]->active_self());
        EXPECT_TRUE(home->active_self());
        EXPECT_FALSE(stars[1]->active_self());
        // At 0.22 s the pop has run for only about 0.02 of its 0.3 s, so star 1 must still be
        // close to 5 and Home close to 0. The loose bounds leave room for the easing curve and
        // frame rounding.
        EXPECT_GT(stars[0]->transform().local_scale().x, 3.5f);
        EXPECT_LT(home->transform().local_scale().x, 0.3f);
        rs.fe().run_for(0.2);
        EXPECT_TRUE(stars[1]->active_self());
        EXPECT_FALSE(stars[2]->active_self());
        EXPECT_GT(stars[1]->transform().local_scale().x, 3.5f);
        rs.fe().run_for(0.2);
        EXPECT_TRUE(stars[2]->active_self());
        // Star 3 has no pop, so its scale must be exact on appearing, at about 0.62 s, while star
        // 2 is still shrinking.
        EXPECT_EQ(stars[2]->transform().local_scale(), Vec3(1, 1, 1));
        rs.fe().run_for(0.5);
        for (GameObject* o : {stars[0], stars[1], home})
            EXPECT_EQ(o->transform().local_scale(), Vec3(1, 1, 1)) << o->name();
        // Counts the one-shots by clip name, so other sounds do not matter: one chime per star,
        // three in all, or none with the sound off.
        std::size_t chimes = 0;
        for (const OneShot& s : audio.one_shots()) chimes += s.clip == "star";
        EXPECT_EQ(chimes, sound == 0 ? 3u : 0u);
    }
}

TEST(LevelCompleteTest, TheVideoOfferCallsTheServiceObjectOnlyWhenThereIsOne) {
    for (const bool with_services : {false, true}) {
        SCOPED_TRACE(with_services ? "with the service object" : "without it");
        ResultScreen rs;
        rs.open({}, with_services);
        EXPECT_TRUE(rs.fe().shown("CongratulationsPage"));
        EXPECT_TRUE(rs.fe().shown("Particles"));
        EXPECT_FALSE(rs.fe().shown("LevelCompletPage"));
        rs.fe().run_for(0.8);
        rs.fe().press("WatchVideo");
        // The offer stays until the video is watched or declined.
        EXPECT_TRUE(rs.fe().shown("CongratulationsPage"));
        if (with_services) {
            // The page's interstitial came first (AdstoShowLFandLC), then the video.
            ASSERT_EQ(rs.services()->calls.size(), 2u);
            EXPECT_EQ(rs.services()->calls[0].first, "ShowInterstialAd");
            EXPECT_EQ(rs.services()->calls[1].first, "ShowRewardedVideoAd");
            EXPECT_EQ(value_int(rs.services()->calls[1].second), 0);  // the Revive placement
            // The service reports a watched video by name.
            GameObject* screen = rs.game().find("LevelComplete");
            ASSERT_NE(screen, nullptr);
            // The call goes by name, as the service would make it, so renaming the handler without
            // its bound name fails here. It must close the offer and its particles and open the
            // results page.
            EXPECT_TRUE(screen->send_message("WatchVideoSuccess"));
            EXPECT_TRUE(rs.fe().shown("LevelCompletPage"));
            EXPECT_FALSE(rs.fe().shown("CongratulationsPage"));
            EXPECT_FALSE(rs.fe().shown("Particles"));
        } else {
            // Without a service object the press is logged as skipped and is not an error; the
            // player can still decline the offer.
            EXPECT_TRUE(rs.game().log().contains("No service object; ShowRewardedVideoAd skipped"));
            EXPECT_EQ(rs.fe().errors(), 0u) << rs.fe().error_lines();
        }
    }
}

TEST(LevelCompleteTest, TheResultsPageSpeaksThePlayersLanguage) {
    struct Case {
        const char* name;
        std::optional<int> language;
        bool header;
        const char* title;
        int title_size;
        const char* coins_caption;
        int coins_size;
    };
    // English texts serve both for 1 and for 0, but the header is hidden for 1 alone, so a player
    // who never chose a language still sees it. Longer translations get a smaller font so both
    // text and size are checked: the German title drops from 40 to 25.
    const Case cases[] = {
        {"English", 1, false, "Level Complete", 40, "Total Coins", 35},
        {"never chosen", 0, true, "Level Complete", 40, "Total Coins", 35},
        {"Arabic", 2, true, "اكتمال المستوى", 40, "مجموع عملات", 35},
        {"Japanese", 3, true, "レベル完了", 40, "総コイン", 35},
        {"French", 4, true, "Terminée Niveau", 35, "Nombre de pièces", 30},
        {"German", 6, true, "Level abgeschlossen", 25, "insgesamt Münzen", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen rs;
        rs.open({.language = c.language});
        rs.to_results_page();
        EXPECT_EQ(rs.fe().shown("StoreHeaderForLang"), c.header);
        EXPECT_EQ(rs.fe().text("StoreText"), c.title);
        EXPECT_EQ(rs.fe().component<Label>("StoreText")->font_size, c.title_size);
        EXPECT_EQ(rs.fe().text("TotalCoins"), c.coins_caption);
        EXPECT_EQ(rs.fe().component<Label>("TotalCoins")->font_size, c.coins_size);
    }
}

}  // namespace
}  // namespace mr::game
