/*
 * Settles a won level and leads the player out of it. start() notes whether this was the tutorial,
 * pays and stores the reward, then lets a timed sequence reveal the stars over the congratulations
 * page. ClickNoThanks(), directly or through WatchVideoSuccess(), swaps in the results page, whose
 * buttons arrive by name in LevelCompFun(). Scene changes go through leave(), which also records
 * the tutorial as done, so tutorial_ has to be read before that and before pay().
 */
#include "results/level_complete.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "frontend/menu.h"
#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "results/games_reports.h"
#include "results/rate_pop.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game {

namespace {

constexpr std::int32_t kFirstClearScore = 3000;
constexpr std::int32_t kBonusPerLevel = 100;
constexpr std::int32_t kReplayScore = 1500;
constexpr std::int32_t kReplayBonus = 100;
/// The rate prompt follows "Next" while this many levels are unlocked.
constexpr std::int32_t kRatePromptAt = 2;

// Entry animation.
constexpr double kStarStep = 0.2;
// Longer than kStarStep, so one star is still shrinking when the next one shows.
constexpr float kPopTime = 0.3f;
// Scale in x and y from which a star shrinks to its authored size.
constexpr float kStarDrop = 5.0f;

// Service object operations and their arguments.
constexpr std::string_view kShowRewardedVideoAd = "ShowRewardedVideoAd";
constexpr int kRevivePlacement = 0;
constexpr std::string_view kNativeShare = "NativeShare";
constexpr std::string_view kShowRatePopUp = "ShowRatePopUp";
constexpr std::string_view kShowSharePopUp = "ShowSharePopUp";
constexpr int kShareFacebook = 0;
constexpr int kShareCommon = 4;

// Indexed by the puzzle count minus one, because the stored count starts at 1.
constexpr std::array<std::string_view, kPuzzleVariants> kPuzzleCountWords = {"First", "Second",
                                                                             "Third", "Fourth"};

constexpr std::int32_t kMaxStored = std::numeric_limits<std::int32_t>::max();

// Brings a sum into the range 0 to the largest stored number. Callers widen to 64 bits before
// adding or multiplying, otherwise the overflow would happen before the clamp could catch it.
std::int32_t saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kMaxStored));
}

void set_text(const Ref<Label>& label, std::int32_t value) {
    if (label) label->text = std::to_string(value);
}

}  // namespace

// Works on its arguments alone and stores nothing; pay() writes the result to the preferences.
LevelReward level_reward(std::int32_t selected, std::int32_t unlocked, bool tutorial) {
    LevelReward r;
    r.unlocked = unlocked;
    // Only the newest open level can be a first clear. A selected level below or above `unlocked`
    // is paid as a replay.
    if (!tutorial && selected == unlocked) {
        r.first_clear = true;
        r.unlocked = saturated(std::int64_t{unlocked} + 1);
        r.level_score = kFirstClearScore;
        // The bonus counts the level just opened, not the one won: winning level 4 with 4 unlocked
        // opens level 5 and pays 3000 + 5 x 100 = 3500.
        r.bonus = saturated(std::int64_t{r.unlocked} * kBonusPerLevel);
        r.paid = saturated(std::int64_t{r.level_score} + r.bonus);
    } else {
        r.level_score = kReplayScore;
        r.bonus = kReplayBonus;
        r.paid = kReplayScore + kReplayBonus;
    }
    return r;
}

void register_level_complete_components(ComponentTypes& types) {
    types.add<LevelComplete>("LevelComplete");
    types.add<RatePop>("RatePop");
}

// Makes the methods callable by name. LevelCompFun is the one that takes an argument, turned into
// text first, so a single entry serves both navigation buttons.
LevelComplete::LevelComplete() {
    bind("LevelCompFun", [this](const Value& v) { LevelCompFun(value_text(v)); });
    bind("GetCashWatchVideo", [this] { GetCashWatchVideo(); });
    bind("ClickNoThanks", [this] { ClickNoThanks(); });
    bind("WatchVideoSuccess", [this] { WatchVideoSuccess(); });
    bind("Share", [this] { Share(); });
    bind("Fshare", [this] { Fshare(); });
    bind("MoreGames", [this] { MoreGames(); });
    bind("MaybelaterAtUE", [this] { MaybelaterAtUE(); });
}

