#pragma once
// The three loading screens: the launch screen `Loading1`, the language loading screen
// `LoadingNew` and the in-game loading screen `Loading`. All three play the frame
// animation and localise their two labels; they differ in what they write, play and load
// (LoadingScreen::Kind).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/media.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// Class-wide value of a loading screen class: the scene it loads (per game).
template <typename Screen>
struct LoadingShared {
    std::string levelname;  ///< the scene to load
};

/// What the common loading screen does.
class LoadingScreen : public Component {
public:
    /// How one screen of the family behaves.
    struct Kind {
        bool writes_launch_defaults;  ///< the launch defaults first, at start
        bool plays_music;             ///< plays or stops its music by "MusicOn"
        std::string_view scene;       ///< scene loaded in the background ("" for none)
        bool via_levelname;           ///< the scene is named through the class-wide `levelname`
        bool load_level_allows;       ///< LoadLevel() 10 s after start allows the switch
        bool shows_progress;          ///< percentage, bar and switch at frame 200
    };

    // `levelname` is class-wide: levelname() below.
    /// Handle of the background scene load (null when none runs).
    std::shared_ptr<AsyncLoad> AsynObj;
    /// Progress bar, filled horizontally by the progress fraction.
    Ref<Image> loading;
    /// Progress in percent.
    Ref<Label> per;
    /// Image that shows the animation frames.
    Ref<Image> morph;
    /// The animation frames (picture ids).
    std::vector<std::string> morphimg;
    /// Progress fraction.
    float tt = 0;
    /// Not used by the loading screens.
    Ref<GameObject> StoreHeaderForLang;
    /// The two labels of the screen.
    Ref<Label> LoadingText, PleaseWait;
    /// Not used by the loading screens.
    std::string ButtonActionSound;
    /// The sound source on the component's own object (taken at start).
    Ref<AudioSource> Audio;
    /// The screen's background music.
    std::string BgAudio;

    /// The scene this class loads, shared by all its instances in one game.
    virtual std::string& levelname() = 0;

    /// Reads the scene fields; `morphimg` is a list of picture ids or
    /// {"pattern": "splash/frame_###.png", "count": 240}.
    void load(FieldReader& r);
    /// Writes, plays, localises and loads as its kind says, then starts the animation.
    void start() override;
    /// Allows the pending background load to switch scenes (only `Loading` does).
    void LoadLevel();
    /// The frame animation: one frame every 0.025 s.
    Sequence ChangeSprites();

    /// Seconds after start at which LoadLevel() runs.
    static constexpr double kLoadLevelDelay = 10.0;
    /// Seconds between animation frames.
    static constexpr double kFrameWait = 0.025;
    /// The animation picture (counted from 0) at which a progress screen reads 100 %.
    static constexpr std::size_t kSwitchFrame = 200;

protected:
    /// A screen that behaves as `kind` says.
    explicit LoadingScreen(const Kind& kind);

private:
    void set_labels();
    void allow_switch();
    Kind kind_;
};

/// The in-game loading screen (scene "Loading"): leads to "DriverScene".
class Loading final : public LoadingScreen {
public:
    /// The in-game kind.
    Loading();
    /// This class's `levelname`.
    std::string& levelname() override;
};

/// The launch screen: writes the launch defaults and animates; never switches itself.
class Loading1 final : public LoadingScreen {
public:
    /// The launch kind.
    Loading1();
    /// This class's `levelname` (not used).
    std::string& levelname() override;
};

/// The language loading screen: leads to "SelectLanguage" when frame 200 is shown.
class LoadingNew final : public LoadingScreen {
public:
    /// The language loading kind.
    LoadingNew();
    /// This class's `levelname` (not used).
    std::string& levelname() override;
};

}  // namespace mr::game
