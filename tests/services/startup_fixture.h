#pragma once
// A whole game started at build index 0 ("SampleScene"), against the local services server
// on loopback or a scripted web client whose latency counts in frames, on a data folder of
// its own that survives restarts within the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/game.h"
#include "platform/http_scripted.h"
#include "scenes/game_setup.h"
#include "services_server.h"

namespace mr::game::startup_test {

inline constexpr double kFrame = 1.0 / 60.0;

class StartupGame {
public:
    /// `service_url` empty: offline (no services host). `client`: the web client to use (a
    /// scripted one, or the real one told to trust a test certificate; null: the real one).
    /// The data folder is made fresh.
    explicit StartupGame(std::string service_url, std::unique_ptr<HttpClient> client = {})
        : service_url_(std::move(service_url)) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "mr_startup_" + std::to_string(::getpid());
        if (test) name += std::string("_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        launch(std::move(client));
    }
    ~StartupGame() {
        game_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    /// Ends this run and starts the game again on the same data folder.
    void restart(std::unique_ptr<HttpClient> client = {}) {
        game_.reset();
        launch(std::move(client));
    }

    Game& game() { return *game_; }
    const std::filesystem::path& data_dir() const { return dir_; }
    const std::string& scene() const { return game_->scenes().active_scene_name(); }
    /// Scenes loaded so far, in order.
    const std::vector<std::string>& scenes() const { return scenes_; }

    /// One frame; like the headless runner, transfers started in it end before the next.
    void frame() {
        game_->frame(kFrame);
        if (game_->has_http()) game_->http().finish_all();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    /// Runs until the scene is `name`; false when `seconds` of game time pass first.
    bool run_until_scene(std::string_view name, double seconds) {
        const double end = game_->time().unscaled_time() + seconds;
        while (!iequals(scene(), name)) {
            if (game_->time().unscaled_time() >= end) return false;
            frame();
        }
        return true;
    }
    double seconds() const { return game_->time().unscaled_time(); }
    std::size_t log_count(std::string_view needle) const {
        std::size_t n = 0, from = 0, at = 0;
        while (game_->log().contains_since(from, needle, &at)) {
            ++n;
            from = at + 1;
        }
        return n;
    }

private:
    void launch(std::unique_ptr<HttpClient> client) {
        GameConfig config;
        config.data_dir = dir_;
        config.echo_log = false;
        config.service_url = service_url_;
        if (client) config.http = std::move(client);
        game_ = std::make_unique<Game>(std::move(config));
        register_game(*game_);
        scenes_.clear();
        game_->scenes().on_scene_loaded([this](const std::string& n) { scenes_.push_back(n); });
        EXPECT_TRUE(game_->boot());
    }

    std::string service_url_;
    std::filesystem::path dir_;
    std::unique_ptr<Game> game_;
    std::vector<std::string> scenes_;
};

/// The scripted replies of a services host that answers everything at once, with the
/// documents the local services server publishes.
inline std::unique_ptr<ScriptedHttpClient> scripted_services(const std::string& host) {
    auto client = std::make_unique<ScriptedHttpClient>(kFrame);
    using tools::Route;
    using tools::ServicesServer;
    client->set_reply(host + "/probe", {200, ServicesServer::built_in(Route::probe), 1});
    client->set_reply(host + "/config/CommonData.json",
                      {200, ServicesServer::built_in(Route::common), 1});
    client->set_reply(host + "/config/BaseData.json",
                      {200, ServicesServer::built_in(Route::base), 1});
    client->set_reply(host + "/gdgbk/installcount.php?gamesid=com.morningroute.game",
                      {200, "ok", 1});
    return client;
}

}  // namespace mr::game::startup_test
