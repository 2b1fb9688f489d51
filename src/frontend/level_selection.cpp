/*
 * Runs the level grid: start() sets up music and language, fills in missing progress values and
 * puts the lock picture on the buttons not yet reached. That picture is also the lock's only
 * record, since OpenLevel() compares against it to refuse a press. Button presses arrive through
 * the names bound in the constructor, and leaving the screen means storing the chosen level first
 * and then loading another scene.
 */
#include "frontend/level_selection.h"

#include <cstddef>
#include <optional>

#include "frontend/screen_language.h"
#include "frontend/screen_music.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "state/keys.h"

namespace mr::game {

namespace {

// Seconds between the "Home" press and HomePage(), so the click sound starts before the scene
// load.
constexpr double kHomeDelay = 0.1;

}  // namespace

LevelSelection::LevelSelection() {
    bind("OpenLevel", [this](const Value& v) { OpenLevel(value_text(v)); });
    bind("LevelFunctions", [this](const Value& v) { LevelFunctions(value_text(v)); });
    // invoke() in LevelFunctions() reaches HomePage() by this name, so the two strings must agree.
    bind("HomePage", [this] { HomePage(); });
    bind("NextPage", [this] { NextPage(); });
    bind("UPcloseAction", [this] { UPcloseAction(); });
    bind("ShowUpgrade", [this] { ShowUpgrade(); });
    bind("CheckLocks", [this] { CheckLocks(); });
}

void LevelSelection::load(FieldReader& r) {
    r.read("lvname", lvname);
    r.read("lockimg", lockimg);
    r.refs("levels", levels);
    r.ref("StoreHeaderForLang", StoreHeaderForLang);
    r.ref("StoreText", StoreText);
    r.ref("UpgOBj", UpgOBj);
    r.read("ButtonActionSound", ButtonActionSound);
    r.read("BgAudio", BgAudio);
    if (levels.empty()) r.error("levels", "expected the level buttons");
}

void LevelSelection::start() {
    Audio = set_up_screen_music(*this, BgAudio, "LevelSelection");
    show(StoreHeaderForLang, prefs().get_int(keys::kSelectedLanguage) != language::kEnglish);
    if (const std::optional<int> n = screen_language(game())) localize_scene(game(), *n);
    // The list shows levels.size() levels: after the last one is cleared "UnlockedLevels"
    // is one past it, and the last button is preselected.
    write_level_list_defaults(prefs(), log(), static_cast<int>(levels.size()));
    // Runs after the defaults are written, because it reads "UnlockedLevels".
    CheckLocks();
}

void LevelSelection::CheckLocks() {
    const std::int32_t unlocked = read_value(prefs(), log(), keys::kUnlockedLevels);
    // With 3 levels unlocked out of 10, buttons 0 to 2 keep their picture and 3 to 9 get the lock;
    // one past the last level locks nothing. Locks are only added here, never taken off.
    for (std::size_t k = static_cast<std::size_t>(unlocked); k < levels.size(); ++k) {
        if (levels[k]) levels[k]->picture = lockimg;
    }
}

void LevelSelection::click() {
    if (!Audio || flag_says_silent(prefs(), keys::kSoundOn, log())) return;
    Audio->play_one_shot(ButtonActionSound);
}

void LevelSelection::OpenLevel(const std::string& name1) {
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const Image* button = levels[k].get();
        if (!button || button->game_object().name() != name1) continue;
        // Locked buttons and presses under the pop-up do nothing.
        if (button->picture == lockimg || showing(UpgOBj)) return;
        // Levels count from 1: button 4 stores 5. Stored before the load, so the next scene can
        // read it.
        prefs().set_int(keys::kSelectedLevel, static_cast<std::int32_t>(k + 1));
        game().scenes().load(scene_names::kBusSelection);
        return;
    }
    log().errorf("OpenLevel: \"{}\" is no level button", name1);
}

void LevelSelection::LevelFunctions(const std::string& name1) {
    if (name1 == "Home") {
        click();
        invoke("HomePage", kHomeDelay);
    } else if (name1 == "UPClose") {
        // Only clicks; hiding the pop-up is left to UPcloseAction(), which is bound separately.
        click();
    } else if (name1 == "Upgrade") {
        game().scenes().load(scene_names::kBusSelection);
    } else {
        log().errorf("LevelFunctions: no level list button is called \"{}\"", name1);
    }
}

void LevelSelection::HomePage() {
    AsyncObj = game().scenes().load_async(scene_names::kMenu);
}

void LevelSelection::NextPage() {
    AsyncObj = game().scenes().load_async(scene_names::kBusSelection);
}

void LevelSelection::UPcloseAction() {
    show(UpgOBj, false);
}

void LevelSelection::ShowUpgrade() {
    click();
    show(UpgOBj, true);
}

}  // namespace mr::game
