/*
 * Serves a handful of fixed documents over HTTP on loopback and can spoil each answer on request.
 * The constructor registers the handlers, start binds the port and runs the accept loop on a
 * thread of its own, and stop wakes waiting answers and joins that thread. A request is counted,
 * takes a copy of its route's fault switch, and then either fails in the chosen way or gets the
 * body picked by body_of. Switches, replaced bodies and counters are shared between the handlers
 * and the owner's calls under one mutex, which is not recursive, so methods that lock it must be
 * called without it held.
 */
#include "services_server.h"

#include "house_ad_art.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mr::tools {

namespace {

// What the studio's servers would publish for this game. The version for x86 desktops is
// the game's own, so a normal start-up shows no update prompt.
constexpr std::string_view kCommonData = R"({
  "MenuAd": {
    "excludeMenuAds": ["com.morningroute.nomenuad"],
    "QuillonAd": {
      "Landscape_Link": "/ads/quillon_ad.jpg",
      "Portrait_Link": "/ads/quillon_ad.jpg",
      "PackageName": "com.morningroute.harbourferry"
    }
  },
  "ExitPage": {
    "Landscape_Link": "/exit/landscape.html",
    "Portrait_Link": "/exit/portrait.html"
  },
  "MoreGames": "Morning Route Studio",
  "MiniMoreGames": {"folderLocation": "/allicons/", "miniGamesPkg": ["com.morningroute.harbourferry"]}
})";

// services_main.cpp looks for `"MenuAds": [3]` in this text when it is given --menu-ads; a change
// to that value or its spacing has to be made there too.
constexpr std::string_view kBaseData = R"({
  "InterstitialAdsShowingType": 1,
  "RewardedAdsShowingType": 1,
  "BackupRotationalInterstitialAdsCount": 0,
  "BackupRotationalRewardedAdsCount": 0,
  "MenuAds": [3],
  "VideoAds": [3, 1, 2],
  "RewardVideoAds": [3, 1, 2],
  "InterstitialAds": [3, 1, 2],
  "Share": {
    "FacebookShare": "Drive the morning school run with me in Morning Route!",
    "WhatsAppShare": "Drive the morning school run with me in Morning Route!",
    "TwitterShare": "Drive the morning school run with me in Morning Route!"
  },
  "RatePopUp": {"isEnabled": false, "levelNumbers": [3, 7, 10], "message": "Enjoying the school run? &#10;  Please rate Morning Route!", "Coins": 100},
  "SharePopUp": {"levelNumbers": [5, 8, 9], "message": "Enjoying the school run? &#10;  Please share Morning Route!", "Coins": 100},
  "AdsDelay": {"AdToAdDelay": 30, "LevelCompletedDelay": 1, "LevelFailedDelay": 1},
  "isBannerAdAvailable": false,
  "isMiniBannerAdAvailable": false,
  "version": {"armv7": "1.0", "x86": "1.0"}
})";

constexpr int kThreads = 64;
// Used by "hang" alone; "slow" waits for the seconds stored in its switch.
constexpr double kHangSeconds = 30;

constexpr std::string_view kProbePage = "<!doctype html><title>ok</title><p>ok</p>\n";

// Gives an empty string both for a file that cannot be opened and for an empty one, so callers
// cannot tell them apart. Binary mode keeps image bytes unchanged.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// The paths have to agree with the links inside the documents: kCommonData points at the same
// /ads/quillon_ad.jpg that is returned here.
std::string_view route_path(Route r) {
    switch (r) {
        case Route::probe:
            return "/probe";
        case Route::common:
            return "/config/CommonData.json";
        case Route::base:
            return "/config/BaseData.json";
        case Route::installcount:
            return "/gdgbk/installcount.php";
        case Route::housead:
            return "/ads/quillon_ad.jpg";
    }
    // Reached only for a value outside the enum; each named route returns above.
    return "/";
}