void LevelComplete::load(FieldReader& r) {
    r.ref("star1", star1);
    r.ref("star2", star2);
    r.ref("star3", star3);
    r.ref("home", home);
    r.ref("StoreHeaderForLang", StoreHeaderForLang);
    r.ref("StoreText", StoreText);
    r.ref("ScoreText", ScoreText);
    r.ref("LevelScoret", LevelScoret);
    r.ref("TotalScore", TotalScore);
    r.ref("TotalCoins", TotalCoins);
    r.ref("LevelScoreAch", LevelScoreAch);
    r.ref("BonusScoreAch", BonusScoreAch);
    r.ref("TotalScoreAch", TotalScoreAch);
    r.ref("TotalScoreAch1", TotalScoreAch1);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
    r.ref("btn_home", btn_home);
    r.ref("bnt_next", bnt_next);
    r.ref("obj_CongratulationsPage", obj_CongratulationsPage);
    r.ref("obj_Particles", obj_Particles);
    r.ref("obj_LevelCompletPage", obj_LevelCompletPage);
    r.ref("obj_ratepop", obj_ratepop);
    r.read("publisher", publisher);
}

void LevelComplete::awake() {
    game().shared<LevelCompleteShared>().inst = this;
}

void LevelComplete::start() {
    show(obj_CongratulationsPage, true);
    show(obj_Particles, true);
    show(obj_LevelCompletPage, false);

    // May leave Audio null, which reveal_star() checks before it plays anything.
    Audio = set_up_screen_music(*this, BgAudio, "Level complete screen");

    // The tutorial is played while it is not done: that visit pays the replay amount and
    // unlocks nothing, whatever the level keys say.
    tutorial_ = read(prefs(), log(), keys::kIntroLevelIsDone) == flag::kNo;
    // Needs tutorial_ set, and runs before anything that can leave the scene, so no way out skips
    // the reward.
    pay();

    // MaybelaterAtUE() stores the count plus one without wrapping, so after the last variant the
    // key holds kPuzzleVariants + 1 and is set back to its first-run value here. Another value the
    // key does not allow is replaced by the one read_value() gives for it.
    if (!prefs().has_key(keys::kCountForPuzzle) ||
        prefs().get_int(keys::kCountForPuzzle) > kPuzzleVariants)
        prefs().set_int(keys::kCountForPuzzle, keys::kCountForPuzzle.first_run);
    else if (!keys::kCountForPuzzle.holds(prefs().get_int(keys::kCountForPuzzle)))
        prefs().set_int(keys::kCountForPuzzle, read_value(prefs(), log(), keys::kCountForPuzzle));

    show(StoreHeaderForLang, prefs().get_int(keys::kSelectedLanguage) != language::kEnglish);
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);

    // Hidden before the sequence starts, because entry_animation() shows them one after another,
    // the home picture together with the first star.
    for (const Ref<GameObject>* o : {&star1, &star2, &star3, &home}) show(*o, false);
    start_sequence(entry_animation());

    log().infof("{}  : This is the Locked Level..", prefs().get_int(keys::kUnlockedLevels));
}

void LevelComplete::pay() {
    const std::int32_t selected = read_value(prefs(), log(), keys::kSelectedLevel);
    const std::int32_t unlocked = read_value(prefs(), log(), keys::kUnlockedLevels);
    const LevelReward r = level_reward(selected, unlocked, tutorial_);
    // On any other visit r.unlocked is just the value read above, so the key is left alone.
    if (r.first_clear) prefs().set_int(keys::kUnlockedLevels, r.unlocked);
    // Added in 64 bits: a balance of 2147483000 plus 1600 would not fit in 32, and stops at
    // 2147483647 instead of turning negative.
    const std::int32_t total =
        saturated(std::int64_t{read_value(prefs(), log(), keys::kTotalCoins)} + r.paid);
    prefs().set_int(keys::kTotalCoins, total);
    report_level_complete(game(), r.first_clear, r.unlocked, total);
    set_text(LevelScoreAch, r.level_score);
    set_text(BonusScoreAch, r.bonus);
    set_text(TotalScoreAch, total);
    set_text(TotalScoreAch1, total);
}

// The star shows even when there is no sound source or the sound is switched off; only the effect
// is left out.
void LevelComplete::reveal_star(const Ref<GameObject>& star) {
    show(star, true);
    if (Audio && !flag_says_silent(prefs(), keys::kSoundOn, log()))
        Audio->play_one_shot(ButtonActionSound);
}

// The stars show 0.2, 0.4 and 0.6 s after the start. The first two shrink from scale 5 over 0.3 s,
// while the third appears at its own size. Each object is fetched from its reference after the
// wait before it, so no plain pointer is held across a pause in which the object could go away.
Sequence LevelComplete::entry_animation() {
    Tweens& tweens = game().tweens();
    co_await wait_seconds(kStarStep);
    reveal_star(star1);
    if (GameObject* h = home.get()) {
        h->set_active(true);
        // Keeps the authored depth, so the tween changes only x and y; here the picture grows from
        // nothing to its own size.
        const Vec3 s = h->transform().local_scale();
        tweens.scale_from(*h, {0, 0, s.z}, kPopTime);
    }
    if (GameObject* s1 = star1.get()) {
        const Vec3 s = s1->transform().local_scale();
        tweens.scale_from(*s1, {kStarDrop, kStarDrop, s.z}, kPopTime);
    }
    co_await wait_seconds(kStarStep);
    reveal_star(star2);
    if (GameObject* s2 = star2.get()) {
        const Vec3 s = s2->transform().local_scale();
        tweens.scale_from(*s2, {kStarDrop, kStarDrop, s.z}, kPopTime);
    }
    co_await wait_seconds(kStarStep);
    reveal_star(star3);
}

