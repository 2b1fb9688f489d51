#pragma once
// QuillonAdHandler_Quillon: the studio's own full-screen ad for another of its games,
// downloaded during start-up at most once a day and kept as "quillon_ad.jpg" in the data
// folder.
//
// Initialize(): a download is due when the advertised game ("previous_pkg") changed, when
// no date is stored, when the stored date ("last_download_time", an ISO 8601 date such as
// "2026-12-24") cannot be read or lies in the future, or when a day or more has passed.
// Otherwise the cached image stays. Every way through ends in PluginManager's
// OnQuillonAdLoaded, once: offline, after a download, after a failed one.
//
// The download: the link is used as given (a path on the services host, or an http or
// https address; https stays https, redirects never go down to http), bounded in time and
// to 8 MiB. The body goes to a temporary file that replaces the cached image only when
// written whole; both keys change only then. An error or time-out leaves the image and the
// keys as they were.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/data_picture.h"

namespace mr {
struct HttpResult;
}

namespace mr::game {

/// The cached image's file name in the data folder.
inline constexpr std::string_view kHouseAdFile = "quillon_ad.jpg";
/// Largest image file accepted, and largest decoded side.
inline constexpr std::size_t kHouseAdMaxBytes = kDataPictureMaxBytes;
inline constexpr int kHouseAdMaxSide = kDataPictureMaxSide;

/// Days since 1970-01-01 as an ISO 8601 date ("2026-12-24").
std::string iso_date(std::int64_t days);
/// The days since 1970-01-01 of an ISO 8601 date; nullopt for anything else.
std::optional<std::int64_t> parse_iso_date(std::string_view text);
/// True when the house ad must be downloaded again (see the file comment).
bool house_ad_download_due(std::string_view previous_pkg, std::string_view last_download_time,
                           std::string_view package, std::int64_t today);

/// "market://details?id=" + `package` when it is a valid store identifier (letters, digits
/// and '_' in two or more dot-separated parts, each starting with a letter); nullopt
/// otherwise.
std::optional<std::string> house_ad_store_address(std::string_view package);

/// A decoded house-ad image, RGBA.
struct HouseAdImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};
/// Decodes `bytes` when they are at most kHouseAdMaxBytes long and name an image of at most
/// kHouseAdMaxSide on each side (checked before decoding); nullopt otherwise.
std::optional<HouseAdImage> decode_house_ad(const std::vector<std::uint8_t>& bytes);

class QuillonAdHandler_Quillon final : public Component {
public:
    static QuillonAdHandler_Quillon* Instance(Game& game);

    /// The image step has finished, whatever its outcome.
    bool isIntialized = false;

    QuillonAdHandler_Quillon();
    void awake() override;
    void update() override;

    /// The image step; one frame after it is decided, the download or the finish.
    void Initialize();
    void DownLoadAd();
    void OnAdDownLoadCompleted(const HttpResult& result);

    /// Path of the cached image.
    std::filesystem::path CachePath();

private:
    void finish();
    enum class Next { none, download, finish };
    Next next_ = Next::none;
    std::uint64_t next_frame_ = 0;
    bool finished_ = false;
};

}  // namespace mr::game
