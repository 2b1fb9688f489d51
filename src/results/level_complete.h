#pragma once
// The level complete screen (scene "LevelComplete"): pays the reward the moment it opens,
// unlocks the next level on a first clear, reveals three stars, offers a rewarded video
// for 500 more coins, shows the results in the player's language, and leads on to the
// level list (through the rate prompt while two levels are unlocked), the menu, sharing
// or the publisher's games.
//
// Reward: with S = "SelectedLevel" and U = "UnlockedLevels", a first clear (S = U)
// unlocks U + 1 and pays 3000 + (U + 1) x 100; anything else pays 1600. The tutorial
// ("IntroLevelIsDone" 0 when the screen opens) pays 1600, unlocks nothing, and is marked
// done on every way out.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/media.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace mr {
class ComponentTypes;
class FieldReader;
}  // namespace mr

namespace mr::game {

class LevelComplete;

/// The level complete screen shown last, per game (null once its scene is gone): the
/// rewarded video's success and the rate prompt reach the screen through it.
struct LevelCompleteShared {
    Ref<LevelComplete> inst;
};

/// What a visit pays and unlocks.
struct LevelReward {
    bool first_clear = false;
    std::int32_t unlocked = 1;     ///< "UnlockedLevels" after the visit
    std::int32_t level_score = 0;  ///< shown as the level score
    std::int32_t bonus = 0;        ///< shown as the bonus
    std::int32_t paid = 0;         ///< added to "TotalCoins"
};

/// The reward for `selected` and `unlocked` (tutorial: the replay amount, no unlock).
/// Sums that would pass the largest stored number stop there.
LevelReward level_reward(std::int32_t selected, std::int32_t unlocked, bool tutorial);

/// Registers LevelComplete and RatePop.
void register_level_complete_components(ComponentTypes& types);

class LevelComplete final : public Component {
public:
    /// The three result stars and the home button's picture, revealed by the entry
    /// animation.
    Ref<GameObject> star1, star2, star3, home;
    /// Shown for every language but English.
    Ref<GameObject> StoreHeaderForLang;
    /// Captions: page title, bonus, level score, total, coin total.
    Ref<Label> StoreText, ScoreText, LevelScoret, TotalScore, TotalCoins;
    /// Values: level score, bonus, the new coin total (twice).
    Ref<Label> LevelScoreAch, BonusScoreAch, TotalScoreAch, TotalScoreAch1;
    /// Played as each star shows.
    std::string ButtonActionSound;
    /// Background music clip.
    std::string BgAudio;
    /// The sound source on the screen's own object (taken at start).
    Ref<AudioSource> Audio;
    /// The navigation buttons (made non-interactive once pressed).
    Ref<Button> btn_home, bnt_next;
    /// Pages: the congratulations page with the video offer, its celebration, the
    /// results page, the rate prompt.
    Ref<GameObject> obj_CongratulationsPage, obj_Particles, obj_LevelCompletPage, obj_ratepop;
    /// Publisher name in the "more games" address.
    std::string publisher = "Morning Route Studio";

    LevelComplete();
    void load(FieldReader& r);
    /// Becomes the screen the rewarded video and the rate prompt reach.
    void awake() override;
    /// Pages, music, reward, puzzle counter, language, entry animation.
    void start() override;
    /// The back key: the level list.
    void update() override;

    /// "Next" or "Home"; other names do nothing.
    void LevelCompFun(const std::string& name);
    /// Asks the service object for a rewarded video (placement Revive).
    void GetCashWatchVideo();
    /// From the offer to the results page.
    void ClickNoThanks();
    /// After a watched video: the results page.
    void WatchVideoSuccess();
    /// Sharing through the service object: any app, or the social network.
    void Share();
    void Fshare();
    /// The store's list of the publisher's games.
    void MoreGames();
    /// Leaves for the level list, advancing "CountForPuzzle".
    void MaybelaterAtUE();

    /// Whether this visit followed the tutorial (taken when the screen opens).
    bool tutorial_run() const { return tutorial_; }

private:
    Sequence entry_animation();
    void reveal_star(const Ref<GameObject>& star);
    /// Loads `scene`, marking the tutorial done first when this visit followed it. False
    /// when the switch is refused.
    bool leave(std::string_view scene);
    void pay();
    void offer_rate_and_share();

    bool tutorial_ = false;
    bool offered_ = false;
};

}  // namespace mr::game
