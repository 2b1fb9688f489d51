// The start-up sequence from build index 0: offline at once, online against the local
// services server with its faults, the install counter across starts, and the bounds of
// the probe, the downloads and the start-up ad counted in frames with a scripted client.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/http_scripted.h"
#include "services/ads/ad_sdk.h"
#include "services/main_thread.h"
#include "services/plugin_manager.h"
#include "services/server_data_handler.h"
#include "services/startup_fixture.h"
#include "services/track_installs_handler.h"
#include "services_server.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using startup_test::StartupGame;
using tools::Fault;
using tools::Route;
using tools::ServicesServer;

// These tests start whole games with StartupGame and compare the exact list of loaded scenes, so a
// skipped, extra or repeated scene fails. Online runs pass through "BaseScene" and offline runs do
// not, which is how a test tells which way the start-up went. StartupOnline uses a real loopback
// server with faults set per route; the StartupTiming tests use scripted replies whose latency
// counts in frames, so ten seconds of game time need no real waiting. Replies, faults and file
// names must be set before the frames that use them run.
const std::vector<std::string> kOfflineScenes{"SampleScene", "Splash"};
const std::vector<std::string> kOnlineScenes{"SampleScene", "BaseScene", "Splash"};

std::string saved_record(StartupGame& g) {
    // A missing handler gives a readable text instead of a null access, so the comparison in the
    // caller fails with a clear message.
    GameDataHandler* saved = GameDataHandler::Instance(g.game());
    if (!saved) return "no GameDataHandler";
    return saved->getLocalGameData(g.data_dir() / "GameData.dat");
}

TEST(Startup, OfflineHandsOverToTheLaunchScreenAtOnceWithTheSavedRecord) {
    StartupGame g("");
    ASSERT_EQ(g.scene(), "SampleScene");
    g.frames(3);
    EXPECT_EQ(g.scenes(), kOfflineScenes);
    EXPECT_EQ(saved_record(g), R"({"isRated":false})");
    PluginManager* pm = PluginManager::Instance(g.game());
    ASSERT_NE(pm, nullptr) << "the service object survives the switch";
    EXPECT_FALSE(pm->isInternetAvailable);
    // The object found by name must be the one that holds the instance, not a second one made by
    // the new scene.
    EXPECT_EQ(g.game().find("PluginManager"), &pm->game_object());
    EXPECT_FALSE(ServerDataHandler::Instance(g.game())->BaseData) << "no configuration offline";
    // An offline start must leave the mark unset, so that a later online start can still count the
    // install.
    EXPECT_FALSE(g.game().prefs().has_key(keys::kCountIncreasedOnInstall));
}

class StartupOnline : public ::testing::Test {
protected:
    // A port of 0 means that the server did not start. Each test gets its own server, so request
    // counts and faults do not carry over between tests.
    void SetUp() override { ASSERT_NE(server_.start(), 0); }
    ServicesServer server_;
};

