/*
 * Settles the services host once per game and joins service paths to it. The first service_host
 * call stores its answer in a record shared through the game, and later calls, including those
 * from service_address, return that answer without opening the settings file again.
 */
#include "services/service_settings.h"

#include <fstream>

#include "platform/game.h"
#include "platform/http_client.h"
#include "platform/json_file.h"

namespace mr::game {

namespace {
struct HostSetting {
    bool read = false;
    std::string host;
};

// Removes every trailing slash, so a host ending in "//" joined to "/probe" still has a single
// slash between them.
std::string without_trailing_slash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

std::string service_host(Game& game) {
    HostSetting& setting = game.shared<HostSetting>();
    if (setting.read) return setting.host;
    // Set ahead of the exits below, so a failed lookup is remembered as an empty host and its
    // error is logged once, not on each call.
    setting.read = true;
    if (!game.service_url().empty()) {
        setting.host = without_trailing_slash(game.service_url());
        return setting.host;
    }
    const auto file = game.asset_dir() / "services" / "service_settings.json";
    std::ifstream in(file);
    if (!in) return setting.host;  // no setting: no services
    std::string error;
    auto doc = parse_json(in, error);
    if (!doc || !doc->is_object()) {
        game.log().errorf("Service settings: {} is not a JSON object ({}); no online services",
                          file.filename().string(), error);
        return setting.host;
    }
    auto it = doc->find("service_url");
    if (it == doc->end() || !it->is_string()) return setting.host;
    std::string host = it->get<std::string>();
    if (!host.empty() && !is_http_address(host)) {
        game.log().error(
            "Service settings: \"service_url\" is not an http or https address; "
            "no online services");
        return setting.host;
    }
    setting.host = without_trailing_slash(std::move(host));
    return setting.host;
}

std::string service_address(Game& game, std::string_view path) {
    const std::string host = service_host(game);
    if (host.empty()) return {};
    // Without the leading slash, host and path would run together.
    if (path.empty() || path[0] != '/') {
        game.log().errorf("Service address \"{}\" is not a path on the services host; not used",
                          path);
        return {};
    }
    return host + std::string(path);
}

}  // namespace mr::game
