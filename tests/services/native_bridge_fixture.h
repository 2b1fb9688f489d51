#pragma once
// The service object as the start-up scene holds it, with a stand-in for the part that
// runs the start-up (it records the operations the bridge calls on "PluginManager"), in a
// game with the whole game registered and a street scene of its own to stand in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/game.h"
#include "scenes/game_setup.h"
#include "services/local_notification_handler.h"
#include "services/native_library.h"
#include "services/quillon_lib_handler.h"
#include "services/server_data_handler.h"
#include "services/service_state.h"
#include "services/services_fixture.h"
#include "state/game_data_handler.h"

namespace mr::game::services_test {

/// Records the by-name operations the bridge runs on the service object.
class PluginManagerStandIn final : public Component {
public:
    PluginManagerStandIn() {
        for (const char* op : {"RateUS", "ContinueToGame", "OnUpdateVersionCancel"})
            bind(op, [this, op] { ran.emplace_back(op); });
    }
    std::vector<std::string> ran;
};

class BridgeTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    /// Starts the game; with `recording`, the recording stand-in is the native library,
    /// otherwise the bridge puts the desktop one in place.
    void start(bool recording = true) {
        game_.reset();
        GameConfig c;
        c.echo_log = false;
        c.data_dir = dir_.path();
        game_ = std::make_unique<Game>(std::move(c));
        register_game(*game_);
        game_->scenes().registry().add("Street", [](Game&) {});
        game_->scenes().registry().add("SampleScene", [](Game&) {});
        game_->scenes().registry().add("BaseScene", [](Game&) {});
        if (recording) {
            auto lib = std::make_unique<RecordingNativeLibrary>();
            lib_ = lib.get();
            native_port(*game_).install(std::move(lib));
        } else {
            lib_ = nullptr;
        }
        ASSERT_TRUE(game_->boot("Street"));
        GameObject& pm = game_->create_object("PluginManager");
        pm.dont_destroy_on_load();
        plugin_ = &pm.add_component<PluginManagerStandIn>();
        data_ = &pm.add_component<GameDataHandler>();
        server_ = &pm.add_component<ServerDataHandler>();
        notes_ = &pm.add_component<LocalNotificationHandler_Quillon>();
        notes_->notificationTexts = {"NotificationBusStop", "NotificationNewRoute",
                                     "NotificationCoins"};
        bridge_ = &pm.add_component<QuillonLibHandler_Quillon>();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame(kFrame);
    }
    void set_online(bool online) {
        game_->shared<ServiceConnectivity>().isInternetAvailable = online;
    }
    void back_key() {
        game_->input().feed_key_down("back");
        frames(1);
        game_->input().feed_key_up("back");
        frames(1);
    }
    /// The calls of `method` since the start, as texts.
    std::vector<std::vector<std::string>> calls(std::string_view method) const {
        std::vector<std::vector<std::string>> out;
        for (const NativeCall& c : lib_->calls_of(method)) {
            std::vector<std::string> args;
            for (const NativeArg& a : c.args) args.push_back(native_arg_text(a));
            out.push_back(std::move(args));
        }
        return out;
    }
    const std::vector<std::string>& opened() const {
        return static_cast<LocalAppServices&>(game_->app()).opened_urls();
    }

    ScratchDir dir_;
    std::unique_ptr<Game> game_;
    RecordingNativeLibrary* lib_ = nullptr;
    PluginManagerStandIn* plugin_ = nullptr;
    GameDataHandler* data_ = nullptr;
    ServerDataHandler* server_ = nullptr;
    LocalNotificationHandler_Quillon* notes_ = nullptr;
    QuillonLibHandler_Quillon* bridge_ = nullptr;
};

}  // namespace mr::game::services_test
