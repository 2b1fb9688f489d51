#pragma once
// The main menu (scene "Menu"): plays the menu music, writes the progress defaults,
// starts the game, opens the settings panel (music, sound, control type, language) and
// quits after a confirmation.

#include <cstdint>
#include <memory>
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

/// The menu's class-wide switches (per game); true means silent.
struct MenuShared {
    bool sound = true;  ///< the sound switch
    bool music = true;  ///< the music switch
};

/// The store's list of the publisher's games.
inline constexpr std::string_view kMoreGamesAddress = "market://search?q=pub:";

/// The main menu's component.
class Menu final : public Component {
public:
    /// The main panel and the settings panel; one of them shows at a time.
    Ref<GameObject> menupanel, settingspanel;
    /// The two images of each switch: `soundon`/`musicon` show while it is silent.
    Ref<GameObject> soundon, soundoff, musicon, musicoff;
    /// Written to the log by CheckModes().
    std::int32_t controlselected = 1;
    /// Marks of the control types: 0 left/right buttons, 1 steering wheel.
    std::vector<Ref<GameObject>> modes;
    /// Handle of the background load started by "Play".
    std::shared_ptr<AsyncLoad> AsyncObj;
    /// Shown for every language but English.
    Ref<GameObject> ForOtherLangSettings;
    /// Labels of the settings panel: maker caption, notice line, control-type caption,
    /// sound caption, music caption, panel title.
    Ref<Label> GameBy, NoticeText, Steering, Sound, Music, SettingsText;
    /// Click sound clip.
    std::string ButtonActionSound;
    /// The sound source on the menu's own object (taken at start).
    Ref<AudioSource> Audio;
    /// Menu music clip.
    std::string BgAudio;
    /// Not used by the menu.
    Ref<GameObject> gsignin, gsignout;
    /// The quit confirmation dialog.
    Ref<GameObject> QuitObj;
    /// The "Play" button.
    Ref<Button> menu_playBtn;
    /// Publisher name in the "moregames" address.
    std::string publisher = "Morning Route Studio";

    /// Binds the operations the menu's buttons and delayed calls reach by name.
    Menu();
    /// Reads the scene fields.
    void load(FieldReader& r);
    /// The start steps: dialog and panel hidden, music, defaults, switches, labels.
    void start() override;
    /// The back key.
    void update() override;

    /// The music switch, shared by every menu of the game (true: silent).
    bool& music();
    /// The sound switch, shared by every menu of the game (true: silent).
    bool& sound();

    /// Main panel buttons by name.
    void MenuMethod(const std::string& name1);
    /// Settings panel buttons by name.
    void SettingsMethod(const std::string& name1);
    /// Leaves for the tutorial path or the level list.
    void NextPage();
    /// Switches to the language screen.
    void CallSelectLAng();
    /// Shows the settings panel, hides the main panel.
    void ShowSettingsPanel();
    /// Hides the settings panel, shows the main panel.
    void HideSettingsPanel();
    /// Shows the mark of the stored control type.
    void CheckModes();
    /// Applies the music switch: key, images, stored text, music.
    void CheckMusic();
    /// Applies the sound switch: key, images, stored text.
    void CheckSound();

private:
    void click();
    void set_language_texts();
    void restore_switches();
};

/// "market://search?q=pub:" followed by `publisher`, escaped for an address.
std::string more_games_address(std::string_view publisher);

}  // namespace mr::game
