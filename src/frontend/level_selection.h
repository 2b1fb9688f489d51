#pragma once
// The level list (scene "LevelSelection"): a grid of level buttons, locked past
// "UnlockedLevels"; an unlocked one stores its number in "SelectedLevel" and opens the
// garage. "Home" leads back to the menu; the upgrade pop-up invites the player to the
// garage.

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/media.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace mr {
class FieldReader;
}

namespace mr::game {

/// The level list's component.
class LevelSelection final : public Component {
public:
    /// Not used.
    std::string lvname;
    /// The lock picture: a button showing it is locked.
    std::string lockimg;
    /// The level buttons; button k (from 0) is level k + 1. Their number is how many
    /// levels the list shows.
    std::vector<Ref<Image>> levels;
    /// Handle of the background load ("Home").
    std::shared_ptr<AsyncLoad> AsyncObj;
    /// The header plate shown for every language but English (translations run longer).
    Ref<GameObject> StoreHeaderForLang;
    /// The header label.
    Ref<Label> StoreText;
    /// The upgrade pop-up, inviting the player to the garage.
    Ref<GameObject> UpgOBj;
    /// Click sound clip.
    std::string ButtonActionSound;
    /// The sound source on the component's own object (taken at start).
    Ref<AudioSource> Audio;
    /// The screen's music clip.
    std::string BgAudio;

    /// Binds the operations the buttons and delayed calls reach by name.
    LevelSelection();
    /// Reads the scene fields.
    void load(FieldReader& r);
    /// Music, header, the preselected level and the locks.
    void start() override;

    /// A level button pressed: `name1` is the button's object name.
    void OpenLevel(const std::string& name1);
    /// "Home", "UPClose" and "Upgrade".
    void LevelFunctions(const std::string& name1);
    /// Leaves for the menu.
    void HomePage();
    /// Leaves for the garage (background load).
    void NextPage();
    /// Hides the upgrade pop-up.
    void UPcloseAction();
    /// Shows the upgrade pop-up (the list's garage button).
    void ShowUpgrade();
    /// Shows the lock on the buttons past "UnlockedLevels".
    void CheckLocks();

private:
    void click();
};

}  // namespace mr::game
