#include "platform/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace mr {

Log::Log(bool echo) : echo_(echo) {
    // A logger of our own (not registered globally) so that several games in one
    // process, as in tests, never share state.
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    logger_ = std::make_shared<spdlog::logger>("morning-route", std::move(sink));
    logger_->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    logger_->set_level(spdlog::level::info);
}

Log::~Log() = default;

void Log::info(std::string_view text) {
    write(LogLevel::info, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::error, text);
}

void Log::write(LogLevel level, std::string_view text) {
    if (echo_) {
        logger_->log(level == LogLevel::info ? spdlog::level::info : spdlog::level::err, "{}",
                     text);
    }
    lines_.push_back(LogLine{level, std::string(text), frame_});
    if (listeners_.empty()) return;
    // A copy: a listener that logs (or clears) may move the recorded lines.
    const LogLine line = lines_.back();
    listeners_.notify(line);
}

bool Log::contains_since(std::size_t from, std::string_view needle, std::size_t* found_at) const {
    for (std::size_t i = from; i < lines_.size(); ++i) {
        if (lines_[i].text.find(needle) != std::string::npos) {
            if (found_at) *found_at = i;
            return true;
        }
    }
    return false;
}

}  // namespace mr