// Exact, case-sensitive match, used for both the command line and the control address. An empty
// name matches nothing.
std::optional<Route> route_named(std::string_view name) {
    if (name == "probe") return Route::probe;
    if (name == "common") return Route::common;
    if (name == "base") return Route::base;
    if (name == "installcount") return Route::installcount;
    if (name == "housead") return Route::housead;
    return std::nullopt;
}

std::optional<Fault> fault_named(std::string_view name) {
    // Tries each fault's own name, so the spellings live in fault_name alone. A new fault must be
    // added to this list as well as to that switch, or it cannot be chosen by name.
    for (Fault f : {Fault::ok, Fault::not_found, Fault::server_error, Fault::slow, Fault::hang,
                    Fault::garbage, Fault::truncated, Fault::redirect_http}) {
        if (fault_name(f) == name) return f;
    }
    return std::nullopt;
}

std::string_view fault_name(Fault f) {
    switch (f) {
        case Fault::ok:
            return "ok";
        case Fault::not_found:
            return "404";
        case Fault::server_error:
            return "500";
        case Fault::slow:
            return "slow";
        case Fault::hang:
            return "hang";
        case Fault::garbage:
            return "garbage";
        case Fault::truncated:
            return "truncated";
        case Fault::redirect_http:
            return "redirect-http";
    }
    return "ok";
}

ServicesServer::ServicesServer(std::filesystem::path content_dir)
    : content_dir_(std::move(content_dir)), server_(std::make_unique<httplib::Server>()) {
    // Held answers ("hang", "slow") each keep a thread: enough of them for many games at once.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // The handlers capture this, so the object has to stay where it is; the header deletes
    // copying. Nothing listens until start.
    install_routes();
}

// A std::thread destroyed while still joinable ends the process, so the thread is joined here if
// the owner did not call stop.
ServicesServer::~ServicesServer() {
    stop();
}

int ServicesServer::start(int port) {
    // Already running: the current port is returned and the one asked for is ignored.
    if (thread_.joinable()) return port_;
    {
        std::lock_guard lock(mutex_);
        // stop leaves this true; without the reset, waits after a restart would end at once.
        stopping_ = false;
    }
    if (port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : 0;
    }
    // Binding to any port reports failure with a negative number, the other branch with 0; both
    // become 0, the failure value callers test for.
    if (port_ <= 0) {
        port_ = 0;
        return 0;
    }
    // The socket listens from here on; the thread only accepts.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port_;
}