TEST_F(StartupOnline, EveryFaultOfTheDocumentsEndsOnTheLaunchScreen) {
    // The log line of each source, for a record's name.
    using Source = std::function<std::string(const std::string&)>;
    // The sources are functions from a record's name to its expected log line, so one row can
    // expect different sources for the two documents. For example, kPackaged("BaseData") gives
    // "BaseData taken from the packaged copy".
    struct Case {
        const char* name;
        std::vector<std::pair<Route, Fault>> faults;
        Source common;  // where the common record came from
        Source base;
        bool packaged_missing = false;
    };
    const Source kDownloaded = [](const std::string& r) {
        return r + " taken from the downloaded document";
    };
    const Source kPackaged = [](const std::string& r) {
        return r + " taken from the packaged copy";
    };
    const Source kBuiltIn = [](const std::string& r) {
        return "no packaged " + r + " could be used; using the built-in record";
    };
    // The rows walk down the order of sources: the download, then the packaged copy, then the
    // built-in record. A fault in one document must not change the source of the other, and a
    // followed redirect still counts as a download.
    const std::vector<Case> cases{
        {"all there", {}, kDownloaded, kDownloaded},
        {"common 404", {{Route::common, Fault::not_found}}, kPackaged, kDownloaded},
        {"common garbage", {{Route::common, Fault::garbage}}, kPackaged, kDownloaded},
        {"common cut off", {{Route::common, Fault::truncated}}, kPackaged, kDownloaded},
        {"base 500", {{Route::base, Fault::server_error}}, kDownloaded, kPackaged},
        {"redirected over http", {{Route::base, Fault::redirect_http}}, kDownloaded, kDownloaded},
        {"both 404, no packaged copies",
         {{Route::common, Fault::not_found}, {Route::base, Fault::not_found}},
         kBuiltIn,
         kBuiltIn,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all rows, so the faults of the previous row must be cleared
        // first.
        server_.reset_faults();
        for (auto [route, fault] : c.faults) server_.set_fault(route, fault);
        StartupGame g(server_.url());
        if (c.packaged_missing) {
            // The constructor has booted the game but run no frame, so the file names can still be
            // changed before the packaged copies are looked for. With both downloads failing too,
            // only the built-in records remain.
            ServerDataHandler* sdh = ServerDataHandler::Instance(g.game());
            ASSERT_NE(sdh, nullptr);
            sdh->CommomDataFileName = "NoSuchCommonData";
            sdh->BaseDataFileName = "NoSuchBaseData";
        }
        // The packaged game record starts with AdMob's start-up ad, which this build does
        // not have: its bound of 10 s leads on.
        ASSERT_TRUE(g.run_until_scene("Splash", 12)) << "stuck in " << g.scene();
        EXPECT_EQ(g.scenes(), kOnlineScenes);
        EXPECT_TRUE(g.game().log().contains(c.common("CommonData"))) << c.common("CommonData");
        EXPECT_TRUE(g.game().log().contains(c.base("BaseData"))) << c.base("BaseData");
        // A failed document must not turn the game offline; the probe alone succeeded here.
        EXPECT_TRUE(PluginManager::Instance(g.game())->isInternetAvailable);
        EXPECT_EQ(saved_record(g), R"({"isRated":false})");
    }
}

TEST_F(StartupOnline, ABrokenProbeStartsOffline) {
    for (Fault f : {Fault::not_found, Fault::server_error, Fault::truncated}) {
        SCOPED_TRACE(std::string(tools::fault_name(f)));
        server_.set_fault(Route::probe, f);
        // The server counts requests over the whole test, so each pass compares with the count at
        // its start. An equal count shows that the documents are not asked for after a failed
        // probe.
        const int before = server_.requests(Route::common);
        StartupGame g(server_.url());
        // Four frames are enough because a probe that fails does not wait for its time bound.
        g.frames(4);
        EXPECT_EQ(g.scenes(), kOfflineScenes);
        EXPECT_EQ(server_.requests(Route::common), before);
        EXPECT_FALSE(PluginManager::Instance(g.game())->isInternetAvailable);
    }
}

TEST_F(StartupOnline, TheInstallIsCountedOnceAndRetriedAfterAFailure) {
    // Three starts on one data folder: the first fails to count, the second counts, the third must
    // not ask. A failed count must not hold up the launch, so "Splash" is still reached within 2
    // s.
    server_.set_fault(Route::installcount, Fault::server_error);
    StartupGame g(server_.url());
    ASSERT_TRUE(g.run_until_scene("Splash", 2));
    EXPECT_EQ(server_.install_count(), 0);
    EXPECT_FALSE(g.game().prefs().has_key(keys::kCountIncreasedOnInstall));
    EXPECT_TRUE(g.game().log().contains("Download count couldn't be increased"));

    server_.reset_faults();
    // The restart keeps the data folder, and with it the saved preferences, but begins a new log.
    // The success line below therefore comes from this run.
    g.restart();
    ASSERT_TRUE(g.run_until_scene("Splash", 2));
    EXPECT_EQ(server_.install_count(), 1);
    EXPECT_EQ(server_.last_games_id(), g.game().app().app_id());
    EXPECT_EQ(g.game().prefs().get_string(keys::kCountIncreasedOnInstall), "Increased");
    EXPECT_TRUE(g.game().log().contains("Download count increased Successfully"));

    // Taken after the successful run, so any request by the third start would raise the number.
    const int asked = server_.requests(Route::installcount);
    g.restart();
    ASSERT_TRUE(g.run_until_scene("Splash", 2));
    // The extra frames give a late request time to show up before the count is compared.
    g.frames(2);
    EXPECT_EQ(server_.requests(Route::installcount), asked) << "counted once per install";
    // The handler must count as initialized even when it had nothing to send.
    EXPECT_TRUE(TrackInstallsHandler::Instance(g.game())->isInitialized);
}

TEST(InstallCounter, TheGameIdentifierIsPercentEncodedInTheQuery) {
    // Characters that would end or split the query value must be escaped, while dots stay as they
    // are. Encoding works on UTF-8 bytes, so "é" becomes the two escapes %C3 and %A9.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"com.morningroute.game", "com.morningroute.game"},
        {"a b&c=d", "a%20b%26c%3Dd"},
        {"id#frag?x", "id%23frag%3Fx"},
        {"é", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases) EXPECT_EQ(percent_encode_query(raw), encoded) << raw;
}

// --- timing, with a scripted client (latency in frames) -----------------------------------

const std::string kHost = "http://services.test";

TEST(StartupTiming, TheProbeIsBoundedAt10Seconds) {
    struct Case {
        const char* name;
        ScriptedHttpClient::Reply probe;
        std::vector<std::string> scenes;
        double at_least, at_most;  // seconds until "Splash"
    };
    ScriptedHttpClient::Reply never;
    never.never = true;
    // Latency is in frames of 1/60 s: 540 frames are 9 s, inside the bound, and 660 are 11 s, past
    // it. A probe that is too late must give the same offline scenes, at the same moment, as one
    // that never answers. The 0.2 s of slack is 12 frames.
    const std::vector<Case> cases{
        {"answers at once", {200, "ok", 1}, kOnlineScenes, 0, 0.2},
        {"answers after 9 s", {200, "ok", 540}, kOnlineScenes, 9, 9.2},
        {"answers after 11 s", {200, "ok", 660}, kOfflineScenes, 10, 10.2},
        {"never answers", never, kOfflineScenes, 10, 10.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = startup_test::scripted_services(kHost);
        client->set_reply(kHost + "/probe", c.probe);
        StartupGame g(kHost, std::move(client));
        // The limit of 12 s lies above the largest expected time, so a start-up that is slightly
        // late fails on at_most with its real time, and only a stuck one stops here.
        ASSERT_TRUE(g.run_until_scene("Splash", 12));
        EXPECT_EQ(g.scenes(), c.scenes);
        EXPECT_GE(g.seconds(), c.at_least);
        EXPECT_LE(g.seconds(), c.at_most);
    }
}

TEST(StartupTiming, ADocumentThatNeverComesFallsBackAfterItsTimeOut) {
    auto client = startup_test::scripted_services(kHost);
    ScriptedHttpClient::Reply never;
    never.never = true;
    client->set_reply(kHost + "/config/CommonData.json", never);
    // The game takes ownership of the client, so a plain pointer is kept to read the requests. It
    // is valid only while g lives.
    auto* scripted = client.get();
    StartupGame g(kHost, std::move(client));
    ASSERT_TRUE(g.run_until_scene("Splash", 12));
    // The wait must last the full time-out; an earlier arrival would mean that the download was
    // given up too soon.
    EXPECT_GE(g.seconds(), 10.0);
    EXPECT_TRUE(g.game().log().contains("CommonData taken from the packaged copy"));
    EXPECT_TRUE(g.game().log().contains("BaseData taken from the downloaded document"));
    // A find result of 0 means that the address begins with this text. The install counter must be
    // the last request, even after a document timed out.
    EXPECT_EQ(scripted->requested().back().find(kHost + "/gdgbk/installcount.php"), 0u);
}

TEST(StartupTiming, TheStartupAdIsBoundedAndTheNextSceneLoadsOnce) {
    // Both orders of the two networks are tried, since either one may be asked first and neither
    // answers in time.
    for (const char* menu_ads : {"[0, 2]", "[2, 0]"}) {
        SCOPED_TRACE(menu_ads);
        auto client = startup_test::scripted_services(kHost);
        std::string base = ServicesServer::built_in(Route::base);
        const auto at = base.find("\"MenuAds\": [3]");
        ASSERT_NE(at, std::string::npos);
        // 14 is the length of the text found above, "MenuAds": [3], including its quotes. It must
        // change together with that text.
        base.replace(at, 14, std::string("\"MenuAds\": ") + menu_ads);
        client->set_reply(kHost + "/config/BaseData.json", {200, base, 1});
        // The house-ad image never answers in time.
        client->set_reply(kHost + "/ads/quillon_ad.jpg", {200, "late", 100000});
        StartupGame g(kHost, std::move(client));
        // AdMob's start-up interstitial takes longer than the bound.
        ad_networks(g.game())
            .scripted(ADS::ADMOB)
            .set_script(AdKind::Interstitial, {ScriptedAdSdk::Answer::NoFill, 100000});
        // The wait for the ad happens before "BaseScene", so the time is measured on reaching it.
        // The reply delays of 100000 frames are about 1667 s, so only the bound can end the wait.
        ASSERT_TRUE(g.run_until_scene("BaseScene", 12));
        EXPECT_GE(g.seconds(), 10.0) << "10 s from ContinueToGame";
        EXPECT_LE(g.seconds(), 10.3);
        ASSERT_TRUE(g.run_until_scene("Splash", 1));
        // The ad's answer arrives late: nothing runs twice.
        PluginManager* pm = PluginManager::Instance(g.game());
        // The late callbacks are called by name, after the game has moved on. Each must find its
        // step already done: the scene list stays the same, and the single
        // IronSourceHandler.Initialize() line shows that the set-up was not repeated.
        pm->call("OnQuillonAdLoaded");
        pm->call("OnAdmobInitialized");
        pm->call("OnDataLoaded");
        g.frames(3);
        EXPECT_EQ(g.scenes(), kOnlineScenes);
        EXPECT_EQ(g.log_count("IronSourceHandler.Initialize()"), 1u);
    }
}

TEST(Startup, TheBackKeyDoesNothingInTheStartupScenes) {
    auto client = startup_test::scripted_services(kHost);
    // Thirty frames, half a second, hold the game in "SampleScene" while the key is pressed. The
    // single frame run there can't complete the probe, so a scene switch could only come from the
    // key.
    ScriptedHttpClient::Reply slow{200, "ok", 30};
    client->set_reply(kHost + "/probe", slow);
    StartupGame g(kHost, std::move(client));
    for (const char* scene : {"SampleScene", "BaseScene"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(g.run_until_scene(scene, 2));
        // Read before the key goes down, to compare after the frame that handles it.
        const auto switches = g.game().scenes().switch_count();
        g.game().input().feed_key_down("back");
        g.frame();
        g.game().input().feed_key_up("back");
        EXPECT_FALSE(g.game().quit_requested());
        // Only checked here, because in "BaseScene" the start-up may switch to the next scene by
        // itself during that frame.
        if (std::string(scene) == "SampleScene") {
            EXPECT_EQ(g.game().scenes().switch_count(), switches);
        }
    }
    // The key presses must not have stopped the sequence either.
    EXPECT_TRUE(g.run_until_scene("Splash", 2));
}

}  // namespace
}  // namespace mr::game
