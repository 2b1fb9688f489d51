#include "platform/app_services.h"

#include <array>
#include <utility>

namespace mr {

void LocalAppServices::open_url(std::string_view address) {
    // The desktop build never hands addresses to a shell: it records them, and the
    // window front end may hand them to the desktop (an opener it sets). Opening is a job
    // for the platform, not the game.
    opened_.emplace_back(address);
    const std::string opened = opened_.back();
    if (url_listener_) url_listener_(opened);
    if (url_opener_) url_opener_(opened);
}

void LocalAppServices::set_clipboard_text(std::string_view text) {
    // Kept here for tests and traces; the window front end writes the desktop's clipboard.
    clipboard_ = std::string(text);
    const std::string copy = clipboard_;
    if (clipboard_listener_) clipboard_listener_(copy);
    if (clipboard_writer_) clipboard_writer_(copy);
}

}  // namespace mr

namespace mr {

std::string language_of_locale(std::string_view locale) {
    const std::size_t end = locale.find_first_of("_.@");
    const std::string_view code = locale.substr(0, end);
    if (code.empty() || code == "C" || code == "POSIX") return "English";
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kNames{{
        {"en", "English"},   {"ar", "Arabic"},     {"ja", "Japanese"},  {"fr", "French"},
        {"fi", "Finnish"},   {"de", "German"},     {"it", "Italian"},   {"nb", "Norwegian"},
        {"nn", "Norwegian"}, {"no", "Norwegian"},  {"sv", "Swedish"},   {"nl", "Dutch"},
        {"es", "Spanish"},   {"pt", "Portuguese"}, {"ru", "Russian"},   {"zh", "Chinese"},
        {"ko", "Korean"},    {"tr", "Turkish"},    {"pl", "Polish"},    {"da", "Danish"},
        {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"}, {"cs", "Czech"},
    }};
    for (const auto& [c, name] : kNames) {
        if (c == code) return std::string(name);
    }
    return "Unknown";
}

}  // namespace mr
