/*
 * Follows the house ad from its link in the common record to the panel in the base scene: when a
 * download is due, which identifiers become store addresses, which images are decoded and how the
 * start-up goes on when a download or an image fails. Some tests call the free functions directly.
 * The others run a whole StartupGame against local servers or a scripted client, then look at
 * request counts, the cached file, the stored day and package, and the list of scenes. Replies and
 * faults have to be set before the frames run, since the start-up fetches them on its way.
 */
#include "services/quillon_ad_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/asset_dir.h"
#include "services/menu_ad_handler.h"
#include "services/startup_fixture.h"
#include "services_server.h"
#include "state/game_data_handler.h"
#include "state/keys.h"

namespace mr::game {
namespace {

using startup_test::StartupGame;
using tools::Fault;
using tools::Route;
using tools::ServicesServer;

// Binary mode keeps the bytes as they are, so two images can be compared exactly. A file that
// cannot be opened gives an empty string, not an error.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<std::uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(HouseAdDay, DownloadIsDueUnlessTheSameGameWasFetchedToday) {
    // A fixed day keeps the table independent of the clock.
    const std::int64_t today = *parse_iso_date("2026-12-24");
    struct Case {
        const char* name;
        const char* previous_pkg;
        const char* last;
        bool due;
    };
    // The download is skipped just when the stored package is the same and the stored text is
    // exactly today's day. A later day also counts as due, so a clock that was once ahead does not
    // block downloads, and a text that is no valid day (30 February) is treated like none.
    const Case cases[] = {
        {"first run", "", "", true},
        {"same game, same day", "com.a.b", "2026-12-24", false},
        {"same game, a day later", "com.a.b", "2026-12-23", true},
        {"another game, same day", "com.a.c", "2026-12-24", true},
        {"date in the future", "com.a.b", "2026-12-25", true},
        {"locale form", "com.a.b", "12/24/2026 00:00:00", true},
        {"not a date", "com.a.b", "2026-02-30", true},
        {"no date stored", "com.a.b", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(house_ad_download_due(c.previous_pkg, c.last, "com.a.b", today), c.due);
    }
    EXPECT_EQ(iso_date(today), "2026-12-24");
    EXPECT_EQ(iso_date(0), "1970-01-01");
}

TEST(HouseAdStore, OnlyAStoreIdentifierBecomesAnAddress) {
    EXPECT_EQ(house_ad_store_address("com.morningroute.harbourferry"),
              "market://details?id=com.morningroute.harbourferry");
    EXPECT_EQ(house_ad_store_address("com.a_b.c2"), "market://details?id=com.a_b.c2");
    // Refused are names without a dot, empty pieces, a piece that starts with a digit, and
    // characters that could add a parameter, a path or an escape to the address.
    for (const char* bad : {"", "single", "com..a", ".com.a", "com.a.", "com.1a", "com.a&x=1",
                            "com.a b", "com.a/../b", "com.a?x", "com.a%20"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(house_ad_store_address(bad));
    }
}

TEST(HouseAdImageGate, OversizedDeclaredOrBrokenImagesAreRefused) {
    const std::string png = read_all(default_asset_dir() / "ui" / "button_close.png");
    ASSERT_FALSE(png.empty());
    const auto ok = decode_house_ad(bytes_of(png));
    ASSERT_TRUE(ok);
    // Four bytes for each pixel, with no padding between rows.
    EXPECT_EQ(ok->rgba.size(), static_cast<std::size_t>(ok->width) * ok->height * 4);

    // A PNG header that declares 5000 x 10 pixels: refused before any decoding.
    std::string huge = png;
    // A PNG header holds the width in bytes 16 to 19, highest byte first: 0x1388 = 19 * 256 + 136
    // = 5000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x13, huge[19] = static_cast<char>(0x88);
    std::string cut = png.substr(0, png.size() / 2);
    std::string big = png;
    // A good image filled up with zeros to one byte over the limit, so its size is what sets it
    // apart from the accepted one.
    big.resize(kHouseAdMaxBytes + 1, '\0');
    for (const auto& [name, bytes] :
         std::vector<std::pair<const char*, std::string>>{{"declared too wide", huge},
                                                          {"cut short", cut},
                                                          {"over 8 MiB", big},
                                                          {"not an image", "<html>no</html>"},
                                                          {"empty", ""}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode_house_ad(bytes_of(bytes)));
    }
}

// The start-up against the local services server, with the house ad first in MenuAds.
class HouseAdOnline : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        content_ = std::filesystem::temp_directory_path() /
                   ("mr_house_content_" + std::to_string(::getpid()));
        std::filesystem::create_directories(content_);
        image_ = read_all(default_asset_dir() / "ui" / "button_close.png");
        // The bytes are those of a PNG although the name ends in .jpg; the panel still shows it,
        // so the content decides and not the name.
        std::ofstream(content_ / "quillon_ad.jpg", std::ios::binary) << image_;
        server_ = std::make_unique<ServicesServer>(content_);
        ASSERT_NE(server_->start(), 0);
        std::string base = ServicesServer::built_in(Route::base);
        const auto at = base.find("\"MenuAds\": [3]");
        ASSERT_NE(at, std::string::npos);
        // The replaced text is 14 characters long. Entry 0 is the house ad, which the base scene
        // then tries first.
        base.replace(at, 14, "\"MenuAds\": [0]");
        std::ofstream(content_ / "BaseData.json") << base;
        set_package("com.morningroute.harbourferry");
    }
    void TearDown() override {
        // The server goes first because it serves from the directory removed next.
        server_.reset();
        std::filesystem::remove_all(content_);
    }
    // Starts from the built-in record each time, so a second call replaces the first one's package
    // instead of building on it. The built-in record must contain the old name, or replace()
    // throws.
    void set_package(const std::string& pkg) {
        std::string common = ServicesServer::built_in(Route::common);
        const std::string old = "com.morningroute.harbourferry";
        common.replace(common.find(old), old.size(), pkg);
        std::ofstream(content_ / "CommonData.json", std::ios::trunc) << common;
    }
    static std::filesystem::path cache(StartupGame& g) { return g.data_dir() / "quillon_ad.jpg"; }
    // Through the base scene to the launch screen, closing the house ad when it is up.
    static bool reach_splash(StartupGame& g) {
        if (!g.run_until_scene("BaseScene", 30)) return false;
        // Gives the panel a few frames to come up. When it is not shown there is nothing to close,
        // and the start-up is expected to move on by itself.
        g.frames(3);
        if (MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(g.game());
            menu && menu->MenuAdShown())
            menu->Close();
        return g.run_until_scene("Splash", 2);
    }

