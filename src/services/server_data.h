#pragma once
// The two configuration documents that steer the service layer: the common record
// `CommonData` (house menu ad, exit page, more-games link), shared by the studio's games,
// and the game record `BaseData` (ad networks and modes, delays, share and rate pop-ups,
// the latest version per processor family). Their JSON form, their enumerations, the
// default record, and a reading that never trusts the document: every declared key is read
// by its type, a value of another type keeps the field's initial value and logs an error,
// keys the record does not declare are ignored, and a text that is not one JSON object (or
// is larger than kMaxServerDocumentBytes) gives no record at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mr {
class Log;
}

namespace mr::game {

/// Ad sources (0 to 6) and the request states of the ad rotation (7 to 9).
enum class ADS : std::int32_t {
    QUILLON = 0,
    VIDEOADS = 1,
    ADMOB = 2,
    VUNGLE = 3,
    IRONSOURCE = 4,
    FACEBOOK = 5,
    APPLOVIN = 6,
    NONE = 7,
    LOADING = 8,
    NEWREQUEST = 9,
};

/// How interstitial and rewarded requests choose a network.
enum class ADSHOWINGTYPE : std::int32_t { NORMAL = 0, ROTATIONAL = 1, BACKUP_ROTATIONAL = 2 };

/// Ad formats (declared beside the records; nothing reads it).
enum class ADTYPE : std::int32_t { BANNER = 0, INTERSTITIAL = 1 };

// --- BaseData and its sub-records ---------------------------------------------------------

/// Link texts handed to the share calls.
struct Share {
    std::string FacebookShare, WhatsAppShare, TwitterShare;
    friend bool operator==(const Share&, const Share&) = default;
};

/// The level-driven rate dialog.
struct RatePopUp {
    bool isEnabled = false;
    std::vector<std::int32_t> levelNumbers;
    std::string message;
    std::int32_t Coins = 0;
    friend bool operator==(const RatePopUp&, const RatePopUp&) = default;
};

/// The level-driven share dialog.
struct SharePopUp {
    std::vector<std::int32_t> levelNumbers;
    std::string message;
    std::int32_t Coins = 0;
    friend bool operator==(const SharePopUp&, const SharePopUp&) = default;
};

/// Delays in seconds between ads.
struct AdsDelay {
    float AdToAdDelay = 0, LevelCompletedDelay = 0, LevelFailedDelay = 0;
    friend bool operator==(const AdsDelay&, const AdsDelay&) = default;
};

/// Latest published version per processor family; an absent text never matches a version.
struct Version {
    std::optional<std::string> armv7, x86;
    friend bool operator==(const Version&, const Version&) = default;
};

/// The game record.
struct BaseData {
    ADSHOWINGTYPE InterstitialAdsShowingType = ADSHOWINGTYPE::ROTATIONAL;
    ADSHOWINGTYPE RewardedAdsShowingType = ADSHOWINGTYPE::ROTATIONAL;
    std::int32_t BackupRotationalInterstitialAdsCount = 0;
    std::int32_t BackupRotationalRewardedAdsCount = 0;
    /// Absent lists stay absent (nullopt), which is not the same as an empty list in the
    /// document; readers treat both as "no entry".
    std::optional<std::vector<ADS>> MenuAds, VideoAds, RewardVideoAds, InterstitialAds;
    // Members are spelled as the document's keys; the types are named the same, so they
    // are written qualified.
    game::Share Share;
    game::RatePopUp RatePopUp;
    game::SharePopUp SharePopUp;
    game::AdsDelay AdsDelay;
    bool isBannerAdAvailable = false;
    bool isMiniBannerAdAvailable = false;
    game::Version version;
    friend bool operator==(const BaseData&, const BaseData&) = default;
};

// --- CommonData and its sub-records -------------------------------------------------------

/// The advertised game of the house ad.
struct Quillon {
    std::string Landscape_Link, Portrait_Link, PackageName;
    friend bool operator==(const Quillon&, const Quillon&) = default;
};

/// The house menu ad.
struct MenuAd {
    std::vector<std::string> excludeMenuAds;
    Quillon QuillonAd;
    friend bool operator==(const MenuAd&, const MenuAd&) = default;
};

/// The exit page the back key shows.
struct ExitPage {
    std::string Landscape_Link, Portrait_Link;
    friend bool operator==(const ExitPage&, const ExitPage&) = default;
};

/// Carried; nothing in this game reads it.
struct MiniMoreGames {
    std::string folderLocation;
    std::vector<std::string> miniGamesPkg;
    friend bool operator==(const MiniMoreGames&, const MiniMoreGames&) = default;
};

/// The common record.
struct CommonData {
    game::MenuAd MenuAd;
    game::ExitPage ExitPage;
    std::string MoreGames;
    game::MiniMoreGames MiniMoreGames;
    friend bool operator==(const CommonData&, const CommonData&) = default;
};

// --- JSON form --------------------------------------------------------------------------

/// Documents larger than this are refused before they are parsed.
inline constexpr std::size_t kMaxServerDocumentBytes = 1024 * 1024;

/// Reads a common record from `text`. Empty (with an error logged naming `source`) when
/// the text is larger than kMaxServerDocumentBytes, is not JSON, or is not one JSON object.
/// A declared key whose value has another type keeps its initial value (error logged).
std::optional<CommonData> parse_common_data(std::string_view text, Log& log,
                                            std::string_view source);
/// The same for the game record.
std::optional<BaseData> parse_base_data(std::string_view text, Log& log, std::string_view source);

/// The JSON text of a record: its keys in declaration order, enumerations as integers,
/// absent lists and version texts left out.
std::string to_json(const CommonData& data);
std::string to_json(const BaseData& data);

/// The default records, as CreateDefaultServerJSON writes them to the log.
CommonData default_common_data();
BaseData default_base_data();

/// Writes the JSON text of the default common record, then of the default game record, to
/// the log (one line each). Nothing calls it while the game runs; its output is one content
/// for the packaged documents.
void CreateDefaultServerJSON(Log& log);

}  // namespace mr::game