// The order matters: waiting handlers are woken first, because the join lasts until the workers
// have finished and a "hang" could otherwise keep it for 30 seconds. A second call finds no
// joinable thread and does nothing more.
void ServicesServer::stop() {
    {
        // Changed under the lock so that a handler in hold cannot test the flag, miss the
        // notification and then go to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

std::string ServicesServer::url() const {
    // The port is 0 until start has succeeded, so ask for the address only after that.
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ServicesServer::set_fault(Route route, Fault fault, double seconds) {
    std::lock_guard lock(mutex_);
    // Counts from the next request on; one already being answered works from its own copy.
    switches_[route] = {fault, seconds};
}

void ServicesServer::reset_faults() {
    std::lock_guard lock(mutex_);
    // A route without an entry gets a default Switch in the handler, which is "ok".
    switches_.clear();
}

void ServicesServer::set_body(Route route, std::string body) {
    std::lock_guard lock(mutex_);
    // Takes precedence over both the content folder and the built-in text, and stays in force
    // after reset_faults.
    bodies_[route] = std::move(body);
}

int ServicesServer::install_count() const {
    std::lock_guard lock(mutex_);
    return install_count_;
}

std::string ServicesServer::last_games_id() const {
    std::lock_guard lock(mutex_);
    return last_games_id_;
}

int ServicesServer::requests(Route route) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(route);
    // Uses find because operator[] would add an entry, which a const method cannot do; a route
    // never asked for gives 0.
    return it == requests_.end() ? 0 : it->second;
}

// Waits on the condition variable, which releases the mutex meanwhile, so other requests carry on.
// The predicate covers spurious wake-ups and a stop that came before the wait. A time of zero or
// less returns at once.
bool ServicesServer::hold(double seconds) {
    std::unique_lock lock(mutex_);
    // The steady clock keeps the wait unaffected by changes to the system time. The cast turns
    // fractional seconds into the clock's whole ticks.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    return !wake_.wait_until(lock, until, [this] { return stopping_; });
}

// Static, and blind to the content folder and set_body: services_main.cpp uses it to fetch the
// text it edits before passing it back.
std::string ServicesServer::built_in(Route route) {
    switch (route) {
        case Route::probe:
            return std::string(kProbePage);
        case Route::common:
            return std::string(kCommonData);
        case Route::base:
            return std::string(kBaseData);
        case Route::installcount:
            return "ok\n";
        case Route::housead:
            return house_ad_png();
    }
    return {};
}

// Looks for a body set by set_body, then in the content folder, then at the built-in text. The
// probe page and the install counter's reply skip the folder.
std::string ServicesServer::body_of(Route r) const {
    {
        // The lock covers the lookup only, so reading a file or drawing the picture does not hold
        // up other requests.
        std::lock_guard lock(mutex_);
        auto it = bodies_.find(r);
        if (it != bodies_.end()) return it->second;
    }
    auto from_dir = [&](const char* name, std::string_view fallback) {
        if (content_dir_.empty()) return std::string(fallback);
        // Read again for each request, so an edited file is served without a restart.
        return read_file(content_dir_ / name);
    };
    switch (r) {
        case Route::probe:
            return std::string(kProbePage);
        case Route::common:
            return from_dir("CommonData.json", kCommonData);
        case Route::base:
            return from_dir("BaseData.json", kBaseData);
        case Route::installcount:
            return "ok\n";
        case Route::housead:
            return content_dir_.empty() ? house_ad_png()
                                        : read_file(content_dir_ / "quillon_ad.jpg");
    }
    return {};
}

void ServicesServer::install_routes() {
    for (Route route :
         {Route::probe, Route::common, Route::base, Route::installcount, Route::housead}) {
        const std::string path(route_path(route));
        // Route and path are captured by value, since the loop's variables are gone when a request
        // arrives.
        server_->Get(path, [this, route, path](const httplib::Request& req,
                                               httplib::Response& res) {
            // A copy taken under the lock, so the answer follows one setting even if the fault is
            // changed during a long wait.
            Switch sw;
            {
                std::lock_guard lock(mutex_);
                ++requests_[route];
                auto it = switches_.find(route);
                if (it != switches_.end()) sw = it->second;
            }
            // A redirected request arrives with ?hop=1 and is answered normally.
            if (sw.fault == Fault::redirect_http && req.has_param("hop")) sw.fault = Fault::ok;
            // Cases that return have finished the answer; those that break go on to the normal
            // answer below.
            switch (sw.fault) {
                case Fault::not_found:
                    res.status = 404;
                    res.set_content("not found\n", "text/plain");
                    return;
                case Fault::server_error:
                    res.status = 500;
                    res.set_content("server error\n", "text/plain");
                    return;
                case Fault::hang:
                    // Held past every client's time-out (the game's is 10 s), or until the
                    // server stops; the game has given up by then.
                    hold(kHangSeconds);
                    res.status = 503;
                    return;
                case Fault::slow:
                    // After a full wait the request is answered normally, and an install count is
                    // still recorded; a stop during the wait gives 503 instead.
                    if (!hold(sw.seconds)) {
                        res.status = 503;
                        return;
                    }
                    break;
                case Fault::garbage:
                    // Sent with a success status and the JSON type on whichever route, so a client
                    // can notice the damage only by examining the body.
                    res.set_content("\x89PNG\r\n{\"MenuAds\": [0, 2,, <html>", "application/json");
                    return;
                case Fault::redirect_http: {
                    std::string target = url() + path + "?hop=1";
                    // The other parameters travel along, so "gamesid" reaches the counter on the
                    // second request. They were decoded on arrival and must be encoded again.
                    for (const auto& [k, v] : req.params) {
                        if (k != "hop")
                            target += "&" + k + "=" + httplib::detail::encode_query_param(v);
                    }
                    res.set_redirect(target, 302);
                    return;
                }
                case Fault::truncated: {
                    // Declares the whole body, sends half of it, then cuts the connection.
                    auto body = std::make_shared<std::string>(body_of(route));
                    res.set_content_provider(
                        body->size(), "application/json",
                        [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                            // With a body of 400 bytes, the first call at offset 0 sends 200 and
                            // returns true; the next, at 200, sends nothing and returns false,
                            // which ends the transfer short of the declared 400.
                            const std::size_t half = body->size() / 2;
                            if (offset < half) sink.write(body->data() + offset, half - offset);
                            return offset < half;
                        });
                    return;
                }
                case Fault::ok:
                    break;
            }
            // Reached with "ok", after a completed "slow" wait, or on the second hop of a
            // redirect, so failed answers do not raise the counter. The block ends before body_of
            // is called, as that takes the same mutex.
            if (route == Route::installcount) {
                std::lock_guard lock(mutex_);
                ++install_count_;
                last_games_id_ = req.get_param_value("gamesid");
            }
            std::string body = body_of(route);
            // For the image an empty body means there is nothing to show, such as a file that
            // could not be read, and it becomes 404.
            if (route == Route::housead && body.empty()) {
                res.status = 404;
                res.set_content("no image\n", "text/plain");
                return;
            }
            const char* type = route == Route::probe          ? "text/html"
                               : route == Route::housead      ? "image/jpeg"
                               : route == Route::installcount ? "text/plain"
                                                              : "application/json";
            res.set_content(body, type);
        });
    }
    // The control addresses do not consult the switches and are not counted, so a fault on a route
    // cannot block its own removal.
    server_->Get("/_control/fault", [this](const httplib::Request& req, httplib::Response& res) {
        auto route = route_named(req.get_param_value("route"));
        auto fault = fault_named(req.get_param_value("fault"));
        // A parameter left out reads as an empty string, which no name matches, so it ends here
        // too.
        if (!route || !fault) {
            res.status = 400;
            res.set_content(
                "route=probe|common|base|installcount|housead, "
                "fault=ok|404|500|slow|hang|garbage|truncated|redirect-http\n",
                "text/plain");
            return;
        }
        // The same default as in Switch and set_fault; the value is stored with any fault but read
        // only for "slow".
        double seconds = 2.0;
        if (req.has_param("seconds")) seconds = std::atof(req.get_param_value("seconds").c_str());
        set_fault(*route, *fault, seconds);
        res.set_content("ok\n", "text/plain");
    });
    server_->Get("/_control/reset", [this](const httplib::Request&, httplib::Response& res) {
        reset_faults();
        res.set_content("ok\n", "text/plain");
    });
    server_->Get("/_control/stats", [this](const httplib::Request&, httplib::Response& res) {
        std::ostringstream s;
        // Each getter takes the lock for itself, so this handler must not hold it. The figures are
        // read one after another and may differ by requests that arrive in between.
        s << "{\"installcount\": " << install_count() << ", \"requests\": {";
        bool first = true;
        for (Route r :
             {Route::probe, Route::common, Route::base, Route::installcount, Route::housead}) {
            // The comma goes before each entry but the first, so none trails. Keys are the paths,
            // as in "/probe": 2, not the short route names.
            if (!first) s << ", ";
            first = false;
            s << "\"" << route_path(r) << "\": " << requests(r);
        }
        s << "}}\n";
        res.set_content(s.str(), "application/json");
    });
}

}  // namespace mr::tools