    std::filesystem::path content_;
    std::string image_;
    std::unique_ptr<ServicesServer> server_;
};

TEST_F(HouseAdOnline, FirstRunDownloadsSameDayReusesAnotherGameDownloadsAgain) {
    StartupGame g(server_->url());
    ASSERT_TRUE(reach_splash(g));
    EXPECT_EQ(server_->requests(Route::housead), 1);
    EXPECT_TRUE(read_all(cache(g)) == image_) << "the cached image is the served one";
    // A finished download leaves no partial file beside the image.
    EXPECT_FALSE(std::filesystem::exists(g.data_dir() / "quillon_ad.jpg.part"));
    // Seconds divided by 86,400 and cut to a whole number give the day: 172,799 s is day 1,
    // 1970-01-02. The game's own clock is used, as the stored day is expected to match it.
    const std::string today =
        iso_date(static_cast<std::int64_t>(g.game().time().utc_seconds() / 86400));
    EXPECT_EQ(g.game().prefs().get_string(keys::kLastDownloadTime.name), today);
    EXPECT_EQ(g.game().prefs().get_string(keys::kPreviousPkg.name),
              "com.morningroute.harbourferry");

    // The restart has to keep the data directory and the preferences, otherwise the download would
    // be due again.
    g.restart();
    ASSERT_TRUE(reach_splash(g));
    EXPECT_EQ(server_->requests(Route::housead), 1) << "the same day: no request";

    // The day is still the same, so the changed package alone makes the download due.
    set_package("com.morningroute.citytram");
    g.restart();
    ASSERT_TRUE(reach_splash(g));
    EXPECT_EQ(server_->requests(Route::housead), 2);
    EXPECT_EQ(g.game().prefs().get_string(keys::kPreviousPkg.name), "com.morningroute.citytram");
}

TEST_F(HouseAdOnline, FailedDownloadGoesOnAndKeepsTheImageAndTheKeys) {
    for (const Fault fault : {Fault::not_found, Fault::server_error, Fault::truncated}) {
        SCOPED_TRACE(tools::fault_name(fault));
        StartupGame g(server_->url());
        // Written after the game is built, because its data directory is needed, and before the
        // first frame. The package matches, so it is the old day that makes the download due.
        std::ofstream(cache(g), std::ios::binary) << "the old image";
        g.game().prefs().set_string(keys::kLastDownloadTime.name, "2020-01-01");
        g.game().prefs().set_string(keys::kPreviousPkg.name, "com.morningroute.harbourferry");
        server_->set_fault(Route::housead, fault);
        ASSERT_TRUE(g.run_until_scene("Splash", 30)) << "start-up must not wait for ever";
        EXPECT_LT(g.seconds(), 9.0) << "left without waiting for the start-up ad's bound";
        EXPECT_EQ(read_all(cache(g)), "the old image");
        // The day is stored for a successful download only. Keeping the old one means that the
        // next start tries again.
        EXPECT_EQ(g.game().prefs().get_string(keys::kLastDownloadTime.name), "2020-01-01");
        // The handler must report itself ready after a failure too.
        EXPECT_TRUE(QuillonAdHandler_Quillon::Instance(g.game())->isIntialized);
        EXPECT_GE(server_->requests(Route::housead), 1);
        // The server outlives the round, so its fault has to be taken back before the next one.
        server_->reset_faults();
    }
}

// The link is fetched as given: https stays https, plain http stays http, other schemes
// are not fetched at all (checked at the request the game makes).
TEST(HouseAdLink, TheSchemeOfTheLinkIsKept) {
    const std::string host = "http://127.0.0.1:9";
    struct Case {
        const char* link;
        const char* requested;  // null: nothing requested
    };
    const Case cases[] = {
        {"https://ads.test/ad.jpg", "https://ads.test/ad.jpg"},
        {"http://ads.test/ad.jpg", "http://ads.test/ad.jpg"},
        {"/ads/quillon_ad.jpg", "http://127.0.0.1:9/ads/quillon_ad.jpg"},
        {"ftp://ads.test/ad.jpg", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        auto client = startup_test::scripted_services(host);
        std::string common = ServicesServer::built_in(Route::common);
        const std::string old = "/ads/quillon_ad.jpg";
        // Done in two steps because one row's link is the searched path itself: putting it in
        // directly would let this loop find it again without end. None of the links contains the
        // placeholder, so both loops finish.
        for (auto at = common.find(old); at != std::string::npos; at = common.find(old))
            common.replace(at, old.size(), "LINK");
        for (auto at = common.find("LINK"); at != std::string::npos; at = common.find("LINK"))
            common.replace(at, 4, c.link);
        client->set_reply(host + "/config/CommonData.json", {200, common, 1});
        std::string base = ServicesServer::built_in(Route::base);
        base.replace(base.find("\"MenuAds\": [3]"), 14, "\"MenuAds\": [0]");
        client->set_reply(host + "/config/BaseData.json", {200, base, 1});
        // Taken before the client is moved into the game, which then owns it. The pointer may be
        // used as long as the game of this round lives.
        ScriptedHttpClient* seen = client.get();
        StartupGame g(host, std::move(client));
        ASSERT_TRUE(g.run_until_scene("Splash", 30));
        bool fetched = false, other_scheme = false;
        for (const std::string& url : seen->requested()) {
            if (c.requested && url == c.requested) fetched = true;
            // Catches a request to the ad host under another address, such as http for an https
            // link. In the rows that expect no request, any address on that host counts.
            if (url.find("ads.test") != std::string::npos && (!c.requested || url != c.requested))
                other_scheme = true;
        }
        EXPECT_EQ(fetched, c.requested != nullptr);
        EXPECT_FALSE(other_scheme);
    }
}

}  // namespace
}  // namespace mr::game

