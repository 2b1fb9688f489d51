// morning-route-services: the game's online services on loopback (services_server.h).
//
//   morning-route-services [--port N] [--port-file FILE] [--content DIR]
//                          [--menu-ads LIST] [--fault ROUTE=FAULT[:SECONDS]]...
//
// --menu-ads replaces the menu ads of the built-in BaseData ("0": the house ad, "2,0":
// AdMob's start-up interstitial, then the house ad).
//
// Prints the address it listens on and serves until it is interrupted (SIGINT, SIGTERM).

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "services_server.h"

namespace {

// The handler only sets this flag, a type that a signal handler may write; the loop at the end of
// main looks at it every 50 ms and does the real shutdown there.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
    g_stop = 1;
}

constexpr std::string_view kUsage =
    "usage: morning-route-services [--port N] [--port-file FILE] [--content DIR]\n"
    "                              [--menu-ads LIST] [--fault ROUTE=FAULT[:SECONDS]]...\n"
    "  LIST: the menu ads of the built-in BaseData, numbers joined by commas (0 the house\n"
    "        ad, 2 AdMob), e.g. 2,0\n"
    "  ROUTE: probe, common, base, installcount, housead\n"
    "  FAULT: ok, 404, 500, slow, hang, garbage, truncated, redirect-http\n";

}  // namespace

int main(int argc, char** argv) {
    // 0 leaves the choice of a free port to the system.
    int port = 0;
    std::string port_file, content, menu_ads;
    // Faults are collected while parsing and applied once the server exists, so --fault may stand
    // before --content on the command line.
    struct Wanted {
        mr::tools::Route route;
        mr::tools::Fault fault;
        double seconds;
    };
    std::vector<Wanted> faults;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option;
        // nullptr when the option was the last word.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* v = value();
            // The comma operator prints the usage and then makes 2 the exit code.
            if (!v) return std::cerr << kUsage, 2;
            port = std::atoi(v);
        } else if (arg == "--port-file") {
            const char* v = value();
            if (!v) return std::cerr << kUsage, 2;
            port_file = v;
        } else if (arg == "--content") {
            const char* v = value();
            if (!v) return std::cerr << kUsage, 2;
            content = v;
        } else if (arg == "--menu-ads") {
            const char* v = value();
            // A missing value is treated as an empty list, so both end in the same message.
            const std::string_view list = v ? v : "";
            // The list is pasted between the brackets of a JSON array, so "2,0" passes while ",2",
            // "2," and "2,,0" are refused.
            if (list.empty() || list.find_first_not_of("0123456789,") != std::string_view::npos ||
                list.front() == ',' || list.back() == ',' || list.find(",,") != list.npos) {
                std::cerr << "morning-route-services: --menu-ads needs numbers joined by commas\n"
                          << kUsage;
                return 2;
            }
            menu_ads = list;
        } else if (arg == "--fault") {
            const char* v = value();
            if (!v) return std::cerr << kUsage, 2;
            const std::string spec = v;
            const auto eq = spec.find('=');
            const auto colon = spec.find(':');
            auto route = mr::tools::route_named(spec.substr(0, eq));
            // For "base=slow:5", eq is 4 and colon is 9, so the fault is the 4 characters from 5,
            // "slow". Without a colon the count becomes huge and substr stops at the end of the
            // text.
            auto fault = eq == std::string::npos
                             ? std::nullopt
                             : mr::tools::fault_named(spec.substr(eq + 1, colon - eq - 1));
            if (!route || !fault) {
                std::cerr << "morning-route-services: bad --fault \"" << spec << "\"\n" << kUsage;
                return 2;
            }
            const double seconds =
                colon == std::string::npos ? 2.0 : std::atof(spec.c_str() + colon + 1);
            faults.push_back({*route, *fault, seconds});
        } else {
            std::cerr << kUsage;
            // Help and an unknown argument print the same text and differ only in the exit code.
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    mr::tools::ServicesServer server(content);
    if (!menu_ads.empty()) {
        std::string base = mr::tools::ServicesServer::built_in(mr::tools::Route::base);
        // Has to match the text of the built-in document character for character; if it is not
        // found, the document is served with its own list.
        const std::string_view from = "\"MenuAds\": [3]";
        const auto at = base.find(from);
        if (at != std::string::npos)
            base.replace(at, from.size(), "\"MenuAds\": [" + menu_ads + "]");
        // A body set here is chosen before the content folder, so with both options BaseData still
        // comes from the built-in text.
        server.set_body(mr::tools::Route::base, base);
    }
    // When a route is named twice, the last fault given holds.
    for (const Wanted& w : faults) server.set_fault(w.route, w.fault, w.seconds);
    if (server.start(port) == 0) {
        std::cerr << "morning-route-services: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (!port_file.empty()) {
        // Written only after the port is bound, so a script that reads the number can connect. The
        // temporary stream closes, and so flushes, at the end of the statement.
        std::ofstream(port_file) << server.port() << "\n";
    }
    // endl flushes, so a script reading through a pipe sees the address at once.
    std::cout << "services: listening on " << server.url() << std::endl;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    while (!g_stop) ::usleep(50 * 1000);
    // Wakes held answers and joins the server's thread before the last line is printed.
    server.stop();
    std::cout << "services: stopped" << std::endl;
    return 0;
}
