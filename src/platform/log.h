#pragma once
// Game log: information and error lines through spdlog, with every line also kept
// in memory so tests, the headless runner's `expect-log` and its trace can read them.
//
// The fixed texts the game logs are part of its behaviour, so they go through here
// unchanged (no prefixes added to the recorded text).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/listeners.h"

namespace spdlog {
class logger;
}

namespace mr {

/// Severity of a log line.
enum class LogLevel { info, error };

/// One recorded log line.
struct LogLine {
    LogLevel level;
    std::string text;
    std::uint64_t frame;  ///< frame counter at the time of logging
};

/// The log of one running game. Not thread-safe: log from the main thread.
class Log {
public:
    /// Creates a log that echoes to standard error when `echo` is true.
    explicit Log(bool echo = true);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    /// Writes an information line.
    void info(std::string_view text);
    /// Writes an error line.
    void error(std::string_view text);

    template <typename... Args>
    void infof(fmt::format_string<Args...> f, Args&&... args) {
        info(fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    void errorf(fmt::format_string<Args...> f, Args&&... args) {
        error(fmt::format(f, std::forward<Args>(args)...));
    }

    /// All lines written so far, oldest first.
    const std::vector<LogLine>& lines() const { return lines_; }
    /// True if any line since index `from` contains `needle`; sets `found_at` to its index.
    bool contains_since(std::size_t from, std::string_view needle,
                        std::size_t* found_at = nullptr) const;
    /// True if any line contains `needle`.
    bool contains(std::string_view needle) const { return contains_since(0, needle); }
    /// Forgets recorded lines (keeps echoing).
    void clear() { lines_.clear(); }

    /// Turns echoing to standard error on or off.
    void set_echo(bool echo) { echo_ = echo; }
    /// Frame number stamped on later lines.
    void set_frame(std::uint64_t frame) { frame_ = frame; }
    /// Calls `listener` for every new line until the subscription ends (the headless
    /// trace listens here; any number may). A listener may log: its line reaches every
    /// listener after the current line has reached them all.
    Subscription subscribe(std::function<void(const LogLine&)> listener) {
        return listeners_.subscribe(std::move(listener));
    }

private:
    void write(LogLevel level, std::string_view text);

    std::shared_ptr<spdlog::logger> logger_;
    std::vector<LogLine> lines_;
    Listeners<const LogLine&> listeners_;
    std::uint64_t frame_ = 0;
    bool echo_ = true;
};

}  // namespace mr
