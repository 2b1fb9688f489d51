#pragma once
// The game's clocks. Scaled time follows the time scale (0 freezes it); unscaled time
// always runs. Seconds throughout, doubles for clocks and floats for per-frame steps.
// The calendar clock (UTC) starts at the computer's clock, or at a date given to the game,
// and runs on with unscaled game time, so a scripted run sees the same days every time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mr {

/// Clocks of one running game, advanced by the main loop.
class Time {
public:
    /// Scaled seconds since the game started.
    double time() const { return time_; }
    /// Unscaled seconds since the game started.
    double unscaled_time() const { return unscaled_time_; }
    /// Scaled seconds since the current scene was loaded.
    double time_since_level_load() const { return time_ - level_load_time_; }
    /// Scaled duration of this frame (0 while the time scale is 0).
    float delta_time() const { return in_fixed_step_ ? fixed_delta_time_ : delta_time_; }
    /// Unscaled duration of this frame.
    float unscaled_delta_time() const { return unscaled_delta_time_; }
    /// Length of one physics step in scaled seconds.
    float fixed_delta_time() const { return fixed_delta_time_; }
    void set_fixed_delta_time(float dt) { fixed_delta_time_ = dt > 0 ? dt : fixed_delta_time_; }
    /// Global time scale: 1 normal, 0 frozen.
    float time_scale() const { return time_scale_; }
    /// Sets the time scale (negative values are taken as 0).
    void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
    /// Frames completed since the game started.
    std::uint64_t frame_count() const { return frame_count_; }
    /// Number of the frame that runs now (or ran last): 1 during the first frame.
    std::uint64_t frame_index() const { return frame_index_; }
    /// True while the physics steps of a frame run.
    bool in_fixed_step() const { return in_fixed_step_; }

    /// The calendar clock: seconds since 1970-01-01 00:00:00 UTC.
    double utc_seconds() const { return utc_start_ + unscaled_time_; }
    /// Sets the calendar clock to `seconds` since 1970-01-01 UTC from now on.
    void set_utc_seconds(double seconds) { utc_start_ = seconds - unscaled_time_; }
    /// The calendar clock as "YYYY-MM-DDTHH:MM:SS" (UTC).
    std::string utc_text() const;

    // --- used by the main loop ----------------------------------------------
    /// Starts a frame that lasted `unscaled_dt` seconds.
    void begin_frame(double unscaled_dt) {
        unscaled_delta_time_ = static_cast<float>(unscaled_dt);
        delta_time_ = static_cast<float>(unscaled_dt * time_scale_);
        unscaled_time_ += unscaled_dt;
        time_ += unscaled_dt * time_scale_;
        ++frame_index_;
    }
    void end_frame() { ++frame_count_; }
    void set_in_fixed_step(bool v) { in_fixed_step_ = v; }
    void mark_level_loaded() { level_load_time_ = time_; }
    /// Scaled time of the physics clock (advanced one step at a time).
    double fixed_time() const { return fixed_time_; }
    void advance_fixed_time() { fixed_time_ += fixed_delta_time_; }

private:
    static double computer_clock();

    double utc_start_ = computer_clock();
    double time_ = 0;
    double unscaled_time_ = 0;
    double level_load_time_ = 0;
    double fixed_time_ = 0;
    float delta_time_ = 0;
    float unscaled_delta_time_ = 0;
    float fixed_delta_time_ = 0.02f;
    float time_scale_ = 1;
    std::uint64_t frame_count_ = 0;
    std::uint64_t frame_index_ = 0;
    bool in_fixed_step_ = false;
};

/// Reads a UTC date "YYYY-MM-DD" (midnight) or "YYYY-MM-DDTHH:MM:SS" as seconds since
/// 1970-01-01 UTC; nullopt for anything else, or a day or time that does not exist.
/// Years 1970 to 9999.
std::optional<std::int64_t> parse_utc_date(std::string_view text);
/// "YYYY-MM-DDTHH:MM:SS" for seconds since 1970-01-01 UTC (whole seconds, rounded down).
std::string format_utc_date(double seconds);

}  // namespace mr