namespace mr::game {
namespace {

// The base scene after the start-up: the house ad when its image is good, and every way on
// reaches the next scene once with the saved game loaded.
TEST_F(HouseAdOnline, GoodImageShowsThePanelAndCloseGoesOnOnce) {
    StartupGame g(server_->url());
    ASSERT_TRUE(g.run_until_scene("BaseScene", 30));
    g.frames(3);
    MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(g.game());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->MenuAdShown()) << "the panel is up";
    EXPECT_GT(menu->menuAdWidth, 0);
    menu->OnAdClick();
    // The click and both closes run before the next frame. Whichever of them leads on, the scene
    // list may hold "Splash" once.
    menu->Close();
    menu->Close();  // a second close, or a resume after it, leaves nothing more
    g.frames(2);
    EXPECT_EQ(g.scene(), "Splash");
    EXPECT_EQ(std::count(g.scenes().begin(), g.scenes().end(), "Splash"), 1);
    EXPECT_TRUE(GameDataHandler::Instance(g.game())->GameData) << "the record is loaded";
}

TEST_F(HouseAdOnline, BrokenOversizedOrMissingImageLeavesWithoutAHouseAd) {
    struct Case {
        const char* name;
        std::string image;  // what the server serves; empty: 404
    };
    std::string wide = image_;
    // The same width of 5000 as in the decoder's test, now in the file the server hands out, so
    // the refusal has to come after a download that succeeded.
    wide[16] = 0, wide[17] = 0, wide[18] = 0x13, wide[19] = static_cast<char>(0x88);
    const Case cases[] = {
        {"broken", "not an image at all"}, {"declared too wide", wide}, {"missing", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.image.empty()) {
            std::filesystem::remove(content_ / "quillon_ad.jpg");
        } else {
            std::ofstream(content_ / "quillon_ad.jpg", std::ios::binary | std::ios::trunc)
                << c.image;
        }
        StartupGame g(server_->url());
        // The panel is never closed by hand here: with no usable image the base scene must go on
        // without waiting for the player.
        ASSERT_TRUE(g.run_until_scene("Splash", 30));
        g.frames(2);
        EXPECT_EQ(std::count(g.scenes().begin(), g.scenes().end(), "Splash"), 1);
        EXPECT_TRUE(GameDataHandler::Instance(g.game())->GameData);
    }
}

}  // namespace
}  // namespace mr::game

