/*
 * Checks how the two server documents, the common and the base record, become typed values, and
 * which source the handler takes them from. The parsers return an optional record and report
 * problems only through the log they are given. A faulty field costs that field alone, while a
 * text that is not one JSON object costs the whole record. The later tests write the built-in
 * defaults out and read them back, parse the packaged documents, and run the handler through its
 * sources in order. There the common record is accepted first, and accepting the base record
 * completes the initialisation.
 */
#include "services/server_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/game.h"
#include "services/server_data_handler.h"
#include "services/services_fixture.h"

namespace mr::game {
namespace {

using services_test::errors_containing;
using services_test::logged;
using services_test::quiet_config;
using services_test::ScratchDir;

// A log that keeps its lines to itself.
struct QuietLog : Log {
    // Only the echo is turned off; the lines are still collected, and the tests count them through
    // lines().
    QuietLog() { set_echo(false); }
};

TEST(ServerDataParse, OmittedKeysKeepTheInitialValuesAndUnknownKeysAreIgnored) {
    QuietLog log;
    const auto d = parse_base_data(
        R"({"MenuAds": [0, 2], "SomethingElse": {"x": 1}, "MoreGames": "com.a.b",
            "AdsDelay": {"AdToAdDelay": 12.5}})",
        log, "test");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->InterstitialAdsShowingType, ADSHOWINGTYPE::ROTATIONAL);
    EXPECT_EQ(d->RewardedAdsShowingType, ADSHOWINGTYPE::ROTATIONAL);
    ASSERT_TRUE(d->MenuAds);
    // Numbers in the document are enumerator values and their order is kept: 0 is QUILLON and 2 is
    // ADMOB, so [0, 2] puts QUILLON first.
    EXPECT_EQ(*d->MenuAds, (std::vector<ADS>{ADS::QUILLON, ADS::ADMOB}));
    // A list left out stays an empty optional, so code using the record can tell "not given" from
    // a list with no entries.
    EXPECT_FALSE(d->InterstitialAds);
    EXPECT_FALSE(d->RewardVideoAds);
    EXPECT_FLOAT_EQ(d->AdsDelay.AdToAdDelay, 12.5f);
    // AdsDelay was given with one key only; its other fields keep their initial values and are not
    // a fault.
    EXPECT_FLOAT_EQ(d->AdsDelay.LevelFailedDelay, 0.0f);
    EXPECT_FALSE(d->version.armv7);
    EXPECT_FALSE(d->version.x86);
    EXPECT_TRUE(log.lines().empty());
}

