#include "services/menu_ad_handler.h"

#include "frontend/screen_language.h"
#include "platform/game.h"
#include "services/plugin_manager.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {

MenuAdHandler_Quillon::MenuAdHandler_Quillon() {
    bind("LoadGameScene", [this] { LoadGameScene(); });
}

void MenuAdHandler_Quillon::start() {
    // No menu ad to show: the record is loaded on the way out, as after a closed ad.
    if (GameDataHandler* saved = GameDataHandler::Instance(game())) saved->NoInternetLoadGameData();
    LoadGameScene();
}

void MenuAdHandler_Quillon::LoadGameScene() {
    PluginManager* pm = PluginManager::Instance(game());
    if (!pm) log().info("MenuAdHandler_Quillon: no service object; going on to the launch screen");
    game().scenes().load(pm ? pm->NextScene : std::string(scene_names::kSplash));
}

void StartupScreen::start() {
    if (const auto n = screen_language(game())) localize_scene(game(), *n, EnglishTexts::table);
}

}  // namespace mr::game
