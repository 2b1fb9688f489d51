#pragma once
// The game's online services on loopback, for tests and for trying the online start-up by
// hand: the probe page, the two configuration documents, the install counter and the
// house-ad image, each with a fault switch (404, 500, slow, never answering, garbage, a cut
// transfer, a redirect to http). It listens on 127.0.0.1 only.
//
// Control over HTTP (scripts/startup_faults.sh, by hand):
//   GET /_control/fault?route=R&fault=F[&seconds=S]   set one route's fault
//   GET /_control/reset                               every route back to "ok", counts kept
//   GET /_control/stats                               {"installcount": N, "requests": {...}}

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace mr::tools {

enum class Route { probe, common, base, installcount, housead };
enum class Fault { ok, not_found, server_error, slow, hang, garbage, truncated, redirect_http };

/// The path each route is served at.
std::string_view route_path(Route r);
/// "probe", "common", "base", "installcount", "housead"; nullopt for other names.
std::optional<Route> route_named(std::string_view name);
/// "ok", "404", "500", "slow", "hang", "garbage", "truncated", "redirect-http".
std::optional<Fault> fault_named(std::string_view name);
std::string_view fault_name(Fault f);

class ServicesServer {
public:
    /// `content_dir`: where CommonData.json, BaseData.json and quillon_ad.jpg are read from
    /// (a missing file is served as 404); empty: the built-in documents and house-ad picture
    /// (house_ad_art.h).
    explicit ServicesServer(std::filesystem::path content_dir = {});
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    /// Listens on 127.0.0.1:`port` (0: any free port). Returns the port, or 0 on failure.
    int start(int port = 0);
    /// Wakes every held answer and stops listening.
    void stop();
    /// "http://127.0.0.1:PORT"
    std::string url() const;
    int port() const { return port_; }

    /// `route` answers with `fault`; `seconds` is the delay of "slow".
    void set_fault(Route route, Fault fault, double seconds = 2.0);
    void reset_faults();
    /// Replaces what `route` serves (a document's text).
    void set_body(Route route, std::string body);

    /// What `route` serves when nothing else is set (the built-in documents).
    static std::string built_in(Route route);

    /// Install counter requests answered with success, in all.
    int install_count() const;
    /// The "gamesid" of the last install count request, as decoded by the server.
    std::string last_games_id() const;
    /// Requests that reached `route`, whatever its fault.
    int requests(Route route) const;

private:
    struct Switch {
        Fault fault = Fault::ok;
        double seconds = 2.0;
    };
    void install_routes();
    bool hold(double seconds);  // false when the server stops first
    std::string body_of(Route r) const;

    std::filesystem::path content_dir_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<Route, Switch> switches_;
    std::map<Route, std::string> bodies_;
    std::map<Route, int> requests_;
    int install_count_ = 0;
    std::string last_games_id_;
};

}  // namespace mr::tools