// A declared key of the wrong type keeps the field's initial value, logs one error naming
// the key, and leaves the rest of the document read.
TEST(ServerDataParse, AFieldOfTheWrongTypeKeepsItsInitialValue) {
    struct Case {
        const char* document;
        const char* key;
        std::function<bool(const BaseData&)> kept;
    };
    // Values are never converted to fit: 2.5 is not rounded, "2" is not read as a number and 1 is
    // not taken for true. One bad element drops its whole list, so [2, "0"] leaves MenuAds unset
    // and not [2]. 4294967296 is 2^32, which cut to 32 bits would also give 0; the logged error is
    // what tells a refusal from a silent wrap. 1e300 is a valid JSON number but too large for a
    // float.
    const Case cases[] = {
        {R"({"InterstitialAdsShowingType": "2"})", "InterstitialAdsShowingType",
         [](const BaseData& d) {
             return d.InterstitialAdsShowingType == ADSHOWINGTYPE::ROTATIONAL;
         }},
        {R"({"BackupRotationalInterstitialAdsCount": 2.5})", "BackupRotationalInterstitialAdsCount",
         [](const BaseData& d) { return d.BackupRotationalInterstitialAdsCount == 0; }},
        {R"({"BackupRotationalRewardedAdsCount": 4294967296})", "BackupRotationalRewardedAdsCount",
         [](const BaseData& d) { return d.BackupRotationalRewardedAdsCount == 0; }},
        {R"({"MenuAds": [2, "0"]})", "MenuAds", [](const BaseData& d) { return !d.MenuAds; }},
        {R"({"InterstitialAds": 2})", "InterstitialAds",
         [](const BaseData& d) { return !d.InterstitialAds; }},
        {R"({"Share": "https://x"})", "Share",
         [](const BaseData& d) { return d.Share == Share{}; }},
        {R"({"RatePopUp": {"isEnabled": 1}})", "RatePopUp.isEnabled",
         [](const BaseData& d) { return !d.RatePopUp.isEnabled; }},
        {R"({"RatePopUp": {"levelNumbers": [3, null]}})", "RatePopUp.levelNumbers",
         [](const BaseData& d) { return d.RatePopUp.levelNumbers.empty(); }},
        {R"({"SharePopUp": {"message": 5}})", "SharePopUp.message",
         [](const BaseData& d) { return d.SharePopUp.message.empty(); }},
        {R"({"AdsDelay": {"AdToAdDelay": 1e300}})", "AdsDelay.AdToAdDelay",
         [](const BaseData& d) { return d.AdsDelay.AdToAdDelay == 0.0f; }},
        {R"({"AdsDelay": {"LevelCompletedDelay": "1"}})", "AdsDelay.LevelCompletedDelay",
         [](const BaseData& d) { return d.AdsDelay.LevelCompletedDelay == 0.0f; }},
        {R"({"isBannerAdAvailable": "true"})", "isBannerAdAvailable",
         [](const BaseData& d) { return !d.isBannerAdAvailable; }},
        {R"({"version": {"x86": 1.0}})", "version.x86",
         [](const BaseData& d) { return !d.version.x86; }},
        {R"({"version": ["1.0"]})", "version", [](const BaseData& d) { return !d.version.armv7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        QuietLog log;
        // A well-typed key beside the faulty one is still read.
        std::string doc = c.document;
        // Position 1 is just behind the opening brace. The inserted text ends in a comma, so each
        // document in the table needs at least one key of its own, and none may use
        // RewardedAdsShowingType, which would then appear twice.
        doc.insert(1, R"("RewardedAdsShowingType": 2, )");
        const auto d = parse_base_data(doc, log, "test");
        ASSERT_TRUE(d);
        EXPECT_TRUE(c.kept(*d));
        EXPECT_EQ(d->RewardedAdsShowingType, ADSHOWINGTYPE::BACKUP_ROTATIONAL);
        // The key is searched with its quotes and full dotted path, so an error about
        // "version.x86" cannot pass for one about "version".
        EXPECT_EQ(errors_containing(log, std::string("\"") + c.key + "\""), 1);
        // One fault gives one line. A whole section of the wrong type, such as a list for
        // "version", is reported once and not again for each field inside it.
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST(ServerDataParse, TheCommonRecordIsReadByTypeToo) {
    QuietLog log;
    const auto d = parse_common_data(
        R"({"MenuAd": {"excludeMenuAds": ["a.b", 3], "QuillonAd": {"PackageName": "c.d",
            "Portrait_Link": false}}, "ExitPage": {"Landscape_Link": "https://e"},
            "MoreGames": ["x"], "MiniMoreGames": {"miniGamesPkg": ["p.q"]}})",
        log, "test");
    ASSERT_TRUE(d);
    // The number 3 makes the list unusable as a whole; the good entry "a.b" before it is not kept.
    EXPECT_TRUE(d->MenuAd.excludeMenuAds.empty());
    // The wrong type of Portrait_Link does not harm its neighbour in the same nested object.
    EXPECT_EQ(d->MenuAd.QuillonAd.PackageName, "c.d");
    EXPECT_EQ(d->MenuAd.QuillonAd.Portrait_Link, "");
    EXPECT_EQ(d->ExitPage.Landscape_Link, "https://e");
    EXPECT_EQ(d->MoreGames, "");
    EXPECT_EQ(d->MiniMoreGames.miniGamesPkg, std::vector<std::string>{"p.q"});
    EXPECT_EQ(errors_containing(log, "\"MenuAd.excludeMenuAds\""), 1);
    EXPECT_EQ(errors_containing(log, "\"MenuAd.QuillonAd.Portrait_Link\""), 1);
    EXPECT_EQ(errors_containing(log, "\"MoreGames\""), 1);
}

