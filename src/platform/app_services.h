#pragma once
// Application services: what the game asks of the device and the operating system.
// The headless implementation records every request so tests and traces can see them.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mr {

class AppServices {
public:
    virtual ~AppServices() = default;
    /// Version text of the game, e.g. "1.0".
    virtual std::string version() const = 0;
    /// Application identifier, e.g. "com.example.morningroute".
    virtual std::string app_id() const = 0;
    /// Directory for everything the game stores.
    virtual std::filesystem::path persistent_data_path() const = 0;
    /// True while the network is reachable.
    virtual bool online() const = 0;
    /// Opens an address in the system (store page, web page).
    virtual void open_url(std::string_view address) = 0;
    /// Puts `text` on the system clipboard.
    virtual void set_clipboard_text(std::string_view text) = 0;
    /// Asks the application to end after this frame.
    virtual void quit() = 0;
    virtual bool quit_requested() const = 0;
    virtual std::string device_model() const = 0;
    /// English name of the system language, e.g. "English", "German".
    virtual std::string system_language() const = 0;
    /// Keeps the screen from dimming or sleeping while the game runs.
    virtual void set_keep_screen_on(bool on) = 0;
    virtual bool keep_screen_on() const = 0;
};

/// The English name of the language of a POSIX locale ("de_DE.UTF-8" -> "German"):
/// "English" for an empty, "C" or "POSIX" locale, "Unknown" for a language not listed.
std::string language_of_locale(std::string_view locale);

/// Desktop and headless application services.
class LocalAppServices : public AppServices {
public:
    explicit LocalAppServices(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

    std::string version() const override { return version_; }
    std::string app_id() const override { return app_id_; }
    std::filesystem::path persistent_data_path() const override { return data_dir_; }
    bool online() const override { return online_; }
    void open_url(std::string_view address) override;
    void set_clipboard_text(std::string_view text) override;
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    std::string device_model() const override { return device_model_; }
    std::string system_language() const override { return system_language_; }
    void set_keep_screen_on(bool on) override { keep_screen_on_ = on; }
    bool keep_screen_on() const override { return keep_screen_on_; }

    // --- settings for tools and tests ------------------------------------------
    void set_online(bool online) { online_ = online; }
    void set_version(std::string v) { version_ = std::move(v); }
    void set_system_language(std::string l) { system_language_ = std::move(l); }
    void set_device_model(std::string m) { device_model_ = std::move(m); }
    /// The last text put on the clipboard ("" before any).
    const std::string& clipboard_text() const { return clipboard_; }
    /// Called for every text put on the clipboard (the trace listens here).
    void set_clipboard_listener(std::function<void(const std::string&)> fn) {
        clipboard_listener_ = std::move(fn);
    }
    /// Called after the listener: the window front end hands the text to the desktop here.
    void set_clipboard_writer(std::function<void(const std::string&)> fn) {
        clipboard_writer_ = std::move(fn);
    }
    /// Every address opened so far.
    const std::vector<std::string>& opened_urls() const { return opened_; }
    /// Called for every opened address (the trace listens here).
    void set_url_listener(std::function<void(const std::string&)> fn) {
        url_listener_ = std::move(fn);
    }
    /// Called after the listener: the window front end hands addresses to the desktop here.
    void set_url_opener(std::function<void(const std::string&)> fn) { url_opener_ = std::move(fn); }

private:
    std::filesystem::path data_dir_;
    std::string version_ = "1.0";
    std::string app_id_ = "com.morningroute.game";
    std::string device_model_ = "Desktop";
    std::string system_language_ = "English";
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> url_listener_;
    std::function<void(const std::string&)> url_opener_;
    std::string clipboard_;
    std::function<void(const std::string&)> clipboard_listener_;
    std::function<void(const std::string&)> clipboard_writer_;
    bool online_ = true;
    bool quit_ = false;
    bool keep_screen_on_ = false;
};

}  // namespace mr
