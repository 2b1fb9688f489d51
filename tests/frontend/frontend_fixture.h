#pragma once
// A game with the whole front end registered, driven the way a player drives it: frames
// of 1/60 s, presses on named buttons, the back key, and restarts on the same data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "frontend/daily_bonus.h"
#include "platform/game.h"
#include "scenes/game_setup.h"
#include "state/keys.h"

namespace mr::game::frontend_test {

/// One headless frame, in seconds.
inline constexpr double kFrame = 1.0 / 60.0;

/// A data folder of its own, removed at the end of the test.
class TempDir {
public:
    explicit TempDir(std::string_view tag = "run") {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "mr_frontend_" + std::to_string(::getpid()) + "_" + std::string(tag);
        if (test) name += std::string("_") + test->test_suite_name() + "_" + test->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// A running game with the front end; `data_dir` empty keeps the store in memory.
class FrontEnd {
public:
    explicit FrontEnd(std::filesystem::path data_dir = {}) : data_dir_(std::move(data_dir)) {
        start_game();
    }

    Game& game() { return *game_; }
    KeyValueStore& prefs() { return game_->prefs(); }

    /// Ends this run and launches the game again on the same store folder.
    void restart() {
        game_.reset();
        start_game();
    }

    /// The game without the scene `name` (as it was before that scene was written), to
    /// reach what a screen does when the scene it leads to is missing.
    void leave_out_scene(std::string_view name) {
        SceneRegistry& scenes = game_->scenes().registry();
        SceneRegistry without;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (!iequals(scenes.name_at(i), name))
                without.add(scenes.name_at(i), scenes.builder_at(i));
        }
        scenes = without;
    }

    /// Builds `scene` (build index 0 when empty); its components start on the next frame.
    void boot(std::string_view scene = {}) { ASSERT_TRUE(game_->boot(scene)) << scene; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame(kFrame);
    }
    /// Runs frames until `seconds` of unscaled time have passed.
    void run_for(double seconds) {
        const double end = game_->time().unscaled_time() + seconds - 1e-9;
        while (game_->time().unscaled_time() < end) game_->frame(kFrame);
    }
    /// Runs frames until the scene is `name`; false when `seconds` pass first.
    bool run_until_scene(std::string_view name, double seconds) {
        const double end = game_->time().unscaled_time() + seconds;
        while (!iequals(scene(), name)) {
            if (game_->time().unscaled_time() >= end) return false;
            game_->frame(kFrame);
        }
        return true;
    }
    const std::string& scene() const { return game_->scenes().active_scene_name(); }

    /// Presses the active button `name` with the pointer (down, then up the next frame).
    void press(std::string_view name) {
        auto target = game_->ui().find_pressable(name);
        ASSERT_TRUE(target.has_value()) << "no active button \"" << name << "\"";
        game_->input().feed_pointer_down(target->rect.center());
        game_->frame(kFrame);
        game_->input().feed_pointer_up();
        game_->frame(kFrame);
    }
    /// Writes the daily bonus keys as they are after today's claim on the game's clock, so
    /// that the menu opens on its panel.
    void bonus_claimed_today() {
        prefs().set_int(keys::kTotalDays, utc_day_number(game_->time().utc_seconds()));
        prefs().set_int(keys::kDifferentDate, 0);
        prefs().set_int(keys::kPreviousvalue, 1);
        prefs().set_int(keys::kCurrentDayCount, 1);
        prefs().set_int(keys::kCallTheDailyBonus, 0);
    }
    /// Claims the bonus page the menu shows and waits until it has closed.
    void claim_bonus() {
        press("ClaimBtn");
        run_for(kClaimCloseDelay + 0.1);
    }
    /// Presses and releases the back key.
    void back() {
        game_->input().feed_key_down("back");
        game_->frame(kFrame);
        game_->input().feed_key_up("back");
        game_->frame(kFrame);
    }

    /// True when the object `name` is active in the scene.
    bool shown(std::string_view name) const { return game_->find(name) != nullptr; }
    /// The text of the label on object `name` (active or not); fails the test when none.
    std::string text(std::string_view name) const {
        if (const Label* l = component<Label>(name)) return l->text;
        ADD_FAILURE() << "no label \"" << name << "\"";
        return {};
    }
    /// The first component T on object `name`, active or not; null when none.
    template <typename T>
    T* component(std::string_view name) const {
        GameObject* o = game_->find_any(name);
        return o ? o->get_component<T>() : nullptr;
    }
    /// Number of error lines logged so far.
    std::size_t errors() const {
        std::size_t n = 0;
        for (const LogLine& l : game_->log().lines()) n += l.level == LogLevel::error;
        return n;
    }

    /// The error lines logged so far, one per line.
    std::string error_lines() const {
        std::string out;
        for (const LogLine& l : game_->log().lines()) {
            if (l.level == LogLevel::error) out += l.text + "\n";
        }
        return out;
    }

private:
    void start_game() {
        GameConfig config;
        config.data_dir = data_dir_;
        config.echo_log = false;
        game_ = std::make_unique<Game>(std::move(config));
        register_game(*game_);
    }

    std::filesystem::path data_dir_;
    std::unique_ptr<Game> game_;
};

}  // namespace mr::game::frontend_test