TEST(ServerDataParse, TextsThatAreNotOneJsonObjectGiveNoRecord) {
    // Well-formed JSON on purpose, so that its size is the only reason to refuse it. The run of
    // letters alone is as long as the limit, and the key and quotes around it push the text over.
    const std::string too_big =
        "{\"MoreGames\": \"" + std::string(kMaxServerDocumentBytes, 'a') + "\"}";
    // The 300 nested arrays are balanced, yet they are refused as "not JSON" and not as "not a
    // JSON object": nesting that deep already fails in parsing, before the type of the outer value
    // is looked at.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "not JSON"},
        {"<html>502 Bad Gateway</html>", "not JSON"},
        {R"({"MenuAds": [2, 0])", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"\"text\"", "not a JSON object"},
        {"null", "not a JSON object"},
        {std::string(300, '[') + std::string(300, ']'), "not JSON"},
        {too_big, "more than the"},
    };
    for (const auto& c : cases) {
        // Cut short because one of the texts is larger than the document limit and would flood a
        // failure message.
        SCOPED_TRACE(c.text.substr(0, 40));
        QuietLog log;
        EXPECT_FALSE(parse_base_data(c.text, log, "test"));
        EXPECT_FALSE(parse_common_data(c.text, log, "test"));
        // One error from each of the two parsers, both giving the same reason.
        EXPECT_EQ(errors_containing(log, c.why), 2);
    }
}

TEST(ServerDataDefaults, WrittenToTheLogCommonFirstWithIntegerLists) {
    QuietLog log;
    CreateDefaultServerJSON(log);
    ASSERT_EQ(log.lines().size(), 2u);
    const std::string& common = log.lines()[0].text;
    const std::string& base = log.lines()[1].text;
    EXPECT_NE(common.find("\"ExitPage\""), std::string::npos);
    EXPECT_NE(common.find("/allicons/"), std::string::npos);
    // Ad kinds are written as their integer values, the form the parser reads; [2,0] stands for
    // ADMOB, then QUILLON.
    EXPECT_NE(base.find("\"MenuAds\":[2,0]"), std::string::npos);
    EXPECT_NE(
        base.find("\"VideoAds\":[3,1,2],\"RewardVideoAds\":[3,1,2],\"InterstitialAds\":[3,1,2]"),
        std::string::npos);
    EXPECT_NE(base.find("\"message\":\"Love Pebble Sprint - Running Game &#10;  Please Rate us!\""),
              std::string::npos);
    // The default record has no version of its own. The handler fills in the running game's
    // version when it falls back to this record.
    EXPECT_EQ(base.find("\"version\""), std::string::npos);
    // Keys in the order the record declares them.
    EXPECT_LT(base.find("InterstitialAdsShowingType"), base.find("RewardedAdsShowingType"));
    EXPECT_LT(base.find("\"AdsDelay\""), base.find("isBannerAdAvailable"));

    // A second log, so that complaints from reading the documents back are not mixed with the two
    // lines that hold them.
    QuietLog again;
    // The parser returns an optional, and an empty one never equals a record, so a failed parse
    // fails here too. Every default has to survive the trip through text unchanged.
    EXPECT_EQ(parse_common_data(common, again, "log"), default_common_data());
    EXPECT_EQ(parse_base_data(base, again, "log"), default_base_data());
    EXPECT_TRUE(again.lines().empty());
}

TEST(ServerDataDefaults, ThePackagedDocumentsParseCleanlyInTheGamesOwnWords) {
    Game game(quiet_config());
    auto& handler = game.create_object("PluginManager").add_component<ServerDataHandler>();
    game.flush();
    const auto common = handler.read_packaged(handler.CommomDataFileName);
    const auto base = handler.read_packaged(handler.BaseDataFileName);
    ASSERT_TRUE(common && base);
    const auto c = parse_common_data(*common, game.log(), "packaged");
    const auto b = parse_base_data(*base, game.log(), "packaged");
    ASSERT_TRUE(c && b);
    EXPECT_EQ(errors_containing(game.log(), ""), 0);
    EXPECT_FALSE(c->ExitPage.Landscape_Link.empty());
    // The version in the packaged file has to follow the game's own; raising one without the other
    // fails here.
    EXPECT_EQ(b->version.x86, game.app().version());
    // The message in the packaged file must name this game, whereas the default record's text
    // carries another title.
    EXPECT_NE(b->RatePopUp.message.find("Morning Route"), std::string::npos);
    EXPECT_EQ(b->RatePopUp.message.find("Pebble"), std::string::npos);
}

