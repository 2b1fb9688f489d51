#pragma once
// The level complete screen as the game opens it: the whole game registered, the keys a
// level leaves behind preset, stand-in scenes for where the screen leads (so a switch
// shows as the scene's name), and, when a test asks, a stand-in service object that
// records the operations the screen calls on it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/frontend_fixture.h"
#include "platform/game.h"
#include "services/plugin_manager.h"
#include "state/keys.h"
#include "state/service_calls.h"

namespace mr::game::results_test {

using frontend_test::FrontEnd;
using frontend_test::kFrame;

/// Stands in for the service object: records each operation called on it.
class ServiceStandIn final : public Component {
public:
    ServiceStandIn() {
        for (const char* op : {"RateUS", "ShowRewardedVideoAd", "ShowInterstialAd", "NativeShare",
                               "ShowRatePopUp", "ShowSharePopUp"}) {
            bind(op, [this, op](const Value& v) { calls.emplace_back(op, v); });
        }
    }
    std::vector<std::pair<std::string, Value>> calls;
    std::size_t count(std::string_view op) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.first == op;
        return n;
    }
};

/// Integer keys a level leaves behind when the screen opens; missing ones stay missing.
struct Progress {
    std::optional<int> intro_done = 1;
    std::optional<int> selected = 3;
    std::optional<int> unlocked = 3;
    std::optional<int> coins = 0;
    std::optional<int> puzzle_count = std::nullopt;
    std::optional<int> language = std::nullopt;
    std::optional<int> sound = 0;
    std::optional<int> music = 0;
};

class ResultScreen {
public:
    ResultScreen() {
        // Where the screen leads: empty stand-ins, so the scene name shows the way taken.
        for (std::string_view name : {scene_names::kLevelSelection, scene_names::kMenu}) {
            fe_.game().scenes().registry().add(std::string(name), [](Game&) {});
        }
        fe_.game().scenes().registry().add("Services", [](Game&) {});
    }

    FrontEnd& fe() { return fe_; }
    Game& game() { return fe_.game(); }
    KeyValueStore& prefs() { return fe_.prefs(); }

    /// Opens "LevelComplete" with `p` in the store, with a service object when
    /// `with_services` (the game's own PluginManager when `plugin_manager`, else the
    /// stand-in), and runs its first frame (the screen starts and pays).
    void open(const Progress& p, bool with_services = false, bool plugin_manager = false) {
        const auto set = [&](std::string_view key, const std::optional<int>& v) {
            if (v) prefs().set_int(key, *v);
        };
        set(keys::kIntroLevelIsDone, p.intro_done);
        set(keys::kSelectedLevel, p.selected);
        set(keys::kUnlockedLevels, p.unlocked);
        set(keys::kTotalCoins, p.coins);
        set(keys::kCountForPuzzle, p.puzzle_count);
        set(keys::kSelectedLanguage, p.language);
        set(keys::kSoundOn, p.sound);
        set(keys::kMusicOn, p.music);
        fe_.boot("Services");
        if (with_services) {
            GameObject& o = game().create_object(std::string(kPluginManager));
            o.dont_destroy_on_load();
            if (plugin_manager)
                o.add_component<PluginManager>().NextScene = "Services";
            else
                services_ = &o.add_component<ServiceStandIn>();
        }
        ASSERT_TRUE(game().scenes().load(scene_names::kLevelComplete));
        fe_.frames(1);  // the switch
        ASSERT_EQ(fe_.scene(), scene_names::kLevelComplete);
        fe_.frames(1);  // the screen starts
    }

    /// The stand-in service object (null without one).
    ServiceStandIn* services() { return services_.get(); }

    /// Declines the video offer and waits for the results page.
    void to_results_page() {
        fe_.run_for(0.8);
        fe_.press("NoThanks");
        ASSERT_TRUE(fe_.shown("LevelCompletPage"));
    }

    int get(std::string_view key) { return prefs().get_int(key, -999); }

private:
    FrontEnd fe_;
    Ref<ServiceStandIn> services_;
};

}  // namespace mr::game::results_test