#include "platform/http_client.h"
#include "platform/loopback_server.h"
#include "services/ads/ad_manager.h"

namespace mr::game {
namespace {

// The house ad's link on an https server of its own (a certificate made for the test, which
// only this test's web client is told to trust): the image is fetched over https, and a
// redirect from there down to plain http is refused rather than followed.
class HouseAdHttps : public HouseAdOnline {
protected:
    void SetUp() override {
        // Comes first because it reads image_, which the routes below serve.
        HouseAdOnline::SetUp();
        tls_.routes().Get("/ads/ferry.png",
                          [this](const httplib::Request&, httplib::Response& res) {
                              // Handlers run on the server's own threads while the test reads the
                              // counts, so the counters are atomic. Separate ones for the two
                              // servers show which of them was asked.
                              ++tls_requests_;
                              res.set_content(image_, "image/png");
                          });
        tls_.routes().Get("/ads/down.png", [this](const httplib::Request&, httplib::Response& res) {
            ++tls_requests_;
            // The address is built when the request comes, after plain_ has been started.
            res.set_redirect(plain_.url("/ads/ferry.png"), 302);
        });
        plain_.routes().Get("/ads/ferry.png",
                            [this](const httplib::Request&, httplib::Response& res) {
                                ++plain_requests_;
                                res.set_content(image_, "image/png");
                            });
        tls_.start();
        plain_.start();
    }
    void TearDown() override {
        // Both servers stop before the base class cleans up, so no handler runs while the fixture
        // is taken apart.
        tls_.stop();
        plain_.stop();
        HouseAdOnline::TearDown();
    }
    // The common record with both links set to `link`.
    void set_link(const std::string& link) {
        std::string common = ServicesServer::built_in(Route::common);
        const std::string old = "/ads/quillon_ad.jpg";
        // The search goes on from the replaced spot, so `link` must not contain the old path, or
        // the loop would not end.
        for (auto at = common.find(old); at != std::string::npos; at = common.find(old, at))
            common.replace(at, old.size(), link);
        std::ofstream(content_ / "CommonData.json", std::ios::trunc) << common;
    }
    // Gives a new client each time, as a game takes ownership of the one passed to it.
    std::unique_ptr<HttpClient> trusting_client() const {
        return make_curl_http_client({cert_.cert_file()});
    }

