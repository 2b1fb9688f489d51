#pragma once
// The service object with the parts sharing, rating and the logins use (the real
// PluginManager, the saved game, the configuration, MainThread, the bridge with the
// recording library, the page reports, the social handlers), in a game with the whole game
// registered. The start-up runs offline without a probe and goes on to the empty scene
// "Next" (PluginManager.NextScene), with the saved game record loaded.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/game.h"
#include "platform/ui.h"
#include "scenes/game_setup.h"
#include "services/analytics_handler.h"
#include "services/facebook_handler.h"
#include "services/main_thread.h"
#include "services/native_library.h"
#include "services/plugin_manager.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "services/services_fixture.h"
#include "services/social_sdk.h"
#include "services/twitter_handler.h"
#include "state/game_data.h"
#include "state/game_data_handler.h"

namespace mr::game::services_test {

class SocialTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    /// Also called again by a test that walks a table of cases: a fresh game on an empty
    /// data folder.
    void SetUp() override {
        reports_.reset();
        reports_seen_.clear();
        game_.reset();
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            std::filesystem::remove_all(entry.path());
        GameConfig c = quiet_config();
        c.data_dir = dir_.path();
        game_ = std::make_unique<Game>(std::move(c));
        register_game(*game_);
        for (const char* scene : {"Street", "Next"})
            game_->scenes().registry().add(scene, [](Game&) {});
        auto lib = std::make_unique<RecordingNativeLibrary>();
        lib_ = lib.get();
        native_port(*game_).install(std::move(lib));
        ASSERT_TRUE(game_->boot("Street"));
        GameObject& pm = game_->create_object("PluginManager");
        plugin_ = &pm.add_component<PluginManager>();
        plugin_->NextScene = "Next";
        data_ = &pm.add_component<GameDataHandler>();
        server_ = &pm.add_component<ServerDataHandler>();
        pm.add_component<MainThread>();
        bridge_ = &pm.add_component<QuillonLibHandler_Quillon>();
        pm.add_component<AnalyticsHandler_Quillon>();
        pm.add_component<PlatformAnalyticsHandler_Quillon>();
        facebook_ = &pm.add_component<FacebookHandler_Quillon>();
        twitter_ = &pm.add_component<TwitterHandler>();
        reports_ = on_analytics_line(*game_, [this](const std::string& line) {
            reports_seen_.push_back(nlohmann::json::parse(line).value("name", ""));
        });
        frames(3);
        ASSERT_EQ(game_->scenes().active_scene_name(), "Next");
        ASSERT_TRUE(data_->GameData.has_value());
        server_->BaseData = BaseData{};
        server_->CommonData = CommonData{};
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame(kFrame);
    }
    void run_for(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) game_->frame(kFrame);
    }
    void set_online(bool online) {
        game_->shared<ServiceConnectivity>().isInternetAvailable = online;
    }
    /// Presses the button on object `name` as a tap would.
    void press(std::string_view name) {
        GameObject* o = game_->find(name);
        ASSERT_NE(o, nullptr) << name;
        Button* b = o->get_component<Button>();
        ASSERT_NE(b, nullptr) << name;
        b->click();
        frames(1);
    }
    bool shown(std::string_view name) const {
        GameObject* o = game_->find_any(name);
        return o && o->active_in_hierarchy();
    }
    /// The messages of the alert dialogs asked for so far.
    std::vector<std::string> dialogs() const {
        std::vector<std::string> out;
        for (const NativeCall& c : lib_->calls_of("showAlertDialog"))
            out.push_back(native_arg_text(c.args.at(1)));
        return out;
    }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const NativeCall& c : lib_->calls_of("showMessage"))
            out.push_back(native_arg_text(c.args.at(0)));
        return out;
    }
    const std::vector<std::string>& opened() const {
        return static_cast<LocalAppServices&>(game_->app()).opened_urls();
    }
    int reports(std::string_view name) const {
        int n = 0;
        for (const std::string& r : reports_seen_) n += r == name;
        return n;
    }
    /// The record in "GameData.dat" now.
    std::optional<GameData> saved_record() {
        return read_game_data_file(GameConstants_Quillon::LocalGameDataPath(*game_), game_->log());
    }
    const Log& log() const { return game_->log(); }

    ScratchDir dir_;
    std::unique_ptr<Game> game_;
    RecordingNativeLibrary* lib_ = nullptr;
    PluginManager* plugin_ = nullptr;
    GameDataHandler* data_ = nullptr;
    ServerDataHandler* server_ = nullptr;
    QuillonLibHandler_Quillon* bridge_ = nullptr;
    FacebookHandler_Quillon* facebook_ = nullptr;
    TwitterHandler* twitter_ = nullptr;
    Subscription reports_;
    std::vector<std::string> reports_seen_;
};

}  // namespace mr::game::services_test
