/*
 * Shows the achievements and leaderboard screens and closes them again. Both come from one prefab,
 * loaded at the first showing and then found through a reference shared per game. A showing hides
 * both screens, fills the chosen one from the store, puts its labels into the player's language
 * and then activates it. Objects are found by name, with row numbers counted from 1, and a missing
 * label or row is skipped. The component hides the screens on their button event or on a back
 * press.
 */
#include "services/games_service_screen.h"

#include <string>

#include "frontend/screen_language.h"
#include "platform/component_types.h"
#include "platform/game.h"
#include "platform/input.h"
#include "platform/label_text.h"
#include "platform/text_table.h"
#include "platform/ui.h"
#include "services/games_service.h"

namespace mr::game {

namespace {
constexpr const char* kPrefab = "prefabs/games_service_screens.json";
constexpr std::string_view kRoot = "GamesServiceScreens";
constexpr std::string_view kAchievementsScreen = "AchievementsScreen";
constexpr std::string_view kLeaderboardScreen = "LeaderboardScreen";

struct ScreensRoot {
    Ref<GameObject> root;
};

// With `build` false this is a pure query: it loads nothing, so asking whether a screen is shown
// cannot create one.
GameObject* root(Game& game, bool build) {
    ScreensRoot& r = game.shared<ScreensRoot>();
    if (GameObject* o = r.root.get()) return o;
    if (!build) return nullptr;
    if (!SceneFileLoader(game).load_file(kPrefab)) {
        game.log().errorf("Games service: {} could not be built; no screen is shown", kPrefab);
        return nullptr;
    }
    GameObject* o = game.find_any(kRoot);
    if (!o) return nullptr;
    // Keeps the screens across scene changes, so later showings reuse them.
    o->dont_destroy_on_load();
    r.root = Ref<GameObject>(o);
    return o;
}

// Null when either the object or its Label is missing; the setters below then do nothing.
Label* label(GameObject& screen, const std::string& name) {
    GameObject* o = screen.find_descendant(name);
    return o ? o->get_component<Label>() : nullptr;
}

// Writes the text directly. localize passes over labels without a key, so such a label keeps this
// text.
void set_plain(GameObject& screen, const std::string& name, std::string text) {
    if (Label* l = label(screen, name)) l->text = std::move(text);
}

// Sets the key and its values but not the text, so localize must run afterwards.
void set_key(GameObject& screen, const std::string& name, std::string_view key,
             std::map<std::string, std::string> values = {}) {
    if (Label* l = label(screen, name)) {
        l->key = std::string(key);
        l->values = std::move(values);
    }
}

// Rows follow the order of kAchievements: the first entry fills "AchRow1Name", "AchRow1Text" and
// so on. Reordering the table moves the rows, and a new entry needs matching objects in the prefab
// to be seen.
void fill_achievements(Game& game, GameObject& screen) {
    int row = 1;
    for (const AchievementInfo& a : kAchievements) {
        const std::string prefix = "AchRow" + std::to_string(row++);
        const int percent = achievement_percent(game.prefs(), a.id);
        set_key(screen, prefix + "Name", a.name_key);
        set_key(screen, prefix + "Text", a.description_key);
        set_key(screen, prefix + "State", percent >= 100 ? "AchUnlocked" : "AchLocked");
        set_key(screen, prefix + "Progress", "AchProgress", {{"percent", std::to_string(percent)}});
        if (GameObject* tick = screen.find_descendant(prefix + "Tick"))
            tick->set_active(percent >= 100);
        if (GameObject* bar = screen.find_descendant(prefix + "Bar"))
            if (Image* img = bar->get_component<Image>())
                img->fill = static_cast<float>(percent) / 100.0f;
    }
}

void fill_leaderboard(Game& game, GameObject& screen) {
    const auto entries = leaderboard_entries(game.prefs(), kCoinsLeaderboard);
    set_key(screen, "LeaderboardPlayer", "LeaderboardPlayerName",
            {{"name", FolderGamesService::player_name()}});
    // Goes over every possible row, not just the filled ones, because the screen is reused. With
    // three entries, rows 1 to 3 are shown and 4 to 10 hidden.
    for (std::size_t i = 0; i < kLeaderboardKept; ++i) {
        const std::string prefix = "LbRow" + std::to_string(i + 1);
        GameObject* row = screen.find_descendant(prefix);
        if (!row) continue;
        row->set_active(i < entries.size());
        if (i >= entries.size()) continue;
        set_plain(screen, prefix + "Rank", std::to_string(i + 1));
        set_plain(screen, prefix + "Score", std::to_string(entries[i].score));
        set_plain(screen, prefix + "Date", entries[i].date);
    }
    if (GameObject* none = screen.find_descendant("LeaderboardEmpty"))
        none->set_active(entries.empty());
}

void localize(Game& game, GameObject& screen) {
    const TextTable& table = text_table(game);
    // Languages count from 1 and the table from 0; with no language set, the first one is used.
    const auto index = static_cast<std::size_t>(screen_language(game).value_or(1) - 1);
    for (Label* l : screen.get_components_in_children<Label>(true)) {
        if (!l->key.empty()) apply_language(*l, table, index);
    }
}
}  // namespace

bool show_games_service_screen(Game& game, GamesScreen which) {
    GameObject* r = root(game, true);
    if (!r) return false;
    GameObject* achievements = r->find_descendant(kAchievementsScreen);
    GameObject* leaderboard = r->find_descendant(kLeaderboardScreen);
    GameObject* screen = which == GamesScreen::Achievements ? achievements : leaderboard;
    // Leaves before anything is hidden, so a missing screen does not disturb the one on show.
    if (!screen) return false;
    if (achievements) achievements->set_active(false);
    if (leaderboard) leaderboard->set_active(false);
    if (which == GamesScreen::Achievements)
        fill_achievements(game, *screen);
    else
        fill_leaderboard(game, *screen);
    // Comes after filling, which sets the keys, and before the screen is activated, so it appears
    // with its texts in place.
    localize(game, *screen);
    screen->set_active(true);
    return true;
}

bool games_service_screen_shown(Game& game, GamesScreen which) {
    GameObject* r = root(game, false);
    GameObject* s = r ? r->find_descendant(which == GamesScreen::Achievements ? kAchievementsScreen
                                                                              : kLeaderboardScreen)
                      : nullptr;
    return s && s->active_self();
}

GamesServiceScreen::GamesServiceScreen() {
    bind("OnGamesScreenButton", [this](const Value&) { close(); });
}

// Looks at the back press only while one of the two screens is shown, and leaves it alone
// otherwise.
void GamesServiceScreen::update() {
    if (!games_service_screen_shown(game(), GamesScreen::Achievements) &&
        !games_service_screen_shown(game(), GamesScreen::Leaderboard))
        return;
    if (game().input().back_pressed()) {
        game().input().take_back();
        close();
    }
}

// Hides both screens without destroying them, ready for the next showing. The search starts at
// this component's own object, so both screens must be below it.
void GamesServiceScreen::close() {
    for (std::string_view name : {kAchievementsScreen, kLeaderboardScreen}) {
        if (GameObject* s = game_object().find_descendant(name)) s->set_active(false);
    }
}

}  // namespace mr::game