// Download, then the packaged copy, then the built-in record: a record is always there.
TEST(ServerDataHandlerFallback, DownloadThenPackagedCopyThenBuiltIn) {
    ScratchDir assets;
    std::filesystem::create_directories(assets.path() / "services");
    auto write = [&](const char* name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before a game reads it.
        std::ofstream(assets.path() / "services" / name) << text;
    };
    // The delay tells where a record came from: 5 is written only in a download, 7 only in a
    // packaged file, and 30 is the built-in value.
    const struct {
        const char* name;
        std::optional<std::string> downloaded;
        std::optional<std::string> packaged;  // nullopt: no file
        ConfigSource expected;
        float delay;  // AdToAdDelay of the record taken
    } cases[] = {
        {"download parses", R"({"AdsDelay": {"AdToAdDelay": 5}})",
         R"({"AdsDelay": {"AdToAdDelay": 7}})", ConfigSource::downloaded, 5},
        {"download garbage", "<html>", R"({"AdsDelay": {"AdToAdDelay": 7}})",
         ConfigSource::packaged, 7},
        {"download failed", std::nullopt, R"({"AdsDelay": {"AdToAdDelay": 7}})",
         ConfigSource::packaged, 7},
        {"packaged broken", "[]", "{\"AdsDelay\":", ConfigSource::built_in, 30},
        {"packaged missing", std::nullopt, std::nullopt, ConfigSource::built_in, 30},
        {"packaged too large", std::nullopt, std::string(kMaxServerDocumentBytes + 1, ' '),
         ConfigSource::built_in, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one directory, so files left by the case before would turn "packaged
        // missing" into a case with a packaged copy. Removing a file that is not there is no
        // error.
        std::filesystem::remove(assets.path() / "services" / "BaseData.txt");
        std::filesystem::remove(assets.path() / "services" / "CommonData.txt");
        if (c.packaged) {
            write("BaseData.txt", *c.packaged);
            // The common file is valid whenever the base file exists, even if that one is broken,
            // which lets the two records fall back separately.
            write("CommonData.txt", R"({"MoreGames": "packaged"})");
        }
        GameConfig config = quiet_config();
        // Set before the configuration is moved into the game, so that the handler looks for
        // packaged copies in the scratch directory.
        config.asset_dir = assets.path();
        Game game(std::move(config));
        auto& h = game.create_object("PluginManager").add_component<ServerDataHandler>();
        game.flush();
        ASSERT_EQ(ServerDataHandler::Instance(game), &h);
        EXPECT_FALSE(h.CommonData || h.BaseData || h.isInitilized);
        // No download for the common record, so it comes from the packaged file or the built-in
        // values. Having it is not enough: the handler counts as initialised only once the base
        // record is in as well.
        h.AcceptCommonData(std::nullopt);
        EXPECT_FALSE(h.isInitilized);
        EXPECT_EQ(h.AcceptBaseData(c.downloaded), c.expected);
        EXPECT_TRUE(h.isInitilized);
        ASSERT_TRUE(h.BaseData && h.CommonData);
        EXPECT_FLOAT_EQ(h.BaseData->AdsDelay.AdToAdDelay, c.delay);
        // Each record finds its own source. In "packaged broken" the base record is the built-in
        // one, while the common record still comes from its packaged file.
        EXPECT_EQ(h.CommonData->MoreGames,
                  c.packaged ? "packaged" : default_common_data().MoreGames);
        if (c.expected == ConfigSource::built_in) {
            EXPECT_TRUE(logged(game.log(), "using the built-in record"));
            // The built-in record names this build's version: no update prompt without data.
            EXPECT_EQ(h.BaseData->version.x86, game.app().version());
            EXPECT_EQ(h.BaseData->RatePopUp.message.find("Pebble"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace mr::game
