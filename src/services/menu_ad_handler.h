#pragma once
// MenuAdHandler_Quillon: the component of "BaseScene", the scene the start-up switches to.
// It shows the menu ad the configuration asks for and then leaves for PluginManager's
// NextScene ("Splash" without one).
//
// Online, with the common record present, the game not in `excludeMenuAds` and no menu ad
// shown yet in this run, it walks `MenuAds` from PresentAdIndex: an AdMob entry shows AdMob's
// loaded interstitial (its close leads on, AdManager) and is passed over without one; a
// house-ad entry shows the cached image (drawn from the data folder, "data:quillon_ad.jpg")
// when it exists, passes the image gate and the advertised game is not installed. Every way out
// (offline, nothing to show, a walk that ends without showing, close, coming back from the store)
// loads the saved game record when it is not loaded yet and switches scene exactly once.

#include <optional>
#include <string>

#include "platform/component.h"

namespace mr::game {

class MenuAdHandler_Quillon final : public Component {
public:
    static MenuAdHandler_Quillon* Instance(Game& game);

    int PresentAdIndex = 0;
    int TotalAdsCount = 0;
    /// The size of the decoded house-ad image (0 x 0: none shown).
    int menuAdWidth = 0;
    int menuAdHeight = 0;

    MenuAdHandler_Quillon();
    void awake() override;
    void start() override;
    void update() override;
    void on_application_pause(bool paused) override;

    void LoadMenuAd();
    void LoadAd();
    /// One frame later, the house ad or the way out.
    void LoadQuillonAd();
    /// Loads PluginManager's NextScene (plain switch), once per visit of the base scene:
    /// the guard is shared with every other way out (the cloud save's among them).
    void LoadGameScene();
    void Close();
    void DisableMenuAd();
    /// Opens the advertised game's store page (a valid store identifier only).
    void OnAdClick();
    /// True while the house-ad panel is shown.
    bool MenuAdShown();

private:
    void leave();
    void show_quillon_ad();
    bool quillon_pending_ = false;
    std::uint64_t quillon_frame_ = 0;
};

/// The start-up screen's words in the player's language, written when it starts.
class StartupScreen final : public Component {
public:
    void start() override;
};

}  // namespace mr::game