void LevelComplete::update() {
    // Back to the level list; the reward was paid when the screen opened.
    if (game().input().back_pressed()) {
        game().input().take_back();
        leave(scene_names::kLevelSelection);
    }
}

bool LevelComplete::leave(std::string_view scene) {
    // Written before the load and kept even if the switch is refused. tutorial_ itself does not
    // change, so a visit that stays on screen is still treated as the tutorial's.
    if (tutorial_) prefs().set_int(keys::kIntroLevelIsDone, flag::kYes);
    return game().scenes().load(scene);
}

void LevelComplete::LevelCompFun(const std::string& name) {
    if (name == "Next") {
        // Switched off before anything else, so a second press cannot start another exit while the
        // first is under way.
        if (bnt_next) bnt_next->interactable = false;
        bool left = true;
        if (tutorial_) {
            // A tutorial visit goes straight to the level list: it skips the rate prompt and does
            // not advance the puzzle count.
            left = leave(scene_names::kLevelSelection);
        } else if (prefs().get_int(keys::kUnlockedLevels) == kRatePromptAt) {
            // The count is the one pay() left behind, so clearing level 1 leads here, and so does
            // a replay while two levels are open. No scene is loaded, `left` stays true and the
            // button stays off.
            show(obj_LevelCompletPage, false);
            show(obj_ratepop, true);
        } else {
            // Handles a refused switch itself by giving the button back, which is why its result
            // is not needed in `left`.
            MaybelaterAtUE();
        }
        // A refused switch leaves the screen running: give the player the button back.
        if (!left && bnt_next) bnt_next->interactable = true;
    } else if (name == "Home") {
        if (btn_home) btn_home->interactable = false;
        if (!leave(scene_names::kMenu) && btn_home) btn_home->interactable = true;
    }
}

void LevelComplete::MaybelaterAtUE() {
    const std::int32_t count = prefs().get_int(keys::kCountForPuzzle);
    // The check comes before the lookup because the stored count may lie outside the table; a
    // count of 1 logs "First".
    if (keys::kCountForPuzzle.holds(count))
        log().info(kPuzzleCountWords[static_cast<std::size_t>(count - 1)]);
    const bool left = leave(scene_names::kLevelSelection);
    // Uses the count read at the top. Going past the last variant is expected, as the next visit's
    // start() begins again.
    prefs().set_int(keys::kCountForPuzzle, saturated(std::int64_t{count} + 1));
    if (!left && bnt_next) bnt_next->interactable = true;
}

void LevelComplete::GetCashWatchVideo() {
    call_plugin_manager(game(), kShowRewardedVideoAd, kRevivePlacement);
}

// Both the refusal and the watched video end here, so either one brings up the results page and
// the rate and share offer.
void LevelComplete::ClickNoThanks() {
    show(obj_CongratulationsPage, false);
    show(obj_Particles, false);
    show(obj_LevelCompletPage, true);
    offer_rate_and_share();
}

void LevelComplete::offer_rate_and_share() {
    // Once per visit, over the results page: the service object's rate and share dialogs
    // for the level just won (the configuration lists the levels). Never after the
    // tutorial, and no rate dialog on a visit whose "Next" opens the rate prompt.
    if (offered_ || tutorial_) return;
    // ClickNoThanks() can run more than once in a visit, and this flag keeps the dialogs from
    // being asked for again.
    offered_ = true;
    const std::int32_t level = prefs().get_int(keys::kSelectedLevel);
    if (prefs().get_int(keys::kUnlockedLevels) != kRatePromptAt)
        call_plugin_manager(game(), kShowRatePopUp, level);
    call_plugin_manager(game(), kShowSharePopUp, level);
}

void LevelComplete::WatchVideoSuccess() {
    // The results page shows the balance with the video's coins, paid just before this.
    const std::int32_t total = read_value(prefs(), log(), keys::kTotalCoins);
    set_text(TotalScoreAch, total);
    set_text(TotalScoreAch1, total);
    ClickNoThanks();
}

void LevelComplete::Share() {
    call_plugin_manager(game(), kNativeShare, kShareCommon);
}

void LevelComplete::Fshare() {
    call_plugin_manager(game(), kNativeShare, kShareFacebook);
}

void LevelComplete::MoreGames() {
    game().app().open_url(more_games_address(publisher));
}

}  // namespace mr::game