    // Has to stand before tls_, which is built from it: members are initialised in the order they
    // are declared.
    test::TestCertificate cert_;
    test::LoopbackServer tls_{cert_};
    test::LoopbackServer plain_;
    std::atomic<int> tls_requests_{0}, plain_requests_{0};
};

TEST_F(HouseAdHttps, AnHttpsLinkIsFetchedOverHttpsAndNeverDownToHttp) {
    set_link(tls_.url("/ads/ferry.png"));
    {
        // The inner block ends this game before the link changes and the second game starts.
        StartupGame g(server_->url(), trusting_client());
        ASSERT_TRUE(reach_splash(g));
        EXPECT_EQ(tls_requests_, 1);
        EXPECT_EQ(plain_requests_, 0);
        EXPECT_TRUE(read_all(cache(g)) == image_) << "the image came over https";
        EXPECT_FALSE(g.game().prefs().get_string(keys::kLastDownloadTime.name).empty());
    }
    set_link(tls_.url("/ads/down.png"));
    StartupGame g(server_->url(), trusting_client());
    std::ofstream(cache(g), std::ios::binary) << "the old image";
    ASSERT_TRUE(g.run_until_scene("Splash", 30)) << "a refused download still leads on";
    // One request from the first game and one that was answered with the redirect. The plain
    // server's zero below shows that the redirect went no further.
    EXPECT_EQ(tls_requests_, 2);
    EXPECT_EQ(plain_requests_, 0) << "the redirect down to http was followed";
    EXPECT_EQ(read_all(cache(g)), "the old image");
    // Without a stored day the download stays due at the next start.
    EXPECT_TRUE(g.game().prefs().get_string(keys::kLastDownloadTime.name).empty());
}

// MenuAds = [ADMOB, QUILLON] with AdMob's start-up interstitial loaded: the base scene shows
// it, and its close is the way on (the saved game loaded, the next scene once).
TEST(BaseSceneAdmob, TheStartUpInterstitialShowsAndItsCloseLeadsOn) {
    ServicesServer server;
    std::string base = ServicesServer::built_in(Route::base);
    // Entry 2 is AdMob and stands before the house ad, so the house ad may come up only if AdMob
    // has nothing to show.
    base.replace(base.find("\"MenuAds\": [3]"), 14, "\"MenuAds\": [2, 0]");
    server.set_body(Route::base, base);
    ASSERT_NE(server.start(), 0);
    StartupGame g(server.url());
    ScriptedAdSdk& admob = ad_networks(g.game()).scripted(ADS::ADMOB);
    // Set before the first frame, so that the interstitial is filled by the time the base scene
    // asks for it.
    admob.set_script(AdKind::Interstitial, {ScriptedAdSdk::Answer::Fill});
    ASSERT_TRUE(g.run_until_scene("BaseScene", 30));
    g.frame();
    EXPECT_EQ(std::count(admob.calls.begin(), admob.calls.end(), "show interstitial"), 1);
    MenuAdHandler_Quillon* menu = MenuAdHandler_Quillon::Instance(g.game());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->MenuAdShown()) << "the house ad came as well";
    // No test code closes anything here: the interstitial's own close has to lead on.
    ASSERT_TRUE(g.run_until_scene("Splash", 2)) << "the close did not lead on";
    // A few more frames give a second way on the time to show itself before the scenes are
    // counted.
    g.frames(3);
    EXPECT_EQ(std::count(g.scenes().begin(), g.scenes().end(), "Splash"), 1);
    EXPECT_TRUE(GameDataHandler::Instance(g.game())->GameData) << "the record is loaded";
}

}  // namespace
}  // namespace mr::game
