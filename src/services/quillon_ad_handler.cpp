/*
 * Decides whether the house ad image must be fetched, fetches it and tells PluginManager when the
 * step is over. Initialize() only records the decision; update() carries it out on a later frame,
 * through DownLoadAd() or straight to finish(), and the failure branches of the download lead to
 * finish() as well. Two preference keys remember the advertised package and the UTC day of the
 * last download, and they are written after the cached file has been replaced. The free functions
 * hold the date, identifier and decoding rules and touch no game state.
 */
#include "services/quillon_ad_handler.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/game.h"
#include "platform/http_client.h"
#include "services/instance.h"
#include "services/plugin_manager.h"
#include "services/server_data_handler.h"
#include "services/service_settings.h"
#include "state/keys.h"

// The decoder is compiled into this file only, its functions private to it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace mr::game {

namespace {
constexpr double kDownloadTimeout = 10.0;
constexpr std::string_view kStorePrefix = "market://details?id=";

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

std::string iso_date(std::int64_t days) {
    using namespace std::chrono;
    // Day 0 gives "1970-01-01" and day 31 gives "1970-02-01".
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<std::int64_t> parse_iso_date(std::string_view text) {
    // The length is tested first, so the fixed positions read here and below lie inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (!is_digit(text[i])) return std::nullopt;
    }
    const auto num = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    using namespace std::chrono;
    const year_month_day ymd{year{num(0, 4)}, month{static_cast<unsigned>(num(5, 2))},
                             day{static_cast<unsigned>(num(8, 2))}};
    // Digits in the right places can still name no real day: "2026-02-30" and month 13 are refused
    // here.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd}.time_since_epoch().count();
}

bool house_ad_download_due(std::string_view previous_pkg, std::string_view last_download_time,
                           std::string_view package, std::int64_t today) {
    // The package is compared before the date, so a change of advertised game forces a download
    // even when one was made today.
    if (previous_pkg.empty() || previous_pkg != package || last_download_time.empty()) return true;
    const auto stored = parse_iso_date(last_download_time);
    if (!stored) return true;  // unreadable: download again
    const std::int64_t gap = today - *stored;
    // With 2026-12-24 stored, the same day gives 0 (keep), the next day 1 (download), and a clock
    // set back a day -1 (download). Without the negative test, a date far in the future would hold
    // back downloads until it had passed.
    return gap < 0 || gap >= 1;
}

std::optional<std::string> house_ad_store_address(std::string_view package) {
    if (package.empty() || package.size() > 255) return std::nullopt;
    int parts = 0;
    // True while the next character must open a part. In "com.a1" it is cleared at 'c', set at the
    // dot and cleared at 'a', which leaves parts at 2.
    bool part_start = true;
    for (char c : package) {
        if (c == '.') {
            if (part_start) return std::nullopt;  // empty part
            part_start = true;
            continue;
        }
        if (part_start) {
            if (!is_alpha(c)) return std::nullopt;
            ++parts;
            part_start = false;
            continue;
        }
        if (!is_alpha(c) && !is_digit(c) && c != '_') return std::nullopt;
    }
    // A trailing dot leaves part_start set, and a lone "game" counts one part; both are refused.
    if (part_start || parts < 2) return std::nullopt;
    // Every character left is unreserved, so percent-encoding leaves the text as it is.
    return std::string(kStorePrefix) + std::string(package);
}

std::optional<HouseAdImage> decode_house_ad(const std::vector<std::uint8_t>& bytes) {
    // The size limit also keeps the cast to int below from losing anything.
    if (bytes.empty() || bytes.size() > kHouseAdMaxBytes) return std::nullopt;
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // This reads the image's header without decoding it, so an image with too long a side is
    // refused before memory for its pixels is taken.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || w > kHouseAdMaxSide || h > kHouseAdMaxSide) return std::nullopt;
    // The final 4 asks for RGBA whatever the file holds. channels receives the file's own count,
    // so the buffer size below must use 4 instead.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), len, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    HouseAdImage image;
    image.width = w;
    image.height = h;
    // The pixels are copied because the decoder owns its buffer, which must go back through
    // stbi_image_free().
    image.rgba.assign(pixels,
                      pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return image;
}

// --- QuillonAdHandler_Quillon -------------------------------------------------------------

QuillonAdHandler_Quillon* QuillonAdHandler_Quillon::Instance(Game& game) {
    return instance_of<QuillonAdHandler_Quillon>(game);
}

QuillonAdHandler_Quillon::QuillonAdHandler_Quillon() {
    bind("Initialize", [this] { Initialize(); });
    // Run by name, DownLoadAd() skips the once-a-day test that Initialize() makes.
    bind("DownLoadAd", [this] { DownLoadAd(); });
}

void QuillonAdHandler_Quillon::awake() {
    set_instance(game(), *this);
}

std::filesystem::path QuillonAdHandler_Quillon::CachePath() {
    return game().app().persistent_data_path() / kHouseAdFile;
}

namespace {
const Quillon* house_ad_record(Game& game) {
    ServerDataHandler* sdh = ServerDataHandler::Instance(game);
    if (!sdh || !sdh->CommonData) return nullptr;
    return &sdh->CommonData->MenuAd.QuillonAd;
}
std::int64_t today(Game& game) {
    // Whole UTC days: second 86399 is still day 0 and second 86400 is day 1, so the day changes at
    // midnight UTC, not local midnight.
    return static_cast<std::int64_t>(std::floor(game.time().utc_seconds() / 86400.0));
}
}  // namespace

void QuillonAdHandler_Quillon::Initialize() {
    const Quillon* ad = house_ad_record(game());
    KeyValueStore& prefs = game().prefs();
    // Without a record the download route is taken; DownLoadAd() looks the record up again and
    // just finishes if there is still none.
    const bool due = !ad || house_ad_download_due(prefs.get_string(keys::kPreviousPkg.name),
                                                  prefs.get_string(keys::kLastDownloadTime.name),
                                                  ad->PackageName, today(game()));
    next_ = due ? Next::download : Next::finish;
    // Waiting a frame means PluginManager is never called back from inside Initialize().
    next_frame_ = game().current_frame() + 1;
}

void QuillonAdHandler_Quillon::update() {
    if (next_ == Next::none || game().current_frame() < next_frame_) return;
    const Next n = next_;
    // Cleared before acting, so one Initialize() leads to one action and a step set during that
    // action is not lost.
    next_ = Next::none;
    if (n == Next::download) {
        DownLoadAd();
    } else {
        finish();
    }
}

void QuillonAdHandler_Quillon::DownLoadAd() {
    const Quillon* ad = house_ad_record(game());
    if (!game().app().online() || !ad) {
        finish();
        return;
    }
    const PluginManager* pm = PluginManager::Instance(game());
    const std::string& link = pm && pm->isPotraitGame ? ad->Portrait_Link : ad->Landscape_Link;
    std::string address;
    if (!link.empty() && link[0] == '/') {
        address = service_address(game(), link);
    } else if (is_http_address(link)) {
        address = link;  // as given: an https link is fetched over https
    } else {
        log().errorf("House ad: \"{}\" is not an http or https address; no download", link);
    }
    if (address.empty()) {
        finish();
        return;
    }
    HttpRequest request{address};
    request.timeout = kDownloadTimeout;
    request.max_bytes = kHouseAdMaxBytes;
    // The answer may come after this component is gone; self.get() is then null and the result is
    // dropped.
    Ref<QuillonAdHandler_Quillon> self(this);
    game().http().get(std::move(request), [self](const HttpResult& r) {
        if (QuillonAdHandler_Quillon* h = self.get()) h->OnAdDownLoadCompleted(r);
    });
}

void QuillonAdHandler_Quillon::OnAdDownLoadCompleted(const HttpResult& result) {
    if (!result.ok()) {
        log().errorf("House ad: download failed ({}); the cached image stays", result.message);
        finish();
        return;
    }
    const std::filesystem::path target = CachePath();
    std::filesystem::path part = target;
    // The temporary file is "quillon_ad.jpg.part" beside the target, so the rename stays within
    // one folder.
    part += ".part";
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(result.body.data(), static_cast<std::streamsize>(result.body.size()));
        // Flushing before the state is read makes late write errors count. The block then closes
        // the file before the rename.
        out.flush();
        written = static_cast<bool>(out);
    }
    std::error_code ec;
    if (written) std::filesystem::rename(part, target, ec);
    if (!written || ec) {
        std::filesystem::remove(part, ec);
        log().error("House ad: the image could not be written; the cached image stays");
        finish();
        return;
    }
    // Failed attempts returned above, so they do not count as today's download. Without a record
    // there is no package name to store, and both keys stay.
    if (const Quillon* ad = house_ad_record(game())) {
        game().prefs().set_string(keys::kLastDownloadTime.name, iso_date(today(game())));
        game().prefs().set_string(keys::kPreviousPkg.name, ad->PackageName);
    }
    finish();
}

void QuillonAdHandler_Quillon::finish() {
    isIntialized = true;
    // DownLoadAd() can run again by name; a later run may refresh the image but must not resume
    // the start-up a second time.
    if (finished_) return;
    finished_ = true;
    if (PluginManager* pm = PluginManager::Instance(game())) pm->OnQuillonAdLoaded();
}

}  // namespace mr::game
