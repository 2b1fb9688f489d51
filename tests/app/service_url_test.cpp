// --service-url: headless runs take loopback addresses only, and the program started
// against the local services server runs the online start-up, or the offline one when the
// server holds its answers past the bound; with --ads-demo, AdMob's start-up ad in the base
// scene.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/runner.h"
#include "services_server.h"

namespace {

namespace fs = std::filesystem;

TEST(ServiceUrl, HeadlessRunsTakeOnlyLoopbackAddresses) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"http://127.0.0.1:8089", true},
        {"http://127.0.0.1", true},
        {"https://localhost:4443/services", true},
        {"HTTP://LOCALHOST/", true},
        {"http://127.0.0.1.example.org/", false},
        {"http://127.0.0.1:80@elsewhere.example/", false},
        {"http://user@127.0.0.1/", false},
        {"http://127.0.0.1:/", false},
        {"http://127.0.0.1:80x/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"127.0.0.1:8089", false},
        {"", false},
    };
    for (const auto& [url, loopback] : cases)
        EXPECT_EQ(mr::headless::is_loopback_service_url(url), loopback) << url;
}

// Runs the program headless with `script` (and `options` after the others); returns its exit
// code, `log` its output.
int run_program(const std::string& tag, const std::string& url, const std::string& script,
                std::string& log, const std::string& options = "") {
    const fs::path dir =
        fs::temp_directory_path() / ("mr-service-url-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    { std::ofstream(dir / "script.txt") << script; }
    const fs::path out = dir / "out.log";
    const std::string cmd = std::string(MR_BINARY_PATH) + " --headless --data-dir " +
                            (dir / "data").string() + " --service-url '" + url + "' --script " +
                            (dir / "script.txt").string() + " " + options + " > " + out.string() +
                            " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    log = s.str();
    fs::remove_all(dir);
    return WEXITSTATUS(rc);
}

TEST(ServiceUrl, AnOutsideAddressIsRefusedBeforeTheGameStarts) {
    std::string log;
    EXPECT_EQ(run_program("outside", "https://services.example.org", "frames 1\n", log), 2);
    EXPECT_NE(log.find("must be an http address on 127.0.0.1 or localhost"), std::string::npos)
        << log;
}

TEST(ServiceUrl, OnlineStartUpAgainstTheLocalServer) {
    mr::tools::ServicesServer server;
    ASSERT_NE(server.start(), 0);
    std::string log;
    EXPECT_EQ(run_program("online", server.url(),
                          "expect-scene SampleScene\n"
                          "until-scene BaseScene 2\n"
                          "until-scene Splash 2\n"
                          "expect-text CountIncreasedOnInstall Increased\n"
                          "expect-log CommonData taken from the downloaded document\n",
                          log),
              0)
        << log;
    EXPECT_EQ(server.install_count(), 1);
}

TEST(ServiceUrl, AServerThatNeverAnswersGivesTheOfflineStartAfterTheBound) {
    mr::tools::ServicesServer server;
    server.set_fault(mr::tools::Route::probe, mr::tools::Fault::hang);
    ASSERT_NE(server.start(), 0);
    std::string log;
    EXPECT_EQ(run_program("hang", server.url(),
                          "until-scene Splash 12\n"
                          "expect-missing CountIncreasedOnInstall\n",
                          log),
              0)
        << log;
    EXPECT_NE(log.find("InternetHandler: the probe failed (no answer within 10 s)"),
              std::string::npos)
        << log;
    EXPECT_EQ(server.requests(mr::tools::Route::common), 0);
}

// --ads-demo against the local services server with AdMob first in the menu ads: the
// start-up's AdMob interstitial fills, shows as the base scene's menu ad, and its close
// button leads on to the launch screen.
TEST(AdsDemoProgram, AdMobsStartUpAdShowsInTheBaseSceneAndItsCloseLeadsOn) {
    mr::tools::ServicesServer server;
    std::string base = mr::tools::ServicesServer::built_in(mr::tools::Route::base);
    base.replace(base.find("\"MenuAds\": [3]"), 14, "\"MenuAds\": [2, 0]");
    server.set_body(mr::tools::Route::base, base);
    ASSERT_NE(server.start(), 0);
    std::string log;
    EXPECT_EQ(run_program("ads-demo", server.url(),
                          "until-scene BaseScene 5\n"
                          "until-log \"Ads demo: ADMOB interstitial shown\" 3\n"
                          "expect-active AdDemo\n"
                          "expect-scene BaseScene\n"
                          "press AdDemoClose\n"
                          "until-scene Splash 2\n"
                          "expect-inactive AdDemo\n",
                          log, "--ads-demo"),
              0)
        << log;
}

}  // namespace
